// The search in whole viewer runs on the scripted machine: F3 and the "F3-Search" label open the
// dialog, and a match found becomes the window's top line with the match highlighted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "machine/posix/read_ahead_dos.h"
#include "machine/scripted/scripted_machine.h"
#include "screen/keys.h"
#include "shell/program.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

constexpr uint8_t kText = 0x17;       // the file window's colours
constexpr uint8_t kHighlight = 0x70;  // palette slot 1

// A DOS whose file goes away once the viewer has it open: removed, or renamed away with
// another file made under its name.
class VanishingDos : public ScriptedDos {
 public:
  explicit VanishingDos(std::string tail) : ScriptedDos(std::move(tail)) {}
  DosReply Open(const char* path, uint8_t access) override {
    const DosReply reply = ScriptedDos::Open(path, access);
    if (!reply.carry && vanish) {
      vanish = false;
      std::string host(path);
      std::replace(host.begin(), host.end(), '\\', '/');
      if (replacement.empty()) {
        std::filesystem::remove(host);
      } else {
        std::filesystem::rename(host, host + ".old");
        std::FILE* made = std::fopen(host.c_str(), "wb");
        std::fwrite(replacement.data(), 1, replacement.size(), made);
        std::fclose(made);
      }
    }
    return reply;
  }
  bool vanish = false;
  std::string replacement;  // empty: the file is removed
};

// The scripted machine with the host's read-ahead in front of its files, as the program has
// them on the host.
class VanishingMachine : public ScriptedMachine {
 public:
  explicit VanishingMachine(const std::string& tail) : ScriptedMachine(tail), vanishing(tail) {}
  Dos& dos() override { return readAhead; }
  VanishingDos vanishing;
  ReadAheadDos readAhead{vanishing};
};

class SearchRun : public ::testing::Test {
 protected:
  // Runs DRK on `file`; true when the run ended by itself, false when it was still polling when
  // the script ran out (the screen then shows the last turn).
  bool Run(const std::string& file) {
    machine_ = std::make_unique<VanishingMachine>("/" + test::DosName(file));
    script_(*machine_);
    try {
      EXPECT_EQ(RunProgram(*machine_), 0);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  // `key` opens the dialog: F3 searches forwards, Shift+F3 (with no text yet) backwards.
  static void Search(ScriptedMachine& m, std::string_view text, KeyCode key = kKeyF3) {
    m.LaterKey(key);
    for (char c : text) m.LaterKey(static_cast<uint8_t>(c));
    m.LaterKey(kKeyEnter);
  }
  std::string TopRow() { return machine_->screen().Text(4, 2, 78); }
  std::string LineCounter() { return machine_->screen().Text(23, 66, 5); }
  // The columns of row 4 in the highlight's colours, as a picture: '#' highlighted, '.' not.
  std::string Highlight() {
    std::string picture;
    for (int col = 2; col <= 79; ++col) {
      const uint8_t attr = machine_->screen().Attr(4, col);
      picture += attr == kHighlight ? '#' : attr == kText ? '.' : '?';
    }
    return picture.substr(0, picture.find_last_of('#') + 1);
  }

  test::TempDir dir_;
  std::unique_ptr<VanishingMachine> machine_;
  std::function<void(ScriptedMachine&)> script_ = [](ScriptedMachine&) {};
};

TEST_F(SearchRun, F3FindsTheMatchAndTheNextOne) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) { Search(m, "INE 5"); };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(TopRow().substr(0, 7), std::string("line 5\0", 7));
  EXPECT_EQ(LineCounter(), "00005");
  EXPECT_EQ(Highlight(), ".#####");  // "ine 5", in the file's own letters

  script_ = [](ScriptedMachine& m) {
    Search(m, "INE 5");
    m.LaterKey(kKeyF3);  // the field holds the text still: Enter finds the next
    m.LaterKey(kKeyEnter);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(TopRow().substr(0, 8), std::string("line 50\0", 8));
  EXPECT_EQ(LineCounter(), "00050");
  EXPECT_EQ(Highlight(), ".#####");

  // The highlight lasts until the window is drawn again.
  script_ = [](ScriptedMachine& m) {
    Search(m, "INE 5");
    m.LaterKey(kKeyTab);
    m.LaterKey(kKeyShiftTab);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(TopRow().substr(0, 7), std::string("line 5\0", 7));
  EXPECT_EQ(Highlight(), "");
}

TEST_F(SearchRun, TheSearchLabelOpensTheDialogToo) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterMouse(kLeftButton, 25, 48);
    m.LaterMouse(0, 25, 48);
    for (char c : std::string("line 42")) m.LaterKey(c);
    m.LaterKey(kKeyEnter);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00042");
  EXPECT_EQ(Highlight(), "#######");
}

TEST_F(SearchRun, CancelAndNoMatchDrawTheWindowAgain) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(kKeyF3);
    m.LaterKey(kKeyEsc);  // the dialog's, not the exit's
    m.LaterKey(kKeyPgDn);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00018");
  EXPECT_EQ(machine_->screen().Text(4, 10, 3), std::string("\0\0\0", 3));  // the box is gone

