// What the terminal does to a running viewer, in each state the viewer can wait in: a resize
// to smaller than the screen and back, or to larger and back, brings the screen back whole; a
// termination signal (SIGTERM, SIGHUP, SIGINT) ends the run by that signal with the terminal
// restored. The states are a table so that each dialog adds its own row: how to get there and
// what it shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "hostile/viewer_session.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

class TerminalEvents : public ::testing::Test {
 protected:
  TerminalEvents() {
    std::string text;
    for (int i = 1; i <= 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
    file_ = dir_.Write("notes.txt", text);
  }

  TempDir dir_;
  std::string file_;
};

// A state the viewer waits in: how it is reached from the start, and a text on a row that
// shows it has been reached.
struct State {
  const char* name;
  bool missingFile;                        // the run starts on a file that is not there
  std::function<void(PtySession&)> reach;  // after the first screen
  int row;
  const char* shows;
  bool steady;          // the screen stands still, so it can be compared whole
  bool dialog = false;  // Esc closes it and brings the window back
};

// Opens a dialog by its key from the first screen.
std::function<void(PtySession&)> Press(const char* key) {
  return [key](PtySession& s) { s.Send(key); };
}

const State kStates[] = {
    {"viewing", false, [](PtySession&) {}, 3, "║line 1 ", true},
    {"viewing further down", false, [](PtySession& s) { s.Send("\x1b[6~\x1b[6~\x1b[C"); }, 3,
     "║ine 35 ", true},
    {"scrolling with the button held on the frame", false,
     [](PtySession& s) { s.Send("\x1b[<0;40;21M"); }, 22, "L: 0000", false},
    {"waiting after the error message", true, [](PtySession&) {}, 23,
     "File not found - Press Any Key To Continue...", true},
    {"in the exit question", false, Press("\x1b"), 7, "Do You Want To Exit Dorsik?", true, true},
    {"in the help", false, Press("\x1bOP"), 4, "Available Navigation Keys", true, true},
    {"on the About screen", false, Press("\x1b[15~"), 14, "Press F5 For More About Dorsik", true,
     true},
    {"in the search dialog", false, Press("\x1bOR"), 23,
     "Enter Your Search Spec Or Press Escape To Cancel...", true, true},
};

std::unique_ptr<PtySession> Reach(const State& state, const std::string& file, const TempDir& dir) {
  const std::string name = state.missingFile ? (dir.path() / "gone.txt").string() : file;
  auto session =
      std::make_unique<PtySession>(kXterm, std::vector<std::string>{DRK_PROGRAM, DosField(name)});
  const std::string first = state.missingFile ? "File not found" : "║line 1 ";
  EXPECT_TRUE(session->WaitForRow(state.missingFile ? 23 : 3, first)) << ScreenText(*session);
  state.reach(*session);
  EXPECT_TRUE(session->WaitForRow(state.row, state.shows)) << state.name << "\n"
                                                           << ScreenText(*session);
  return session;
}

TEST_F(TerminalEvents, ResizesBringTheScreenBackWhole) {
  for (const State& state : kStates) {
    if (!state.steady) continue;
    SCOPED_TRACE(state.name);
    std::unique_ptr<PtySession> session = Reach(state, file_, dir_);
    PtySession& s = *session;
    // The counters are drawn (under any dialog too), then the pointer.
    EXPECT_TRUE(s.WaitFor([&] {
      return s.Row(22).find(state.missingFile ? "00-00-00" : "C: 0000") != std::string::npos;
    })) << ScreenText(s);
    s.WaitFor([] { return false; }, 300);
    const std::string before = ScreenText(s);
    const std::string colours = s.Colours(3, 1) + " " + s.Colours(0, 0) + " " + s.Colours(23, 0);

    s.Resize(20, 60);
    EXPECT_TRUE(s.WaitForRow(0, "DRK needs a terminal of at least")) << s.Row(0);
    s.Resize(25, 80);
    EXPECT_TRUE(s.WaitFor([&] { return ScreenText(s) == before; })) << ScreenText(s);
    s.Resize(30, 100);
    s.WaitFor([] { return false; }, 300);
    s.Resize(25, 80);
    EXPECT_TRUE(s.WaitFor([&] { return ScreenText(s) == before; })) << ScreenText(s);
    EXPECT_EQ(s.Colours(3, 1) + " " + s.Colours(0, 0) + " " + s.Colours(23, 0), colours);

    // Still answering: a key moves the window, closes the dialog, or ends the wait after the
    // message.
    if (state.dialog) {
      s.Send("\x1b");
      EXPECT_TRUE(s.WaitFor([&] {
        return s.Row(state.row).find(state.shows) == std::string::npos;
      })) << ScreenText(s);
      EXPECT_TRUE(s.WaitForRow(3, "║line 1 ")) << ScreenText(s);
    } else if (state.missingFile) {
      s.Send("x");
      const int status = s.WaitExit();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      ExpectRestored(s);
    } else {
      s.Send("\x1b[B");
      EXPECT_TRUE(s.WaitFor([&] { return ScreenText(s) != before; }));
    }
  }
}

// A terminal narrowed and widened again before the viewer looks (a window dragged, a pane
// zoomed and back) has lost what stood in the columns it gave up, although its size ends as
// it was: the viewer draws it all again.
TEST_F(TerminalEvents, QuickShrinkAndGrowRepaintsWhatTheTerminalLost) {
  PtySession s(kXterm, {DRK_PROGRAM, DosField(file_)});
  ASSERT_TRUE(s.WaitForRow(3, "║line 1 ")) << ScreenText(s);
  ASSERT_TRUE(s.WaitForRow(22, "L: 00001  C: 00000")) << ScreenText(s);
  s.WaitFor([] { return false; }, 300);
  const std::string before = ScreenText(s);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    s.Resize(25, 40);
    s.Resize(25, 80);
    ASSERT_TRUE(s.WaitFor([&] { return ScreenText(s) == before; })) << ScreenText(s);
  }
}

