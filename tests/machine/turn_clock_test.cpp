#include "machine/turn_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace drk {
namespace {

using Poll = TurnClock::Poll;
constexpr Poll K = Poll::kKey;
constexpr Poll M = Poll::kMouse;

// What a poll that found nothing new is told.
constexpr int64_t kInTurn = -1;  // it belongs to the current turn
constexpr int64_t kAtOnce = -2;  // it begins the next turn without a wait

// What a poll met.
enum class Met {
  kNothing,       // nothing new, before or during the wait
  kNewsWaiting,   // a key or a button change already there: no wait, no new turn
  kKeyInWait,     // a key came at the start of the wait and cut it short
  kButtonInWait,  // a button change came at the start of the wait and cut it short
};

struct PollCall {
  Poll kind;
  int64_t now;  // when the poll starts
  Met met;
  int64_t expected;  // kInTurn, kAtOnce or the time the wait lasts until; unused for news
};

// Each row is a run of polls, as either side makes them: a poll that found nothing new asks
// the clock, waits until the time given (or until input cuts the wait short) and begins the
// turn; then every poll is counted, at the time it ends.
TEST(TurnClock, PollsBeginTurnsAndWaitUntilTheTurnIsFiftyMillisecondsOld) {
  struct Case {
    const char* name;
    std::vector<PollCall> calls;
  };
  constexpr Met kNothing = Met::kNothing;
  const Case cases[] = {
      {"idle main loop: one key test and one mouse state per turn",
       {{K, 0, kNothing, kInTurn},
        {M, 3, kNothing, kInTurn},
        {K, 7, kNothing, 50},
        {M, 50, kNothing, kInTurn},
        {K, 52, kNothing, 100}}},
      {"a key found: the next turn begins at once, the one after waits again",
       {{K, 0, kNothing, kInTurn},
        {M, 1, kNothing, kInTurn},
        {K, 20, Met::kKeyInWait, 50},
        {M, 21, kNothing, kInTurn},
        {K, 30, kNothing, kAtOnce},
        {M, 31, kNothing, kInTurn},
        {K, 40, kNothing, 80}}},
      {"the mouse alone: every reading after the first begins a turn",
       {{M, 0, kNothing, kInTurn},
        {M, 5, kNothing, 50},
        {M, 50, kNothing, 100},
        {M, 100, kNothing, 150}}},
      {"a button change waiting keeps the turn and its time",
       {{M, 0, kNothing, kInTurn}, {M, 10, Met::kNewsWaiting, 0}, {M, 20, kNothing, 50}}},
      {"a key waiting at the first test: the next repeated poll begins a turn at once",
       {{K, 0, Met::kNewsWaiting, 0},
        {M, 1, kNothing, kInTurn},
        {M, 2, kNothing, kAtOnce},
        {K, 3, kNothing, kInTurn},
        {K, 4, kNothing, 52}}},
      {"a wait cut short by a button: the new turn's time starts then",
       {{K, 0, kNothing, kInTurn},
        {K, 30, Met::kButtonInWait, 50},
        {M, 31, kNothing, kInTurn},
        {K, 32, kNothing, 80}}},
  };
  for (const Case& c : cases) {
    TurnClock clock;
    for (size_t i = 0; i < c.calls.size(); ++i) {
      const PollCall& call = c.calls[i];
      int64_t end = call.now;
      if (call.met != Met::kNewsWaiting) {
        const std::optional<int64_t> wait = clock.NextTurnWait(call.kind);
        int64_t got = kInTurn;
        if (wait) got = *wait <= call.now ? kAtOnce : *wait;
        EXPECT_EQ(got, call.expected) << c.name << ", poll " << i;
        if (wait) {
          if (call.met == kNothing) end = std::max(call.now, *wait);
          clock.BeginTurn();
        }
      }
      const bool foundKey =
          call.kind == K && (call.met == Met::kNewsWaiting || call.met == Met::kKeyInWait);
      clock.Record(call.kind, end, foundKey);
    }
  }
}

}  // namespace
}  // namespace drk
