#include "machine/host/terminal_input.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace drk {

// Takes in what the terminal sent, waiting for it up to `timeoutMs` (0: only what is there,
// negative: without limit), and draws what changed. A call that waits draws first, so the
// screen shows while it waits; a call that does not wait draws after its read, so that a key
// typed once the screen showed is never taken in as typed before it (a wait for a key empties
// the keyboard buffer first). The wait also ends when the pipe that standard input's copy
// reads has something, which is copied then, or when word comes that a file held open
// changed; either is recorded for WaitForInput, and is not news. Returns true when a key or a
// change of the buttons came. What a waiting call's input changed (the pointer) is drawn by the
// next call, which comes at once from every loop that waits.
bool HostInput::Pump(int timeoutMs) {
  TerminalTty& tty = screen_.tty();
  const bool waits = timeoutMs != 0;
  if (waits) screen_.Present();
  std::string& bytes = inputBytes_;
  bytes.clear();
  const bool reads = RoomToRead(bytes);
  const int64_t now = TerminalTty::NowMs();
  if (std::optional<int64_t> deadline = decoder_.Deadline(); deadline && reads) {
    const int untilEsc = static_cast<int>(std::max<int64_t>(*deadline - now, 0));
    timeoutMs = timeoutMs < 0 ? untilEsc : std::min(timeoutMs, untilEsc);
  }
  // Once a change is recorded, the watch has nothing more to say for this turn: its word
  // waits, and a stream of writes to the file does not wake the program for each.
  const unsigned ready =
      tty.Read(timeoutMs, bytes, {input_.source(), changed_ ? -1 : watch_.fd()}, reads);
  if ((ready & 1) != 0 && input_.TakeIn()) changed_ = true;
  if ((ready & 2) != 0 && watch_.TakeChanges()) changed_ = true;
  tty.ActOnSignals();
  // A look that found input takes in all there is, in as many reads as the terminal needs and
  // the queue of waiting keys has room for.
  if (timeoutMs == 0) {
    for (size_t had = 0; bytes.size() > had && RoomToRead(bytes);) {
      had = bytes.size();
      tty.Read(0, bytes);
    }
  }
  std::vector<InputEvent>& events = events_;
  events.clear();
  const int64_t after = TerminalTty::NowMs();
  decoder_.Feed(bytes, after, events);
  // A lone Esc or an unfinished sequence settles only once the terminal had nothing more: while
  // input waits unread there for room, the rest of the sequence may be in it.
  if (RoomToRead(bytes)) decoder_.Tick(after, events);
  bool news = false;
  for (const InputEvent& event : events) {
    if (const KeyPair* key = std::get_if<KeyPair>(&event)) {
      news = TakeKey(*key) || news;
    } else if (screen_.caps().mouse) {
      news = TakeMouse(std::get<MouseEvent>(event)) || news;
    }
  }
  if (news) idleWaits_ = {};
  if (!waits) screen_.Present();
  return news;
}

// Whether one more read of the terminal, decoded with `bytes` already read and what the
// decoder holds, fits into the queue of waiting keys: a byte gives at most one key, and the
// decoder holds back at most one read's worth. Past that the input stays in the terminal's own
// queue until keys are taken.
bool HostInput::RoomToRead(const std::string& bytes) const {
  return waiting_.size() + bytes.size() + 2 * TerminalTty::kReadChunk <= kMostWaitingKeys;
}

// While the notice of a too small terminal shows, a key would act on a screen nobody can
// see: it is dropped, except Esc, which ends the run. A key that finds the buffer full waits
// behind it, in order, and moves in as keys are taken.
bool HostInput::TakeKey(const KeyPair& key) {
  if (!ShowsScreen(screen_.size())) {
    if (key.character == 0x1B) throw RunEndedAtTerminal();
    return false;
  }
  if (!waiting_.empty() || !keys_.Put(key)) waiting_.push_back(key);
  return true;
}

void HostInput::MoveWaitingKeys() {
  while (!waiting_.empty() && keys_.Put(waiting_.front())) waiting_.pop_front();
}

// A report points at a terminal cell, which the tracker maps to the screen's cell. While the
// notice shows, nothing is pressed.
bool HostInput::TakeMouse(MouseEvent event) {
  const TerminalSize size = screen_.size();
  if (!ShowsScreen(size)) event = {MouseEvent::Kind::kRelease, 0, event.col, event.row};
  mouse_.Apply(event, size);
  return event.kind != MouseEvent::Kind::kMotion;
}

// A poll answers with what had come when it was made; what comes in its wait is the next
// poll's news.
bool HostInput::KeyWaiting() {
  screen_.Start();
  Pump(0);
  const bool found = !keys_.empty();
  if (!found) AwaitTurn(TurnClock::Poll::kKey);
  turns_.Record(TurnClock::Poll::kKey, TerminalTty::NowMs(), found);
  return found;
}

KeyPair HostInput::ReadKey() {
  screen_.Start();
  while (keys_.empty()) Pump(-1);
  const KeyPair key = keys_.Take();
  MoveWaitingKeys();
  return key;
}

MouseReport HostInput::MouseState() {
  screen_.Start();
  Pump(0);
  if (!screen_.caps().mouse) return MouseReport{};
  const bool found = mouse_.changed();
  if (!found) AwaitTurn(TurnClock::Poll::kMouse);
  turns_.Record(TurnClock::Poll::kMouse, TerminalTty::NowMs(), false);
  if (!found && mouse_.changed()) return handedOut_;  // a change that came in the wait
  handedOut_ = mouse_.Take();
  return handedOut_;
}

// A poll that begins the next turn first waits at that turn's start.
void HostInput::AwaitTurn(TurnClock::Poll poll) {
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
//
// A file that changes (standard input's copy growing, a log written) ends such a wait too, so
// that the viewer can show what came, but never before the turn is over: a stream of changes
// costs at most one turn of the program, and so one drawing, every 50 ms. The turn after it
// ends with its time too, since what the program shows of the change comes in two turns (the
// window, drawn before the program's key test, and then what the main loop writes after it).
void HostInput::WaitForInput(TurnClock::Poll poll, int64_t untilMs) {
  int& idle = idleWaits_[poll == TurnClock::Poll::kKey ? 0 : 1];
  if (TerminalTty::NowMs() >= untilMs) return;  // a turn that begins at once
  for (;;) {
    const int64_t now = TerminalTty::NowMs();
    const bool quiet = idle >= kIdleWaitsBeforeSleep && Quiet() && !changed_;
    if (!quiet && now >= untilMs) break;
    if (Pump(quiet ? -1 : static_cast<int>(untilMs - now))) return;
  }
  if (changed_) {
    changed_ = false;
    idle = kIdleWaitsBeforeSleep - 1;
  } else {
    ++idle;
  }
}

}  // namespace drk
