// dorsik as the pager of programs that colour their output for a terminal: git's log with its
// patches, a manual page as nroff overstrikes it, grep's matches, and the colours and sequences
// such programs write, each shown in the real program through the real renderer, with the two
// searches a reader of such text makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::PtySession;

constexpr const char* kText = "7/4";       // the window's text: light grey on blue
constexpr const char* kBold = "15/4";      // bold: white
constexpr const char* kHighlight = "0/7";  // a match: black on light grey

class MarksE2e : public ::testing::Test {
 protected:
  // The environment of every run: the test's terminal, and a LESS and a MORE that ask for the
  // raw bytes, which dorsik must not read.
  std::vector<test::Env> Environment() const {
    return {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"},         {"LESS", "-r"}, {"MORE", "-r"},
            {"HOME", home_.c_str()},    {"GIT_CONFIG_NOSYSTEM", "1"}};
  }

  // Runs `command` in the shell; true when it succeeded.
  static bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

  // The window row (0-based screen row) whose text begins with `start`, or -1.
  static int RowStarting(PtySession& s, const std::string& start) {
    for (int row = 3; row <= 19; ++row) {
      if (s.Row(row).starts_with("║" + start)) return row;
    }
    return -1;
  }

  static void LeaveWithQ(PtySession& session) {
    session.Send("q");
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(session);
  }

  // The search field opened by "/", `text` typed into it and confirmed.
  static void Search(PtySession& session, const std::string& text) {
    session.Send("/");
    ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
    session.Send(text);
    ASSERT_TRUE(session.WaitForRow(5, text)) << session.Row(5);
    session.Send("\r");
  }

  test::TempDir dir_;
  std::string home_ = dir_.path().string();
};

// git runs dorsik as its pager on a log with patches, coloured as git colours them.
TEST_F(MarksE2e, GitLogWithPatchesThroughGitsPager) {
  const std::string repo = (dir_.path() / "repo").string();
  const std::string git = "cd " + Quoted(repo) + " && git -c user.name=dorsik -c user.email= ";
  ASSERT_TRUE(Shell("git init -q " + Quoted(repo)));
  dir_.Write("repo/notes.txt", "one\ntwo\n");
  ASSERT_TRUE(Shell(git + "add notes.txt && " + git + "commit -qm first"));
  dir_.Write("repo/notes.txt", "one\nthree\n");
  ASSERT_TRUE(Shell(git + "commit -qam second"));

  PtySession session(Environment(),
                     {"/bin/sh", "-c",
                      "exec git -C " + Quoted(repo) + " -c color.ui=always -c core.pager=" +
                          Quoted(DORSIK_PROGRAM) + " log -p"});
  ASSERT_TRUE(session.WaitForRow(3, "║commit ")) << session.Picture();
  ASSERT_TRUE(session.WaitFor([&] { return RowStarting(session, "+three") > 0; }))
      << session.Picture();
  EXPECT_EQ(session.Colours(3, 1), "3/4");  // git's yellow: the PC's brown
  const int diff = RowStarting(session, "diff --git a/notes.txt b/notes.txt");
  const int hunk = RowStarting(session, "@@ -1,2 +1,2 @@");
  const int removed = RowStarting(session, "-two");
  const int added = RowStarting(session, "+three");
  ASSERT_TRUE(diff > 0 && hunk > 0 && removed > 0 && added > 0) << session.Picture();
  EXPECT_EQ(session.Colours(diff, 1), kBold);
  EXPECT_EQ(session.Colours(hunk, 1), "6/4");
  EXPECT_EQ(session.Colours(removed, 1), "1/4");
  EXPECT_EQ(session.Colours(added, 2), "2/4");
  EXPECT_EQ(session.Colours(added, 7), kText);  // after the line's end
  EXPECT_EQ(session.Picture().find("←"), std::string::npos) << session.Picture();
  LeaveWithQ(session);
}

// A manual page as nroff writes it for a terminal, piped in as a manual's pager gets it: bold
// and underlined characters one cell each, and the search for a bold word.
TEST_F(MarksE2e, ManualPageOverstrikeAndASearchForABoldWord) {
  std::string page = ".TH DEMO 1\n.SH NAME\ndemo \\- show a page\n.SH DESCRIPTION\n";
  for (int i = 1; i <= 30; ++i) page += "Paragraph " + std::to_string(i) + ".\n.PP\n";
  page += ".SH SYNOPSIS\n.B demo\n.I file\n";
  const std::string source = dir_.Write("demo.1", page);
  PtySession session(Environment(), {"/bin/sh", "-c",
                                     "groff -man -Tascii -P-c " + Quoted(source) + " | " +
                                         Quoted(DORSIK_PROGRAM)});
  ASSERT_TRUE(session.WaitFor([&] { return RowStarting(session, "       demo - show") > 0; }))
      << session.Picture();
  EXPECT_TRUE(session.Row(3).starts_with("║DEMO(1)")) << session.Row(3);
  const int name = RowStarting(session, "NAME ");
  ASSERT_GT(name, 0) << session.Picture();
  for (int col = 1; col <= 4; ++col) EXPECT_EQ(session.Colours(name, col), kBold) << col;
  EXPECT_EQ(session.Picture().find("◘"), std::string::npos) << session.Picture();

  Search(session, "synopsis");
  ASSERT_TRUE(session.WaitForRow(3, "║SYNOPSIS ")) << session.Picture();
  ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 1) == kHighlight; }));
  for (int col = 1; col <= 8; ++col) EXPECT_EQ(session.Colours(3, col), kHighlight) << col;
  EXPECT_EQ(session.Colours(3, 9), kText);
  // The next line: "demo" bold, "file" underlined, which the colour scheme draws in yellow.
  ASSERT_TRUE(session.WaitForRow(4, "║       demo file ")) << session.Row(4);
  EXPECT_EQ(session.Colours(4, 8), kBold);
  EXPECT_EQ(session.Colours(4, 13), "11/4");
  LeaveWithQ(session);
}

