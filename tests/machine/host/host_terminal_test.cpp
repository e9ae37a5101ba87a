// End to end: the test program runs on the host machine in a real pseudo-terminal whose output
// drives a real terminal emulator (libvterm). The test types what a terminal would send and
// looks at the emulated screen, and at the log of what the program received.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::Env;
using test::ExpectRestored;
using test::kXterm;

// The test program in the pseudo-terminal, with the log of what it received.
struct LogFile {
  test::TempDir dir;
  std::string path = (dir.path() / "log.txt").string();
};

class PtySession : private LogFile, public test::PtySession {
 public:
  PtySession(std::vector<Env> env, std::vector<std::string> args)
      : test::PtySession(std::move(env), Argv(path, std::move(args))) {}

  std::string Log() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool WaitForLog(const std::string& text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }

 private:
  static std::vector<std::string> Argv(const std::string& log, std::vector<std::string> args) {
    args.insert(args.begin(), {DRK_HOST_DEMO, log});
    return args;
  }
};

TEST(HostTerminal, DrawsFramesTextAndColoursThenRestoresTheTerminal) {
  PtySession session(kXterm, {});
  ASSERT_TRUE(session.WaitForLog("ready mouse 1"));
  ASSERT_TRUE(session.WaitForRow(4, "Black on grey")) << session.Row(4);
  // The rows below may still be arriving: the last cell looked at is waited for.
  session.WaitFor([&] { return session.Glyph(7, 44) == U'└'; });
  EXPECT_TRUE(session.altScreen);
  EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_MOVE);

  EXPECT_EQ(session.Row(0).substr(0, 21), "  Host terminal test ");
  EXPECT_EQ(session.Colours(0, 2), "15/4");  // bright white on blue
  const struct {
    int row, col;
    char32_t glyph;
  } corners[] = {{2, 1, U'╔'}, {2, 2, U'═'},  {2, 39, U'╗'}, {7, 1, U'╚'},  {7, 39, U'╝'},
                 {3, 1, U'║'}, {2, 44, U'┌'}, {2, 77, U'┐'}, {7, 44, U'└'}, {5, 77, U'│'}};
  for (const auto& c : corners) {
    EXPECT_EQ(session.Glyph(c.row, c.col), c.glyph) << c.row << "," << c.col;
  }
  EXPECT_EQ(session.Colours(2, 1), "11/4");   // yellow on blue
  EXPECT_EQ(session.Colours(4, 3), "0/7");    // black on grey
  EXPECT_EQ(session.Colours(5, 3), "15/1");   // bright white on red
  EXPECT_EQ(session.Colours(4, 46), "14/0");  // bright cyan on black
  // The ESC byte in the text is drawn as its glyph, and so are the other control codes.
  EXPECT_TRUE(session.WaitFor([&] {
    return session.Row(6).find("Glyphs: ←☺→⌂░█ü") != std::string::npos;
  })) << session.Row(6);

  session.Send("q");
  ASSERT_TRUE(session.WaitForLog("done"));
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ExpectRestored(session);
}

TEST(HostTerminal, KeysTypedBeforeStartUpAreKept) {
  PtySession session(kXterm, {});
  session.Send("ab");  // most likely still in the terminal's cooked mode
  EXPECT_TRUE(session.WaitForLog("key 61 1E\nkey 62 30\n")) << session.Log();
}

TEST(HostTerminal, TruecolourTerminalGetsTheVgaPalette) {
  std::vector<Env> env = kXterm;
  env.push_back({"COLORTERM", "truecolor"});
  PtySession session(env, {});
  ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
  EXPECT_EQ(session.Colours(0, 2), "ffffff/0000aa");
  EXPECT_TRUE(session.WaitFor([&] { return session.Colours(5, 3) == "ffffff/aa0000"; }))
      << session.Colours(5, 3);
  EXPECT_EQ(session.Colours(4, 3), "000000/aaaaaa");
}

