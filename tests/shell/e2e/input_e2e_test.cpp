// Typing, pasting and the wheel as a user meets them: drk in a real pseudo-terminal, input in
// the bursts a terminal sends for a paste or a quick hand, and the screen as a terminal emulator
// shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::kXterm;
using test::PtySession;
using test::Terminal;

constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF3 = "\x1bOR";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kDown = "\x1b[B";
// A notch of the wheel down and up, over the middle of the screen.
constexpr const char* kWheel = "\x1b[<65;40;12M\x1b[<64;40;12M\x1b[<65;40;12M";

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// `count` cells of a row from a column (0-based), as UTF-8.
std::string Cells(const PtySession& s, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count; ++c) {
    const char32_t glyph = s.Glyph(row, c);
    AppendUtf8(text, glyph ? glyph : U' ');
  }
  return text;
}

// The search field: row 6, columns 32 to 68.
std::string SearchField(const PtySession& s) {
  return Cells(s, 5, 31, 37);
}

// A dialog's wait first empties the keyboard buffer: input meant for it waits until it shows.
void Settle() {
  usleep(200 * 1000);
}

// Takes in what the program draws for `ms` milliseconds.
void Watch(PtySession& s, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) s.Pump(10);
}

class InputE2e : public ::testing::Test {
 protected:
  void Open(const std::string& text, Terminal terminal = {}) {
    session_ = std::make_unique<PtySession>(
        kXterm, std::vector<std::string>{DRK_PROGRAM, test::DosField(dir_.Write("f.txt", text))},
        terminal);
  }
  void OpenSearch() {
    s().Send(kF3);
    ASSERT_TRUE(s().WaitForRow(5, "Enter Search Spec:")) << s().Picture();
    Settle();
  }
  PtySession& s() { return *session_; }

  test::TempDir dir_;
  std::unique_ptr<PtySession> session_;
};

// 60 characters in one write, as a terminal sends a paste: the 37th fills the last cell and
// ends the editing, the search box edits on from the first cell, and the last 23 overwrite the
// first 23, exactly as 60 keys typed one by one.
TEST_F(InputE2e, APasteOfSixtyCharactersIsEditedAsSixtyTypedKeys) {
  Open(NumberedLines(100));
  ASSERT_TRUE(s().WaitForRow(22, "L: 00001")) << s().Picture();
  OpenSearch();
  const std::string paste = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz01234567";
  s().Send(paste);
  const std::string expected = paste.substr(37) + paste.substr(23, 14);
  EXPECT_TRUE(s().WaitFor([&] { return SearchField(s()) == expected; })) << SearchField(s());
}

TEST_F(InputE2e, FiveHundredDownInOneWriteReachLine501) {
  Open(NumberedLines(1000));
  ASSERT_TRUE(s().WaitForRow(22, "L: 00001")) << s().Picture();
  std::string burst;
  for (int i = 0; i < 500; ++i) burst += kDown;
  s().Send(burst);
  EXPECT_TRUE(s().WaitForRow(22, "L: 00501")) << s().Row(22);
  EXPECT_TRUE(s().Row(3).starts_with("║line 501 ")) << s().Row(3);
}

