// The scripted machine's input under the turn rule: each queued step arrives in the wait at a
// turn's start, and time passes only in those waits.
#include <gtest/gtest.h>

#include "machine/scripted/scripted_machine.h"
#include "machine/turn_clock.h"

namespace drk {
namespace {

TEST(ScriptedTurns, AStepArrivesInEachWaitAndNoneWhenATurnBeginsAtOnce) {
  ScriptedMachine machine;
  KeyboardBios& keyboard = machine.keyboard();
  MouseDriver& mouse = machine.mouse();
  machine.LaterKey('a');
  machine.LaterMouse(1, 3, 4);
  machine.LaterKey('b');

  // A main loop's turn: one key test, one mouse state. The first turn has no wait.
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(mouse.State().buttons, 0);
  EXPECT_EQ(machine.nowMs(), 0);

  EXPECT_TRUE(keyboard.KeyWaiting());  // begins a turn: waits, and 'a' arrives
  EXPECT_EQ(keyboard.ReadKey().character, 'a');
  EXPECT_EQ(machine.nowMs(), TurnClock::kTurnMs);
  EXPECT_EQ(mouse.State().buttons, 0);  // the same turn: nothing new

  EXPECT_FALSE(keyboard.KeyWaiting());  // after a key the next turn begins at once, empty
  EXPECT_EQ(machine.nowMs(), TurnClock::kTurnMs);
  EXPECT_EQ(mouse.State().buttons, 0);

  EXPECT_FALSE(keyboard.KeyWaiting());  // a wait: the press arrives
  const MouseReport press = mouse.State();
  EXPECT_EQ(press.buttons, kLeftButton);
  EXPECT_EQ(press.x, 3 * 8);
  EXPECT_EQ(press.y, 2 * 8);

  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey().character, 'b');
  EXPECT_EQ(mouse.State().buttons, kLeftButton);  // still held: nobody released it
  EXPECT_TRUE(machine.ScriptDone());
  EXPECT_EQ(machine.nowMs(), 3 * TurnClock::kTurnMs);
}

TEST(ScriptedTurns, MouseAloneTakesAStepPerReadingAndAKeyReadWaitsForAKey) {
  ScriptedMachine machine;
  machine.LaterMouse(1, 1, 1);
  machine.Later({{}, {MouseReport{2, 0, 0}, MouseReport{0, 0, 0}}});  // a click in one step
  EXPECT_EQ(machine.mouse().State().buttons, 0);  // the first reading of a turn: no wait
  EXPECT_EQ(machine.mouse().State().buttons, kLeftButton);
  EXPECT_EQ(machine.mouse().State().buttons, kRightButton);
  EXPECT_EQ(machine.mouse().State().buttons, 0);  // the release came with the press
  EXPECT_EQ(machine.nowMs(), 2 * TurnClock::kTurnMs);

  machine.LaterMouse(4, 1, 1);
  machine.LaterKey(-59);
  EXPECT_EQ(machine.keyboard().ReadKey().scan, 59);  // steps until one brings a key
  EXPECT_EQ(machine.mouse().State().buttons, kMiddleButton);
  EXPECT_THROW(machine.keyboard().ReadKey(), ScriptExhausted);

  machine.idleTurnLimit = 3;  // polls that nobody answers end the run
  EXPECT_THROW(
      {
        for (;;) machine.mouse().State();
      },
      ScriptExhausted);
}

}  // namespace
}  // namespace drk
