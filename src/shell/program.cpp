#include "shell/program.h"

#include <string>
#include <vector>

#include "screen/video.h"
#include "shell/command_line.h"
#include "shell/viewer.h"

namespace drk {
namespace {

void WriteLines(Dos& dos, const std::vector<std::string>& lines) {
  static constexpr uint8_t kLineEnd[] = {'\r', '\n'};
  for (const std::string& line : lines) {
    // To DOS a write of no bytes cuts a file at its current position, so an empty line sends its
    // line end alone.
    if (!line.empty()) {
      dos.Write(1, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    }
    dos.Write(1, kLineEnd);
  }
}

// Standard input sends something to view, and the screen to view it on is there: with standard
// output redirected too (`drk < x > y`) nothing could be viewed, and the run says how to use it.
bool InputToView(Dos& dos) {
  return !IsConsole(dos, 0, kDeviceConsoleInput) && IsConsole(dos, 1, kDeviceConsoleOutput);
}

}  // namespace

bool IsConsole(Dos& dos, uint16_t handle, uint16_t bit) {
  const uint16_t console = kDeviceIsDevice | bit;
  const DosReply info = dos.DeviceInformation(handle);
  return info.carry || (info.ax & console) == console;
}

int RunProgram(Machine& machine) {
  Screen screen(machine.video());
  const std::string rawTail = machine.dos().CommandTail();
  const std::string_view tail = TrimTail(rawTail);
  switch (ChooseMode(tail, InputToView(machine.dos()))) {
    case RunMode::kUsage:
      WriteLines(machine.dos(), UsageText(tail));
      break;
    case RunMode::kVersion:
      WriteLines(machine.dos(), VersionText());
      break;
    case RunMode::kViewer:
      RunViewer(machine, screen, ParseViewerTail(tail));  // every run ends with code 0
      break;
  }
  screen.SetCursorVisible(1);
  return 0;
}

}  // namespace drk