TEST(HostTerminal, KeysAndClicksArriveAsBiosPairsAndCells) {
  PtySession session(kXterm, {});
  ASSERT_TRUE(session.WaitForLog("ready"));
  const struct {
    const char* bytes;
    const char* logged;
  } inputs[] = {
      {"\x1b[A", "key 00 48"},
      {"\x1bOP", "key 00 3B"},
      {"\x1b[6~", "key 00 51"},
      {"\x1b", "key 1B 01"},
      {"\x03", "key 03 2E"},  // Ctrl+C, Ctrl+S and Ctrl+Q are keys
      {"\x13", "key 13 1F"},
      {"\x11", "key 11 10"},
      {"\x1b"
       "c",
       "key 00 2E"},
      {"\xc3\xbc", "key 81 00"},
      {"\x1b[Z", "key 00 0F"},
      {"\x7f", "key 08 0E"},
  };
  for (const auto& input : inputs) {
    session.Send(input.bytes);
    EXPECT_TRUE(session.WaitForLog(input.logged)) << input.logged << "\n" << session.Log();
  }
  EXPECT_TRUE(session.WaitForRow(11, "key 08 0E")) << session.Row(11);

  // A click that comes as press and release in one read is still a press, then a release.
  session.Send("\x1b[<0;10;5M\x1b[<0;10;5m");
  EXPECT_TRUE(session.WaitForLog("mouse 1 col 10 row 5\nmouse 0 col 10 row 5\n")) << session.Log();
  session.Send("\x1b[<2;70;20M");
  EXPECT_TRUE(session.WaitForLog("mouse 2 col 70 row 20\n"));
  session.Send("\x1b[<2;70;20m");
  EXPECT_TRUE(session.WaitForLog("mouse 0 col 70 row 20\n"));

  // A notch of the wheel puts three wheel steps, a line each, into the keyboard buffer.
  session.Send("\x1b[<65;3;3M");
  EXPECT_TRUE(session.WaitForLog("key 00 F9\nkey 00 F9\nkey 00 F9\n")) << session.Log();

  // The pointer is drawn through the masks: a blank in 07h under it shows in 70h.
  session.Send("\x1b[<35;30;20M");
  EXPECT_TRUE(session.WaitFor([&] { return session.Colours(19, 29) == "0/7"; }))
      << session.Colours(19, 29);
  EXPECT_EQ(session.Colours(19, 30), "7/0");
  session.Send("\x1b[<35;31;20M");
  EXPECT_TRUE(session.WaitFor([&] { return session.Colours(19, 29) == "7/0"; }));

  session.Send("q");
  session.WaitExit();
  ExpectRestored(session);
}

// A loop on the mouse state alone (the wait for a button's release) sleeps between the calls
// while the button stays down; calling flat out would take a whole core.
TEST(HostTerminal, HeldButtonLeavesTheProcessorIdle) {
  PtySession session(kXterm, {"held", "1"});
  ASSERT_TRUE(session.WaitForLog("ready"));
  session.Send("\x1b[<0;10;5M");
  ASSERT_TRUE(session.WaitForLog("pressed"));
  ASSERT_TRUE(session.WaitForLog("held calls")) << session.Log();
  double cpuPercent = 100;
  const std::string log = session.Log();
  std::sscanf(log.c_str() + log.find("cpu_percent"), "cpu_percent %lf", &cpuPercent);
  EXPECT_LT(cpuPercent, 20) << log;
  session.WaitExit();

  // The release ends the wait without waiting out its limit.
  PtySession released(kXterm, {"held", "30"});
  ASSERT_TRUE(released.WaitForLog("ready"));
  released.Send("\x1b[<0;10;5M");
  ASSERT_TRUE(released.WaitForLog("pressed"));
  released.Send("\x1b[<0;10;5m");
  EXPECT_TRUE(released.WaitForLog("held calls")) << released.Log();
}

// Too small a terminal shows a notice and drops the keys meanwhile; a resize, even one that
// reads back the size last seen, repaints everything; Esc on the notice ends the run.
TEST(HostTerminal, ResizeShowsANoticeWhenTooSmallAndRepaintsAtOnce) {
  PtySession session(kXterm, {});
  ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
  session.Resize(20, 60);
  EXPECT_TRUE(session.WaitForRow(0, "DRK needs a terminal of at least 80 x 24; this one is 60 x"))
      << session.Row(0);
  EXPECT_TRUE(session.WaitForRow(1, "20. Make it larger, or press Esc to leave."))
      << session.Row(1);
  session.Send("a");
  ASSERT_TRUE(session.WaitInputTaken());  // the key is read while the notice shows
  session.Resize(25, 80);
  EXPECT_TRUE(session.WaitForRow(4, "Black on grey")) << session.Row(4);
  EXPECT_EQ(session.Colours(0, 2), "15/4");
  session.Send("b");
  EXPECT_TRUE(session.WaitForLog("key 62 30"));
  EXPECT_EQ(session.Log().find("key 61"), std::string::npos) << session.Log();

  session.Emulate("\x1b[2J");  // the terminal's lines lost, its size the same
  kill(session.pid(), SIGWINCH);
  EXPECT_TRUE(session.WaitForRow(4, "Black on grey")) << session.Row(4);

  session.Resize(10, 40);
  ASSERT_TRUE(session.WaitForRow(0, "DRK needs a terminal"));
  session.Send("\x1b");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(session.Log().find("ended at the terminal"), std::string::npos) << session.Log();
  session.Resize(25, 80);
  ExpectRestored(session);
}

