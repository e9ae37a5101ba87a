// A program in a real pseudo-terminal, seen through a real terminal emulator (libvterm): the
// end-to-end harness of the host terminal and of the viewer.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cp437.h"

namespace drk::test {

struct Env {
  const char* name;
  const char* value;
};

// The terminal a session runs in.
struct Terminal {
  int rows = 25;
  int cols = 80;
  bool altScreen = true;  // false: like the Linux console, one screen only
};

// A program running in a real pseudo-terminal (80 x 25 unless said otherwise) whose output
// drives a real terminal emulator (libvterm). The emulator's screen starts with "MAIN SCREEN"
// on its first row: what the user had on the terminal before the program started.
class PtySession {
 public:
  // How long a wait for what the program is expected to show or do lasts by default.
  static constexpr int kPatienceMs = 30'000;

  // `argv` is the program and its arguments; `env` is set on top of the test's environment,
  // without COLORTERM, STY and TMUX (the test may itself run inside screen or tmux). A
  // `standardInput` descriptor (not -1) takes the terminal's place on the program's standard
  // input; the terminal stays its controlling terminal.
  PtySession(std::vector<Env> env, std::vector<std::string> argv, Terminal terminal = {},
             int standardInput = -1)
      : rows_(terminal.rows), cols_(terminal.cols) {
    term_ = vterm_new(rows_, cols_);
    vterm_set_utf8(term_, 1);
    screen_ = vterm_obtain_screen(term_);
    vterm_screen_enable_altscreen(screen_, terminal.altScreen ? 1 : 0);
    callbacks_.settermprop = &PtySession::OnTermProp;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    Feed("MAIN SCREEN\r\n");

    winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(cols_), 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ > 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (pid_ == 0) {
      for (const char* name : {"COLORTERM", "STY", "TMUX"}) unsetenv(name);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      for (const Env& e : env) setenv(e.name, e.value, 1);
      if (standardInput >= 0) dup2(standardInput, STDIN_FILENO);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }

  PtySession(std::vector<Env> env, std::vector<std::string> argv, int standardInput)
      : PtySession(std::move(env), std::move(argv), Terminal{}, standardInput) {}

  ~PtySession() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(term_);
  }

  // Types `bytes` as a terminal does: while the program's input queue is full, its output is
  // still taken in, so a long paste never waits on a program that waits on its own output.
  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EINTR)) << std::strerror(errno);
      Pump(10);
    }
  }

  // Moves the program's output into the emulator, waiting up to `ms` milliseconds for it.
  // Returns whether there was any.
  bool Pump(int ms) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return false;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    raw_.append(buffer, static_cast<size_t>(n));
    Feed(std::string_view(buffer, static_cast<size_t>(n)));
    return true;
  }

  // Waits for `done` to hold, taking the program's output in meanwhile; false when it still
  // does not after `ms` milliseconds. The default is long: a sanitized build on a loaded
  // machine can take seconds to draw, and a wait that succeeds returns at once anyway.
  bool WaitFor(const std::function<bool()>& done, int ms = kPatienceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(10);
    }
    return true;
  }
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&] { return Row(row).find(text) != std::string::npos; });
  }

  // Waits (as long as WaitFor does) for the program to end, still showing its output; returns
  // the wait status, or -1 (neither an exit nor a signal) for a program still running.
  int WaitExit() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!exited_ && std::chrono::steady_clock::now() < end) {
      if (!Pump(10)) usleep(1000);  // a closed pty answers at once: do not spin
      const pid_t reaped = waitpid(pid_, &status_, WNOHANG);
      // ECHILD: the test reaped it itself.
      if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) exited_ = true;
    }
    while (Pump(10)) {
    }
    return status_;
  }

  // Waits until the program has read everything typed so far: the terminal's input queue,
  // seen through the program's standard input, is empty.
  bool WaitInputTaken() {
    const std::string path = "/proc/" + std::to_string(pid_) + "/fd/0";
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = WaitFor([&] {
      int waiting = 0;
      return ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
    });
    close(fd);
    return taken;
  }

  void Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    vterm_set_size(term_, rows, cols);
  }
  int rows() const { return rows_; }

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
    for (int col = 0; col < cols_; ++col) {
      const char32_t c = Glyph(row, col);
      AppendUtf8(text, c ? c : U' ');
    }
    return text;
  }
  // Every row of the screen, one line each.
  std::string Picture() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) text += Row(row) + "\n";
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
  // The process group the terminal's input goes to.
  pid_t ForegroundGroup() const { return tcgetpgrp(master_); }

 private:
  void Feed(std::string_view bytes) { vterm_input_write(term_, bytes.data(), bytes.size()); }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_MOUSE) self->mouseMode = value->number;
    return 1;
  }

  int rows_;
  int cols_;
  VTerm* term_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;  // until the program ends: neither an exit nor a signal
  std::string raw_;
};

inline const std::vector<Env> kXterm = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};

// The terminal is as the user left it: main screen back, cursor shown, no mouse reports, and
// autowrap on again (text written past the last column continues on the next row).
inline void ExpectRestored(PtySession& session) {
  EXPECT_FALSE(session.altScreen);
  EXPECT_TRUE(session.cursorVisible);
  EXPECT_EQ(session.mouseMode, VTERM_PROP_MOUSE_NONE);
  EXPECT_NE(session.Row(0).find("MAIN SCREEN"), std::string::npos) << session.Row(0);
  session.Emulate("\x1b[" + std::to_string(session.rows() - 1) + ";79HXYZ");
  EXPECT_EQ(session.Glyph(session.rows() - 1, 0), U'Z');
}

}  // namespace drk::test
