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

#include "machine/cp437.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

struct Env {
  const char* name;
  const char* value;
};

class PtySession {
 public:
  PtySession(std::vector<Env> env, std::vector<std::string> args) {
    term_ = vterm_new(kRows, kCols);
    vterm_set_utf8(term_, 1);
    screen_ = vterm_obtain_screen(term_);
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &PtySession::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    Feed("MAIN SCREEN\r\n");  // what the user had on the terminal before
    log_ = dir_.path() / "log.txt";

    winsize size{kRows, kCols, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      unsetenv("COLORTERM");
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      for (const Env& e : env) setenv(e.name, e.value, 1);
      std::vector<std::string> all = {DRK_HOST_DEMO, log_.string()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(term_);
  }

  void Send(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Moves the program's output into the emulator for up to `ms` milliseconds.
  void Pump(int ms) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      raw_.append(buffer, static_cast<size_t>(n));
      Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }

  bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(10);
    }
    return true;
  }
  bool WaitForLog(const std::string& text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
  }
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&] { return Row(row).find(text) != std::string::npos; });
  }

  // Waits for the program to end, still showing its output; returns the wait status.
  int WaitExit() {
    int status = 0;
    for (int i = 0; i < 500 && !exited_; ++i) {
      Pump(10);
      if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
    }
    for (int i = 0; i < 5; ++i) Pump(10);
    status_ = status;
    return status;
  }

  void Resize(int rows, int cols) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    vterm_set_size(term_, rows, cols);
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string& raw() const { return raw_; }
  // Output straight into the emulator, as if another program wrote it.
  void Emulate(std::string_view bytes) { Feed(bytes); }

  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    return cell;
  }
  char32_t Glyph(int row, int col) const { return Cell(row, col).chars[0]; }
  std::string Row(int row) const {
    std::string text;
    for (int col = 0; col < kCols; ++col) {
      const char32_t c = Glyph(row, col);
      AppendUtf8(text, c ? c : U' ');
    }
    return text;
  }
  // A cell's colours as "fg/bg": palette indexes, or rrggbb in 24-bit colour.
  std::string Colours(int row, int col) const {
    const VTermScreenCell cell = Cell(row, col);
    auto name = [](const VTermColor& c) {
      char text[16];
      if (VTERM_COLOR_IS_INDEXED(&c)) {
        std::snprintf(text, sizeof text, "%d", c.indexed.idx);
      } else {
        std::snprintf(text, sizeof text, "%02x%02x%02x", c.rgb.red, c.rgb.green, c.rgb.blue);
      }
      return std::string(text);
    };
    return name(cell.fg) + "/" + name(cell.bg);
  }

  bool altScreen = false;
  bool cursorVisible = true;
  int mouseMode = 0;
  pid_t pid() const { return pid_; }

 private:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  void Feed(std::string_view bytes) { vterm_input_write(term_, bytes.data(), bytes.size()); }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_MOUSE) self->mouseMode = value->number;
    return 1;
  }

  test::TempDir dir_;
  std::filesystem::path log_;
  VTerm* term_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string raw_;
};

const std::vector<Env> kXterm = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};

// The terminal is as the user left it: main screen back, cursor shown, no mouse reports, and
// autowrap on again (text written past the last column continues on the next row).
void ExpectRestored(PtySession& session) {
  EXPECT_FALSE(session.altScreen);
  EXPECT_TRUE(session.cursorVisible);
  EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_NONE);
  EXPECT_NE(session.Row(0).find("MAIN SCREEN"), std::string::npos) << session.Row(0);
  session.Emulate("\x1b[24;79HXYZ");
  EXPECT_EQ(session.Glyph(24, 0), U'Z');
}

TEST(HostTerminal, DrawsFramesTextAndColoursThenRestoresTheTerminal) {
  PtySession session(kXterm, {});
  ASSERT_TRUE(session.WaitForLog("ready mouse 1"));
  ASSERT_TRUE(session.WaitForRow(4, "Black on grey")) << session.Row(4);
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
  EXPECT_NE(session.Row(6).find("Glyphs: ←☺→⌂░█ü"), std::string::npos) << session.Row(6);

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
  EXPECT_EQ(session.Colours(5, 3), "ffffff/aa0000");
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
      {"\x03", "key 03 2E"},
      {"\x1a", "key 1A 2C"},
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

  // The wheel scrolls three lines a step.
  session.Send("\x1b[<65;3;3M");
  EXPECT_TRUE(session.WaitForLog("key 00 50\nkey 00 50\nkey 00 50\n")) << session.Log();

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

TEST(HostTerminal, ResizeShowsANoticeWhenTooSmallAndRepaintsAtOnce) {
  PtySession session(kXterm, {});
  ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
  session.Resize(20, 60);
  EXPECT_TRUE(session.WaitForRow(0, "DRK needs a terminal of 80 x 25 or larger."))
      << session.Row(0);
  session.Resize(25, 80);
  EXPECT_TRUE(session.WaitForRow(4, "Black on grey")) << session.Row(4);
  EXPECT_EQ(session.Colours(0, 2), "15/4");
}

TEST(HostTerminal, SignalsAndCrashesRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV}) {
    PtySession session(kXterm, {});
    ASSERT_TRUE(session.WaitForRow(4, "Black on grey"));
    kill(session.pid(), signal);
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
    ExpectRestored(session);
  }
}

TEST(HostTerminal, UncaughtExceptionRestoresTheTerminal) {
  PtySession session(kXterm, {"throw"});
  ASSERT_TRUE(session.WaitFor([&] { return session.altScreen; }));
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  ExpectRestored(session);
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
