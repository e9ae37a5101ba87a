#include "machine/host/terminal_tty.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace drk {
namespace {

// The only mutable globals of the program, because a signal handler can reach nothing else:
// the flags the handlers record, and the fixed restore sequence with the saved modes that the
// crash handlers and the terminate handler write back. All are set before any handler is
// installed and cleared after the handlers are removed.
volatile std::sig_atomic_t gTermination = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gContinued = 0;
volatile std::sig_atomic_t gActive = 0;
char gRestore[256];
size_t gRestoreLength = 0;
termios gSavedModes{};
std::terminate_handler gPreviousTerminate = nullptr;

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kNoticeSignals[] = {SIGWINCH, SIGCONT};

struct sigaction gPrevious[NSIG];

// Async-signal-safe: write(2) and tcsetattr(3) only.
void EmergencyRestore() {
  if (!gActive) return;
  gActive = 0;
  size_t done = 0;
  while (done < gRestoreLength) {
    const ssize_t n = write(STDOUT_FILENO, gRestore + done, gRestoreLength - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<size_t>(n);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
}

void OnTermination(int signal) {
  gTermination = signal;
}

void OnNotice(int signal) {
  if (signal == SIGWINCH) gResized = 1;
  if (signal == SIGCONT) gContinued = 1;
}

// A crash: the terminal is put back, then the signal does what it would have done (the
// handler was installed with SA_RESETHAND, so re-raising it ends the process).
void OnCrash(int signal) {
  EmergencyRestore();
  raise(signal);
}

void OnTerminate() {
  EmergencyRestore();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, &gPrevious[signal]);
}

void SetModes(const termios& modes) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool TerminalTty::Available() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int64_t TerminalTty::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalTty::Start(std::string_view enter, std::string_view restore) {
  if (started_) return;
  tcgetattr(STDIN_FILENO, &saved_);
  raw_ = saved_;
  // Raw bytes in: no line editing, no echo, no signals from keys, no flow control, no CR/NL
  // translation. Output is written exactly as the renderer composed it.
  raw_.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw_.c_oflag &= ~OPOST;
  raw_.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;

  gSavedModes = saved_;
  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  gTermination = 0;
  gResized = 0;
  gContinued = 0;
  gActive = 1;
  for (int signal : kTerminationSignals) Install(signal, OnTermination, 0);
  for (int signal : kNoticeSignals) Install(signal, OnNotice, SA_RESTART);
  for (int signal : kCrashSignals) Install(signal, OnCrash, SA_RESETHAND);
  gPreviousTerminate = std::set_terminate(OnTerminate);
  static const bool atExit = (std::atexit(EmergencyRestore), true);  // exit() without return
  (void)atExit;

  // TCSANOW, not TCSAFLUSH: keys typed before start-up stay in the input queue.
  SetModes(raw_);
  started_ = true;
  enter_ = enter;
  Write(enter);
}

void TerminalTty::Stop() {
  if (!started_) return;
  started_ = false;
  Write(std::string_view(gRestore, gRestoreLength));
  SetModes(saved_);
  gActive = 0;
  std::set_terminate(gPreviousTerminate);
  for (int signal : kTerminationSignals) sigaction(signal, &gPrevious[signal], nullptr);
  for (int signal : kNoticeSignals) sigaction(signal, &gPrevious[signal], nullptr);
  for (int signal : kCrashSignals) sigaction(signal, &gPrevious[signal], nullptr);
}

void TerminalTty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (n == 0 || errno != EINTR) {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

void TerminalTty::Read(int timeoutMs, std::string& out) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&in, 1, timeoutMs);
  if (ready <= 0) return;  // time up, or a signal
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    gTermination = SIGHUP;  // end of input: the terminal hung up
  }
}

TerminalSize TerminalTty::Size() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return {kScreenColumns, kScreenRows};
  }
  return {size.ws_col, size.ws_row};
}

void TerminalTty::ActOnTermination() {
  const int signal = gTermination;
  if (signal == 0 || !started_) return;
  Stop();
  std::signal(signal, SIG_DFL);
  raise(signal);
}

bool TerminalTty::TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

bool TerminalTty::TakeContinue() {
  if (!gContinued) return false;
  gContinued = 0;
  if (started_) {
    SetModes(raw_);
    Write(enter_);
  }
  return true;
}

}  // namespace drk
