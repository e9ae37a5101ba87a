// Fuzz target: the first bytes choose a window, a tab width and a run of calls (motion keys,
// targets, lines to go to, scrolls, redraws, short reads, failing reads and seeks, a file that
// shrinks or vanishes, or grows by another copy of its bytes); the rest is the file. Every call
// must stay inside the buffer, and the record must stay sound: the top line inside the buffer,
// the line number never 0. While the file is as it was opened (or grown by whole copies), the
// top line starts a line of the file and the line number counts the lines before it; without
// faults, a line to go to that holds a byte comes to the top, and any other gives the end. A
// failure of the engine's own reads is recorded nowhere, and the last close leaves no handle
// open.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "browse/browse_file.h"
#include "browse/draw_window.h"
#include "dosfile/dosfile.h"
#include "machine/scripted/scripted_machine.h"
#include "screen/input.h"
#include "screen/video.h"

namespace {

// The one file every run rewrites, in the temporary directory (fuzz/run.sh gives each run one
// of its own and removes it afterwards, since libFuzzer may end without destroying statics).
struct FuzzFile {
  std::string path =
      (std::filesystem::temp_directory_path() / ("drk-fuzz-" + std::to_string(::getpid()) + ".txt"))
          .string();
  ~FuzzFile() { std::remove(path.c_str()); }
};

const std::string& FilePath() {
  static const FuzzFile file;
  return file.path;
}

// A broken promise: says which one, and ends the run as a finding.
[[noreturn]] void Fail(const char* promise, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, promise);
  std::abort();
}
#define CHECK(promise) ((promise) ? void() : Fail(#promise, __LINE__))

// The file: `bytes` written `repeat` times, and the number of LFs before a position of it.
struct RepeatedFile {
  std::string_view bytes;
  uint64_t repeat = 1;
  uint64_t lineFeeds = 0;  // in one copy of `bytes`

  uint64_t size() const { return bytes.size() * repeat; }
  uint8_t At(uint64_t position) const {
    return static_cast<uint8_t>(bytes[position % bytes.size()]);
  }
  uint64_t LineFeedsBefore(uint64_t position) const {
    const uint64_t copies = position / bytes.size();
    const std::string_view rest = bytes.substr(0, position % bytes.size());
    return copies * lineFeeds + static_cast<uint64_t>(std::count(rest.begin(), rest.end(), '\n'));
  }
};

// The top line is a line start of the file, and LineNo, whatever its sign, is its number.
void CheckTopLine(const drk::BrowseState& s, const RepeatedFile& file) {
  const uint64_t top =
      s.UpperHalfPos == 0 ? s.TopPos : s.UpperHalfPos - drk::kViewHalfSize + s.TopPos;
  CHECK(top <= file.size());
  CHECK(top == 0 || file.At(top - 1) == '\n');
  const uint64_t number = s.LineNo < 0 ? 0u - static_cast<uint64_t>(int64_t{s.LineNo}) : s.LineNo;
  CHECK(number == 1 + file.LineFeedsBefore(top));
}

