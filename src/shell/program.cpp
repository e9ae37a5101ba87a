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
    if (!line.empty()) {
      dos.Write(1, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    }
    dos.Write(1, kLineEnd);
  }
}

// A standard input that DOS cannot tell about counts as the console.
bool ConsoleInput(Dos& dos) {
  constexpr uint16_t kConsole = kDeviceIsDevice | kDeviceConsoleInput;
  const DosReply info = dos.DeviceInformation(0);
  return info.carry || (info.ax & kConsole) == kConsole;
}

}  // namespace

int RunProgram(Machine& machine) {
  Screen screen(machine.video());
  const std::string rawTail = machine.dos().CommandTail();
  const std::string_view tail = TrimTail(rawTail);
  switch (ChooseMode(tail, ConsoleInput(machine.dos()))) {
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
