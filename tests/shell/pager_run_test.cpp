// dorsik's runs on the scripted machine: the texts and exit statuses of its command line, the
// files it refuses before the screen starts, the copy to an output that is not the console, and
// the viewer with the path as given, +N and the pager's keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/scripted/scripted_machine.h"
#include "screen/keys.h"
#include "shell/pager_command_line.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

const std::string kArrow(1, '\x1A');

class PagerRunTest : public ::testing::Test {
 protected:
  // Runs dorsik with `args` as program entry does; the exit status, or nothing when the run was
  // still polling when the script ran out (the screen then shows the last turn).
  std::optional<int> Run(std::vector<std::string> args) {
    machine_ = std::make_unique<ScriptedMachine>();
    const PagerCommand command = ParsePagerCommandLine(args);
    if (command.path) machine_->scriptedDos().NameGivenFile(*command.path);
    script_(*machine_);
    try {
      return RunPager(*machine_, command);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  const std::string& Out() { return machine_->scriptedDos().output; }
  const std::string& Errors() { return machine_->scriptedDos().errors; }
  std::string TopRow() { return machine_->screen().Text(4, 2, 78); }
  std::string LineCounter() { return machine_->screen().Text(23, 66, 5); }
  // Nothing was ever written to video memory and the cursor was never hidden.
  bool ScreenUntouched() {
    const auto& memory = machine_->screen().memory;
    return std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0; }) &&
           (machine_->screen().cursorStart & 0x20) == 0;
  }

  test::TempDir dir_;
  std::unique_ptr<ScriptedMachine> machine_;
  std::function<void(ScriptedMachine&)> script_ = [](ScriptedMachine&) {};
};

TEST_F(PagerRunTest, TextsAndUsageErrorsWithTheirExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart, errors;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: dorsik [OPTION]... [FILE]\nView FILE", ""},
      {{"-V"}, 0, "dorsik (Dorsik) ", ""},
      {{"-x", "f"}, 2, "", "dorsik: unknown option '-x'; try 'dorsik --help'\n"},
      {{"-t"}, 2, "", "dorsik: option '-t' needs an argument; try 'dorsik --help'\n"},
      {{}, 2, "", "dorsik: no FILE given, and standard input is a terminal; try 'dorsik --help'\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.status) << c.args.size();
    EXPECT_TRUE(Out().starts_with(c.outStart)) << Out();
    EXPECT_EQ(Out().find('\r'), std::string::npos);
    EXPECT_EQ(Errors(), c.errors);
    EXPECT_TRUE(ScreenUntouched());
  }
}

TEST_F(PagerRunTest, AFileThatCannotBeViewedIsNamedOnStandardErrorBeforeTheScreenStarts) {
  const std::string fifo = (dir_.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_.path().string();
  const std::string missing = folder + "/no such file.txt";
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {
      {missing, "No such file or directory"},
      {folder + "/gone/a.txt", "No such file or directory"},
      {folder, "Is a directory"},
      {fifo, "Permission denied, or not a regular file"},
      {folder + "/line\nend\x1b[2J", "No such file or directory"},  // stays one line
  };
  for (bool console : {true, false}) {
    for (const Case& c : cases) {
      script_ = [&](ScriptedMachine& m) { m.scriptedDos().consoleOutput = console; };
      EXPECT_EQ(Run({c.path}), 1) << c.path;
      EXPECT_EQ(Errors(), "dorsik: " + ShownInMessage(c.path) + ": " + c.reason + "\n");
      EXPECT_EQ(Errors().find_first_of("\n\x1b"), Errors().size() - 1);
      EXPECT_EQ(Out(), "");
      EXPECT_TRUE(ScreenUntouched());
    }
  }
}

TEST_F(PagerRunTest, AFileThatIsThereButRefusedIsAPermissionMatter) {
  const std::string file = dir_.Write("locked.txt", "x");
  script_ = [](ScriptedMachine& m) { m.scriptedDos().RefuseNextOpen(kDosAccessDenied); };
  EXPECT_EQ(Run({file}), 1);
  EXPECT_EQ(Errors(), "dorsik: " + file + ": Permission denied\n");
  EXPECT_TRUE(ScreenUntouched());
}

TEST_F(PagerRunTest, AnOutputThatIsNotTheConsoleGetsTheBytesUnchanged) {
  std::string bytes = "a\r\nb\n\x1b[2J\0\xff" + std::string(70000, 'x');
  bytes += "end";
  const std::string file = dir_.Write("data.bin", bytes);
  script_ = [](ScriptedMachine& m) { m.scriptedDos().consoleOutput = false; };
  EXPECT_EQ(Run({"+5", "-m", file}), 0);
  EXPECT_EQ(Out(), bytes);

  script_ = [&](ScriptedMachine& m) {
    m.scriptedDos().consoleOutput = false;
    m.scriptedDos().consoleInput = false;
    m.scriptedDos().standardInput = bytes;
  };
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}}) {
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(Out(), bytes);
    EXPECT_TRUE(ScreenUntouched());
  }
}