TEST_F(TerminalEvents, TerminationSignalsEndTheRunWithTheTerminalRestored) {
  for (const State& state : kStates) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(state.name) + ", signal " + std::to_string(signal));
      std::unique_ptr<PtySession> session = Reach(state, file_, dir_);
      ::kill(session->pid(), signal);
      const int status = session->WaitExit();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      ExpectRestored(*session);
    }
  }
}

// Shrunk below the screen, the viewer shows its notice until the terminal is large enough; a
// signal then still restores the terminal.
TEST_F(TerminalEvents, SignalWhileTheTerminalIsTooSmall) {
  PtySession s(kXterm, {DRK_PROGRAM, DosField(file_)});
  ASSERT_TRUE(s.WaitForRow(3, "║line 1 ")) << ScreenText(s);
  s.Resize(10, 40);
  ASSERT_TRUE(s.WaitForRow(0, "DRK needs a terminal of at least")) << s.Row(0);
  s.Send("\x1b[6~");  // a key while the notice shows is dropped, and changes nothing
  ::kill(s.pid(), SIGHUP);
  const int status = s.WaitExit();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
  s.Resize(25, 80);
  ExpectRestored(s);
}

// A terminal that has stopped reading (a stopped client, a hung connection): the viewer is
// held in its writes, and a termination signal still ends it at once, the restore given up
// after a second.
TEST_F(TerminalEvents, TerminationEndsARunWhoseTerminalStoppedReading) {
  PtySession s(kXterm, {DRK_PROGRAM, DosField(file_)});
  ASSERT_TRUE(s.WaitForRow(3, "║line 1 ")) << ScreenText(s);
  // Every PgDn and PgUp draws the window anew; nothing is read from here on, until the
  // viewer stays in a write (system call 1) that the terminal does not take.
  const std::string syscall = "/proc/" + std::to_string(s.pid()) + "/syscall";
  auto writing = [&] {
    std::ifstream in(syscall);
    std::string number;
    in >> number;
    return number == "1";
  };
  int held = 0;
  for (int i = 0; i < 500 && held < 10; ++i) {
    s.Send(i % 2 == 0 ? "\x1b[6~" : "\x1b[5~");
    usleep(20 * 1000);
    held = writing() ? held + 1 : 0;
  }
  ASSERT_EQ(held, 10) << "the viewer should be held in a write";
  ::kill(s.pid(), SIGTERM);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (::waitpid(s.pid(), &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    usleep(10 * 1000);
  }
  // Five seconds: a second of giving up the restore, and room for a loaded machine.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "still running after 5 s";
  s.WaitExit();
}

}  // namespace
}  // namespace drk::test
