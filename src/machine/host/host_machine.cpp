#include "machine/host/host_machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/host/terminal_decoder.h"
#include "machine/host/terminal_mouse.h"
#include "machine/host/terminal_renderer.h"
#include "machine/host/terminal_tty.h"

namespace drk {
namespace {

// The system polls the keyboard and the mouse without pause. The two polling calls (the
// key-waiting test and the mouse state) share one turn clock: a call that finds nothing new and
// whose kind was already made in the current turn begins the next turn, and it first waits
// until this long after the current turn began, unless a key or a button change arrives first.
// So an idle program sleeps; the main loop, which makes one key-waiting test and one mouse
// state read per turn, runs 20 turns a second (a button held on the frame therefore scrolls 20
// lines a second, steadily, however the mouse moves meanwhile); and a loop on the mouse alone,
// such as a wait for a button's release, makes 20 calls a second. The turn after one whose
// key-waiting test found a key begins at once: the program is busy with that key, and what it
// draws for it (the window, then the counters) must reach the screen without a turn's delay.
constexpr int64_t kTurnMs = 50;
constexpr int64_t kAnswerAtOnce = INT64_MIN / 2;

// The BIOS keyboard buffer holds 15 keys; this one holds a little more so that a pasted word
// survives. Keys beyond it are lost, as on a PC.
constexpr size_t kKeyBufferSize = 32;

constexpr size_t kColourPage = (kColorSegment - kMonoSegment) * 16u;

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Utf8Locale() {
  std::string_view locale = Environment("LC_ALL");
  if (locale.empty()) locale = Environment("LC_CTYPE");
  if (locale.empty()) locale = Environment("LANG");
  std::string lower(locale);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Terminals that report mouse events in the xterm way, by the name TERM gives them.
bool TerminalReportsMouse(std::string_view term) {
  static constexpr std::string_view kFamilies[] = {
      "xterm", "screen", "tmux",    "rxvt",  "vte",    "gnome", "konsole", "alacritty", "kitty",
      "foot",  "st-",    "wezterm", "putty", "mintty", "iterm", "contour", "ghostty"};
  if (term == "st") return true;
  return std::any_of(std::begin(kFamilies), std::end(kFamilies),
                     [&](std::string_view family) { return term.starts_with(family); });
}

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// The screen, the keyboard and the mouse of the host: video memory and the BIOS state are kept
// here; the terminal is started at the first use of video memory, the keyboard or the mouse,
// so that a usage or version run never touches it.
class HostTerminal {
 public:
  HostTerminal() : caps_(CapsOf(term_)), decoder_(caps_.utf8), renderer_(caps_) {}

  // The alternate screen is left as the program last drew it: nothing more is drawn there.
  ~HostTerminal() { tty_.Stop(); }

  static TerminalCaps CapsOf(std::string_view term) {
    const std::string_view colour = Environment("COLORTERM");
    TerminalCaps caps;
    caps.truecolor = colour == "truecolor" || colour == "24bit";
    caps.utf8 = Utf8Locale();
    caps.cursorShapes = term != "linux";
    return caps;
  }

  void Start() {
    if (tty_.started()) {
      tty_.ActOnSignals();
      return;
    }
    if (!TerminalTty::Available()) {
      throw TerminalUnavailable("standard input and output must be a terminal");
    }
    mousePresent_ = TerminalReportsMouse(term_);
    std::string enter = "\x1b[?1049h\x1b[?7l";
    std::string restore;
    if (mousePresent_) {
      enter += kMouseOn;
      restore += kMouseOff;
    }
    restore += "\x1b[0m\x1b(B";
    if (caps_.cursorShapes) restore += "\x1b[0 q";
    restore += "\x1b[?25h\x1b[?7h\x1b[?1049l";
    if (!tty_.Start(enter, restore)) {
      throw TerminalUnavailable("standard input and output must be a terminal");
    }
    size_ = tty_.Size();
    renderer_.Invalidate();
  }

  std::span<uint8_t> Memory() { return memory_; }
  CursorInfo& cursor() { return cursor_; }

  // Draws what changed in video memory (with the mouse pointer over it) on the terminal.
  void Present() {
    // Every resize repaints: a terminal narrowed and widened again before this look ends at
    // the size it had, but has lost what stood in the columns it gave up.
    if (tty_.TakeResize()) {
      size_ = tty_.Size();
      renderer_.Invalidate();
    }
    if (tty_.TakeContinue()) renderer_.Invalidate();
    ScreenFrame frame =
        FrameFromVideo(std::span<const uint8_t>(memory_).subspan(kColourPage), cursor_);
    if (PointerShown()) {
      uint16_t& cell = frame.cells[mouse_.row() * kScreenColumns + mouse_.col()];
      cell = static_cast<uint16_t>((cell & screenMask_) ^ cursorMask_);
    }
    const std::string out = renderer_.Update(frame, size_);
    if (!out.empty()) tty_.Write(out);
  }

  // Draws what changed, then takes in what the terminal sent, waiting for it up to `timeoutMs`
  // (0: only what is there, negative: without limit). Returns true when a key or a change of
  // the buttons came. What the input changed (the pointer) is drawn by the next call, which
  // comes at once from every loop that waits.
  bool Pump(int timeoutMs) {
    Present();
    const int64_t now = TerminalTty::NowMs();
    if (std::optional<int64_t> deadline = decoder_.Deadline()) {
      const int untilEsc = static_cast<int>(std::max<int64_t>(*deadline - now, 0));
      timeoutMs = timeoutMs < 0 ? untilEsc : std::min(timeoutMs, untilEsc);
    }
    std::string bytes;
    tty_.Read(timeoutMs, bytes);
    tty_.ActOnSignals();
    if (timeoutMs == 0) {
      while (!bytes.empty() && bytes.size() % 4096 == 0) tty_.Read(0, bytes);
    }
    std::vector<InputEvent> events;
    const int64_t after = TerminalTty::NowMs();
    decoder_.Feed(bytes, after, events);
    decoder_.Tick(after, events);
    bool news = false;
    for (const InputEvent& event : events) {
      if (const KeyPair* key = std::get_if<KeyPair>(&event)) {
        if (keys_.size() < kKeyBufferSize) keys_.push_back(*key);
        news = true;
      } else if (mousePresent_) {
        mouse_.Apply(std::get<MouseEvent>(event));
        news = news || std::get<MouseEvent>(event).kind != MouseEvent::Kind::kMotion;
      }
    }
    return news;
  }

  bool KeyWaiting() {
    Start();
    Pump(0);
    if (keys_.empty()) AwaitTurn(kKeyPoll);
    BeginTurnPart(kKeyPoll, !keys_.empty());
    return !keys_.empty();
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
    if (!mouse_.changed()) AwaitTurn(kMousePoll);
    BeginTurnPart(kMousePoll, false);
    return mouse_.Take();
  }

 private:
  // The polling calls, as bits of the set made in the current turn.
  enum Poll : uint8_t { kKeyPoll = 1, kMousePoll = 2 };

  // A polling call of a kind already made in this turn ends the turn: it waits until the turn
  // is over, unless a key or a button change comes first.
  void AwaitTurn(Poll poll) {
    if ((turnPolls_ & poll) == 0) return;
    const int64_t until = turnStart_ + kTurnMs;
    for (int64_t now = TerminalTty::NowMs(); now < until; now = TerminalTty::NowMs()) {
      if (Pump(static_cast<int>(until - now))) break;
    }
    turnPolls_ = 0;
  }

  // Records the call in the turn; the first call of a turn starts its clock. A key found
  // makes the next turn begin at once.
  void BeginTurnPart(Poll poll, bool foundKey) {
    if (turnPolls_ == 0) turnStart_ = TerminalTty::NowMs();
    turnPolls_ |= poll;
    if (foundKey) turnStart_ = kAnswerAtOnce;
  }

  // The pointer shows while the driver's counter is 0, once the terminal has said where it is
  // (before that, drawing it anywhere would be a guess).
  bool PointerShown() const { return mousePresent_ && showCount_ == 0 && mouse_.located(); }

  std::string term_{Environment("TERM")};
  TerminalCaps caps_;
  TerminalTty tty_;
  TerminalDecoder decoder_;
  TerminalRenderer renderer_;
  TerminalSize size_{kScreenColumns, kScreenRows};
  std::array<uint8_t, kVideoRegionSize> memory_{};
  CursorInfo cursor_{6, 7, 0, 0};
  std::deque<KeyPair> keys_;
  uint8_t turnPolls_ = 0;  // the polling calls made in the current turn
  int64_t turnStart_ = 0;
  bool mousePresent_ = false;
  MouseTracker mouse_;
  int showCount_ = -1;  // a driver starts with the pointer hidden once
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
  HostTerminal terminal;
  HostVideo video{terminal};
  HostKeyboard keyboard{terminal};
  HostMouse mouse{terminal};
};

HostMachine::HostMachine(std::string commandTail)
    : dos_(std::move(commandTail)), devices_(std::make_unique<Devices>()) {}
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