TEST_F(PagerRunTest, TheFileLineShowsThePathAsGivenCutAtTheLeft) {
  const std::string name = std::string(160, 'd') + " with spaces/Notes Of The Day.txt";
  std::filesystem::create_directories(dir_.path() / std::string(160, 'd'));
  std::filesystem::create_directories(dir_.path() / (std::string(160, 'd') + " with spaces"));
  const std::string path = dir_.Write(name, test::NumberedLines(30));
  ASSERT_GT(path.size(), 200u);
  EXPECT_EQ(Run({"-t", "Today", path}), std::nullopt);
  EXPECT_EQ(machine_->screen().Text(23, 1, 36), kArrow + path.substr(path.size() - 35));
  EXPECT_EQ(TopRow().substr(0, 6), "line 1");
  EXPECT_EQ(machine_->screen().Text(2, 36, 5), "Today");

  const std::string lowerCase = dir_.Write("a.TXT", "x\n");
  EXPECT_EQ(Run({"-m", lowerCase}), std::nullopt);
  EXPECT_NE(machine_->screen().Text(23, 1, 36).find("/a.TXT"), std::string::npos);
  EXPECT_EQ(machine_->screen().Attr(4, 2), 0x07);  // the monochrome scheme

  // A name in UTF-8 shows its characters in the screen's code page; other bytes show as bytes.
  const std::pair<std::string, std::string> names[] = {
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\x82 ?"},  // é is 82h; the euro sign is not there
      {"caf\xe9 \x80", "caf\xe9 \x80"},
  };
  for (const auto& [name, shown] : names) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    dir_.Write(name, "x\n");
    EXPECT_EQ(Run({name}), std::nullopt);
    std::filesystem::current_path(before);
    EXPECT_EQ(machine_->screen().Text(23, 1, static_cast<int>(shown.size()) + 1), shown + " ");
  }
}

// Each pager key does what the key it stands for does, and drk's keys are the viewer's alone.
TEST_F(PagerRunTest, PagerKeysActAsTheKeysTheyStandFor) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  struct Case {
    std::vector<int> before;
    int alias, key;
  };
  const Case cases[] = {
      {{}, ' ', kKeyPgDn},
      {{}, 'f', kKeyPgDn},
      {{kKeyPgDn}, 'b', kKeyPgUp},
      {{}, 'j', kKeyDown},
      {{kKeyPgDn}, 'k', kKeyUp},
      {{kKeyPgDn}, 'g', kKeyHome},
      {{kKeyPgDn}, '<', kKeyHome},
      {{}, 'G', kKeyEnd},
      {{}, '>', kKeyEnd},
      {{}, 'h', kKeyF1},
      {{}, '?', kKeyF1},
      {{}, '/', kKeyF3},
      // N after a search that has gone on twice: the previous match
      {{'/', 'l', 'i', 'n', 'e', ' ', '5', kKeyEnter, 'n', 'n'}, 'N', kKeyShiftF3},
  };
  for (const Case& c : cases) {
    std::string screens[2];
    for (int i = 0; i < 2; ++i) {
      script_ = [&](ScriptedMachine& m) {
        for (int key : c.before) m.LaterKey(key);
        m.LaterKey(i == 0 ? c.alias : c.key);
      };
      EXPECT_EQ(Run({file}), std::nullopt);
      screens[i] = machine_->screen().Text(1, 1, 80 * 25);
    }
    EXPECT_EQ(screens[0], screens[1]) << static_cast<char>(c.alias);
  }

  // drk takes none of them: j and q are keys it has no use for.
  machine_ = std::make_unique<ScriptedMachine>("/" + test::DosName(file));
  machine_->LaterKey('j');
  machine_->LaterKey('q');
  EXPECT_THROW(RunProgram(*machine_), ScriptExhausted);
  EXPECT_EQ(LineCounter(), "00001");
}

