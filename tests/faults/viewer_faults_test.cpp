// A failing drive under a whole viewer run: wherever it fails (the file's stamp at start-up,
// the engine's open, its reads, its close at the exit), the run either shows a clear message
// and ends on a key, or goes on with the data it has and ends as usual. Never a prompt of the
// system, never a run that waits for ever.
#include <gtest/gtest.h>

#include <string>

#include "machine/scripted/scripted_machine.h"
#include "screen/keys.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace drk {
namespace {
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

// A search from the start for a text that only row 2000 holds, in the file's fifth piece: the
// search reads the four before it first.
void SearchForRow2000(ScriptedMachine& m) {
  m.LaterKey(kKeyF3);
  for (char c : std::string("row 2000")) m.LaterKey(static_cast<uint8_t>(c));
  m.LaterKey(kKeyEnter);
}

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
    bool search = false;  // the fault meets the search's file, after a search for row 2000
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
      // The search's open fails: the search says so, and after a key the turn after it ends
      // the run with the error. (Its reads: see the next test.)
      {"search's open, drive not ready", DosService::Open, 2, "Drive not ready", "", true},
      {"search's open, read fault", DosService::Open, 11, "Device I/O error", "", true},
      {"search's open, general failure", DosService::Open, 12, "Device I/O error", "", true},
  };
  // The run up to the fault: a search first where the fault is the search's (past its disk
  // error message when its open fails).
  const auto prepare = [](ScriptedMachine& m, const auto& c) {
    if (!c.search) {
      m.scriptedDos().FailNext(c.service, c.code);
      return;
    }
    m.scriptedDos().FailNextOf(kOpenReadOnlyDenyWrite, c.service, c.code);
    SearchForRow2000(m);
    if (!c.message.empty()) PressAKey(m);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // First the run as far as it goes without the user: the screen it waits on.
    ScriptedMachine waiting(test::DosField(path));
    prepare(waiting, c);
    EXPECT_THROW(RunProgram(waiting), ScriptExhausted);
    const ScriptedVideo& screen = waiting.screen();
    if (c.message.empty()) {
      EXPECT_EQ(screen.Text(24, 1, 80).find(kPrompt), std::string::npos);
      EXPECT_EQ(screen.Text(4, 2, 78).substr(0, c.firstRow.size()), c.firstRow);
      EXPECT_EQ(screen.Text(23, 66, 5),
                c.firstRow.empty() ? "*END*" : (c.search ? "02000" : "00001"));
    } else {
      EXPECT_EQ(screen.Text(24, 1, static_cast<int>(c.message.size() + kPrompt.size())),
                c.message + kPrompt);
    }
    EXPECT_EQ(waiting.scriptedDos().criticalErrors,
              c.service == DosService::Close && !c.search ? 0 : 1);

    // Then with the key that ends it, or the press on "Esc-Exit".
    ScriptedMachine machine(test::DosField(path));
    prepare(machine, c);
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

// A read of the search that fails ends the search with its disk error instead of going on
// without that piece (which may hold the match) and reporting what it finds after it, or "No
// Match Found", as if the file had been read. The close leaves nothing recorded, so after a key
// the viewer goes on where it was.
TEST(ViewerFaults, AFailingReadOfTheSearchShowsTheDiskErrorAndTheViewerGoesOn) {
  test::TempDir dir;
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += "row " + std::to_string(i) + "\r\n";
  const std::string path = dir.Write("notes.txt", text);
  const std::string diskError =
      "Error - Disk Error, Invalid Path, Drive, Or Filename! Press Any Key...";
  for (uint8_t code : {uint8_t{2}, uint8_t{11}, uint8_t{12}}) {
    SCOPED_TRACE(static_cast<int>(code));
    ScriptedMachine waiting(test::DosField(path));
    waiting.scriptedDos().FailNextOf(kOpenReadOnlyDenyWrite, DosService::Read, code);
    SearchForRow2000(waiting);
    EXPECT_THROW(RunProgram(waiting), ScriptExhausted);
    EXPECT_EQ(waiting.screen().Text(24, 1, static_cast<int>(diskError.size())), diskError);
    EXPECT_EQ(waiting.scriptedDos().criticalErrors, 1);

    ScriptedMachine machine(test::DosField(path));
    machine.scriptedDos().FailNextOf(kOpenReadOnlyDenyWrite, DosService::Read, code);
    SearchForRow2000(machine);
    PressAKey(machine);
    machine.LaterKey(kKeyPgDn);  // the viewer still answers, from where it was
    EXPECT_THROW(RunProgram(machine), ScriptExhausted);
    EXPECT_EQ(machine.screen().Text(4, 2, 6), "row 18");
    EXPECT_EQ(machine.screen().Text(23, 66, 5), "00018");
    EXPECT_EQ(machine.screen().Text(24, 1, 80), std::string(80, ' '));
  }
}

}  // namespace
}  // namespace drk
