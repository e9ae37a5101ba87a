#include "machine/host/host_machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "machine/host/pipe_copy.h"
#include "machine/host/terminal_input.h"
#include "machine/host/terminal_screen.h"
#include "machine/pc/mouse_driver.h"
#include "machine/pc/text_video.h"

namespace drk {
namespace {

// The PC's video BIOS of a VGA colour adapter in 80 x 25 text mode, on the terminal. Cursor
// calls only record state until the terminal is started; video memory starts it.
class HostVideo : public TextVideoBios {
 public:
  explicit HostVideo(HostScreen& screen)
      : TextVideoBios(screen.memory(), screen.plane(), AdapterProfileFor(kAdapterVgaColour)),
        screen_(screen) {}

  std::span<uint8_t> VideoMemory(uint16_t segment) override {
    screen_.Start();
    return TextVideoBios::VideoMemory(segment);
  }

 private:
  HostScreen& screen_;
};

class HostKeyboard : public KeyboardBios {
 public:
  explicit HostKeyboard(HostInput& input) : input_(input) {}
  bool KeyWaiting() override { return input_.KeyWaiting(); }
  KeyPair WaitingKey() const override { return input_.WaitingKey(); }
  KeyPair ReadKey() override { return input_.ReadKey(); }

 private:
  HostInput& input_;
};

// The PC's mouse driver: installed where the terminal reports mouse events, absent otherwise.
class HostMouse : public PointerMouseDriver {
 public:
  HostMouse(HostScreen& screen, HostInput& input) : screen_(screen), input_(input) {}
  MouseReport State() override { return input_.MouseState(); }

 private:
  bool Installed() override {
    screen_.Start();
    return screen_.caps().mouse;
  }
  HostScreen& screen_;
  HostInput& input_;
};

// What the host tells beyond the PC: how the copy of standard input ended.
class HostInputNotices : public HostNotices {
 public:
  explicit HostInputNotices(const StandardInputCopy& copy) : copy_(copy) {}
  uint16_t InputFailure() override { return copy_.failure(); }
  bool InputArriving() override { return copy_.arriving(); }

 private:
  const StandardInputCopy& copy_;
};

}  // namespace

// The devices on the terminal. A frame is video memory's page 0 with the cursor, and the
// pointer over it while the driver shows it, once the terminal has said where it is (before
// that, drawing it anywhere would be a guess).
struct HostMachine::Devices final : FrameSource {
  Devices(StandardInputCopy& copy, FileWatch& watch, const TerminalEnvironment& environment)
      : screen(environment, *this, copy), input(screen, copy, watch), notices(copy) {}

  void ComposeFrame(ScreenFrame& frame) override {
    frame = FrameFromVideo(video.ScreenPage(), video.ScreenPlane(), video.ReadCursor(0));
    const MouseTracker& tracker = input.tracker();
    if (screen.caps().mouse && mouse.PointerVisible() && tracker.located()) {
      uint16_t& cell = frame.cells[tracker.row() * kScreenColumns + tracker.col()];
      cell = mouse.UnderPointer(cell);
    }
  }

  HostScreen screen;
  HostInput input;
  HostVideo video{screen};
  HostKeyboard keyboard{input};
  HostMouse mouse{screen, input};
  HostInputNotices notices;
};

HostMachine::HostMachine(std::string commandTail, const TerminalEnvironment& environment,
                         std::string temporaryDirectory)
    : dos_(std::move(commandTail), watch_, TerminalCapsFor(environment).utf8),
      input_(std::make_unique<StandardInputCopy>(std::move(temporaryDirectory))),
      devices_(std::make_unique<Devices>(*input_, watch_, environment)) {
  dos_.KeepStandardInput(input_.get());
  // A file operation that waits for a stalled file gives way to the signals as the loop does.
  dos_.WhenInterrupted([this] { devices_->screen.tty().ActOnSignals(); });
}
HostMachine::~HostMachine() = default;

void HostMachine::UsePagerConventions(const std::optional<std::string>& givenPath) {
  if (givenPath) dos_.NameGivenFile(*givenPath);
  dos_.LetStandardInputBeRead();
  if (!devices_->screen.caps().fullScreen) dos_.TellStandardOutputIsNoConsole();
}

// The open waits for a writer, as any reader of a named pipe does; a shell's `<(command)` has
// one already.
bool HostMachine::PutNamedPipeOnStandardInput(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  int fd;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd < 0) return false;
  const bool put = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  ::close(fd);
  return put;
}

VideoBios& HostMachine::video() {
  return devices_->video;
}
KeyboardBios& HostMachine::keyboard() {
  return devices_->keyboard;
}
MouseDriver& HostMachine::mouse() {
  return devices_->mouse;
}
HostNotices& HostMachine::notices() {
  return devices_->notices;
}

}  // namespace drk
