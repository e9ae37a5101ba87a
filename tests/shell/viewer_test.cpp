// Whole viewer runs on the scripted machine: the main screen, the loop's mouse and key rules,
// its counters and its two exits, on real files in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "machine/scripted/scripted_machine.h"
#include "screen/main_layout.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

const std::string kArrow(1, '\x1A');
class ViewerRun : public ::testing::Test {
 protected:
  // Runs DRK on `file` with `extra` fields; true when the run ended by itself, false when it
  // was still polling when the script ran out (the screen then shows the last turn).
  bool Run(const std::string& file, const std::string& extra = "") {
    machine_ = std::make_unique<ScriptedMachine>("/" + test::DosName(file) + extra);
    script_(*machine_);
    try {
      EXPECT_EQ(RunProgram(*machine_), 0);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  std::string Counter(int col) { return machine_->screen().Text(23, col, 5); }
  std::string LineCounter() { return Counter(66); }
  std::string ColumnCounter() { return Counter(76); }
  std::string WindowRow(int row) { return machine_->screen().Text(row, 2, 78); }
  void Press(int buttons, int row, int col, int turns = 1) {
    for (int i = 0; i < turns; ++i) machine_->LaterMouse(static_cast<uint16_t>(buttons), row, col);
  }

  test::TempDir dir_;
  std::unique_ptr<ScriptedMachine> machine_;
  std::function<void(ScriptedMachine&)> script_ = [](ScriptedMachine&) {};
};

TEST_F(ViewerRun, FirstPageWithCountersAndTheFileLine) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(WindowRow(4).substr(0, 6), "line 1");
  EXPECT_EQ(WindowRow(20).substr(0, 8), std::string("line 17\0", 8));
  EXPECT_EQ(LineCounter(), "00001");
  EXPECT_EQ(ColumnCounter(), "00000");
  EXPECT_EQ(machine_->screen().Attr(4, 2), 0x17);
  EXPECT_EQ(machine_->screen().Attr(23, 66), 0x13);
  EXPECT_EQ(machine_->screen().Text(23, 38, 4), "892 ");
  EXPECT_EQ(machine_->screen().cursorStart & 0x20, 0x20);  // hidden while viewing
}

// Standard input that stopped arriving short, as the host tells it: row 24 says why, and the
// view goes on with what came.
TEST_F(ViewerRun, InputCutShortIsToldOnRow24AndTheViewGoesOn) {
  const std::string file = dir_.Write("piped.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.hostNotices().inputFailure = 21;
    m.LaterKey(-81);  // PgDn
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(machine_->screen().Text(24, 1, 44), "Disk is full - The Rest Of The Input Is Lost");
  EXPECT_EQ(LineCounter(), "00018");
}

TEST_F(ViewerRun, KeysPageAndTheCounterFollows) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(-81);  // PgDn
    m.LaterKey(-80);  // Down
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00019");
  EXPECT_EQ(WindowRow(4).substr(0, 8), std::string("line 19\0", 8));

  script_ = [](ScriptedMachine& m) { m.LaterKey(-79); };  // End
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "*END*");
}