// grep's colours, the extended colours, sequences that are not colours, a colour left open, the
// scroll, and the search for a word a colour change cuts in two.
TEST_F(MarksE2e, ColoursSequencesScrollAndASplitWord) {
  const std::string input = dir_.Write("input.txt", "nothing\na needle here\n");
  std::string grepLine;
  FILE* grep = popen(("grep --color=always -n needle " + Quoted(input)).c_str(), "r");
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, grep)) > 0;) grepLine.append(buffer, n);
  ASSERT_EQ(pclose(grep), 0);
  std::string text = "first line\n";
  for (int i = 0; i < 30; ++i) text += "filler " + std::to_string(i) + "\n";
  text += "a spl\x1b[1;32mit\x1b[m word\n";
  ASSERT_NE(grepLine.find("\x1b["), std::string::npos) << grepLine;
  const std::string file =
      dir_.Write("shown.txt", grepLine +
                                  "\x1b[38;5;196mred\x1b[m \x1b[38;2;85;255;85mlime\x1b[m\n"
                                  "\x1b[2Jclear \x1b]0;title\a\n"
                                  "\x1b[35mopen\n"
                                  "plain\n"
                                  "\x1b[32m0123456789abcdef\x1b[m tail\n" +
                                  text);
  PtySession session(Environment(), {DORSIK_PROGRAM, file});
  ASSERT_TRUE(session.WaitForRow(8, "║0123456789abcdef tail ")) << session.Picture();
  ASSERT_TRUE(session.Row(3).starts_with("║2:a needle here ")) << session.Picture();
  EXPECT_EQ(session.Colours(3, 1), "2/4");  // the line number in green
  EXPECT_EQ(session.Colours(3, 2), "6/4");  // the separator in cyan
  for (int col = 5; col <= 10; ++col) EXPECT_EQ(session.Colours(3, col), "9/4") << col;
  EXPECT_EQ(session.Colours(3, 12), kText);
  EXPECT_TRUE(session.Row(4).starts_with("║red lime ")) << session.Row(4);
  EXPECT_EQ(session.Colours(4, 1), "1/4");  // 196, pure red: the PC's red is nearest
  EXPECT_EQ(session.Colours(4, 5), "10/4");
  EXPECT_TRUE(session.Row(5).starts_with("║←[2Jclear ←]0;title• ")) << session.Row(5);
  EXPECT_EQ(session.Colours(5, 1), kText);
  EXPECT_EQ(session.Colours(6, 1), "5/4");
  EXPECT_TRUE(session.Row(7).starts_with("║plain ")) << session.Row(7);
  EXPECT_EQ(session.Colours(7, 1), kText);  // the colour ended with its line

  for (int i = 0; i < 8; ++i) session.Send("\x1b[C");  // Right, eight times
  ASSERT_TRUE(session.WaitForRow(22, "C: 00008")) << session.Row(22);
  ASSERT_TRUE(session.WaitForRow(8, "║89abcdef tail ")) << session.Row(8);
  ASSERT_TRUE(session.WaitForRow(3, "║le here ")) << session.Row(3);
  EXPECT_EQ(session.Colours(8, 1), "2/4");
  EXPECT_EQ(session.Colours(8, 10), kText);
  // "2:a need" is passed over.
  EXPECT_EQ(session.Colours(3, 2), "9/4");
  EXPECT_EQ(session.Colours(3, 3), kText);

  session.Send("\x1b[H");  // Home: the start, not scrolled
  ASSERT_TRUE(session.WaitForRow(22, "C: 00000")) << session.Row(22);
  Search(session, "split");
  ASSERT_TRUE(session.WaitForRow(3, "║a split word ")) << session.Picture();
  ASSERT_TRUE(session.WaitFor([&] { return session.Colours(3, 3) == kHighlight; }));
  for (int col = 3; col <= 7; ++col) EXPECT_EQ(session.Colours(3, col), kHighlight) << col;
  EXPECT_EQ(session.Colours(3, 2), kText);
  EXPECT_EQ(session.Colours(3, 8), kText);
  LeaveWithQ(session);
}

// -r shows every byte as its glyph, as drk does; -R, as users type it for other pagers, is the
// default.
TEST_F(MarksE2e, RawShowsTheBytes) {
  const std::string file = dir_.Write("raw.txt", "\x1b[31mred\x1b[m N\bN\n");
  {
    PtySession session(Environment(), {DORSIK_PROGRAM, "-r", file});
    ASSERT_TRUE(session.WaitForRow(3, "║←[31mred←[m N◘N ")) << session.Row(3);
    EXPECT_EQ(session.Colours(3, 6), kText);
    LeaveWithQ(session);
  }
  PtySession session(Environment(), {DORSIK_PROGRAM, "-R", file});
  ASSERT_TRUE(session.WaitForRow(3, "║red N ")) << session.Row(3);
  EXPECT_EQ(session.Colours(3, 1), "1/4");
  EXPECT_EQ(session.Colours(3, 5), kBold);
  LeaveWithQ(session);
}

}  // namespace
}  // namespace drk
