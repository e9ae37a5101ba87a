// Fuzz target: the first bytes choose a window, a tab width and a run of calls (motion keys,
// targets, scrolls, redraws); the rest is the file. Every call must stay inside the buffer, and
// the record must stay sound: the top line inside the buffer, the line number never 0.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browse/browse_file.h"
#include "dosfile/dosfile.h"
#include "machine/scripted/scripted_machine.h"
#include "screen/input.h"
#include "screen/video.h"

namespace {

// The one file every run rewrites, removed when the fuzzer ends.
struct FuzzFile {
  std::string path = "/tmp/drk-fuzz-" + std::to_string(::getpid()) + ".txt";
  ~FuzzFile() { std::remove(path.c_str()); }
};

const std::string& FilePath() {
  static const FuzzFile file;
  return file.path;
}

void Check(bool sound) {
  if (!sound) std::abort();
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
  // Repeat the bytes so that small inputs still reach the buffer's slides.
  const size_t repeat = data[3] < 16 ? 1 + data[3] * 700 : 1;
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
  const uint64_t total = fileSize * repeat;
  for (size_t i = 0; i < calls; ++i) {
    const uint8_t step = steps[i];
    action = BrowseContinue;
    key = 0;
    if (step < 176) {
      key = static_cast<int16_t>(-71 - step % 11);
    } else if (step < 208) {
      state.TargetOffset = 1 + (total * (step - 176)) / 30;
    } else if (step < 240) {
      state.ColOffset = static_cast<int16_t>((step - 208) * 3);
      action = BrowseRedraw;
    } else if (step < 248) {
      machine.scriptedDos().ShortenNextRead(static_cast<uint16_t>((step - 240) * 1000));
    } else {
      key = 27;  // closes the file; a later call reads nothing
    }
    engine.BrowseFile(FilePath(), key, action, state, buffer);
    Check(state.TopPos <= kViewBufferSize);
    Check(state.LineNo != 0);
    Check(state.DataEnd == kEndNotInBuffer || state.DataEnd <= kViewBufferSize);
    Check(state.TargetOffset == 0);
    if (action == BrowseQuit) break;
  }
  action = BrowseClose;
  engine.BrowseFile(FilePath(), key, action, state, buffer);
  return 0;
}