  script_ = [](ScriptedMachine& m) {
    Search(m, "absent");
    m.LaterKey('x');  // past "No Match Found"
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00001");
  EXPECT_EQ(machine_->screen().Text(6, 2, 6), "line 3");
  EXPECT_EQ(machine_->screen().Text(6, 11, 3), std::string("\0\0\0", 3));
}

// When the top row does not show the match, nothing is highlighted, rather than the cells at
// the window's left edge.
TEST_F(SearchRun, NoHighlightWhenTheTopRowDoesNotShowTheMatch) {
  const struct {
    const char* what;
    std::string line, pattern;
    std::string top;
  } cases[] = {
      {"right of the columns shown", std::string(100, 'x') + "needle", "needle",
       std::string(78, 'x')},
      {"across a line end", "ab\nc", "b?c", "ab"},
      {"across a tab's cells", "ab\tc", "b?c", std::string("ab\0\0\0\0\0\0c", 9)},
  };
  for (const auto& c : cases) {
    const std::string file =
        dir_.Write("case.txt", "first\r\n" + c.line + "\r\n" + test::NumberedLines(30));
    script_ = [&](ScriptedMachine& m) { Search(m, c.pattern); };
    EXPECT_FALSE(Run(file)) << c.what;
    EXPECT_EQ(TopRow().substr(0, c.top.size()), c.top) << c.what;
    EXPECT_EQ(Highlight(), "") << c.what;
    EXPECT_EQ(machine_->screen().Attr(4, 1), 0x13) << c.what;  // the frame keeps its colours
  }
}

// An Esc typed while the search ran comes back from the move to the match. The exit question
// takes it in that same turn, so the engine never gets it: after "No" the file is still open
// and End reaches its true last line, far beyond what the buffer held.
TEST_F(SearchRun, AnEscTypedDuringTheSearchIsTheExitQuestions) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(20000));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(kKeyF3);
    for (char c : std::string("line 77")) m.LaterKey(c);
    m.Later({{KeyPairFor(kKeyEnter), KeyPairFor(kKeyEsc)}, {}});
    m.LaterKey('n');
    m.LaterKey(kKeyEnd);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "*END*");
  EXPECT_EQ(machine_->screen().Text(19, 2, 10), "line 20000");
}

// F3 and F5 typed while the search ran come back from the move to the match too, and open
// their dialogs in that same turn: the engine would take them for keys of its own and drop them.
TEST_F(SearchRun, F3AndF5TypedDuringTheSearchOpenTheirDialogs) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  script_ = [](ScriptedMachine& m) {
    m.LaterKey(kKeyF3);
    for (char c : std::string("INE 5")) m.LaterKey(c);
    m.Later({{KeyPairFor(kKeyEnter), KeyPairFor(kKeyF3)}, {}});
    m.LaterKey(kKeyEnter);  // the field holds the text still: Enter finds the next
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(TopRow().substr(0, 8), std::string("line 50\0", 8));

  script_ = [](ScriptedMachine& m) {
    m.LaterKey(kKeyF3);
    for (char c : std::string("INE 5")) m.LaterKey(c);
    m.Later({{KeyPairFor(kKeyEnter), KeyPairFor(kKeyF5)}, {}});
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(machine_->screen().Text(15, 26, 30), "Press F5 For More About Dorsik");
}

TEST_F(SearchRun, AReadOnlyFileIsSearched) {
  const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  script_ = [](ScriptedMachine& m) { Search(m, "line 20"); };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(LineCounter(), "00020");
  EXPECT_EQ(Highlight(), "#######");
}

// The file went away after the viewer opened it, or another took its name: the search reads
// the file the window shows, and the match found there becomes the top line.
TEST_F(SearchRun, AFileRemovedOrReplacedAfterItWasOpenedIsTheOneSearched) {
  for (const std::string replacement : {"", "other 1\r\nline 20 is elsewhere\r\n"}) {
    SCOPED_TRACE(replacement);
    const std::string file = dir_.Write("notes.txt", test::NumberedLines(100));
    script_ = [&](ScriptedMachine& m) {
      auto& dos = static_cast<VanishingMachine&>(m).vanishing;
      dos.vanish = true;
      dos.replacement = replacement;
      Search(m, "line 20");
    };
    EXPECT_FALSE(Run(file));
    EXPECT_EQ(TopRow().substr(0, 8), std::string("line 20\0", 8));
    EXPECT_EQ(LineCounter(), "00020");
    EXPECT_EQ(Highlight(), "#######");
  }
}

// Matches beyond 4 GiB, in a sparse file: found, shown on the top row, and the next one found
// from there.
TEST_F(SearchRun, MatchesBeyondFourGibibytes) {
  const std::filesystem::path shm = "/dev/shm";
  const std::string path = ((std::filesystem::is_directory(shm) ? shm : dir_.path()) /
                            ("drk-match-sparse-" + std::to_string(::getpid())))
                               .string();
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  constexpr int64_t kFirst = (int64_t{1} << 32) + 1000;
  constexpr int64_t kSecond = kFirst + 70000;
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string after = test::NumberedLines(30);
  ASSERT_EQ(::ftruncate(fd, kSecond + 14), 0);
  auto put = [&](int64_t at, const std::string& text) {
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), at), static_cast<ssize_t>(text.size()));
  };
  put(0, "first line\r\n");
  for (int64_t at = 1 << 20; at < kFirst - 2; at += 1 << 20) put(at, "\n");  // lines of 1 MiB
  put(kFirst - 2, "\r\nfar away one\r\n");
  put(kSecond - 2, "\r\nfar away two\r\n" + after);
  ::close(fd);

  script_ = [](ScriptedMachine& m) {
    Search(m, "AWAY");
    m.LaterKey(kKeyF3);
    m.LaterKey(kKeyEnter);
  };
  EXPECT_FALSE(Run(path));
  EXPECT_EQ(TopRow().substr(0, 12), std::string("far away two", 12));
  EXPECT_EQ(Highlight(), "....####");
}

}  // namespace
}  // namespace drk