// After Go To Line: a line that holds a byte is the top line; any other (past the end, or the
// empty one after a final LF) gives the end, with the file's last line of text in the window.
void CheckLineReached(const drk::BrowseState& s, const RepeatedFile& file, uint64_t line) {
  const uint64_t lines = 1 + file.lineFeeds * file.repeat;
  const bool endsWithLineFeed = file.size() > 0 && file.At(file.size() - 1) == '\n';
  const uint64_t lastOfText = endsWithLineFeed ? lines - 1 : lines;
  const uint64_t number = s.LineNo < 0 ? 0u - static_cast<uint64_t>(int64_t{s.LineNo}) : s.LineNo;
  if (line <= lastOfText) {
    CHECK(number == line);
  } else {
    CHECK(s.LineNo < 0);
    CHECK(number <= lastOfText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drk;
  if (size < 4) return 0;
  const size_t calls = std::min<size_t>(data[0] % 48, size - 4);
  const uint8_t shape = data[1];
  const uint8_t tabWidth = data[2] % 3 == 0 ? 0 : data[2] % 17;
  const uint8_t* steps = data + 4;
  const uint8_t* bytes = steps + calls;
  const size_t fileSize = size - 4 - calls;
  // Repeat the bytes so that small inputs still reach the buffer's slides; a few MiB are
  // plenty for them, and keep each run quick.
  constexpr size_t kLargestFile = 4 << 20;
  const size_t repeat =
      data[3] < 16
          ? std::min<size_t>(1 + data[3] * 700, kLargestFile / std::max<size_t>(fileSize, 1))
          : 1;
  RepeatedFile file{std::string_view(reinterpret_cast<const char*>(bytes), fileSize), repeat};
  file.lineFeeds = static_cast<uint64_t>(std::count(file.bytes.begin(), file.bytes.end(), '\n'));
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    for (size_t r = 0; r < repeat; ++r) out.write(reinterpret_cast<const char*>(bytes), fileSize);
  }

  ScriptedMachine machine;
  Screen screen(machine.video());
  Input input(machine, screen);
  DosFiles files(machine.dos());
  BrowseEngine engine(machine, screen, input, files);
  BrowseState state;
  state.TextAttr = 0x17;
  state.TopRow = static_cast<int16_t>(1 + shape % 4);
  state.BottomRow = static_cast<int16_t>(state.TopRow + (shape >> 2) % 20);
  state.LeftCol = static_cast<int16_t>(1 + (shape >> 5));
  state.RightCol = static_cast<int16_t>(state.LeftCol + (shape * 7) % 90);
  state.TabWidth = tabWidth;
  ViewBuffer buffer{};
  int16_t key = 0;
  uint16_t action = BrowseOpen;
  engine.BrowseFile(FilePath(), key, action, state, buffer);
  uint64_t total = file.size();
  bool unchanged = fileSize > 0;
  if (unchanged) CheckTopLine(state, file);
  constexpr uint8_t kCriticalErrors[] = {2, 11, 12};  // drive not ready, read fault, general
  bool faulted = false;  // a short or failed read or seek was asked for: a line may be cut short
  for (size_t i = 0; i < calls; ++i) {
    const uint8_t step = steps[i];
    action = BrowseContinue;
    key = 0;
    uint64_t line = 0;
    if (step < 160) {
      key = static_cast<int16_t>(-71 - step % 11);
    } else if (step < 192) {
      state.TargetOffset = 1 + (total * (step - 160)) / 30;
    } else if (step < 224) {
      state.ColOffset = static_cast<int16_t>((step - 192) * 3);
      action = BrowseRedraw;
    } else if (step < 232) {
      machine.scriptedDos().ShortenNextRead(static_cast<uint16_t>((step - 224) * 1000));
      faulted = true;
    } else if (step < 240) {
      machine.scriptedDos().FailNext(step < 236 ? DosService::Read : DosService::Seek,
                                     kCriticalErrors[step % 3]);
      faulted = true;
    } else if (step < 248) {
      // The file shrinks under the viewer, or (the last step) is emptied and removed.
      std::error_code gone;  // it may have been removed already
      std::filesystem::resize_file(FilePath(), step == 247 ? 0 : total * (step - 240) / 7, gone);
      if (step == 247) std::filesystem::remove(FilePath(), gone);
      unchanged = false;
    } else if (step < 252) {
      // Go To Line: the middle, the last line of text, the one after it, or far past the end.
      const uint64_t lines = 1 + file.lineFeeds * file.repeat;
      const uint64_t choices[] = {1 + lines / 2, lines - 1, lines, 9'999'999'999};
      line = std::max<uint64_t>(choices[step - 248], 1);
      state.TargetLine = line;
    } else if (step < 254) {
      // The file grows by one more copy of its bytes, as a log does while it is viewed.
      std::ofstream out(FilePath(), std::ios::binary | std::ios::app);
      out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
      ++file.repeat;
      total = file.size();
    } else {
      key = 27;  // closes the file; a later call reads nothing
    }
    engine.BrowseFile(FilePath(), key, action, state, buffer);
    CHECK(state.TopPos <= kViewBufferSize);
    CHECK(state.LineNo != 0);
    CHECK(state.DataEnd == kEndNotInBuffer || state.DataEnd <= kViewBufferSize);
    CHECK(state.TargetOffset == 0);
    CHECK(state.TargetLine == 0);
    CHECK(files.DosErrorFlag() == 0);
    if (unchanged) CheckTopLine(state, file);
    if (unchanged && !faulted && line != 0 && WindowHeight(state) > 2) {
      CheckLineReached(state, file, line);
    }
    if (action == BrowseQuit) break;
  }
  action = BrowseClose;
  engine.BrowseFile(FilePath(), key, action, state, buffer);
  // Nothing is left open: the next open gets the first file handle again.
  const DosReply again = machine.dos().Open(FilePath().c_str(), kOpenReadOnly);
  if (!again.carry) {
    CHECK(again.ax == PosixDos::kFirstFileHandle);
    machine.dos().Close(again.ax);
  }
  return 0;
}
