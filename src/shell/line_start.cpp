/*
 * Finds the file offset of a line by passing line - 1 LFs piece by piece, with `at` holding the
 * offset of the current piece, and closes the handle however the loop ends.
 */
#include "shell/line_start.h"

#include <cstring>
#include <vector>

namespace drk {

std::optional<uint64_t> LineStart(DosFiles& files, Dos& dos, std::string_view fileName,
                                  int64_t line) {
  if (line <= 1) return 0;
  int16_t handle = -1;
  files.FileOpenReadOnly(fileName, handle);
  if (handle == -1) return std::nullopt;
  const auto dosHandle = static_cast<uint16_t>(handle);

  constexpr uint16_t kPiece = 32768;
  std::vector<uint8_t> piece(kPiece);
  int64_t feedsToPass = line - 1;
  uint64_t at = 0;  // file offset of the piece's first byte
  std::optional<uint64_t> start;
  for (;;) {
    const DosReply reply = dos.Read(dosHandle, piece.data(), kPiece);
    if (reply.carry || reply.ax == 0) break;
    const uint8_t* p = piece.data();
    const uint8_t* end = p + reply.ax;
    while (feedsToPass > 0) {
      const auto* lf = static_cast<const uint8_t*>(std::memchr(p, '\n', end - p));
      if (lf == nullptr) break;
      p = lf + 1;
      --feedsToPass;
    }
    if (feedsToPass == 0 && p < end) {
      start = at + static_cast<uint64_t>(p - piece.data());
      break;
    }
    at += reply.ax;
  }
  dos.Close(dosHandle);
  return start;
}

}  // namespace drk