TEST_F(ViewerRun, TabAndShiftTabScrollSidewaysWithinBounds) {
  const std::string file = dir_.Write("wide.txt", std::string(200, 'w') + "\r\n");
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(9);
    for (int i = 0; i < 5; ++i) m.LaterKey(-77);  // Right: 13
    m.LaterKey(-15);                              // 5
    m.LaterKey(-15);                              // 0, not below
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(ColumnCounter(), "00000");

  script_ = [](ScriptedMachine& m) {
    m.LaterKey(9);
    m.LaterKey(-75);  // Left: 7
    m.LaterKey(9);    // 15
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(ColumnCounter(), "00015");
}

TEST_F(ViewerRun, TabStopsAtTheLargestScrollInsteadOfWrapping) {
  const std::string file = dir_.Write("wide.txt", "short\r\n");
  script_ = [](ScriptedMachine& m) {
    for (int i = 0; i < 4100; ++i) m.LaterKey(9);
    m.LaterKey(-15);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(ColumnCounter(), "3275" + kArrow);  // 32767 - 8
}

TEST_F(ViewerRun, HeldButtonOnTheFrameRepeatsEveryTurn) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  struct Case {
    int row, col, turns;
    std::string line, column;
  };
  const Case cases[] = {
      {21, 40, 3, "00004", "00000"},  // bottom: Down
      {21, 80, 2, "00003", "00002"},  // bottom right corner: Down and one column right
      {21, 1, 2, "00003", "00000"},   // bottom left corner: Down, the scroll stays at 0
      {4, 80, 3, "00001", "00003"},   // right side: Right
      {3, 80, 2, "00001", "00002"},   // right end of the line under the title: Up, right
  };
  for (const Case& c : cases) {
    script_ = [&](ScriptedMachine& m) {
      for (int i = 0; i < c.turns; ++i) m.LaterMouse(1, c.row, c.col);
      m.LaterMouse(0, c.row, c.col);
    };
    EXPECT_FALSE(Run(file));
    EXPECT_EQ(LineCounter(), c.line) << c.row << "," << c.col;
    EXPECT_EQ(ColumnCounter(), c.column) << c.row << "," << c.col;
  }

  // Up on the line under the title, after two lines down; left side after two columns right.
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(-80);
    m.LaterKey(-80);
    m.LaterKey(9);
    m.LaterMouse(1, 3, 40);
    m.LaterMouse(1, 10, 1);
    m.LaterMouse(1, 3, 1);
    m.LaterMouse(0, 3, 1);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00001");
  EXPECT_EQ(ColumnCounter(), "00006");

  // The bottom left corner after a Tab: one line down, one column back.
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(9);
    m.LaterMouse(1, 21, 1);
    m.LaterMouse(0, 21, 1);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00002");
  EXPECT_EQ(ColumnCounter(), "00007");
}

TEST_F(ViewerRun, SeveralButtonsOrOtherCellsDoNothingButTheRightButtonAsks) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterMouse(3, 21, 40);  // left and right together
    m.LaterMouse(5, 21, 40);  // left and middle
    m.LaterMouse(1, 10, 40);  // inside the window
    m.LaterMouse(1, 23, 66);  // on the counter
    m.LaterMouse(2, 21, 40);  // the right button alone: the exit dialog
    m.LaterMouse(0, 21, 40);
  };
  EXPECT_FALSE(Run(file));  // the dialog waits for an answer
  EXPECT_EQ(LineCounter(), "00001");
  EXPECT_EQ(machine_->screen().Text(6, 34, 11), "! Warning !");
}

TEST_F(ViewerRun, EscExitLabelEndsTheRunAndClearsTheScreen) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(-81);
    m.LaterMouse(1, 25, 8);
    m.LaterMouse(0, 25, 8);
  };
  EXPECT_TRUE(Run(file));
  EXPECT_EQ(machine_->screen().Text(1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(machine_->screen().Attr(12, 40), 0x07);
  EXPECT_EQ(machine_->screen().cursorStart & 0x20, 0);  // visible again
  EXPECT_EQ(machine_->pointer().pointerLevel, -1);      // hidden again
  EXPECT_TRUE(machine_->ScriptDone());
}

TEST_F(ViewerRun, ALaterRuleOfTheSameTurnKeepsTheRunGoing) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    // Tab and a click (press and release) on "Esc-Exit" in one turn.
    m.Later({{KeyPairFor(9)}, {MouseReport{1, 0, 24 * 8}, MouseReport{0, 0, 24 * 8}}});
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(ColumnCounter(), "00008");
}

TEST_F(ViewerRun, EscAsksFirstAndYesEndsTheRun) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(10));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(27);
    m.LaterKey('y');
  };
  EXPECT_TRUE(Run(file));
  EXPECT_EQ(machine_->screen().Text(4, 1, 80), std::string(80, ' '));
  EXPECT_EQ(machine_->pointer().pointerLevel, -1);
}

// Esc, then No: the window is drawn again and the engine never sees that Esc, so the file
// still pages.
TEST_F(ViewerRun, EscThenNoKeepsTheRunAndTheEngineNeverSeesTheEsc) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(27);
    m.LaterKey('n');
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(WindowRow(6).substr(0, 7), std::string("line 3\0", 7));
  EXPECT_EQ(machine_->screen().Text(25, 1, 80), MainKeyLine());

  script_ = [](ScriptedMachine& m) {
    m.LaterKey(27);
    m.LaterKey('n');
    m.LaterKey(-81);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00018");
}

