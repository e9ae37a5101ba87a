#include "machine/host/terminal_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gActive = 0;
char gRestore[256];
size_t gRestoreLength = 0;
// The terminal opened once more, without blocking, for the restore: a terminal that has
// stopped reading (a stopped client, a hung connection) must not hold the run's end. -1 when
// it could not be opened; standard output is used then.
int gRestoreFd = -1;
termios gSavedModes{};
std::terminate_handler gPreviousTerminate = nullptr;

// Every signal whose default action ends the process without a core, every one that ends it
// with one, and those that stop it: none may leave the terminal in raw mode on the alternate
// screen. The loop acts on the first and the last kind at its next call; a crash is handled at
// once.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPWR};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL, SIGABRT,
                                 SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kNoticeSignals[] = {SIGWINCH, SIGCONT};

// A crash handler runs on a stack of its own, so that a stack overflow still restores.
constexpr size_t kCrashStackSize = 64 * 1024;

struct sigaction gPrevious[NSIG];

constexpr int kRestoreWaitMs = 1000;

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes the restore sequence, waiting at most kRestoreWaitMs in all for a terminal that takes
// no more output. Async-signal-safe: write(2), poll(2) and clock_gettime(2) only.
void WriteRestoreSequence() {
  const int fd = gRestoreFd >= 0 ? gRestoreFd : STDOUT_FILENO;
  const int64_t deadline = MonotonicMs() + kRestoreWaitMs;
  size_t done = 0;
  while (done < gRestoreLength) {
    const ssize_t n = write(fd, gRestore + done, gRestoreLength - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return;  // the terminal is gone
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return;
    if (errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, static_cast<int>(left));
    }
  }
}

// Async-signal-safe: the restore sequence, then tcsetattr(3).
void EmergencyRestore() {
  if (!gActive) return;
  gActive = 0;
  WriteRestoreSequence();
  tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
}

void OnTermination(int signal) {
  gTermination = signal;
}

void OnStop(int signal) {
  gStop = signal;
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

// A signal the user's shell left ignored (nohup, trap '') stays ignored, unless `always`.
void Install(int signal, void (*handler)(int), int flags, bool always = false) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, &gPrevious[signal]);
  if (!always && gPrevious[signal].sa_handler == SIG_IGN) {
    sigaction(signal, &gPrevious[signal], nullptr);
  }
}

void Uninstall(int signal) {
  sigaction(signal, &gPrevious[signal], nullptr);
}

// The signals the loop acts on at its next call, and so must not slip in unseen just before
// it waits for input.
sigset_t LoopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminationSignals) sigaddset(&set, signal);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  for (int signal : kNoticeSignals) sigaddset(&set, signal);
  return set;
}

bool LoopSignalRecorded() {
  return gTermination || gStop || gResized || gContinued;
}

// Retries while interrupted, unless the process is to end or stop (a background process
// interrupted by SIGTTOU would otherwise try again for ever).
void SetModes(const termios& modes) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR && !gTermination &&
         !gStop) {
  }
}

// Stops the process by `signal` with its default action. True once continued; false when the
// stop did not happen (a process group without a shell to continue it ignores stops).
bool StopBy(int signal) {
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, &ours);
  gContinued = 0;
  raise(signal);
  sigaction(signal, &ours, nullptr);
  const bool continued = gContinued != 0;
  gContinued = 0;
  return continued;
}

// The process group the terminal's input goes to is this one (or the terminal does not say).
bool InForeground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

}  // namespace

bool TerminalTty::Available() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void TerminalTty::TerminalOnStandardInput() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  ::dup2(tty, STDIN_FILENO);
  ::close(tty);
}

int64_t TerminalTty::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int TerminalTty::WaitReadable(int fd, int timeoutMs) {
  pollfd in{fd, POLLIN, 0};
  return poll(&in, 1, timeoutMs);
}

bool TerminalTty::Start(std::string_view enter, std::string_view restore) {
  if (started_) return true;
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
  raw_ = saved_;
  // Raw bytes in: no line editing, no echo, no flow control, no CR/NL translation, and of the
  // keys that send signals only the suspend key (Ctrl+Z, or what the user made it): the
  // viewer suspends like any terminal program, while Ctrl+C and Ctrl+\ arrive as keys.
  // Output is written exactly as the renderer composed it.
  raw_.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw_.c_oflag &= ~OPOST;
  raw_.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  raw_.c_lflag |= ISIG;
  raw_.c_cc[VINTR] = _POSIX_VDISABLE;
  raw_.c_cc[VQUIT] = _POSIX_VDISABLE;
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
  gStop = 0;
  gRestoreFd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  gActive = 1;
  // Not cleared: its pages take no memory until a crash handler runs on them.
  crashStack_ = std::make_unique_for_overwrite<char[]>(kCrashStackSize);
  stack_t stack{};
  stack.ss_sp = crashStack_.get();
  stack.ss_size = kCrashStackSize;
  sigaltstack(&stack, &savedStack_);
  for (int signal : kTerminationSignals) Install(signal, OnTermination, 0);
  for (int signal : kStopSignals) Install(signal, OnStop, 0);
  for (int signal : kNoticeSignals) Install(signal, OnNotice, SA_RESTART, true);
  for (int signal : kCrashSignals) Install(signal, OnCrash, SA_RESETHAND | SA_ONSTACK);
  gPreviousTerminate = std::set_terminate(OnTerminate);
  static const bool atExit = (std::atexit(EmergencyRestore), true);  // exit() without return
  (void)atExit;

  // TCSANOW, not TCSAFLUSH: keys typed before start-up stay in the input queue.
  SetModes(raw_);
  started_ = true;
  entered_ = true;
  enter_ = enter;
  Write(enter);
  return true;
}