// o grave and a tilde are xterm's eight-bit forms of Alt+R and Alt+C, and letters: each is typed
// into the field and found, ò in a PC file (as its code page 437 byte, 95h), ã, which code page
// 437 lacks, in a UTF-8 file.
TEST_F(InputE2e, AccentedLettersAreTypedIntoTheSearchAndFound) {
  const struct {
    const char* typed;
    const char* field;
    std::string line;
    const char* shown;
  } cases[] = {
      {"per\xc3\xb2", "però ", "vero per\x95 no", "║vero però no"},
      {"S\xc3\xa3o", "São ", "em S\xc3\xa3o Paulo", "║em São Paulo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Open(NumberedLines(40) + c.line + "\r\n" + NumberedLines(40));
    ASSERT_TRUE(s().WaitForRow(22, "L: 00001")) << s().Picture();
    OpenSearch();
    s().Send(c.typed);
    ASSERT_TRUE(s().WaitFor([&] { return SearchField(s()).starts_with(c.field); }))
        << SearchField(s());
    s().Send("\r");
    EXPECT_TRUE(s().WaitForRow(22, "L: 00041")) << s().Picture();
    EXPECT_TRUE(s().Row(3).starts_with(c.shown)) << s().Row(3);
  }
}

// The wheel moves the window three lines a notch; inside a dialog it does nothing: the exit
// question keeps its choice, the help and About screens stay open, the field's cursor stays.
TEST_F(InputE2e, TheWheelMovesTheViewerAndChangesNothingInADialog) {
  Open(NumberedLines(100));
  ASSERT_TRUE(s().WaitForRow(22, "L: 00001")) << s().Picture();
  s().Send("\x1b[<65;40;12M");
  ASSERT_TRUE(s().WaitForRow(22, "L: 00004")) << s().Row(22);

  const struct {
    const char* what;
    const char* open;
    int row;  // 0-based
    const char* shows;
    const char* close;
  } dialogs[] = {
      {"exit question", "\x1b", 7, "Do You Want To Exit Dorsik?", "n"},
      {"help", kF1, 4, "Available Navigation Keys", "x"},
      {"About", kF5, 14, "Press F5 For More About Dorsik", "x"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.what);
    s().Send(d.open);
    ASSERT_TRUE(s().WaitForRow(d.row, d.shows)) << s().Picture();
    Settle();
    Watch(s(), 100);
    const std::string before = s().Picture();
    s().Send(kWheel);
    Watch(s(), 400);
    EXPECT_EQ(s().Picture(), before);
    s().Send(d.close);
    ASSERT_TRUE(s().WaitFor([&] { return s().Row(d.row).find(d.shows) == std::string::npos; }))
        << s().Picture();
  }
  ASSERT_TRUE(s().WaitForRow(22, "L: 00004")) << s().Row(22);

  OpenSearch();
  s().Send("ab");
  ASSERT_TRUE(s().WaitFor([&] { return SearchField(s()).starts_with("ab "); }));
  s().Send(kWheel);
  Watch(s(), 300);
  s().Send("c");
  EXPECT_TRUE(s().WaitFor([&] { return SearchField(s()).starts_with("abc "); }))
      << SearchField(s());
}

// The way out waits for the buttons' release; keys pasted meanwhile wait for nobody, and the
// release that comes after them still ends the wait.
TEST_F(InputE2e, AReleaseWaitSeesTheReleaseWhileAPasteWaits) {
  Open(NumberedLines(100));
  ASSERT_TRUE(s().WaitForRow(22, "L: 00001")) << s().Picture();
  s().Send("\x1b[<0;3;25M");  // held on "Esc-Exit"
  Watch(s(), 300);
  s().Send(std::string(60, 'x') + "\x1b[<0;3;25m");
  const int status = s().WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  test::ExpectRestored(s());
}

// On 132 x 50 the screen sits in the middle, 26 columns and 12 rows in, with the margin in the
// terminal's own colours; a press in the margin is none, and a click on "F1-Help" where it
// shows opens the help.
TEST_F(InputE2e, ALargerTerminalShowsTheScreenCentredAndClicksMapToIt) {
  Open(NumberedLines(100), Terminal{50, 132});
  ASSERT_TRUE(s().WaitForRow(34, "L: 00001")) << s().Picture();
  EXPECT_EQ(Cells(s(), 15, 26, 8), "║line 1 ");
  EXPECT_EQ(Cells(s(), 36, 26, 8), "Esc-Exit");
  for (const auto& [row, col] : {std::pair{0, 0}, {20, 25}, {20, 106}, {49, 131}, {11, 60}}) {
    const VTermScreenCell cell = s().Cell(row, col);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row << "," << col;
    EXPECT_EQ(cell.chars[0], 0u) << row << "," << col;
  }
  s().Send("\x1b[<0;20;37M\x1b[<0;20;37m");  // left of "Esc-Exit", in the margin
  s().Send(kDown);
  ASSERT_TRUE(s().WaitForRow(34, "L: 00002")) << s().Picture();
  s().Send("\x1b[<0;51;37M\x1b[<0;51;37m");  // "F1-Help", screen columns 22 to 28
  EXPECT_TRUE(s().WaitForRow(26, "Press Left  Mouse Button")) << s().Picture();
}

}  // namespace
}  // namespace drk
