#include "machine/scripted/scripted_machine.h"

#include <algorithm>
#include <utility>

#include "machine/cp437.h"

namespace drk {

AdapterProfile AdapterProfileFor(int code) {
  AdapterProfile p;
  const DisplayCombination none{0x00, 0x00};
  const EgaInfo noEga{0, 0x10, 0, 0};
  switch (code) {
    case 1:  // monochrome adapter
      p = {0xB4, false, none, noEga, false};
      break;
    case 2:  // Hercules
      p = {0xB4, true, none, noEga, false};
      break;
    case 3:  // CGA
      p = {0xD4, false, none, noEga, true};
      break;
    case 4:  // EGA, monochrome mode
      p = {0xB4, false, none, {1, 0x00, 0, 0x00}, false};
      break;
    case 5:  // EGA, colour mode
      p = {0xD4, false, none, {0, 0x00, 0, 0x00}, false};
      break;
    case 6:  // VGA on the monochrome controller
      p = {0xB4, false, {0x1A, 0x07}, noEga, false};
      break;
    case 8:  // MCGA, analog monochrome
      p = {0xD4, false, {0x1A, 0x0B}, noEga, false};
      break;
    case 9:  // MCGA, analog colour
      p = {0xD4, false, {0x1A, 0x0C}, noEga, false};
      break;
    case 10:  // EGA, colour mode, switch bits 1 and 2 set
      p = {0xD4, false, none, {0, 0x00, 0, 0x06}, false};
      break;
    case 11:  // VGA, analog monochrome display on the colour controller
      p = {0xD4, false, {0x1A, 0x07}, noEga, false};
      break;
    default:  // 7: VGA colour
      p = {0xD4, false, {0x1A, 0x08}, noEga, false};
      break;
  }
  return p;
}

KeyPair KeyPairFor(int keyCode) {
  if (keyCode > 0) return {static_cast<uint8_t>(keyCode), 0};
  return {0, static_cast<uint8_t>(-keyCode)};
}

// --- video ------------------------------------------------------------------------------------

VideoModeInfo ScriptedVideo::GetVideoMode() {
  return {static_cast<uint8_t>(adapter.crtPortLow == 0xB4 ? 7 : 3), columns, activePage};
}

void ScriptedVideo::SetCursorShape(uint8_t startLine, uint8_t endLine) {
  cursorStart = startLine;
  cursorEnd = endLine;
}

void ScriptedVideo::SetCursorPosition(uint8_t page, uint8_t row, uint8_t col) {
  if (page >= 8) return;
  cursorPositions[2 * page] = row;
  cursorPositions[2 * page + 1] = col;
}

CursorInfo ScriptedVideo::ReadCursor(uint8_t page) {
  CursorInfo info{cursorStart, cursorEnd, 0, 0};
  if (page < 8) {
    info.row = cursorPositions[2 * page];
    info.col = cursorPositions[2 * page + 1];
  }
  return info;
}

void ScriptedVideo::ScrollUp(uint8_t lines, uint8_t fillAttr, uint8_t top, uint8_t left,
                             uint8_t bottom, uint8_t right) {
  // Only the blanking form (lines 0) is used; a scroll by n lines moves rows up first.
  const size_t base = (ScreenSegment() - kMonoSegment) * 16u + size_t{activePage} * pageLength;
  const int height = bottom - top + 1;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const size_t dst = base + (size_t(r) * columns + c) * 2;
      const int from = r + lines;
      if (dst + 1 >= memory.size()) continue;
      if (lines != 0 && lines < height && from <= bottom) {
        const size_t src = base + (size_t(from) * columns + c) * 2;
        memory[dst] = memory[src];
        memory[dst + 1] = memory[src + 1];
      } else {
        memory[dst] = ' ';
        memory[dst + 1] = fillAttr;
      }
    }
  }
}

EgaInfo ScriptedVideo::EgaInformation() {
  ++biosDetectionCalls;
  return adapter.ega;
}

DisplayCombination ScriptedVideo::ReadDisplayCombination() {
  ++biosDetectionCalls;
  return adapter.displayCombination;
}

uint8_t ScriptedVideo::BiosDataByte(uint16_t offset) {
  switch (offset) {
    case kBiosCrtPort:
      return adapter.crtPortLow;
    case kBiosRowsMinusOne:
      return rowsMinusOne;
    case kBiosPageLength:
      return static_cast<uint8_t>(pageLength & 0xFF);
    case kBiosPageLength + 1:
      return static_cast<uint8_t>(pageLength >> 8);
    default:
      return 0;
  }
}

uint16_t ScriptedVideo::BiosDataWord(uint16_t offset) {
  return static_cast<uint16_t>(BiosDataByte(offset) | (BiosDataByte(offset + 1) << 8));
}

std::span<uint8_t> ScriptedVideo::VideoMemory(uint16_t segment) {
  if (segment < kMonoSegment) return {};
  const size_t start = (segment - kMonoSegment) * 16u;
  if (start >= memory.size()) return {};
  return std::span<uint8_t>(memory).subspan(start);
}

uint8_t ScriptedVideo::ReadPort(uint16_t port) {
  ++portReads;
  if (port == kHerculesStatusPort) {
    ++herculesReads_;
    return adapter.herculesStatusChanges && (herculesReads_ & 1) ? 0x80 : 0x00;
  }
  if (port == kCgaStatusPort && adapter.cgaRetrace) {
    // Two readings in retrace, two out of it, and so on.
    return static_cast<uint8_t>((retraceReads_++ >> 1) & 1);
  }
  return 0;
}

void ScriptedVideo::DisableInterrupts() {
  interruptsEnabled = false;
  ++retraceWaits;
}

