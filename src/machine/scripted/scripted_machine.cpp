/*
 * Feeds a program queued input on a virtual clock and lets a test read the screen it draws. Polls
 * of the keyboard and mouse go back to the owning machine, where the turn clock decides whether a
 * poll must wait first. A wait sets the time forward and takes one step off the queue, whose keys
 * enter the keyboard buffer and whose reports join the mouse's pending list. The program's own
 * polling thus drives the script.
 */
#include "machine/scripted/scripted_machine.h"

#include <algorithm>
#include <utility>

#include "machine/cp437.h"
#include "machine/pc/scan_codes.h"

namespace drk {

// The sign picks the kind of key: -59 gives character 0 with scan code 59. Zero takes the same
// path and gives a pair of zeros.
KeyPair KeyPairFor(int keyCode) {
  if (keyCode > 0) return CharacterKey(static_cast<uint8_t>(keyCode));
  return {0, static_cast<uint8_t>(-keyCode)};
}

// --- video ------------------------------------------------------------------------------------

EgaInfo ScriptedVideo::EgaInformation() {
  ++biosDetectionCalls;
  return TextVideoBios::EgaInformation();
}

DisplayCombination ScriptedVideo::ReadDisplayCombination() {
  ++biosDetectionCalls;
  return TextVideoBios::ReadDisplayCombination();
}

uint8_t ScriptedVideo::ReadPort(uint16_t port) {
  ++portReads;
  return TextVideoBios::ReadPort(port);
}

void ScriptedVideo::DisableInterrupts() {
  interruptsEnabled = false;
  ++retraceWaits;
}

void ScriptedVideo::EnableInterrupts() {
  interruptsEnabled = true;
}

size_t ScriptedVideo::CellOffset(int row, int col) const {
  // Segments count in units of 16 bytes and a cell takes two. On B800h with 80 columns, row 2,
  // column 3 is at 32768 + (80 + 2) * 2 = 32932.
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

std::string ScriptedVideo::Characters(int row, int col, int count) const {
  std::string text;
  size_t offset = CellOffset(row, col);
  for (int i = 0; i < count && offset < memory.size(); ++i, offset += 2) {
    const PlaneCell& cell = plane[offset / 2];
    if (memory[offset] != kPlaneStandIn || cell.base == 0) {
      AppendUtf8(text, Cp437Glyph(memory[offset]));
    } else if (cell.base != kPlaneWideTail) {
      AppendUtf8(text, cell.base);
      for (char32_t mark : cell.marks) {
        if (mark != 0) AppendUtf8(text, mark);
      }
    }
  }
  return text;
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
  return buffer.Take();
}

// --- mouse ------------------------------------------------------------------------------------

uint16_t ScriptedMouse::Reset() {
  ++resets;
  return PointerMouseDriver::Reset();
}

void ScriptedMouse::ShowPointer() {
  ++shows;
  PointerMouseDriver::ShowPointer();
}

void ScriptedMouse::HidePointer() {
  ++hides;
  PointerMouseDriver::HidePointer();
}

MouseReport ScriptedMouse::State() {
  return owner_.PollMouse();
}

// --- machine ----------------------------------------------------------------------------------

ScriptedMachine::ScriptedMachine(std::string commandTail)
    : dos_(std::move(commandTail)), keyboard_(*this), mouse_(*this) {}

void ScriptedMachine::TypeAhead(int keyCode) {
  keyboard_.buffer.Put(KeyPairFor(keyCode));
}

void ScriptedMachine::Later(InputStep step) {
  steps_.push_back(std::move(step));
  ++stepsQueued_;
}

void ScriptedMachine::LaterChange(std::function<void()> change) {
  // The empty step comes first so that `stepsQueued_` is its number: after two earlier steps the
  // change is stored under 3 and runs when the third step is handed out.
  Later({});
  changes_.emplace_back(stepsQueued_, std::move(change));
}

void ScriptedMachine::LaterMouse(uint16_t buttons, int row, int col) {
  // Reports are in pixels of 8 by 8 cells counted from 0: row 3, column 10 becomes 72 across and
  // 16 down.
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
  // Steps that bring no key, such as mouse reports or changes, are handed out on the way, each
  // costing one turn of virtual time. An empty script ends the wait at once, without regard to
  // `idleTurnLimit`.
  while (keyboard_.buffer.empty()) {
    nowMs_ += TurnClock::kTurnMs;
    if (!DeliverStep()) throw ScriptExhausted("the program waits for a key");
  }
}

void ScriptedMachine::AwaitTurn(TurnClock::Poll poll) {
  const std::optional<int64_t> until = turns_.NextTurnWait(poll);
  if (!until) return;
  // A turn whose start has already been reached begins without a wait and so takes no step.
  if (*until > nowMs_) {
    nowMs_ = *until;
    // With a limit of 20000 the 20001st idle turn in a row throws. The count is reset first, so a
    // test that catches the exception can go on with a full allowance.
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
  // Changes are stored in rising step order, so looking at the front one is enough.
  if (!changes_.empty() && changes_.front().first == stepsDelivered_) {
    // Taken off the queue before it runs, because a change may itself queue further steps or
    // changes.
    const std::function<void()> change = std::move(changes_.front().second);
    changes_.pop_front();
    change();
  }
  for (const KeyPair& key : step.keys) keyboard_.buffer.Put(key);
  for (const MouseReport& report : step.mouse) mouse_.pending.push_back(report);
  idleTurns_ = 0;
  return true;
}

}  // namespace drk
