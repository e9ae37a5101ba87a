// The viewer as a user meets it: drk in a real pseudo-terminal, keys and mouse reports as a
// terminal sends them, and the screen as a terminal emulator shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::kXterm;
using test::PtySession;
using test::Terminal;
class ViewerE2e : public ::testing::Test {
 protected:
  ViewerE2e() {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "escape \x1b[31mred\x1b[0m stays text\r\n";
    file_ = dir_.Write("notes.txt", text);
  }

  // Row 23 of the screen (0-based 22) holds the counters: "L: " at column 63.
  std::string LineCounter(PtySession& s) { return s.Row(22).substr(62, 8); }

  // A dialog's wait first empties the keyboard buffer and waits out held buttons. The key test
  // that empties it may begin a turn and wait that turn out (up to 50 ms) with the dialog
  // already shown, and a key or click that comes meanwhile counts as typed ahead. Input meant
  // for a dialog waits a little after the dialog shows.
  static void Settle() { usleep(200 * 1000); }

  // Esc asks whether to leave (on row 8, 0-based 7, at any height the screen shows), Y leaves.
  void LeaveByEsc(PtySession& s) {
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForRow(7, "Do You Want To Exit Dorsik?")) << s.Picture();
    Settle();
    s.Send("y");
  }

  test::TempDir dir_;
  std::string file_;
};

TEST_F(ViewerE2e, PagesScrollsWithKeysAndMouseAndLeavesThroughTheLabel) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  EXPECT_TRUE(session.altScreen);
  EXPECT_TRUE(session.Row(0).starts_with("╔══")) << session.Row(0);
  EXPECT_NE(session.Row(1).find("Dorsik"), std::string::npos);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00001  C: 00000")) << session.Row(22);
  EXPECT_EQ(session.Colours(0, 0), "6/4");  // the frame: cyan on blue
  EXPECT_EQ(session.Colours(3, 1), "7/4");  // the file's text: light grey on blue

  session.Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(session.WaitForRow(3, "║line 18 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);

  session.Send("\x1b[F");  // End
  ASSERT_TRUE(session.WaitForRow(22, "L: *END*")) << session.Row(22);
  // The ESC byte of the file's last line is drawn as its glyph; nothing turned red.
  EXPECT_TRUE(session.WaitForRow(18, "║escape ←[31mred←[0m stays text")) << session.Row(18);

  session.Send("\x1b[H");  // Home
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);

  // The left button held on the frame's bottom scrolls down until it is released.
  session.Send("\x1b[<0;40;21M");
  ASSERT_TRUE(session.WaitForRow(22, "L: 0000")) << session.Row(22);
  ASSERT_TRUE(session.WaitFor([&] { return LineCounter(session) >= "L: 00003"; }))
      << session.Row(22);
  session.Send("\x1b[<0;40;21m");

  session.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // a press on "Esc-Exit"
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

TEST_F(ViewerE2e, MissingFileShowsTheDosErrorAndAKeyEnds) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField((dir_.path() / "gone.txt").string())});
  ASSERT_TRUE(session.WaitForRow(23, "File not found - Press Any Key To Continue..."))
      << session.Row(23);
  EXPECT_NE(session.Row(22).find("0      00-00-00  00:00a"), std::string::npos) << session.Row(22);
  session.Send("x");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

TEST_F(ViewerE2e, TerminationSignalRestoresTheTerminal) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  kill(session.pid(), SIGTERM);
  session.WaitExit();
  ExpectRestored(session);
}

