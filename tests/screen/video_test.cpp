/*
 * Checks the text screen against a scripted video adapter whose memory, cursor, port reads and
 * retrace waits can be looked at afterwards. A test sets the adapter profile first and then builds
 * a Screen on it, because the adapter is detected once, at the first screen operation, and that
 * settles the segment and the retrace port. Rows and columns count from 1, and text runs linearly
 * through memory, two bytes to a cell with the character first.
 */
#include "screen/video.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/scripted/scripted_machine.h"

namespace drk {
namespace {

TEST(DetectVideoAdapter, EveryAdapterKindGivesItsCodeSegmentAndRetracePort) {
  for (int code = 1; code <= 11; ++code) {
    ScriptedMachine machine;
    machine.screen().adapter = AdapterProfileFor(code);
    Screen screen(machine.video());
    EXPECT_EQ(screen.DetectVideoAdapter(), code);
    // The expected segment follows the profile's controller port, B4h being the monochrome one, so
    // no list of codes is needed here.
    const bool monoController = machine.screen().adapter.crtPortLow == 0xB4;
    EXPECT_EQ(screen.VideoSegment(), monoController ? 0xB000 : 0xB800) << "code " << code;
    EXPECT_EQ(screen.RetracePort(), code == 3 ? 0x3DA : 0) << "code " << code;
  }
}

TEST(DetectVideoAdapter, EgaSwitchBitsWithMonochromeModeFallBackToTheController) {
  ScriptedMachine machine;
  machine.screen().adapter = {0xB4, false, {0, 0}, {1, 0x00, 0, 0x06}, false};
  Screen screen(machine.video());
  EXPECT_EQ(screen.DetectVideoAdapter(), 1);  // both switch bits, BH non-zero, B4h: monochrome
}

TEST(DetectVideoAdapter, RunsOnceAtTheFirstScreenOperation) {
  ScriptedMachine machine;
  machine.screen().adapter = AdapterProfileFor(2);  // Hercules: reads its status port
  Screen screen(machine.video());
  // Segment 0 means not detected yet: asking for the segment does not set off detection.
  EXPECT_EQ(screen.VideoSegment(), 0);
  screen.PrintAt("x", 1, 1, 7);
  EXPECT_EQ(screen.VideoAdapterCode(), 2);
  // Taken after the first print, so a second detection would push the counts past these.
  const int reads = machine.screen().portReads;
  const int calls = machine.screen().biosDetectionCalls;
  EXPECT_GT(reads, 0);
  screen.PrintAt("y", 1, 2, 7);
  EXPECT_EQ(screen.DetectVideoAdapter(), 2);
  EXPECT_EQ(machine.screen().portReads, reads);
  EXPECT_EQ(machine.screen().biosDetectionCalls, calls);
}

TEST(PrintAt, WritesLinearlyAndAttribute255KeepsColours) {
  ScriptedMachine machine;
  ScriptedVideo& video = machine.screen();
  video.Fill('.', 0x17);
  Screen screen(video);

  screen.PrintAt("ABCD", 1, 79, 0x4F);  // runs on to the next row
  EXPECT_EQ(video.Text(1, 79, 2), "AB");
  EXPECT_EQ(video.Text(2, 1, 3), "CD.");
  EXPECT_EQ(video.Attr(2, 2), 0x4F);
  EXPECT_EQ(video.Attr(2, 3), 0x17);

  screen.PrintAt("xy", 5, 10, 255);
  EXPECT_EQ(video.Text(5, 9, 4), ".xy.");
  EXPECT_EQ(video.Attr(5, 10), 0x17);
  EXPECT_EQ(video.Attr(5, 11), 0x17);

  // Column 0 of a row is the last cell of the row above.
  screen.PrintAt("Z", 3, 0, 0x70);
  EXPECT_EQ(video.Char(2, 80), 'Z');

  // A copy of the whole memory, so a stray write shows wherever it lands.
  const auto before = video.memory;
  screen.PrintAt("", 7, 7, 0x70);
  EXPECT_EQ(video.memory, before);
}

TEST(PrintAt, FollowsTheBiosColumnCountAndTheMonochromeSegment) {
  ScriptedMachine machine;
  ScriptedVideo& video = machine.screen();
  video.adapter = AdapterProfileFor(1);
  video.columns = 40;
  Screen screen(video);
  screen.PrintAt("M", 2, 1, 7);
  // Row 2 starts 40 cells of two bytes in, at offset 80; with 80 columns taken for granted it
  // would be 160.
  EXPECT_EQ(video.memory[40 * 2], 'M');  // B000:0050h
}

TEST(ReadScreenText, ReadsCharactersLinearlyAndSkipsAttributes) {
  ScriptedMachine machine;
  Screen screen(machine.video());
  screen.PrintAt("hello", 1, 78, 0x1F);
  // The buffer's length says how many characters to read, so it is sized beforehand. From column
  // 78, three come from row 1 and two from row 2.
  std::string buffer(5, '?');
  screen.ReadScreenText(1, 78, buffer);
  EXPECT_EQ(buffer, "hello");
  std::string empty;
  screen.ReadScreenText(1, 1, empty);
  EXPECT_TRUE(empty.empty());
}

TEST(Retrace, OnACgaEveryAccessWaitsForItsOwnRetrace) {
  ScriptedMachine machine;
  machine.screen().adapter = AdapterProfileFor(3);
  Screen screen(machine.video());
  screen.DetectVideoAdapter();
  screen.PrintAt("abc", 1, 1, 7);
  // One wait for each cell: 3 for "abc", 2 more for "de" and 4 for the read make 3, 5 and 9.
  EXPECT_EQ(machine.screen().retraceWaits, 3);
  screen.PrintAt("de", 1, 1, 255);
  EXPECT_EQ(machine.screen().retraceWaits, 5);
  std::string buffer(4, ' ');
  screen.ReadScreenText(1, 1, buffer);
  EXPECT_EQ(machine.screen().retraceWaits, 9);
  EXPECT_TRUE(machine.screen().interruptsEnabled);
  // "de" replaced a and b, c is left from the first print, and the fourth cell was never written.
  // The explicit length keeps the zero byte in the string.
  EXPECT_EQ(buffer, std::string("dec\0", 4));

  ScriptedMachine vga;
  Screen plain(vga.video());
  plain.PrintAt("abc", 1, 1, 7);
  EXPECT_EQ(vga.screen().retraceWaits, 0);
}

TEST(Primitives, AdvanceByWhatTheyMoved) {
  ScriptedMachine machine;
  Screen screen(machine.video());
  VideoAddress at = screen.CellAddress(1, 1);
  // A word is a whole cell with the character in its low byte, so 1F41h is 'A' in 1Fh. The word
  // moves the address by 2 and each byte by 1, which makes 4.
  screen.VideoWriteWord(at, 0x1F41);
  screen.VideoWriteByte(at, 'B');
  screen.VideoWriteByte(at, 0x2E);
  EXPECT_EQ(at.offset, 4);
  EXPECT_EQ(machine.screen().Text(1, 1, 2), "AB");
  EXPECT_EQ(machine.screen().Attr(1, 2), 0x2E);

  at = screen.CellAddress(1, 2);
  EXPECT_EQ(screen.VideoReadWord(at), 0x2E42);
  EXPECT_EQ(at.offset, 4);
}

TEST(ClearScreen, BlanksEveryCellInLightGreyAndHomesTheCursor) {
  ScriptedMachine machine;
  ScriptedVideo& video = machine.screen();
  video.Fill('#', 0x4E);
  video.SetCursorPosition(0, 10, 10);
  Screen screen(video);
  screen.ClearScreen(-1);
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(video.Text(row, 1, 80), std::string(80, ' ')) << row;
    ASSERT_EQ(video.Attr(row, 80), 0x07);
  }
  EXPECT_EQ(video.ReadCursor(0).row, 0);
  EXPECT_EQ(video.ReadCursor(0).col, 0);

