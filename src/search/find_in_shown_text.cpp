#include <algorithm>
#include <string>
#include <vector>

#include "screen/sequence_reader.h"
#include "search/find_in_file.h"
#include "search/find_pattern.h"
#include "search/utf8_pattern.h"

namespace drk {

namespace {

// How far before the start offset the reading begins, so that a sequence or an overstrike that
// begins before it is read as a whole, as the window shows it: more than the longest sequence.
constexpr uint64_t kLeadIn = 2 * SequenceReader::kMaxSequence;

bool IsContinuation(char b) {
  return (static_cast<uint8_t>(b) & 0xC0) == 0x80;
}

// The text as it shows, piece after piece, each byte beside the file offset it came from.
class ShownText {
 public:
  ShownText(TextEncoding encoding, uint64_t from) : reader_({true, encoding, {}}), from_(from) {}

  // The units of a piece of the file that begins at file offset `at`; `last`: the file ends
  // with it. Units that begin before the start offset are read and left out.
  void Add(std::string_view piece, uint64_t at, bool last) {
    ShownUnit unit;
    for (size_t i = 0; i < piece.size(); ++i) {
      while (reader_.Next(unit)) Append(unit);
      reader_.Feed(static_cast<uint8_t>(piece[i]), at + i);
    }
    if (last) reader_.Finish();
    while (reader_.Next(unit)) Append(unit);
  }

  // Keeps the last `count` bytes (fewer, from the next character's start, in UTF-8 text), where
  // a match may begin that the next piece completes.
  void KeepLast(size_t count, bool utf8) {
    size_t cut = text_.size() > count ? text_.size() - count : 0;
    for (int i = 0; utf8 && i < 3 && cut < text_.size() && IsContinuation(text_[cut]); ++i) ++cut;
    text_.erase(0, cut);
    offsets_.erase(offsets_.begin(), offsets_.begin() + static_cast<long>(cut));
  }

  const std::string& text() const { return text_; }
  uint64_t OffsetOf(size_t index) const { return offsets_[index]; }

 private:
  void Append(const ShownUnit& unit) {
    if (unit.offset < from_) return;
    text_ += unit.text();
    for (uint8_t i = 0; i < unit.length; ++i) offsets_.push_back(unit.offset + i);
  }

  SequenceReader reader_;
  const uint64_t from_;
  std::string text_;
  std::vector<uint64_t> offsets_;
};

}  // namespace

// The file is read in pieces from a little before the start offset on, each piece added to the
// shown text, which keeps what a match across the pieces' ends needs. The line ends are counted
// in the file's bytes, piece after piece; a match that begins in an earlier piece than the one
// that completes it gives the count up, which only costs the move to the match a count of its
// own. Failures end the search as FindInFile's do.
int64_t FindInShownText(DosFiles& files, std::string_view fileName, std::string_view pattern,
                        TextEncoding encoding, int64_t startOffset, int32_t bufferSize,
                        LineMarks& passed) {
  passed = {};
  int16_t handle = -1;
  files.FileOpen(fileName, handle);
  if (files.DosErrorFlag()) return -1;
  const int64_t size = files.FileSize(handle);
  const int64_t start = std::max<int64_t>(startOffset, 1);
  if (size < 1 || start > size || pattern.empty()) {
    files.FileClose(handle);
    return 0;
  }

  const bool utf8 = encoding == TextEncoding::kUtf8;
  const PatternMatcher bytes(pattern);
  const Utf8PatternMatcher characters(Cp437Characters(pattern));
  const size_t longest = utf8 ? characters.MaxMatchBytes() : pattern.size();
  const auto from = static_cast<uint64_t>(start - 1);
  const auto pieceSize = static_cast<uint64_t>(std::max<int32_t>(bufferSize, 1));
  ShownText shown(encoding, from);
  std::string piece;
  uint64_t position = from - std::min(from, kLeadIn);
  LineMarks counted;
  counted.From = counted.To = from;
  for (;;) {
    piece.resize(static_cast<size_t>(std::min(pieceSize, static_cast<uint64_t>(size) - position)));
    files.FileSeek(handle, static_cast<int64_t>(position));
    if (!files.DosErrorFlag()) files.FileRead(handle, piece);
    if (files.DosErrorFlag()) {
      files.FileClose(handle);
      return -1;
    }
    const uint64_t pieceStart = position;
    position += piece.size();
    const bool last = position >= static_cast<uint64_t>(size);
    shown.Add(piece, pieceStart, last);
    const size_t found =
        utf8 ? characters.Find(shown.text(), 0, true) : bytes.Find(shown.text(), 0);
    // Counted up to the piece's start, or to the start offset in the piece that holds it.
    const uint64_t countFrom = std::max(from, pieceStart);
    const auto* raw = reinterpret_cast<const uint8_t*>(piece.data()) + (countFrom - pieceStart);
    if (found != std::string::npos) {
      const uint64_t match = shown.OffsetOf(found);
      if (counted.To == countFrom && match >= countFrom) {
        counted.Count(raw, static_cast<size_t>(match + 1 - countFrom), countFrom);
        passed = counted;
      }
      files.FileClose(handle);
      return static_cast<int64_t>(match + 1);
    }
    if (last) break;
    if (position > countFrom)
      counted.Count(raw, static_cast<size_t>(position - countFrom), countFrom);
    shown.KeepLast(longest > 0 ? longest - 1 : 0, utf8);
  }
  files.FileClose(handle);
  return 0;
}

}  // namespace drk
