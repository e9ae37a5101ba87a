// The search as a user meets it: drk in a real pseudo-terminal, F3 and the text typed as a
// terminal sends them, and the match as a terminal emulator shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::kXterm;
using test::PtySession;

constexpr const char* kF3 = "\x1bOR";
constexpr const char* kHighlight = "0/7";  // black on light grey
constexpr const char* kText = "7/4";       // the file's text: light grey on blue
TEST(SearchE2e, TheMatchComesToTheTopHighlightedAndF3EnterFindsTheNext) {
  test::TempDir dir;
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(dir.Write("notes.txt", text))});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);

  session.Send(kF3);
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec Or Press Escape To Cancel..."))
      << session.Row(23);
  EXPECT_NE(session.Row(5).find("Enter Search Spec:"), std::string::npos) << session.Row(5);
  session.Send("LINE 5");
  ASSERT_TRUE(session.WaitForRow(5, "LINE 5")) << session.Row(5);
  session.Send("\r");
  ASSERT_TRUE(session.WaitForRow(22, "L: 00005")) << session.Row(22);
  EXPECT_TRUE(session.Row(3).starts_with("║line 5 ")) << session.Row(3);
  ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 1) == kHighlight; }));
  for (int col = 1; col <= 6; ++col) EXPECT_EQ(session.Colours(3, col), kHighlight) << col;
  EXPECT_EQ(session.Colours(3, 7), kText);
  EXPECT_TRUE(session.WaitFor([&] {
    return session.Row(23).find("Enter Your Search") == std::string::npos;
  })) << session.Row(23);

  session.Send(kF3);
  ASSERT_TRUE(session.WaitForRow(5, "LINE 5")) << session.Row(5);  // the field keeps the text
  session.Send("\r");
  ASSERT_TRUE(session.WaitForRow(22, "L: 00050")) << session.Row(22);
  EXPECT_TRUE(session.Row(3).starts_with("║line 50 ")) << session.Row(3);
  ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 1) == kHighlight; }));
  EXPECT_EQ(session.Colours(3, 7), kText);

  session.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // "Esc-Exit"
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// A file shorter than the window cannot bring a match's line to the top: the match is
// highlighted on the row that shows it.
TEST(SearchE2e, AMatchBelowTheTopOfAShortFileIsHighlightedOnItsRow) {
  test::TempDir dir;
  std::string text;
  for (int i = 1; i <= 10; ++i)
    text += (i == 7 ? "the needle " : "line ") + std::to_string(i) + "\r\n";
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(dir.Write("short.txt", text))});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  session.Send(kF3);
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
  session.Send("needle\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.Colours(9, 5) == kHighlight; }))
      << session.Row(9);
  EXPECT_TRUE(session.Row(9).starts_with("║the needle 7")) << session.Row(9);
  EXPECT_TRUE(session.Row(3).starts_with("║line 1 ")) << session.Row(3);
  EXPECT_EQ(session.Colours(9, 4), kText);
  EXPECT_EQ(session.Colours(9, 10), kHighlight);
  EXPECT_EQ(session.Colours(9, 11), kText);
  EXPECT_EQ(session.Colours(3, 1), kText);
}

// Shift+F3 steps back through the matches of the last text and wraps from the first to the
// last; with no text yet it asks for one and searches back from the window's top.
TEST(SearchE2e, ShiftF3FindsThePreviousMatchAndWrapsFromTheStartToTheEnd) {
  constexpr const char* kShiftF3 = "\x1b[1;2R";
  test::TempDir dir;
  std::string text;
  for (int i = 1; i <= 100; ++i) {
    text += (i % 30 == 20 ? "mark " : "line ") + std::to_string(i) + "\r\n";  // 20, 50, 80
  }
  const std::string path = test::DosField(dir.Write("marks.txt", text));
  {
    PtySession session(kXterm, {DRK_PROGRAM, path});
    ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
    for (const char* line : {"L: 00020", "L: 00050"}) {
      session.Send(kF3);
      ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
      session.Send(std::string(line) == "L: 00020" ? "MARK\r" : "\r");
      ASSERT_TRUE(session.WaitForRow(22, line)) << session.Row(22);
    }
    session.Send(kShiftF3);
    ASSERT_TRUE(session.WaitForRow(22, "L: 00020")) << session.Row(22);
    EXPECT_TRUE(session.Row(3).starts_with("║mark 20")) << session.Row(3);
    ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 1) == kHighlight; }));
    EXPECT_EQ(session.Colours(3, 5), kText);
    session.Send(kShiftF3);
    ASSERT_TRUE(session.WaitForRow(22, "L: 00080")) << session.Row(22);
    EXPECT_TRUE(session.Row(3).starts_with("║mark 80")) << session.Row(3);
    ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 1) == kHighlight; }));
  }
  PtySession session(kXterm, {DRK_PROGRAM, path});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  for (int i = 0; i < 3; ++i) session.Send("\x1b[6~");  // PgDn: line 52 at the top
  ASSERT_TRUE(session.WaitForRow(22, "L: 00052")) << session.Row(22);
  session.Send(kShiftF3);
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
  session.Send("mark\r");
  ASSERT_TRUE(session.WaitForRow(22, "L: 00050")) << session.Row(22);
  EXPECT_TRUE(session.Row(3).starts_with("║mark 50")) << session.Row(3);
}