// Which screen a press or a key of the main loop opens; the screen shows it waiting.
TEST_F(ViewerRun, DialogRulesOfKeysAndPresses) {
  enum Screen { kNone, kExit, kHelp, kAbout };
  struct Case {
    const char* what;
    std::string extra;  // the command line after the file
    std::function<void(ScriptedMachine&)> input;
    Screen shown;
  };
  const auto press = [](int buttons, int row, int col) {
    return [=](ScriptedMachine& m) {
      m.LaterMouse(static_cast<uint16_t>(buttons), row, col);
      m.LaterMouse(0, row, col);
    };
  };
  const auto key = [](int code) { return [=](ScriptedMachine& m) { m.LaterKey(code); }; };
  const Case cases[] = {
      {"Esc", "", key(27), kExit},
      {"F1", "", key(-59), kHelp},
      {"F5", "", key(-63), kAbout},
      {"a right press in the window", "", press(2, 10, 40), kExit},
      {"a right press on Esc-Exit", "", press(2, 25, 3), kExit},
      {"a right press on F1-Help", "", press(2, 25, 22), kExit},
      {"the middle button", "", press(4, 10, 40), kNone},
      {"left on F1-Help, first column", "", press(1, 25, 22), kHelp},
      {"left on F1-Help, last column", "", press(1, 25, 28), kHelp},
      {"left before F1-Help", "", press(1, 25, 21), kNone},
      {"left on F5-About Dorsik, first column", "", press(1, 25, 66), kAbout},
      {"left on F5-About Dorsik, last column", "", press(1, 25, 80), kAbout},
      {"left on the default title, first column", "", press(1, 2, 36), kAbout},
      {"left on the default title, last column", "", press(1, 2, 41), kAbout},
      {"left beside the default title", "", press(1, 2, 35), kNone},
      {"left on the cells of another title", " /Notes", press(1, 2, 37), kNone},
      {"left on the default title in the monochrome scheme", " /MONO", press(1, 2, 38), kAbout},
  };
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  for (const Case& c : cases) {
    script_ = c.input;
    EXPECT_FALSE(Run(file, c.extra)) << c.what;
    ScriptedVideo& video = machine_->screen();
    EXPECT_EQ(video.Text(6, 34, 11) == "! Warning !", c.shown == kExit) << c.what;
    EXPECT_EQ(video.Text(5, 28, 9) == "Available", c.shown == kHelp) << c.what;
    EXPECT_EQ(video.Text(15, 26, 8) == "Press F5", c.shown == kAbout) << c.what;
    if (c.shown == kNone) {
      EXPECT_EQ(WindowRow(6).substr(0, 7), std::string("line 3\0", 7)) << c.what;
    }
  }
}

// The help and the About screen ask the engine to draw the window again when they close, and
// the help leaves out its mouse diagram when no driver answered.
TEST_F(ViewerRun, ClosedScreensLeaveTheWindowDrawnAgain) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  for (int opener : {-59, -63}) {
    script_ = [=](ScriptedMachine& m) {
      m.LaterKey(opener);
      m.LaterKey('x');
    };
    EXPECT_FALSE(Run(file)) << opener;
    EXPECT_EQ(WindowRow(5).substr(0, 7), std::string("line 2\0", 7)) << opener;
    EXPECT_EQ(machine_->screen().Text(24, 1, 30), std::string(30, ' ')) << opener;
  }

  script_ = [](ScriptedMachine& m) { m.LaterKey(-59); };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(machine_->screen().Text(15, 28, 10), "Press Left");
  script_ = [](ScriptedMachine& m) {
    m.pointer().installed = false;
    m.LaterKey(-59);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(machine_->screen().Text(11, 21, 11), "Right [Tab]");
  EXPECT_EQ(machine_->screen().Text(14, 24, 32), std::string(32, '\0'));  // no diagram's box
}

TEST_F(ViewerRun, KeyboardAloneWithoutAMouseDriver) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.pointer().installed = false;
    m.LaterKey(-81);
    m.LaterMouse(1, 25, 3);  // never seen: there is no driver
    m.LaterKey(27);
    m.LaterKey('Y');
  };
  EXPECT_TRUE(Run(file));
  EXPECT_EQ(machine_->pointer().shows, 0);
}

TEST_F(ViewerRun, MissingFileShowsTheErrorAndAKeyEndsTheRun) {
  const std::string file = (dir_.path() / "missing.txt").string();
  EXPECT_FALSE(Run(file));  // waiting for the key
  ScriptedVideo& video = machine_->screen();
  EXPECT_EQ(video.Text(23, 38, 20), "0      00-00-00  00:");
  EXPECT_EQ(video.Text(23, 55, 6), "00:00a");
  const std::string message = "File not found - Press Any Key To Continue...";
  EXPECT_EQ(video.Text(24, 1, static_cast<int>(message.size())), message);
  EXPECT_EQ(video.Attr(24, 1), 0x1F);
  EXPECT_EQ(WindowRow(4), std::string(78, ' '));  // the file was never opened

  script_ = [](ScriptedMachine& m) { m.LaterKey('x'); };
  EXPECT_TRUE(Run(file));
  EXPECT_EQ(machine_->screen().Text(24, 1, 80), std::string(80, ' '));
  EXPECT_EQ(machine_->screen().Attr(24, 1), 0x07);
  EXPECT_EQ(machine_->pointer().pointerLevel, 0);  // unlike the normal exit, left shown
}

