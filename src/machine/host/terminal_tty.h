// The user's terminal as a device: its modes, its input, its size, and the signals that must
// never leave it broken. The only place that touches termios, poll and signal handlers.
#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/host/terminal_renderer.h"

namespace drk {

class TerminalTty {
 public:
  TerminalTty() = default;
  TerminalTty(const TerminalTty&) = delete;
  TerminalTty& operator=(const TerminalTty&) = delete;
  ~TerminalTty() { Stop(); }

  // Standard input and standard output are both terminals.
  static bool Available();
  // Puts the controlling terminal (/dev/tty) on standard input, where there is one, so that
  // keys come in there whatever standard input was; otherwise standard input stays as it was.
  static void TerminalOnStandardInput();
  // Milliseconds of a steady clock.
  static int64_t NowMs();
  // Waits up to `timeoutMs` (0: only a look) for another descriptor to have something to read
  // or to reach its end, as poll(2) answers: 1 when it has, 0 when the time ran out, -1 with
  // errno set.
  static int WaitReadable(int fd, int timeoutMs);

  // Saves the terminal's modes, switches input to raw bytes (Ctrl+C, Ctrl+S and Ctrl+Q become
  // keys; the suspend key still suspends) without discarding what was typed ahead, installs
  // the signal handlers and writes `enter`. `restore` is what every way out writes before the modes
  // go back. False, with nothing changed, when the terminal's modes cannot be read.
  bool Start(std::string_view enter, std::string_view restore);
  // Writes the restore sequence (waiting a second at most for a terminal that takes no more
  // output), puts the saved modes back and removes the handlers.
  void Stop();
  bool started() const { return started_; }

  // Writes all of `bytes` in as few system calls as the terminal allows (usually one); stops
  // early when a termination signal has come.
  void Write(std::string_view bytes);
  // The most one read appends.
  static constexpr size_t kReadChunk = 4096;
  // Waits up to `timeoutMs` (negative: without limit) for input and appends what arrived.
  // Returns early, with nothing, when a signal arrives or one is recorded and not yet acted on.
  // A hung-up terminal counts as SIGHUP. The descriptors `others` (those not -1) are waited for
  // too: bit i of the result is set when others[i] is ready to be read (or at its end); they
  // are not read here. With `takeInput` false the terminal's input is left where it is, in the
  // terminal's own queue, and only `others`, signals and the time end the wait.
  unsigned Read(int timeoutMs, std::string& out, std::array<int, 2> others = {-1, -1},
                bool takeInput = true);
  TerminalSize Size() const;

  // A termination signal recorded since the last look: restores the terminal and ends the
  // process by that signal. A stop signal (SIGTSTP, SIGTTIN, SIGTTOU): restores the terminal
  // and stops the process by it; once continued, TakeContinue answers true. Does nothing
  // otherwise.
  void ActOnSignals();
  // The size changed since the last look.
  bool TakeResize();
  // The process was stopped and continued (the terminal's modes may have been changed): raw
  // mode and `enter` are put back; the caller repaints.
  bool TakeContinue();

 private:
  void Restore();
  void Suspend(int signal);

  bool started_ = false;
  bool entered_ = false;  // raw mode and the screen are ours, not given back at a stop
  termios saved_{};
  termios raw_{};
  std::string enter_;
  std::unique_ptr<char[]> crashStack_;
  stack_t savedStack_{};
};

}  // namespace drk