// The state letter of a process in /proc (R, S, T for stopped, ...).
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

TEST(HostTerminal, SignalsAndCrashesRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGPWR, SIGSEGV, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP}) {
    PtySession session(kXterm, {});
    ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
    kill(session.pid(), signal);
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
    ExpectRestored(session);
  }
}

// A signal the user's shell left ignored (nohup, trap '') stays ignored.
TEST(HostTerminal, InheritedIgnoredSignalsStayIgnored) {
  test::TempDir dir;
  const std::string log = (dir.path() / "log.txt").string();
  test::PtySession session(
      kXterm, {"/bin/sh", "-c", "trap '' HUP USR1 TSTP; exec \"$0\" \"$@\"", DRK_HOST_DEMO, log});
  ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
  for (int signal : {SIGHUP, SIGUSR1, SIGTSTP}) kill(session.pid(), signal);
  usleep(200 * 1000);
  session.Pump(10);
  EXPECT_TRUE(session.altScreen);
  session.Send("q");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// A stop from outside (kill -TSTP, or a background read or write) gives the shell its terminal
// back as it was; when continued, raw mode and the screen come back.
TEST(HostTerminal, StopSignalsRestoreTheTerminalUntilContinued) {
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    PtySession session(kXterm, {"job"});
    ASSERT_TRUE(session.WaitForLog("ready mouse 1"));
    ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
    const pid_t job = session.ForegroundGroup();
    ASSERT_NE(job, session.pid());
    kill(job, signal);
    EXPECT_TRUE(session.WaitFor([&] { return ProcessState(job) == 'T'; })) << signal;
    while (session.Pump(50)) {
    }
    ExpectRestored(session);

    kill(job, SIGCONT);
    EXPECT_TRUE(session.WaitForRow(4, "Black on grey")) << signal;
    EXPECT_TRUE(session.altScreen);
    EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_MOVE);
    EXPECT_EQ(session.Colours(0, 2), "15/4");
    session.Send("\x1b[A");  // no line editing: the key arrives without Enter
    EXPECT_TRUE(session.WaitForLog("key 00 48")) << signal << "\n" << session.Log();
    session.Send("q");
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << ": " << status;
    ExpectRestored(session);
  }
}

// Crashes restore the terminal, a stack overflow too (its handler has a stack of its own).
TEST(HostTerminal, UncaughtExceptionAndStackOverflowRestoreTheTerminal) {
  const struct {
    const char* mode;
    int signal;
  } crashes[] = {{"throw", SIGABRT}, {"overflow", SIGSEGV}};
  for (const auto& crash : crashes) {
    PtySession session(kXterm, {crash.mode});
    const int status = session.WaitExit();
    EXPECT_NE(session.raw().find("\x1b[?1049h"), std::string::npos) << "the screen was shown";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == crash.signal)
        << crash.mode << ": " << status;
    ExpectRestored(session);
  }
}

TEST(HostTerminal, UsageRunSendsNoControlSequence) {
  PtySession session(kXterm, {"usage"});
  session.WaitExit();
  EXPECT_EQ(session.raw(), "usage\r\r\n");  // the pty adds a CR before each LF
}

TEST(HostTerminal, WithoutATerminalOneLineOnStandardError) {
  test::TempDir dir;
  const std::string command = std::string(DRK_HOST_DEMO) + " " + (dir.path() / "log").string() +
                              " < /dev/null > " + (dir.path() / "out").string() + " 2> " +
                              (dir.path() / "err").string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream err(dir.path() / "err");
  std::string line, more;
  std::getline(err, line);
  EXPECT_EQ(line, "host_demo: standard input and output must be a terminal");
  EXPECT_FALSE(std::getline(err, more));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "out"), 0u);
}

}  // namespace
}  // namespace drk
