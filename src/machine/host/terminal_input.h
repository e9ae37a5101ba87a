// The user's terminal as the host's keyboard and mouse: what it sends is pumped in, decoded
// into the keyboard buffer and the mouse's state, and the two polling calls wait for it at the
// start of each turn.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "machine/host/file_watch.h"
#include "machine/host/pipe_copy.h"
#include "machine/host/terminal_decoder.h"
#include "machine/host/terminal_mouse.h"
#include "machine/host/terminal_screen.h"
#include "machine/machine.h"
#include "machine/pc/key_buffer.h"
#include "machine/turn_clock.h"

namespace drk {

class HostInput {
 public:
  HostInput(HostScreen& screen, StandardInputCopy& input, FileWatch& watch)
      : screen_(screen), input_(input), watch_(watch), decoder_(screen.caps().utf8) {}

  // The keyboard BIOS: a key test under the turn rule, and the wait for a key.
  bool KeyWaiting();
  KeyPair WaitingKey() const { return keys_.Front(); }
  KeyPair ReadKey();
  // The mouse driver's state call under the turn rule; zeros where the terminal has no mouse.
  MouseReport MouseState();
  // Where the terminal last put the pointer, for drawing it.
  const MouseTracker& tracker() const { return mouse_; }

 private:
  bool Pump(int timeoutMs);
  bool RoomToRead(const std::string& bytes) const;
  bool TakeKey(const KeyPair& key);
  void MoveWaitingKeys();
  bool TakeMouse(MouseEvent event);
  void AwaitTurn(TurnClock::Poll poll);
  void WaitForInput(TurnClock::Poll poll, int64_t untilMs);
  bool Quiet() const { return keys_.empty() && !mouse_.changed() && mouse_.held() == 0; }

  HostScreen& screen_;
  StandardInputCopy& input_;
  FileWatch& watch_;
  TerminalDecoder decoder_;
  // Standard input's copy grew or a file held open changed since a wait last ended on it.
  bool changed_ = false;
  // Kept from one call to the next so that reading allocates nothing once grown.
  std::string inputBytes_;
  std::vector<InputEvent> events_;
  KeyBuffer keys_;
  // Keys that came while the buffer was full, oldest first. Bounded: 16 Ki keys take 32 KiB,
  // more than any paste a user means; what comes beyond waits unread in the terminal.
  static constexpr size_t kMostWaitingKeys = 16384;
  std::deque<KeyPair> waiting_;
  TurnClock turns_;  // paces the key test and the mouse state, the two polling calls
  static constexpr int kIdleWaitsBeforeSleep = 2;
  std::array<int, 2> idleWaits_{};  // of key tests and mouse states: waits in vain in a row
  MouseTracker mouse_;
  MouseReport handedOut_;  // what the last state call answered
};

}  // namespace drk
