/*
 * Drives the mouse and keyboard input against a scripted machine: a test sets up the pointer
 * driver, the screen or the DOS, calls Input, then compares its answer with what the scripted
 * devices recorded. The fixture ties one Screen and one Input to one machine; tests whose cases
 * need fresh state build their own three in the loop. The mouse tests run MouseInit first, because
 * it settles whether later calls reach a driver. Waits are scripted beforehand: the Later calls
 * queue steps that arrive while a wait runs, and TypeAhead leaves keys that are there before it
 * starts.
 */
#include "screen/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/scripted/scripted_machine.h"

namespace drk {
namespace {

// A scripted machine whose DOS reports a chosen major version and counts the questions.
class VersionDos : public ScriptedDos {
 public:
  VersionDos() : ScriptedDos("") {}
  uint8_t MajorVersion() override {
    ++asked;
    return major;
  }
  uint8_t major = 6;
  int asked = 0;
};

class VersionMachine : public ScriptedMachine {
 public:
  // Hands out the counting DOS in place of the base's own, so whoever asks this machine for its
  // DOS gets versionDos.
  Dos& dos() override { return versionDos; }
  VersionDos versionDos;
};

struct InputFixture : ::testing::Test {
  // The order of these three members matters: each initialiser uses the members above it.
  VersionMachine machine;
  Screen screen{machine.video()};
  Input input{machine, screen};