// Esc asks before leaving; No draws the window again, and the engine never saw that Esc, so
// the file still pages. Esc and Yes then end the run.
TEST_F(ViewerE2e, EscAsksAndNoKeepsViewingYesLeaves) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitForRow(7, "Do You Want To Exit Dorsik?")) << session.Picture();
  EXPECT_NE(session.Row(5).find("! Warning !"), std::string::npos) << session.Row(5);
  EXPECT_TRUE(session.WaitForRow(24, "Esc-Cancel")) << session.Row(24);
  EXPECT_EQ(session.Colours(7, 30), "0/3");  // the box: black on brown
  EXPECT_TRUE(session.WaitFor([&] { return session.Colours(14, 71) == "8/0"; }))  // its shadow
      << session.Colours(14, 71);

  Settle();
  session.Send("n");
  ASSERT_TRUE(session.WaitForRow(5, "║line 3 ")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(24, "Esc-Exit             F1-Help")) << session.Row(24);
  session.Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);

  LeaveByEsc(session);
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// The right button alone asks too, wherever it is pressed, even on "Esc-Exit".
TEST_F(ViewerE2e, RightPressAnywhereAsks) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  for (const char* cell : {"40;12", "3;25"}) {
    session.Send(std::string("\x1b[<2;") + cell + "M\x1b[<2;" + cell + "m");
    ASSERT_TRUE(session.WaitForRow(7, "Do You Want To Exit Dorsik?")) << cell << session.Picture();
    Settle();
    session.Send("\x1b[<0;45;10M\x1b[<0;45;10m");  // a click on " N - No "
    ASSERT_TRUE(session.WaitForRow(7, "║line 5 ")) << cell << session.Picture();
  }
  session.Send("\x1b[<2;70;4M\x1b[<2;70;4m");
  ASSERT_TRUE(session.WaitForRow(7, "Do You Want To Exit Dorsik?")) << session.Picture();
  Settle();
  session.Send("\x1b[<0;28;10M\x1b[<0;28;10m");  // a click on " Y - Yes "
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// F1 and its label show the help, F5, its label and the default title the About screen; each
// closes on a key or a click and leaves the window drawn again.
TEST_F(ViewerE2e, HelpAndAboutByKeysAndByTheirLabels) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  struct Opener {
    const char* what;
    const char* input;
    int row;  // 0-based
    const char* shows;
  };
  const Opener openers[] = {
      {"F1", "\x1bOP", 4, "Available Navigation Keys"},
      {"F1-Help", "\x1b[<0;25;25M\x1b[<0;25;25m", 14, "Press Left  Mouse Button"},
      {"F5", "\x1b[15~", 14, "Press F5 For More About Dorsik"},
      {"F5-About Dorsik", "\x1b[<0;66;25M\x1b[<0;66;25m", 15, "A Program For Viewing Text"},
      {"the default title", "\x1b[<0;38;2M\x1b[<0;38;2m", 14, "Press F5 For More About"},
  };
  for (const Opener& o : openers) {
    session.Send(o.input);
    ASSERT_TRUE(session.WaitForRow(o.row, o.shows)) << o.what << "\n" << session.Picture();
    EXPECT_TRUE(session.WaitForRow(23, "Press Any Key To Continue...")) << o.what;
    Settle();
    session.Send("x");
    ASSERT_TRUE(session.WaitFor([&] {
      return session.Row(o.row).find(o.shows) == std::string::npos;
    })) << o.what
        << "\n"
        << session.Picture();
    EXPECT_TRUE(session.Row(o.row).starts_with("║line ")) << o.what << "\n" << session.Picture();
    EXPECT_TRUE(session.Row(23).starts_with("     ")) << o.what << "\n" << session.Picture();
  }

  // F5 on the About screen: the installation page, which any key closes.
  session.Send("\x1b[15~");
  ASSERT_TRUE(session.WaitForRow(14, "Press F5 For More About Dorsik")) << session.Picture();
  Settle();
  session.Send("\x1b[15~");
  ASSERT_TRUE(session.WaitForRow(7, "Dorsik Installation Information")) << session.Picture();
  Settle();
  session.Send("\x1b[15~");
  // Row 7 starts with the window's text under the pages too: the pages are gone once the
  // prompt is.
  ASSERT_TRUE(session.WaitFor([&] { return session.Row(23).starts_with("     "); }))
      << session.Picture();
  ASSERT_TRUE(session.WaitForRow(7, "║line 5 ")) << session.Picture();

  session.Send("\x1b[<0;3;25M\x1b[<0;3;25m");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Under another title the title's cells do nothing: the PgDn after the press is carried out
// with no screen in between.
TEST_F(ViewerE2e, AnotherTitleOpensNothing) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_), "/Notes"});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1b[<0;38;2M\x1b[<0;38;2m\x1b[6~");
  ASSERT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);
  EXPECT_EQ(session.Picture().find("Press F5"), std::string::npos) << session.Picture();
  EXPECT_TRUE(session.Row(23).starts_with("     ")) << session.Row(23);
}

// A terminal made too small while a dialog is open shows its notice; grown again, it shows
// the dialog whole, which still answers.
TEST_F(ViewerE2e, ResizeWhileADialogIsOpenRedrawsItWhole) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1bOP");
  ASSERT_TRUE(session.WaitForRow(16, "Down & Left")) << session.Picture();
  const std::string before = session.Picture();
  session.Resize(20, 80);
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Picture().find("80 x 24") != std::string::npos;
  })) << session.Picture();
  session.Resize(25, 80);
  EXPECT_TRUE(session.WaitFor([&] { return session.Picture() == before; })) << session.Picture();
  Settle();
  session.Send("x");
  ASSERT_TRUE(session.WaitForRow(16, "║line 14 ")) << session.Picture();
  LeaveByEsc(session);
  session.WaitExit();
  ExpectRestored(session);
}