void TerminalTty::Stop() {
  if (!started_) return;
  started_ = false;
  Restore();
  gActive = 0;
  std::set_terminate(gPreviousTerminate);
  for (int signal : kTerminationSignals) Uninstall(signal);
  for (int signal : kStopSignals) Uninstall(signal);
  for (int signal : kNoticeSignals) Uninstall(signal);
  for (int signal : kCrashSignals) Uninstall(signal);
  sigaltstack(&savedStack_, nullptr);
  crashStack_.reset();
  if (gRestoreFd >= 0) close(gRestoreFd);
  gRestoreFd = -1;
}

// Once: a terminal given back at a stop stays the shell's (a job killed while it is stopped, or
// while it waits for a file after it was continued, leaves the shell's screen alone) until the
// terminal is entered again.
void TerminalTty::Restore() {
  if (!entered_) return;
  entered_ = false;
  gActive = 0;
  // A background process that writes to its terminal or changes its modes is sent SIGTTOU;
  // blocked, it lets the restore through.
  sigset_t ttou, mask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &mask);
  WriteRestoreSequence();
  SetModes(saved_);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

// Output to the terminal, waiting while it takes no more. A termination signal ends the
// writing of the screen at once, even in the middle of a write that the terminal took in part:
// the process is about to restore and end.
void TerminalTty::Write(std::string_view bytes) {
  while (!bytes.empty() && gTermination == 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return;  // the terminal is gone
    if (errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
    }
  }
}

unsigned TerminalTty::Read(int timeoutMs, std::string& out, std::array<int, 2> others,
                           bool takeInput) {
  // The loop's signals are blocked from the look at their flags until the wait, which lets
  // them in: one that comes in between still ends the wait.
  const sigset_t loopSignals = LoopSignals();
  sigset_t open;
  pthread_sigmask(SIG_BLOCK, &loopSignals, &open);
  // A descriptor of -1 is left out by poll itself.
  pollfd fds[3] = {
      {takeInput ? STDIN_FILENO : -1, POLLIN, 0}, {others[0], POLLIN, 0}, {others[1], POLLIN, 0}};
  pollfd& in = fds[0];
  int ready = 0;
  if (!LoopSignalRecorded()) {
    const timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    ready = ppoll(fds, 3, timeoutMs < 0 ? nullptr : &limit, &open);
  }
  pthread_sigmask(SIG_SETMASK, &open, nullptr);
  if (ready <= 0) return 0;  // time up, or a signal
  const unsigned otherReady = (others[0] >= 0 && fds[1].revents != 0 ? 1u : 0u) |
                              (others[1] >= 0 && fds[2].revents != 0 ? 2u : 0u);
  if (in.revents == 0) return otherReady;
  char buffer[kReadChunk];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<size_t>(n));
  } else if (n < 0 && errno == EINTR) {
    return otherReady;
  } else if (n == 0 || errno != EAGAIN || (in.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    gTermination = SIGHUP;  // end of input, or an input in error: the terminal hung up
  }
  return otherReady;
}

TerminalSize TerminalTty::Size() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return {kScreenColumns, kScreenRows};
  }
  return {size.ws_col, size.ws_row};
}

void TerminalTty::ActOnSignals() {
  if (!started_) return;
  auto end = [this] {
    const int signal = gTermination;
    if (signal == 0) return;
    Stop();
    std::signal(signal, SIG_DFL);
    raise(signal);
  };
  end();
  if (const int signal = gStop) {
    gStop = 0;
    Suspend(signal);
    end();  // the shell's kill of a stopped job sends its signal with the continue
  }
}

// The user's shell gets its terminal back as it was, then the signal stops the process. When
// it goes on, or when the stop did not happen, raw mode and the screen come back as after any
// stop.
void TerminalTty::Suspend(int signal) {
  Restore();
  StopBy(signal);
  gContinued = 1;
}

bool TerminalTty::TakeResize() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

bool TerminalTty::TakeContinue() {
  if (!gContinued) return false;
  gContinued = 0;
  if (!started_) return true;
  // Continued in the background (bg), the terminal still belongs to the shell: the process
  // stops again, as a job that needs its terminal does, until it is in the foreground.
  while (!InForeground() && !gTermination && StopBy(SIGTTOU)) {
  }
  if (gTermination) return true;  // the next look restores and ends
  SetModes(raw_);
  entered_ = true;
  gActive = 1;
  Write(enter_);
  return true;
}

}  // namespace drk