  // Runs MouseInit and checks both of its results. It has to return void, because ASSERT_EQ leaves
  // the function with a plain return.
  void InitMouse(bool installed) {
    machine.pointer().installed = installed;
    // 1 is neither of the expected results, so the check fails if MouseInit leaves its argument
    // alone.
    int16_t present = 1;
    input.MouseInit(present);
    ASSERT_EQ(present, installed ? -1 : 0);
    ASSERT_EQ(input.MousePresent(), installed ? 0xFF : 0);
  }
};

TEST_F(InputFixture, MouseInitResetsOnlyAnInstalledDriver) {
  InitMouse(true);
  EXPECT_EQ(machine.pointer().resets, 1);

  // A second machine has a reset count of its own, so the reset made above cannot blur the
  // expected 0.
  VersionMachine bare;
  Screen bareScreen(bare.video());
  Input bareInput(bare, bareScreen);
  bare.pointer().installed = false;
  int16_t present = 1;
  bareInput.MouseInit(present);
  EXPECT_EQ(present, 0);
  EXPECT_EQ(bareInput.MousePresent(), 0);
  EXPECT_EQ(bare.pointer().resets, 0);
}

TEST_F(InputFixture, EveryMouseCallIsHarmlessWithoutADriver) {
  InitMouse(false);
  machine.pointer().current = {1, 80, 80};  // a driver would report a held button
  input.MouseHide();
  input.MouseShow();
  input.SetMousePointer(-1, -1);
  // No release is queued, so the wait has to end without one.
  input.WaitMouseRelease();
  const MouseState state = input.GetMouseState();

  EXPECT_EQ(machine.pointer().hides, 0);
  EXPECT_EQ(machine.pointer().shows, 0);
  EXPECT_EQ(machine.pointer().screenMask, PointerMouseDriver::kDefaultScreenMask);
  EXPECT_EQ(machine.pointer().cursorMask, PointerMouseDriver::kDefaultCursorMask);
  // Cells count from 1, so 0 cannot be mistaken for a place on the screen.
  EXPECT_EQ(state.col, 0);
  EXPECT_EQ(state.row, 0);
  EXPECT_EQ(state.buttons, 0);
}

TEST_F(InputFixture, ShowAndHideReachTheDriverOnce) {
  InitMouse(true);
  // Compared with itself rather than with a fixed number: a show and a hide have to cancel out,
  // whatever level MouseInit left.
  const int level = machine.pointer().pointerLevel;
  input.MouseShow();
  input.MouseHide();
  EXPECT_EQ(machine.pointer().shows, 1);
  EXPECT_EQ(machine.pointer().hides, 1);
  EXPECT_EQ(machine.pointer().pointerLevel, level);
}

// A cell is the driver's unit divided by the cell size, rounded down, plus 1. At 80 columns x 639
// gives 639 / 8 = 79, so column 80; at 40 columns x 632 gives 632 / 16 = 39, so column 40. Rows
// take 8 units in all these cases: y 199 gives 24, so row 25.
TEST_F(InputFixture, GetMouseStateConvertsDriverUnitsToCells) {
  struct Case {
    uint8_t columns;
    uint16_t x, y, buttons;
    int col, row, bits;
  };
  const Case cases[] = {
      {80, 0, 0, 0, 1, 1, 0},        // the top-left cell
      {80, 632, 192, 1, 80, 25, 1},  // the bottom-right cell
      {80, 639, 199, 2, 80, 25, 2},  // the last unit of that cell
      {40, 632, 8, 4, 40, 2, 4},     // 40 columns: 16 units per column
      {40, 15, 0, 0, 1, 1, 0},       //
      {80, 8, 8, 0xFF, 2, 2, 7},     // only the three button bits count
      {132, 16, 0, 0, 2, 1, 0},      // any width but 80 uses 16 units
  };
  InitMouse(true);
  for (const Case& c : cases) {
    // The column count changes after the one MouseInit, so the cell width has to follow it at each
    // state read.
    machine.screen().columns = c.columns;
    machine.pointer().current = {c.buttons, c.x, c.y};
    const MouseState state = input.GetMouseState();
    // A uint8_t would be streamed as a character, 80 as P, hence the cast.
    EXPECT_EQ(state.col, c.col) << "x " << c.x << " at " << int(c.columns) << " columns";
    EXPECT_EQ(state.row, c.row) << "y " << c.y;
    EXPECT_EQ(state.buttons, c.bits);
  }
}

TEST_F(InputFixture, CellHeightIsSevenOnlyWhenAllFourConditionsHold) {
  struct Case {
    const char* name;
    int adapterCode;
    // One less than the row count: 43 means 44 rows, the fewest here that give height 7, while 42
    // means 43 rows and gives 8.
    uint8_t rowsMinusOne;
    uint8_t dosMajor;
    int height;
    // The DOS is asked only where the other three conditions hold. That is why DOS 9 expects a
    // question although the height stays 8.
    bool dosAsked;
  };
  const Case cases[] = {
      {"all four hold", 7, 43, 10, 7, true},
      {"monochrome segment", 6, 43, 10, 8, false},  // VGA on the monochrome controller
      {"adapter code below 4", 3, 43, 10, 8, false},
      {"42 rows minus one", 7, 42, 10, 8, false},
      {"DOS major version 9", 7, 43, 9, 8, true},
      {"lowest adapter code that counts", 4 + 1, 49, 20, 7, true},
  };
  for (const Case& c : cases) {
    // A fresh machine for each case: a Screen detects its adapter once, and the count of questions
    // has to start at 0.
    VersionMachine m;
    m.screen().adapter = AdapterProfileFor(c.adapterCode);
    m.screen().rowsMinusOne = c.rowsMinusOne;
    m.versionDos.major = c.dosMajor;
    Screen s(m.video());
    Input in(m, s);
    in.UpdateMouseCellSize();
    EXPECT_EQ(in.MouseCellHeight(), c.height) << c.name;
    EXPECT_EQ(m.versionDos.asked > 0, c.dosAsked) << c.name;
    EXPECT_EQ(s.VideoAdapterCode(), c.adapterCode) << c.name;
  }
}

// Each colour owns one hex digit of the masks' high byte, the background first. Keeping a colour
// takes F in the screen mask and 0 in the cursor mask, inverting takes 7 and 7, and a given colour
// takes 0 and its value. So -1, 4 gives 0FFFh and 4000h. The low bytes FFh and 00h leave the
// character as it is.
TEST_F(InputFixture, PointerMasksFollowEachArgumentForm) {
  struct Case {
    int foreground, background;
    uint16_t screenMask, cursorMask;
  };
  const Case cases[] = {
      {-2, -2, 0x77FF, 0x7700},  // inverted colours, the shell's pointer
      {-1, -1, 0xFFFF, 0x0000},  // the cell's own colours
      {-1, -2, 0x7FFF, 0x7000}, {-2, -1, 0xF7FF, 0x0700},
      {14, 1, 0x00FF, 0x1E00},  // yellow on blue
      {-1, 4, 0x0FFF, 0x4000},  {0, -1, 0xF0FF, 0x0000},
      {15, 15, 0x00FF, 0x7F00},  // the background takes three bits: no blink
      {17, 0, 0x00FF, 0x0100},   // the foreground takes four bits only
  };
  InitMouse(true);
  for (const Case& c : cases) {
    input.SetMousePointer(c.foreground, c.background);
    EXPECT_EQ(machine.pointer().screenMask, c.screenMask) << c.foreground << ", " << c.background;
    EXPECT_EQ(machine.pointer().cursorMask, c.cursorMask) << c.foreground << ", " << c.background;
  }
}

TEST_F(InputFixture, InvertedPointerShowsWhiteOnBlueAsBlackOnBrown) {
  InitMouse(true);
  input.SetMousePointer(-2, -2);
  const uint16_t cell = 0x1F41;  // 'A', bright white on blue
  // The driver's own formula: 1F41h AND 77FFh is 1741h, and XOR 7700h makes it 6041h. The AND
  // drops the bright bit, so bright white inverts to black and not to a dark grey.
  const uint16_t shown = (cell & machine.pointer().screenMask) ^ machine.pointer().cursorMask;
  EXPECT_EQ(shown, 0x6041);
}

// Once begun, the wait lasts until none of the three buttons is down, not just the one first seen.
// In the last case 3 and then 2 still hold a button, and 08h is the third step, which ends it.
TEST_F(InputFixture, WaitMouseReleaseWaitsOnlyForAButtonSeenDown) {
  struct Case {
    const char* name;
    uint16_t seen;                 // the driver's buttons at the last state read
    std::vector<uint16_t> during;  // the buttons of the steps that follow, one per turn
    size_t stepsTaken;             // how many of them the wait takes
  };
  const Case cases[] = {
      {"no button: no turn passes", 0, {1}, 0},
      {"a bit beside the three buttons counts as none", 0x08, {1}, 0},
      {"a held button, then released", 1, {1, 0, 2}, 2},
      {"a button pressed during the wait", 1, {3, 2, 0x08, 1}, 3},
  };
  for (const Case& c : cases) {
    VersionMachine m;
    Screen s(m.video());
    Input in(m, s);
    m.pointer().installed = true;
    int16_t present = 0;
    in.MouseInit(present);
    m.pointer().current = {c.seen, 0, 0};
    // The wait goes by the buttons of the last state read, so this read makes `seen` count. The
    // steps are queued after it, so that it cannot meet one of them.
    in.GetMouseState();
    for (const uint16_t buttons : c.during) m.LaterMouse(buttons, 1, 1);
    const int64_t before = m.nowMs();
    in.WaitMouseRelease();
    EXPECT_EQ(m.nowMs() == before, c.stepsTaken == 0) << c.name;
    // The steps the wait did not take are still queued: one at most.
    EXPECT_EQ(m.ScriptDone(), c.stepsTaken == c.during.size()) << c.name;
    if (c.stepsTaken < c.during.size()) {
      // The first step left over has to be what the next read shows, 2 in the third case: the wait
      // has not swallowed it.
      EXPECT_EQ(in.GetMouseState().buttons, c.during[c.stepsTaken] & 7) << c.name;
    }
  }
}

// A key with a character gives that character, and one without gives its scan code negated: {0,
// 59} becomes -59. Character 255 has to stay 255 and not turn into -1. Row and column 0 mark the
// answer as a key.
TEST_F(InputFixture, WaitKeyOrClickReturnsKeyCodes) {
  struct Case {
    const char* name;
    KeyPair key;
    int16_t code;
  };
  const Case cases[] = {
      {"F1", {0, 59}, -59},        {"Enter", {13, 28}, 13},          {"Esc", {27, 1}, 27},
      {"Shift+Tab", {0, 15}, -15}, {"character 255", {255, 0}, 255},
  };
  InitMouse(true);
  for (const Case& c : cases) {
    machine.LaterKeyPair(c.key);
    const KeyOrClick got = input.WaitKeyOrClick();
    EXPECT_EQ(got.key, c.code) << c.name;
    EXPECT_EQ(got.row, 0) << c.name;
    EXPECT_EQ(got.col, 0) << c.name;
  }
}

// A wheel step is no key to the wait, with or without a driver: the next real key ends it.
TEST_F(InputFixture, WaitKeyOrClickPassesOverWheelSteps) {
  for (bool driver : {true, false}) {
    VersionMachine m;
    Screen s(m.video());
    Input in(m, s);
    m.pointer().installed = driver;
    int16_t present = 0;
    in.MouseInit(present);
    m.LaterKeyPair({0, kScanWheelDown});
    // Two wheel steps in one turn: the wait has to pass over a run of them as well as over one at
    // a time.
    m.Later({{KeyPair{0, kScanWheelUp}, KeyPair{0, kScanWheelDown}}, {}});
    m.LaterKey(kKeyEsc);
    EXPECT_EQ(in.WaitKeyOrClick().key, kKeyEsc) << driver;
  }
}

TEST_F(InputFixture, WaitKeyOrClickDiscardsTypeAhead) {
  InitMouse(true);
  // If the wait kept what was typed before it, it would return 'x' here and not the Esc that comes
  // later.
  machine.TypeAhead('x');
  machine.TypeAhead(-59);
  machine.LaterKey(27);
  EXPECT_EQ(input.WaitKeyOrClick().key, 27);
}

// A press counts when one button is down alone and the look before showed something else. The held
// left button is therefore no click, 3 is two buttons, and going from 3 to 2 counts as the right
// one.
TEST_F(InputFixture, WaitKeyOrClickReportsAFreshSingleButtonPress) {
  InitMouse(true);
  machine.pointer().current = {1, 9 * 8, 9 * 8};  // held at the call, over cell (10, 10)
  machine.LaterMouse(1, 11, 11);                  // still held, moved
  machine.LaterMouse(0, 12, 12);                  // released
  machine.LaterMouse(3, 2, 2);                    // two together
  machine.LaterMouse(2, 4, 6);                    // the left let go: the right alone
  const KeyOrClick got = input.WaitKeyOrClick();
  EXPECT_EQ(got.key, kRightClick);
  EXPECT_EQ(got.row, 4);
  EXPECT_EQ(got.col, 6);
  // The wait needed the last step, so none of the earlier ones ended it.
  EXPECT_TRUE(machine.ScriptDone());
}

TEST_F(InputFixture, WaitKeyOrClickGivesEachButtonItsCode) {
  struct Case {
    uint16_t buttons;
    int16_t code;
  };
  const Case cases[] = {{1, kLeftClick}, {2, kRightClick}, {4, kMiddleClick}};
  InitMouse(true);
  for (const Case& c : cases) {
    machine.LaterMouse(c.buttons, 1, 1);
    machine.LaterMouse(0, 1, 1);  // released before the next call looks
    const KeyOrClick got = input.WaitKeyOrClick();
    EXPECT_EQ(got.key, c.code);
    EXPECT_EQ(got.row, 1);
    EXPECT_EQ(got.col, 1);
  }
}

TEST_F(InputFixture, WaitKeyOrClickConvertsAClickIn40Columns) {
  InitMouse(true);
  machine.screen().columns = 40;
  // This report is in driver units, not cells: 632 / 16 + 1 is column 40, where 8 units per column
  // would give 80.
  machine.Later({{}, {MouseReport{1, 632, 24 * 8}}});
  const KeyOrClick got = input.WaitKeyOrClick();
  EXPECT_EQ(got.key, kLeftClick);
  EXPECT_EQ(got.row, 25);
  EXPECT_EQ(got.col, 40);
}

TEST_F(InputFixture, WaitKeyOrClickPrefersAKeyToAButtonInTheSamePass) {
  InitMouse(true);
  // Key and click arrive in one step. The click lies on cell (11, 11), so the zeros below show
  // that nothing of it gets into the answer.
  machine.Later({{KeyPairFor(13)}, {MouseReport{1, 80, 80}}});
  const KeyOrClick got = input.WaitKeyOrClick();
  EXPECT_EQ(got.key, 13);
  EXPECT_EQ(got.row, 0);
  EXPECT_EQ(got.col, 0);
}

TEST_F(InputFixture, WaitKeyOrClickWithoutADriverWaitsForAKeyOnly) {
  InitMouse(false);
  machine.TypeAhead('q');
  // This click falls between the discarded 'q' and the real key, and must not end the wait.
  machine.LaterMouse(1, 3, 3);
  machine.LaterKey(-59);
  const KeyOrClick got = input.WaitKeyOrClick();
  EXPECT_EQ(got.key, -59);
  EXPECT_EQ(got.row, 0);
  EXPECT_EQ(got.col, 0);
}

}  // namespace
}  // namespace drk