// SIGTERM while a dialog waits leaves the terminal as the user had it.
TEST_F(ViewerE2e, TerminationSignalInsideADialogRestoresTheTerminal) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1b");
  ASSERT_TRUE(session.WaitForRow(7, "Do You Want To Exit Dorsik?")) << session.Picture();
  kill(session.pid(), SIGTERM);
  session.WaitExit();
  ExpectRestored(session);
}

// At 80 x 24 the screen is the 80 x 25 one without the line under the frame; the mouse
// answers on the rows as they show.
TEST_F(ViewerE2e, TwentyFourRowsShowTheScreenWithoutTheLineUnderTheFrame) {
  PtySession full(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  PtySession folded(kXterm, {DRK_PROGRAM, test::DosField(file_)}, Terminal{.rows = 24});
  ASSERT_TRUE(full.WaitForRow(22, "L: 00001  C: 00000")) << full.Row(22);
  ASSERT_TRUE(folded.WaitForRow(21, "L: 00001  C: 00000")) << folded.Picture();
  ASSERT_TRUE(full.WaitForRow(24, "Esc-Exit")) << full.Picture();
  ASSERT_TRUE(folded.WaitForRow(23, "Esc-Exit")) << folded.Picture();
  EXPECT_TRUE(full.Row(21).starts_with("────────")) << full.Row(21);
  for (int row = 0; row < 21; ++row) EXPECT_EQ(folded.Row(row), full.Row(row)) << row;
  for (int row = 22; row < 25; ++row) EXPECT_EQ(folded.Row(row - 1), full.Row(row)) << row;
  EXPECT_EQ(folded.Colours(23, 0), full.Colours(24, 0));

  folded.Send("\x1b[<0;40;21M\x1b[<0;40;21m");  // a click on the frame's bottom
  EXPECT_TRUE(folded.WaitForRow(21, "L: 00002")) << folded.Row(21);
  folded.Send("\x1b[<0;3;24M\x1b[<0;3;24m");  // a click on "Esc-Exit", on the last row
  const int status = folded.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(folded);
}

TEST_F(ViewerE2e, ResizeTo24RowsAndBackWhileViewing) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);
  const std::string before = session.Picture();
  session.Resize(24, 80);
  EXPECT_TRUE(session.WaitForRow(21, "L: 00018")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(23, "Esc-Exit")) << session.Picture();
  EXPECT_TRUE(session.Row(3).starts_with("║line 18 ")) << session.Row(3);
  session.Resize(25, 80);
  EXPECT_TRUE(session.WaitFor([&] { return session.Picture() == before; })) << session.Picture();
  LeaveByEsc(session);
  session.WaitExit();
  ExpectRestored(session);
}

// An idle viewer sleeps until input comes, and then answers as before: a resize repaints at
// once, a lone Esc asks to leave after its timeout, keys that came in one read all count.
TEST_F(ViewerE2e, AnIdleViewerWakesForResizeAndEsc) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  session.Send("\x1b[B\x1b[B");  // two Downs in one read
  ASSERT_TRUE(session.WaitForRow(22, "L: 00003")) << session.Row(22);
  usleep(300 * 1000);
  session.Resize(24, 80);
  EXPECT_TRUE(session.WaitForRow(21, "L: 00003")) << session.Picture();
  usleep(300 * 1000);
  LeaveByEsc(session);
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// On a terminal without an alternate screen the program leaves a clear screen behind for the
// shell's prompt: the last screen, cleared with the cursor at the top left, is drawn before
// the alternate screen is left (which puts the cursor back where the shell had it).
TEST_F(ViewerE2e, LeavingClearsTheScreenBeforeTheAlternateScreenIsLeft) {
  PtySession session(kXterm, {DRK_PROGRAM, test::DosField(file_)}, Terminal{.altScreen = false});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  LeaveByEsc(session);
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string blank;
  for (int row = 0; row < 25; ++row) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(session.Picture(), blank);
  EXPECT_EQ(session.Colours(0, 0), session.Colours(24, 79));
  const std::string& raw = session.raw();
  const size_t leave = raw.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  const size_t clear = raw.rfind("\x1b[2J\x1b[H", leave);
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(raw.find("Esc-Exit", clear), std::string::npos) << "nothing drawn after the clear";
}