namespace drk {
namespace {

// In a UTF-8 file the field's characters are searched as characters: ö typed as its PC byte
// finds the UTF-8 ö, never a byte inside another letter, and the highlight covers the cells of
// the characters matched, two for a wide one. A backward search as the run's first search reads
// the file so too (each text occurs once, so both directions find the same line).
TEST_F(SearchRun, AUtf8FileIsSearchedForCharactersAndTheirCells) {
  const std::string lines = "first line\nгость сон\nGrüße aus Köln\nabc 日本語 end\n";
  const struct {
    const char* what;
    std::string typed;
    std::string line;
    std::string highlight;
  } cases[] = {
      {"a letter of code page 437", "K\x94LN", "Grüße aus Köln", "..........####"},
      {"one character for each ?", "c ??", "abc 日本語 end", "..######"},
      {"not inside another letter's bytes", "\x81", "Grüße aus Köln", "..#"},
  };
  for (const auto& c : cases) {
    for (const KeyCode key : {kKeyF3, kKeyShiftF3}) {
      SCOPED_TRACE(std::string(c.what) + (key == kKeyF3 ? ", F3" : ", Shift+F3"));
      const std::string file = dir_.Write("utf8.txt", lines + test::NumberedLines(30));
      script_ = [&](ScriptedMachine& m) { Search(m, c.typed, key); };
      EXPECT_FALSE(Run(file));
      EXPECT_EQ(machine_->screen().Characters(4, 2, 78).substr(0, c.line.size()), c.line);
      EXPECT_EQ(Highlight(), c.highlight);
    }
  }
}

}  // namespace
}  // namespace drk

namespace drk {
namespace {

// Letters code page 437 lacks come from the keyboard beside the stand-in; the field keeps
// them, the search finds them in either case, and the dialog opens with them again.
TEST_F(SearchRun, LettersWithoutAPcByteAreTypedAndFound) {
  const std::string lines = "first\nмой ДОМ\nдом два\n日本語 end\n";
  auto type = [](ScriptedMachine& m, std::u32string_view text) {
    m.LaterKey(kKeyF3);
    for (char32_t c : text) m.LaterKeyPair(KeyPair{kPlaneStandIn, 0, c});
    m.LaterKey(kKeyEnter);
  };
  const std::string file = dir_.Write("utf8.txt", lines + test::NumberedLines(30));
  script_ = [&](ScriptedMachine& m) { type(m, U"дом"); };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(machine_->screen().Characters(4, 2, 7), "мой ДОМ");
  EXPECT_EQ(Highlight(), "....###");

  script_ = [&](ScriptedMachine& m) {
    type(m, U"дом");
    m.LaterKey(kKeyF3);  // the field holds дом still: Enter finds the next
    m.LaterKey(kKeyEnter);
  };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(machine_->screen().Characters(4, 2, 7), "дом два");
  EXPECT_EQ(Highlight(), "###");

  script_ = [&](ScriptedMachine& m) { type(m, U"本語"); };
  EXPECT_FALSE(Run(file));
  EXPECT_EQ(Highlight(), "..####");
}

}  // namespace
}  // namespace drk
