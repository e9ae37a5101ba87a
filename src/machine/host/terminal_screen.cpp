#include "machine/host/terminal_screen.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <string_view>

namespace drk {
namespace {

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

}  // namespace

HostScreen::HostScreen(const TerminalEnvironment& environment, FrameSource& source,
                       const StandardInputCopy& input)
    : source_(source), input_(input), caps_(TerminalCapsFor(environment)), renderer_(caps_) {}

void HostScreen::Release::operator()(uint8_t* memory) const {
  ::munmap(memory, size);
}

// Zeroed pages straight from the system: those never written take no memory. A plane entry of
// zeros is an empty one.
std::unique_ptr<uint8_t[], HostScreen::Release> HostScreen::MapZeroed(size_t size) {
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return std::unique_ptr<uint8_t[], Release>(static_cast<uint8_t*>(memory), Release{size});
}

void HostScreen::Start() {
  if (tty_.started()) {
    tty_.ActOnSignals();
    return;
  }
  // A run that views a file reads nothing from standard input: when that is not the terminal
  // (`command | drk /FILE`), the keys come from the controlling terminal, as they do for a run
  // that views standard input.
  if (!input_.begun() && ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDIN_FILENO) != 1) {
    TerminalTty::TerminalOnStandardInput();
  }
  if (!TerminalTty::Available()) throw TerminalUnavailable(Unavailable());
  if (!caps_.fullScreen) {
    throw TerminalUnavailable("this terminal (TERM=dumb) cannot show a full screen");
  }
  std::string enter = "\x1b[?1049h\x1b[?7l";
  std::string restore;
  if (caps_.mouse) {
    enter += kMouseOn;
    restore += kMouseOff;
  }
  restore += "\x1b[0m\x1b(B";
  if (caps_.cursorShapes) restore += "\x1b[0 q";
  // Every way out leaves the last screen cleared, in the terminal's own colours, with the
  // cursor at the top left, before it leaves the alternate screen: a terminal without one
  // (the Linux console, GNU screen and tmux with it switched off) is then left clear, and
  // the shell's prompt does not land inside the old frame.
  restore += "\x1b[2J\x1b[H\x1b[?25h\x1b[?7h\x1b[?1049l";
  if (!tty_.Start(enter, restore)) throw TerminalUnavailable(Unavailable());
  size_ = tty_.Size();
  renderer_.Invalidate();
}

void HostScreen::Present() {
  // Every resize repaints everything, even to the size last seen: a quick shrink and grow
  // (a window dragged) has moved the terminal's lines meanwhile.
  if (tty_.TakeResize()) {
    size_ = tty_.Size();
    renderer_.Invalidate();
  }
  if (tty_.TakeContinue()) renderer_.Invalidate();
  source_.ComposeFrame(frame_);
  renderer_.Update(frame_, size_, output_);
  if (!output_.empty()) tty_.Write(output_);
}

// A run that views standard input takes its keys from the controlling terminal instead.
const char* HostScreen::Unavailable() const {
  return input_.begun() ? "standard output and /dev/tty must be a terminal"
                        : "standard input and output must be a terminal";
}

}  // namespace drk
