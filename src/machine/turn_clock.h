// The turn: how the program's polling loops are paced, the same on both sides of the layer.
//
// The system polls the keyboard and the mouse without pause. The rule of a turn:
//
//   A poll of a kind (key test or mouse state) already made in the current turn begins the next
//   turn; the wait at a turn's start is the only place time passes and the only place the next
//   input arrives.
//
// A poll that finds something new (a key waiting, a button change not yet handed out) does not
// wait and begins nothing. The wait lasts until the turn is 50 ms old, so an idle program sleeps,
// the main loop (one key test and one mouse state per turn) runs 20 turns a second, and a loop
// on the mouse alone, such as the wait for a button's release, makes 20 calls a second. The turn
// after one whose key test found a key begins at once, without a wait: the program is busy with
// that key, and what it draws for it must not wait a turn. (A read of a key with none waiting
// is a wait of its own, outside the turns.)
//
// The host waits on its real clock and ends the wait early when a key or a button change comes;
// once polls of one kind have waited in vain two turns in a row, with no button held, its wait
// lasts until input, a resize or a signal comes, so that an idle program does not wake. The
// scripted machine keeps a virtual clock and hands out the next queued input step in the
// wait. The clock itself reads no time: every call is given it.
#pragma once

#include <cstdint>
#include <optional>

namespace drk {

class TurnClock {
 public:
  enum class Poll : uint8_t { kKey = 1, kMouse = 2 };

  static constexpr int64_t kTurnMs = 50;

  // For a poll of `poll` that found nothing new: nothing when it belongs to the current turn;
  // otherwise it begins the next turn, and its wait lasts until the time returned (a time
  // already past means no wait). After the wait, call BeginTurn.
  std::optional<int64_t> NextTurnWait(Poll poll) const;
  // The wait is over: the next turn begins, with no poll made yet.
  void BeginTurn() { polls_ = 0; }
  // Counts the poll, made at `nowMs`, in the current turn; the first poll of a turn starts the
  // turn's time. A key found lets the next turn begin at once.
  void Record(Poll poll, int64_t nowMs, bool foundKey);

 private:
  static constexpr int64_t kAnswerAtOnce = INT64_MIN / 2;

  uint8_t polls_ = 0;  // the kinds of poll made in the current turn, as bits
  int64_t turnStart_ = 0;
};

}  // namespace drk
