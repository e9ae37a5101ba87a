/*
 * Decides whether a poll must wait, from the kinds already polled this turn and the turn's start
 * time.
 */
#include "machine/turn_clock.h"

namespace drk {

std::optional<int64_t> TurnClock::NextTurnWait(Poll poll) const {
  if ((polls_ & static_cast<uint8_t>(poll)) == 0) return std::nullopt;
  return turnStart_ + kTurnMs;
}

void TurnClock::Record(Poll poll, int64_t nowMs, bool foundKey) {
  if (polls_ == 0) turnStart_ = nowMs;
  polls_ |= static_cast<uint8_t>(poll);
  // A start this far back puts the next deadline in the past.
  if (foundKey) turnStart_ = kAnswerAtOnce;
}

}  // namespace drk