void ScriptedVideo::EnableInterrupts() {
  interruptsEnabled = true;
}

uint16_t ScriptedVideo::ScreenSegment() const {
  return adapter.crtPortLow == 0xB4 ? kMonoSegment : kColorSegment;
}

size_t ScriptedVideo::CellOffset(int row, int col) const {
  return (ScreenSegment() - kMonoSegment) * 16u + (size_t(row - 1) * columns + (col - 1)) * 2;
}

uint8_t ScriptedVideo::Char(int row, int col) const {
  return memory[CellOffset(row, col)];
}

uint8_t ScriptedVideo::Attr(int row, int col) const {
  return memory[CellOffset(row, col) + 1];
}

std::string ScriptedVideo::Text(int row, int col, int count) const {
  std::string text;
  size_t offset = CellOffset(row, col);
  for (int i = 0; i < count && offset < memory.size(); ++i, offset += 2) {
    text += static_cast<char>(memory[offset]);
  }
  return text;
}

std::string ScriptedVideo::RowGlyphs(int row) const {
  return Cp437ToUtf8(Text(row, 1, columns));
}

void ScriptedVideo::Fill(uint8_t character, uint8_t attr) {
  for (int row = 1; row <= rowsMinusOne + 1; ++row) {
    for (int col = 1; col <= columns; ++col) {
      memory[CellOffset(row, col)] = character;
      memory[CellOffset(row, col) + 1] = attr;
    }
  }
}

// --- keyboard ---------------------------------------------------------------------------------

bool ScriptedKeyboard::KeyWaiting() {
  return owner_.PollKey();
}

KeyPair ScriptedKeyboard::ReadKey() {
  owner_.AwaitKey();
  const KeyPair key = buffer.front();
  buffer.pop_front();
  return key;
}

// --- mouse ------------------------------------------------------------------------------------

uint16_t ScriptedMouse::VectorSegment() {
  return installed ? 0xC800 : 0;
}

uint16_t ScriptedMouse::Reset() {
  ++resets;
  pointerLevel = -1;
  return installed ? 0xFFFF : 0;
}

void ScriptedMouse::ShowPointer() {
  ++shows;
  if (pointerLevel < 0) ++pointerLevel;
}

void ScriptedMouse::HidePointer() {
  ++hides;
  --pointerLevel;
}

MouseReport ScriptedMouse::State() {
  return owner_.PollMouse();
}

void ScriptedMouse::SetTextPointer(uint16_t screen, uint16_t cursor) {
  screenMask = screen;
  cursorMask = cursor;
}

// --- machine ----------------------------------------------------------------------------------

ScriptedMachine::ScriptedMachine(std::string commandTail)
    : dos_(std::move(commandTail)), keyboard_(*this), mouse_(*this) {}

void ScriptedMachine::TypeAhead(int keyCode) {
  keyboard_.buffer.push_back(KeyPairFor(keyCode));
}

void ScriptedMachine::Later(InputStep step) {
  steps_.push_back(std::move(step));
  ++stepsQueued_;
}

void ScriptedMachine::LaterChange(std::function<void()> change) {
  Later({});
  changes_.emplace_back(stepsQueued_, std::move(change));
}

void ScriptedMachine::LaterMouse(uint16_t buttons, int row, int col) {
  Later({{},
         {MouseReport{buttons, static_cast<uint16_t>((col - 1) * 8),
                      static_cast<uint16_t>((row - 1) * 8)}}});
}

bool ScriptedMachine::PollKey() {
  if (keyboard_.buffer.empty()) AwaitTurn(TurnClock::Poll::kKey);
  turns_.Record(TurnClock::Poll::kKey, nowMs_, !keyboard_.buffer.empty());
  return !keyboard_.buffer.empty();
}

// Without a driver the state call is never made by the system; it then answers zeros, as the
// host's does, and takes no part in the turns.
MouseReport ScriptedMachine::PollMouse() {
  if (!mouse_.installed) return MouseReport{};
  if (mouse_.pending.empty()) AwaitTurn(TurnClock::Poll::kMouse);
  turns_.Record(TurnClock::Poll::kMouse, nowMs_, false);
  if (!mouse_.pending.empty()) {
    mouse_.current = mouse_.pending.front();
    mouse_.pending.pop_front();
  }
  return mouse_.current;
}

void ScriptedMachine::AwaitKey() {
  while (keyboard_.buffer.empty()) {
    nowMs_ += TurnClock::kTurnMs;
    if (!DeliverStep()) throw ScriptExhausted("the program waits for a key");
  }
}

void ScriptedMachine::AwaitTurn(TurnClock::Poll poll) {
  const std::optional<int64_t> until = turns_.NextTurnWait(poll);
  if (!until) return;
  if (*until > nowMs_) {
    nowMs_ = *until;
    if (!DeliverStep() && ++idleTurns_ > idleTurnLimit) {
      idleTurns_ = 0;
      throw ScriptExhausted("the program polls for input the script does not hold");
    }
  }
  turns_.BeginTurn();
}

bool ScriptedMachine::DeliverStep() {
  if (steps_.empty()) return false;
  InputStep step = std::move(steps_.front());
  steps_.pop_front();
  ++stepsDelivered_;
  if (!changes_.empty() && changes_.front().first == stepsDelivered_) {
    const std::function<void()> change = std::move(changes_.front().second);
    changes_.pop_front();
    change();
  }
  for (const KeyPair& key : step.keys) keyboard_.buffer.push_back(key);
  for (const MouseReport& report : step.mouse) mouse_.pending.push_back(report);
  idleTurns_ = 0;
  return true;
}

}  // namespace drk
