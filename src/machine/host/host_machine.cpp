#include "machine/host/host_machine.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/host/pipe_copy.h"
#include "machine/host/terminal_decoder.h"
#include "machine/host/terminal_mouse.h"
#include "machine/host/terminal_renderer.h"
#include "machine/host/terminal_tty.h"
#include "machine/turn_clock.h"

namespace drk {
namespace {

// The BIOS keyboard buffer holds 15 keys; this one holds a little more so that a pasted word
// survives. Keys beyond it are lost, as on a PC.
constexpr size_t kKeyBufferSize = 32;

constexpr size_t kColourPage = (kColorSegment - kMonoSegment) * 16u;

// Video memory straight from the system: it reads as zeros, and the pages that are never
// written (most of the 64 KiB: only one text page shows) take no memory.
struct VideoMemoryRelease {
  void operator()(uint8_t* memory) const { ::munmap(memory, kVideoRegionSize); }
};
using VideoMemoryPages = std::unique_ptr<uint8_t[], VideoMemoryRelease>;

VideoMemoryPages MapVideoMemory() {
  void* memory =
      ::mmap(nullptr, kVideoRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return VideoMemoryPages(static_cast<uint8_t*>(memory));
}

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// The screen, the keyboard and the mouse of the host: video memory and the BIOS state are kept
// here; the terminal is started at the first use of video memory, the keyboard or the mouse,
// so that a usage or version run never touches it.
class HostTerminal {
 public:
  HostTerminal(StandardInputCopy& input, const TerminalEnvironment& environment)
      : input_(input),
        caps_(TerminalCapsFor(environment)),
        decoder_(caps_.utf8),
        renderer_(caps_) {}

  ~HostTerminal() { tty_.Stop(); }

  // A termination signal ends the run here with the terminal restored; a stop suspends it.
  void ActOnSignals() { tty_.ActOnSignals(); }

  void Start() {
    if (tty_.started()) {
      tty_.ActOnSignals();
      return;
    }
    if (!TerminalTty::Available()) throw TerminalUnavailable(Unavailable());
    if (!caps_.fullScreen) {
      throw TerminalUnavailable("this terminal (TERM=dumb) cannot show a full screen");
    }
    mousePresent_ = caps_.mouse;
    std::string enter = "\x1b[?1049h\x1b[?7l";
    std::string restore;
    if (mousePresent_) {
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

  std::span<uint8_t> Memory() { return {memory_.get(), kVideoRegionSize}; }
  CursorInfo& cursor() { return cursor_; }

  // Draws what changed in video memory (with the mouse pointer over it) on the terminal.
  void Present() {
    // Every resize repaints everything, even to the size last seen: a quick shrink and grow
    // (a window dragged) has moved the terminal's lines meanwhile.
    if (tty_.TakeResize()) {
      size_ = tty_.Size();
      renderer_.Invalidate();
    }
    if (tty_.TakeContinue()) renderer_.Invalidate();
    ScreenFrame frame =
        FrameFromVideo(std::span<const uint8_t>(Memory()).subspan(kColourPage), cursor_);
    if (PointerShown()) {
      uint16_t& cell = frame.cells[mouse_.row() * kScreenColumns + mouse_.col()];
      cell = static_cast<uint16_t>((cell & screenMask_) ^ cursorMask_);
    }
    renderer_.Update(frame, size_, output_);
    if (!output_.empty()) tty_.Write(output_);
  }

  // Takes in what the terminal sent, waiting for it up to `timeoutMs` (0: only what is there,
  // negative: without limit), and draws what changed. A call that waits draws first, so the
  // screen shows while it waits; a call that does not wait draws after its read, so that a key
  // typed once the screen showed is never taken in as typed before it (a wait for a key empties
  // the keyboard buffer first). The wait also ends when the pipe that standard input's copy
  // reads has something, which is copied then. Returns true when a key or a change of the
  // buttons came. What a waiting call's input changed (the pointer) is drawn by the next call,
  // which comes at once from every loop that waits.
  bool Pump(int timeoutMs) {
    const bool waits = timeoutMs != 0;
    if (waits) Present();
    const int64_t now = TerminalTty::NowMs();
    if (std::optional<int64_t> deadline = decoder_.Deadline()) {
      const int untilEsc = static_cast<int>(std::max<int64_t>(*deadline - now, 0));
      timeoutMs = timeoutMs < 0 ? untilEsc : std::min(timeoutMs, untilEsc);
    }
    std::string& bytes = inputBytes_;
    bytes.clear();
    if (tty_.Read(timeoutMs, bytes, input_.source())) input_.TakeIn();
    tty_.ActOnSignals();
    if (timeoutMs == 0) {
      while (!bytes.empty() && bytes.size() % 4096 == 0) tty_.Read(0, bytes);
    }
    std::vector<InputEvent>& events = events_;
    events.clear();
    const int64_t after = TerminalTty::NowMs();
    decoder_.Feed(bytes, after, events);
    decoder_.Tick(after, events);
    bool news = false;
    for (const InputEvent& event : events) {
      if (const KeyPair* key = std::get_if<KeyPair>(&event)) {
        news = TakeKey(*key) || news;
      } else if (mousePresent_) {
        news = TakeMouse(std::get<MouseEvent>(event)) || news;
      }
    }
    if (news) idleWaits_ = {};
    if (!waits) Present();
    return news;
  }

  // While the notice of a too small terminal shows, a key would act on a screen nobody can
  // see: it is dropped, except Esc, which ends the run.
  bool TakeKey(const KeyPair& key) {
    if (!ShowsScreen(size_)) {
      if (key.character == 0x1B) throw RunEndedAtTerminal();
      return false;
    }
    if (keys_.size() < kKeyBufferSize) keys_.push_back(key);
    return true;
  }

  // A report points at a terminal cell; the screen's cell may lie a row further down. While
  // the notice shows, nothing is pressed.
  bool TakeMouse(MouseEvent event) {
    event.row = static_cast<uint16_t>(ScreenRowOf(event.row, size_));
    if (!ShowsScreen(size_)) event = {MouseEvent::Kind::kRelease, 0, event.col, event.row};
    mouse_.Apply(event);
    return event.kind != MouseEvent::Kind::kMotion;
  }

  // A poll answers with what had come when it was made; what comes in its wait is the next
  // poll's news.
  bool KeyWaiting() {
    Start();
    Pump(0);
    const bool found = !keys_.empty();
    if (!found) AwaitTurn(TurnClock::Poll::kKey);
    turns_.Record(TurnClock::Poll::kKey, TerminalTty::NowMs(), found);
    return found;
  }

  KeyPair ReadKey() {
    Start();
    while (keys_.empty()) Pump(-1);
    const KeyPair key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // --- the mouse driver
  bool mousePresent() {
    Start();
    return mousePresent_;
  }
  void ResetMouse() {
    showCount_ = -1;
    screenMask_ = 0x77FF;
    cursorMask_ = 0x7700;
  }
  void Show() {
    if (showCount_ < 0) ++showCount_;
  }
  void Hide() { --showCount_; }
  void SetPointer(uint16_t screen, uint16_t cursor) {
    screenMask_ = screen;
    cursorMask_ = cursor;
  }
  MouseReport MouseState() {
    Start();
    Pump(0);
    if (!mousePresent_) return MouseReport{};
    const bool found = mouse_.changed();
    if (!found) AwaitTurn(TurnClock::Poll::kMouse);
    turns_.Record(TurnClock::Poll::kMouse, TerminalTty::NowMs(), false);
    if (!found && mouse_.changed()) return handedOut_;  // a change that came in the wait
    handedOut_ = mouse_.Take();
    return handedOut_;
  }

 private:
  // A poll that begins the next turn first waits at that turn's start.
  void AwaitTurn(TurnClock::Poll poll) {
    const std::optional<int64_t> until = turns_.NextTurnWait(poll);
    if (!until) return;
    WaitForInput(poll, *until);
    turns_.BeginTurn();
  }

  // The wait at a turn's start: until `untilMs`, or until a key or a button change comes.
  //
  // A program whose polls of one kind have begun two turns in a row, each wait running out
  // with nothing new, polls in a loop with nothing to do. While then no button is held and
  // nothing is pending, only input, a resize or a signal can change what it does next, and
  // the end of the turn would wake it for nothing: the wait lasts until one of them comes (an
  // Esc still settles after its timeout; a resize and a continue are drawn at once). So an
  // idle viewer does not wake at all, a button held keeps its turns, and a poll that the
  // program makes once on its way elsewhere (the wait for the buttons' release on the way
  // out) still ends with its turn.
  void WaitForInput(TurnClock::Poll poll, int64_t untilMs) {
    int& idle = idleWaits_[poll == TurnClock::Poll::kKey ? 0 : 1];
    if (TerminalTty::NowMs() >= untilMs) return;  // a turn that begins at once
    for (;;) {
      const int64_t now = TerminalTty::NowMs();
      const bool quiet = idle >= kIdleWaitsBeforeSleep && Quiet();
      if (!quiet && now >= untilMs) break;
      if (Pump(quiet ? -1 : static_cast<int>(untilMs - now))) return;
    }
    ++idle;
  }

  bool Quiet() const { return keys_.empty() && !mouse_.changed() && mouse_.held() == 0; }

  // A run that views standard input takes its keys from the controlling terminal instead.
  const char* Unavailable() const {
    return input_.begun() ? "standard output and /dev/tty must be a terminal"
                          : "standard input and output must be a terminal";
  }

  // The pointer shows while the driver's counter is 0, once the terminal has said where it is
  // (before that, drawing it anywhere would be a guess).
  bool PointerShown() const { return mousePresent_ && showCount_ == 0 && mouse_.located(); }

  StandardInputCopy& input_;
  TerminalCaps caps_;
  TerminalTty tty_;
  TerminalDecoder decoder_;
  TerminalRenderer renderer_;
  TerminalSize size_{kScreenColumns, kScreenRows};
  VideoMemoryPages memory_ = MapVideoMemory();
  // Kept from one call to the next so that drawing and reading allocate nothing once grown.
  std::string output_;
  std::string inputBytes_;
  std::vector<InputEvent> events_;
  CursorInfo cursor_{6, 7, 0, 0};
  std::deque<KeyPair> keys_;
  TurnClock turns_;  // paces the key test and the mouse state, the two polling calls
  static constexpr int kIdleWaitsBeforeSleep = 2;
  std::array<int, 2> idleWaits_{};  // of key tests and mouse states: waits in vain in a row
  bool mousePresent_ = false;
  MouseTracker mouse_;
  MouseReport handedOut_;  // what the last state call answered
  int showCount_ = -1;     // a driver starts with the pointer hidden once
  uint16_t screenMask_ = 0x77FF;
  uint16_t cursorMask_ = 0x7700;
};

// The video BIOS of a VGA colour adapter in 80 x 25 text mode. Cursor calls only record state
// until the terminal is started; video memory starts it.
class HostVideo : public VideoBios {
 public:
  explicit HostVideo(HostTerminal& terminal) : terminal_(terminal) {}

  VideoModeInfo GetVideoMode() override { return {3, kScreenColumns, 0}; }
  void SetCursorShape(uint8_t start, uint8_t end) override {
    terminal_.cursor().startLine = start;
    terminal_.cursor().endLine = end;
  }
  void SetCursorPosition(uint8_t page, uint8_t row, uint8_t col) override {
    if (page != 0) return;
    terminal_.cursor().row = row;
    terminal_.cursor().col = col;
  }
  CursorInfo ReadCursor(uint8_t) override { return terminal_.cursor(); }
  void ScrollUp(uint8_t lines, uint8_t fillAttr, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right) override;
  EgaInfo EgaInformation() override { return {0, 0, 0, 0x09}; }
  DisplayCombination ReadDisplayCombination() override { return {0x1A, 0x08}; }
  uint8_t BiosDataByte(uint16_t offset) override {
    if (offset == kBiosCrtPort) return 0xD4;
    if (offset == kBiosRowsMinusOne) return kScreenRows - 1;
    return 0;
  }
  uint16_t BiosDataWord(uint16_t offset) override { return offset == kBiosPageLength ? 4096 : 0; }
  std::span<uint8_t> VideoMemory(uint16_t segment) override {
    terminal_.Start();
    const size_t offset = (segment - kMonoSegment) * 16u;
    if (segment < kMonoSegment || offset >= kVideoRegionSize) return {};
    return terminal_.Memory().subspan(offset);
  }
  uint8_t ReadPort(uint16_t) override { return 0; }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

 private:
  HostTerminal& terminal_;
};

void HostVideo::ScrollUp(uint8_t lines, uint8_t fillAttr, uint8_t top, uint8_t left, uint8_t bottom,
                         uint8_t right) {
  bottom = std::min<uint8_t>(bottom, kScreenRows - 1);
  right = std::min<uint8_t>(right, kScreenColumns - 1);
  if (top > bottom || left > right) return;
  std::span<uint8_t> page = terminal_.Memory().subspan(kColourPage);
  const int height = bottom - top + 1;
  const int shift = lines == 0 || lines >= height ? height : lines;
  const size_t width = 2u * (right - left + 1);
  auto at = [&](int row) { return page.data() + 2 * (row * kScreenColumns + left); };
  for (int row = top; row + shift <= bottom; ++row) std::memmove(at(row), at(row + shift), width);
  for (int row = bottom - shift + 1; row <= bottom; ++row) {
    for (size_t i = 0; i < width; i += 2) {
      at(row)[i] = ' ';
      at(row)[i + 1] = fillAttr;
    }
  }
}

class HostKeyboard : public KeyboardBios {
 public:
  explicit HostKeyboard(HostTerminal& terminal) : terminal_(terminal) {}
  bool KeyWaiting() override { return terminal_.KeyWaiting(); }
  KeyPair ReadKey() override { return terminal_.ReadKey(); }

 private:
  HostTerminal& terminal_;
};

// The mouse driver: installed where the terminal reports mouse events, absent otherwise, and
// then every call answers zeros.
class HostMouse : public MouseDriver {
 public:
  explicit HostMouse(HostTerminal& terminal) : terminal_(terminal) {}
  uint16_t VectorSegment() override { return terminal_.mousePresent() ? 0xC800 : 0; }
  uint16_t Reset() override {
    if (!terminal_.mousePresent()) return 0;
    terminal_.ResetMouse();
    return 0xFFFF;
  }
  void ShowPointer() override {
    if (terminal_.mousePresent()) terminal_.Show();
  }
  void HidePointer() override {
    if (terminal_.mousePresent()) terminal_.Hide();
  }
  MouseReport State() override { return terminal_.MouseState(); }
  void SetTextPointer(uint16_t screenMask, uint16_t cursorMask) override {
    if (terminal_.mousePresent()) terminal_.SetPointer(screenMask, cursorMask);
  }

 private:
  HostTerminal& terminal_;
};

}  // namespace

struct HostMachine::Devices {
  Devices(StandardInputCopy& input, const TerminalEnvironment& environment)
      : terminal(input, environment) {}
  HostTerminal terminal;
  HostVideo video{terminal};
  HostKeyboard keyboard{terminal};
  HostMouse mouse{terminal};
};

HostMachine::HostMachine(std::string commandTail, const TerminalEnvironment& environment)
    : dos_(std::move(commandTail), 1, TerminalCapsFor(environment).utf8),
      input_(std::make_unique<StandardInputCopy>()),
      devices_(std::make_unique<Devices>(*input_, environment)) {
  dos_.KeepStandardInput(input_.get());
  // A file operation that waits for a stalled file gives way to the signals as the loop does.
  dos_.WhenInterrupted([this] { devices_->terminal.ActOnSignals(); });
}
HostMachine::~HostMachine() = default;

VideoBios& HostMachine::video() {
  return devices_->video;
}
KeyboardBios& HostMachine::keyboard() {
  return devices_->keyboard;
}
MouseDriver& HostMachine::mouse() {
  return devices_->mouse;
}

}  // namespace drk