  // Without an EGA the screen is 25 rows whatever the data area says.
  ScriptedMachine cga;
  cga.screen().adapter = AdapterProfileFor(3);
  cga.screen().rowsMinusOne = 42;
  cga.screen().Fill('#', 0x4E);
  Screen(cga.video()).ClearScreen(-1);
  EXPECT_EQ(cga.screen().Char(25, 80), ' ');
  // 42 would stand for 43 rows, so a '#' left in row 26 shows that the clearing stopped at 25.
  EXPECT_EQ(cga.screen().Char(26, 1), '#');
}

TEST(Cursor, PositionOnTheActivePageAndVisibilityKeepsTheScanLines) {
  ScriptedMachine machine;
  ScriptedVideo& video = machine.screen();
  video.activePage = 2;
  video.cursorStart = 11;
  video.cursorEnd = 12;
  Screen screen(video);
  screen.SetCursorPosition(5, 7);
  // The BIOS counts rows and columns from 0, so row 5, column 7 is stored as 4 and 6.
  EXPECT_EQ(video.ReadCursor(2).row, 4);
  EXPECT_EQ(video.ReadCursor(2).col, 6);

  screen.SetCursorVisible(0);
  EXPECT_EQ(video.cursorStart, 11 | 0x20);
  screen.SetCursorVisible(0);
  EXPECT_EQ(video.cursorStart, 11 | 0x20);
  screen.SetCursorVisible(1);
  EXPECT_EQ(video.cursorStart, 11);
  EXPECT_EQ(video.cursorEnd, 12);
  EXPECT_EQ(video.ReadCursor(2).row, 4);
  screen.SetCursorVisible(2);  // only 1 shows it
  EXPECT_EQ(video.cursorStart, 11 | 0x20);
}

}  // namespace
}  // namespace drk
