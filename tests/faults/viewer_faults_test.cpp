// A failing drive under a whole viewer run: wherever it fails (the file's stamp at start-up,
// the engine's open, its reads, its close at the exit), the run either shows a clear message
// and ends on a key, or goes on with the data it has and ends as usual. Never a prompt of the
// system, never a run that waits for ever.
#include <gtest/gtest.h>

#include <string>

#include "machine/scripted/scripted_machine.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

std::string DosName(std::string path) {
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return "/" + path;
}

void PressAKey(ScriptedMachine& m) {
  m.Later({});  // the wait first empties the keyboard buffer
  m.Later({});  // and waits until no button is held
  m.LaterKey('x');
}

void PressEscExit(ScriptedMachine& m) {
  m.LaterMouse(1, 25, 3);
  m.LaterMouse(0, 25, 3);
}

const std::string kPrompt = " - Press Any Key To Continue...";

TEST(ViewerFaults, AFailingDriveGivesAClearMessageOrTheEndOfTheData) {
  test::TempDir dir;
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += "row " + std::to_string(i) + "\r\n";
  const std::string path = dir.Write("notes.txt", text);
  const struct {
    const char* what;
    DosService service;
    uint8_t code;
    std::string message;  // on row 24, or empty when the run goes on
    std::string firstRow;
  } cases[] = {
      {"stamp, drive not ready", DosService::FindFirst, 2, "Drive not ready", ""},
      {"stamp, read fault", DosService::FindFirst, 11, "Device I/O error", ""},
      {"stamp, general failure", DosService::FindFirst, 12, "Device I/O error", ""},
      {"open, drive not ready", DosService::Open, 2, "Drive not ready", ""},
      {"open, general failure", DosService::Open, 12, "Device I/O error", ""},
      {"first read, drive not ready", DosService::Read, 2, "", ""},
      {"first read, read fault", DosService::Read, 11, "", ""},
      {"first seek, general failure", DosService::Seek, 12, "", ""},
      {"close, drive not ready", DosService::Close, 2, "", "row 1"},
      {"close, general failure", DosService::Close, 12, "", "row 1"},
      // The search's open and reads belong here too, once a search can be started: their
      // failure is recorded, so the turn after the search shows its message and ends the run.
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // First the run as far as it goes without the user: the screen it waits on.
    ScriptedMachine waiting(DosName(path));
    waiting.scriptedDos().FailNext(c.service, c.code);
    EXPECT_THROW(RunProgram(waiting), ScriptExhausted);
    const ScriptedVideo& screen = waiting.screen();
    if (c.message.empty()) {
      EXPECT_EQ(screen.Text(24, 1, 80).find(kPrompt), std::string::npos);
      EXPECT_EQ(screen.Text(4, 2, 78).substr(0, c.firstRow.size()), c.firstRow);
      EXPECT_EQ(screen.Text(23, 66, 5), c.firstRow.empty() ? "*END*" : "00001");
    } else {
      EXPECT_EQ(screen.Text(24, 1, static_cast<int>(c.message.size() + kPrompt.size())),
                c.message + kPrompt);
    }
    EXPECT_EQ(waiting.scriptedDos().criticalErrors, c.service == DosService::Close ? 0 : 1);

    // Then with the key that ends it, or the press on "Esc-Exit".
    ScriptedMachine machine(DosName(path));
    machine.scriptedDos().FailNext(c.service, c.code);
    if (c.message.empty()) {
      PressEscExit(machine);
    } else {
      PressAKey(machine);
    }
    EXPECT_EQ(RunProgram(machine), 0);
    EXPECT_TRUE(machine.ScriptDone());
    EXPECT_EQ(machine.scriptedDos().criticalErrors, 1);
    EXPECT_EQ(machine.screen().Text(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(machine.screen().cursorStart & 0x20, 0);  // the cursor shows again
  }
}

}  // namespace
}  // namespace drk