TEST_F(PagerRunTest, QLeavesAtOnceWithStatusZero) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) { m.LaterKey('q'); };
  EXPECT_EQ(Run({file}), 0);
  EXPECT_TRUE(machine_->ScriptDone());
  EXPECT_EQ(machine_->screen().Text(8, 1, 80).find("Exit"), std::string::npos);
  EXPECT_EQ(machine_->screen().cursorStart & 0x20, 0);  // the cursor shows again
}

TEST_F(PagerRunTest, NFindsTheNextMatchWithoutTheDialog) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  // "line 2", then n twice: lines 2, 20 and 21.
  const auto search = [](ScriptedMachine& m) {
    m.LaterKey('/');
    for (char c : std::string("line 2")) m.LaterKey(c);
    m.LaterKey(kKeyEnter);
    m.LaterKey('n');
    m.LaterKey('n');
  };
  script_ = search;
  EXPECT_EQ(Run({file}), std::nullopt);
  EXPECT_EQ(TopRow().substr(0, 8), std::string("line 21\0", 8));
  EXPECT_EQ(LineCounter(), "00021");

  // N goes back to the match before.
  script_ = [&](ScriptedMachine& m) {
    search(m);
    m.LaterKey('N');
  };
  EXPECT_EQ(Run({file}), std::nullopt);
  EXPECT_EQ(TopRow().substr(0, 8), std::string("line 20\0", 8));

  // Before any search text, n asks for one.
  script_ = [](ScriptedMachine& m) { m.LaterKey('n'); };
  EXPECT_EQ(Run({file}), std::nullopt);
  EXPECT_EQ(machine_->screen().Text(24, 1, 22), "Enter Your Search Spec");
}

TEST_F(PagerRunTest, PlusNOpensAtLineNAndPastTheEndAtTheEnd) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  EXPECT_EQ(Run({"+50", file}), std::nullopt);
  EXPECT_EQ(TopRow().substr(0, 8), std::string("line 50\0", 8));
  EXPECT_EQ(LineCounter(), "00050");

  EXPECT_EQ(Run({"+101", file}), std::nullopt);
  const std::string pastTheEnd = machine_->screen().Text(1, 1, 80 * 25);
  script_ = [](ScriptedMachine& m) { m.LaterKey(kKeyEnd); };
  EXPECT_EQ(Run({file}), std::nullopt);
  EXPECT_EQ(pastTheEnd, machine_->screen().Text(1, 1, 80 * 25));
  EXPECT_EQ(LineCounter(), "*END*");
}

// The search's open fails with the drive not ready: the search says so, the viewer shows the
// error and leaves after a key, and the status tells a script.
TEST_F(PagerRunTest, AnErrorAfterTheScreenStartedEndsWithStatusOne) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.scriptedDos().FailNextOf(kOpenReadOnlyDenyWrite, DosService::Open, 2);
    m.LaterKey('/');
    m.LaterKey('x');
    m.LaterKey(kKeyEnter);
    m.Later({});
    m.LaterKey(' ');  // after the search's disk error
    m.Later({});
    m.LaterKey(' ');  // after the viewer's message
  };
  EXPECT_EQ(Run({file}), 1);
  EXPECT_TRUE(machine_->ScriptDone());
}

}  // namespace
}  // namespace drk