// The suspend key gives the shell its terminal back; fg brings the viewer back, whole.
TEST_F(ViewerE2e, CtrlZSuspendsAndFgRepaints) {
  PtySession session({{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PS1", "shell$ "}},
                     {"/bin/bash", "--norc", "--noprofile", "-i"});
  ASSERT_TRUE(session.WaitForRow(1, "shell$ ")) << session.Picture();
  session.Send(std::string(DRK_PROGRAM) + " '" + test::DosField(file_) + "'\r");
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Picture();
  session.Send("\x1b[6~");
  ASSERT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);

  session.Send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Picture().find("Stopped") != std::string::npos;
  })) << session.Picture();
  EXPECT_FALSE(session.altScreen);
  EXPECT_TRUE(session.cursorVisible);
  EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_NONE);

  session.Send("fg\r");
  EXPECT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(3, "║line 18 ")) << session.Picture();
  EXPECT_TRUE(session.altScreen);
  EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_MOVE);
  session.Send("\x03");    // Ctrl+C is a key like any other: the viewer stays
  session.Send("\x1b[B");  // Down
  EXPECT_TRUE(session.WaitForRow(22, "L: 00019")) << session.Row(22);
  LeaveByEsc(session);
  EXPECT_TRUE(session.WaitFor([&] { return !session.altScreen; })) << session.Picture();
  session.Send("exit\r");
  session.WaitExit();
}

// Inside GNU screen, which holds a lone Esc back while any mouse tracking is on and passes no
// 24-bit colours: Esc asks to leave, and the colours are the 16 of the palette. So also where
// screen was started from a tmux pane and TMUX came along.
TEST_F(ViewerE2e, InsideGnuScreenEscLeavesAndColoursAreTheSixteen) {
  if (access("/usr/bin/screen", X_OK) != 0) GTEST_SKIP() << "GNU screen is not installed";
  for (const char* tmux : {"", "/tmp/tmux-1000/default,4242,0"}) {
    SCOPED_TRACE(*tmux ? "TMUX set" : "no TMUX");
    test::TempDir sockets;  // screen's sockets, private to this run
    std::filesystem::permissions(sockets.path(), std::filesystem::perms::owner_all);
    std::vector<test::Env> env = {{"TERM", "xterm-256color"},
                                  {"LANG", "C.UTF-8"},
                                  {"COLORTERM", "truecolor"},
                                  {"SCREENDIR", sockets.path().c_str()}};
    if (*tmux) env.push_back({"TMUX", tmux});
    PtySession session(env,
                       {"/usr/bin/screen", "-c", "/dev/null", DRK_PROGRAM, test::DosField(file_)});
    ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Picture();
    EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_NONE);
    EXPECT_EQ(session.Colours(0, 0), "6/4");  // cyan on blue, as a palette colour
    session.Send("\x1b[6~");
    ASSERT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);
    LeaveByEsc(session);
    EXPECT_TRUE(session.WaitFor([&] {
      return session.Picture().find("L: 000") == std::string::npos;
    })) << session.Picture();
    session.WaitExit();
  }
}

// A terminal that cannot place text on the screen gets one line on standard error, nothing
// drawn, and exit code 0.
TEST_F(ViewerE2e, DumbTerminalIsRefusedWithOneLine) {
  PtySession session({{"TERM", "dumb"}}, {DRK_PROGRAM, test::DosField(file_)});
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(session.raw(), "drk: this terminal (TERM=dumb) cannot show a full screen\r\n");
}

// The usage text echoes a tail that does not begin with a slash; on a UTF-8 terminal the C1
// controls in it, encoded or not, show as "?" and act on nothing (here: no window title).
TEST_F(ViewerE2e, UsageEchoShowsControlsAsQuestionMarks) {
  PtySession session(kXterm, {DRK_PROGRAM,
                              "\xc2\x9d"
                              "0;PWNED\xc2\x9c\x9b"
                              "31m"});
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string& raw = session.raw();
  EXPECT_NE(raw.find("Was:\r\r\n?0;PWNED??31m\r"), std::string::npos) << raw;
  EXPECT_EQ(raw.find_first_of("\x9b\x9c\x9d"), std::string::npos) << raw;
}

// A file the user may not read: the error exit says so. The viewer runs as a user without the
// permission (the tests may run as root, who reads everything).
TEST_F(ViewerE2e, UnreadableFileShowsAccessDenied) {
  const std::string locked = dir_.Write("locked.txt", "secret\r\n");
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  std::vector<std::string> argv = {DRK_PROGRAM, test::DosField(locked)};
  if (geteuid() == 0) {
    argv.insert(argv.begin(),
                {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
  }
  PtySession session(kXterm, argv);
  ASSERT_TRUE(session.WaitForRow(23, "Access denied - Press Any Key To Continue..."))
      << session.Picture();
  EXPECT_NE(session.Row(22).find(" 8  "), std::string::npos)
      << "the size was read: " << session.Row(22);
  session.Send("x");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace drk