// An Esc typed right after Enter waits in the terminal while a large file is searched. The exit
// question takes it as soon as the match is shown, before the engine could close the file: after
// "No" the file still pages back to its start.
TEST(SearchE2e, AnEscTypedDuringALongSearchAsksAndNoKeepsTheFile) {
  test::TempDir dir;
  const std::string path = (dir.path() / "large.bin").string();
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  constexpr off_t kSize = off_t{768} << 20;  // holes read as zeros, quickly, taking no disk
  ASSERT_EQ(::ftruncate(fd, kSize), 0);
  ASSERT_EQ(::pwrite(fd, "first line\r\n", 12, 0), 12);
  for (off_t at = off_t{1} << 20; at < kSize - (off_t{1} << 20); at += off_t{1} << 20) {
    ASSERT_EQ(::pwrite(fd, "\n", 1, at), 1);  // lines of a mebibyte of zeros
  }
  std::string tail = "\r\nthe needle\r\n";
  for (int i = 0; i < 30; ++i) tail += "after " + std::to_string(i) + "\r\n";
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), kSize - static_cast<off_t>(tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);

  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(path)});
  ASSERT_TRUE(session.WaitForRow(3, "║first line")) << session.Row(3);
  session.Send(kF3);
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
  session.Send("needle");
  ASSERT_TRUE(session.WaitForRow(5, "needle")) << session.Row(5);
  session.Send("\r\x1b");
  ASSERT_TRUE(session.WaitForRow(7, "Do You Want To Exit Dorsik?")) << session.Row(7);
  session.Pump(300);  // keys typed before the question shows are not its answer
  session.Send("n");
  ASSERT_TRUE(session.WaitForRow(3, "║the needle")) << session.Row(3);
  session.Send("\x1b[H");  // Home: the file is still open, and its start comes back
  ASSERT_TRUE(session.WaitForRow(3, "║first line")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // "Esc-Exit"
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// The processor time a process has used so far, in seconds.
double ProcessorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);  // user and system time
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Characters typed as UTF-8 reach the field as the PC's characters, and the field's waits sleep
// between their polls.
TEST(SearchE2e, TheFieldTakesPcCharactersAndWaitsWithoutUsingTheProcessor) {
  test::TempDir dir;
  std::string text = "first\r\n";
  for (int i = 0; i < 20; ++i) text += "filler " + std::to_string(i) + "\r\n";
  text += "un caf\x82 cr\x8Ame\r\n";  // é and è in code page 437
  for (int i = 0; i < 20; ++i) text += "more " + std::to_string(i) + "\r\n";
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(dir.Write("menu.txt", text))});
  ASSERT_TRUE(session.WaitForRow(3, "║first")) << session.Row(3);
  session.Send(kF3);
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);

  const double before = ProcessorSeconds(session.pid());
  session.Pump(1000);
  EXPECT_LT(ProcessorSeconds(session.pid()) - before, 0.2);

  session.Send("CAF\xC3\xA9 CR\xC3\xA8");  // "CAFé CRè"
  ASSERT_TRUE(session.WaitForRow(5, "CAFé CRè")) << session.Row(5);
  session.Send("\r");
  ASSERT_TRUE(session.WaitForRow(3, "║un café crème")) << session.Row(3);
  ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 4) == kHighlight; }));
  EXPECT_EQ(session.Colours(3, 3), kText);
  EXPECT_EQ(session.Colours(3, 11), kHighlight);
  EXPECT_EQ(session.Colours(3, 12), kText);
}

}  // namespace
}  // namespace drk