TEST_F(ViewerRun, EmptyFileNameReportsABadFilename) {
  machine_ = std::make_unique<ScriptedMachine>("/");
  EXPECT_THROW(RunProgram(*machine_), ScriptExhausted);
  EXPECT_EQ(machine_->screen().Text(24, 1, 12), "Bad filename");
}

TEST_F(ViewerRun, DirectoryNamedAsTheFileSaysSoAndLeaves) {
  std::filesystem::create_directory(dir_.path() / "folder");
  const std::string folder = (dir_.path() / "folder").string();
  EXPECT_FALSE(Run(folder));
  const std::string message = "Path Is A Directory, Not A File - Press Any Key To Continue...";
  EXPECT_EQ(machine_->screen().Text(24, 1, static_cast<int>(message.size())), message);

  script_ = [](ScriptedMachine& m) { m.LaterMouse(1, 12, 12); };
  EXPECT_TRUE(Run(folder));
}

// The engine's open refused although start-up found the file: the error exit tells why.
TEST_F(ViewerRun, AnOpenRefusedAfterTheExistenceTestShowsItsDosError) {
  const std::string file = dir_.Write("held.txt", test::NumberedLines(5));
  const struct {
    uint16_t extended;  // what function 59h reports with the refusal
    std::string text;
  } cases[] = {{5, "Access denied"}, {32, "Sharing conflict"}, {33, "Locking conflict"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    script_ = [&](ScriptedMachine& m) { m.scriptedDos().RefuseNextOpen(c.extended); };
    EXPECT_FALSE(Run(file));
    const std::string message = c.text + " - Press Any Key To Continue...";
    EXPECT_EQ(machine_->screen().Text(24, 1, static_cast<int>(message.size())), message);
    EXPECT_EQ(WindowRow(4), std::string(78, ' '));
  }
}

// A file that changes while its end is shown, between two turns of the loop: the window shows
// the change by itself, the file line's size follows, and row 24 names a cut or a replacement.
TEST_F(ViewerRun, AChangingFileShowsByItselfWhileItsEndIsShown) {
  const std::string kBlank(1, '\0');
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    std::string lastRow;  // row 19, the end page's last line
    std::string message;
  } cases[] = {
      {"appended to",
       [](const std::string& path) {
         std::ofstream(path, std::ios::app | std::ios::binary) << "line 101\r\nline 102\r\n";
       },
       "line 102", ""},
      {"cut short",
       [](const std::string& path) {
         std::filesystem::resize_file(path, test::NumberedLines(40).size());
       },
       "line 40", "File Was Truncated - Its New End Is Shown"},
      {"replaced",
       [](const std::string& path) {
         std::filesystem::rename(path, path + ".1");
         std::ofstream(path, std::ios::binary) << test::NumberedLines(30);
       },
       "line 30", "File Was Replaced - The New File Is Shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.Write("notes.log", test::NumberedLines(100));
    script_ = [&](ScriptedMachine& m) {
      m.LaterKey(-79);  // End
      m.LaterChange([&] { c.change(file); });
    };
    EXPECT_FALSE(Run(file));
    EXPECT_EQ(WindowRow(19).substr(0, c.lastRow.size() + 1), c.lastRow + kBlank);
    EXPECT_EQ(WindowRow(20), std::string(78, '\0'));
    EXPECT_EQ(LineCounter(), "*END*");
    const std::string size = std::to_string(std::filesystem::file_size(file));
    EXPECT_EQ(machine_->screen().Text(23, 38, 6), size + std::string(6 - size.size(), ' '));
    EXPECT_EQ(machine_->screen().Text(24, 1, 80),
              c.message + std::string(80 - c.message.size(), ' '));
  }
}

TEST_F(ViewerRun, MonochromeSchemeAndTitle) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(5));
  EXPECT_FALSE(Run(file, " /My Notes /MONO"));
  EXPECT_EQ(machine_->screen().Text(2, 34, 9), "My Notes ");
  EXPECT_EQ(machine_->screen().Attr(4, 2), 0x07);
  EXPECT_EQ(machine_->screen().Attr(1, 1), 0x07);
}

}  // namespace
}  // namespace drk
