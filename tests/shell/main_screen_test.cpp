/*
 * Checks what the viewer's main screen shows, by painting it onto a scripted machine and reading
 * the cells back by row and column, both counted from 1. The painting tests share one path: a
 * Screen is made over the machine's video, PaintMainScreen draws with a palette and a set of
 * texts, and the machine's screen is then compared. The texts come from the stamp formatters, so a
 * painted file line tests those as well. The formatters, TitleColumn and CounterText are also
 * called directly for their edge values.
 */
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/scripted/scripted_machine.h"

namespace drk {
namespace {

// The CP437 right arrow. It takes the last cell of a text that was cut to fit.
const std::string kArrow(1, '\x1A');

// An 80-cell row of blanks with texts placed at 1-based columns, as UTF-8 glyphs.
std::string Row(std::initializer_list<std::pair<int, std::string>> texts) {
  // Texts are placed while the row is still CP437, where one byte is one cell. After the
  // conversion a frame glyph takes several bytes and columns would no longer match offsets.
  std::string row(80, ' ');
  for (const auto& [col, text] : texts) row.replace(col - 1, text.size(), text);
  return Cp437ToUtf8(row);
}

// The stamp is an afternoon one on purpose: 13:05 becomes "1:05p", five characters, so the time
// starts one column later than a six-character one.
MainScreenTexts Texts(std::string title, std::string name) {
  FileStampRecord stamp;
  stamp.year = 1993;
  stamp.month = 2;
  stamp.day = 19;
  stamp.hour = 13;
  stamp.minute = 5;
  stamp.size = 2048;
  return {std::move(title), std::move(name), StampDate(stamp), StampTime(stamp), StampSize(stamp)};
}

TEST(MainScreen, PaintsFrameTitleFileLineAndLabels) {
  ScriptedMachine machine;
  // Every cell starts as '#' in a colour the palette check below rejects, so a cell the painter
  // skips fails the test instead of passing as a blank.
  machine.screen().Fill('#', 0x4E);
  Screen screen(machine.video());
  PaintMainScreen(screen, LoadPalette("COLOR"), Texts("Dorsik", "notes.txt"));

  std::vector<std::string> expected;
  expected.push_back(Row({{1, "\xC9" + std::string(78, '\xCD') + "\xBB"}}));
  expected.push_back(Row({{1, "\xBA"}, {36, "Dorsik"}, {80, "\xBA"}}));
  expected.push_back(Row({{1, "\xCC" + std::string(78, '\xCD') + "\xB9"}}));
  // Seventeen rows for the file's text: with three rows above them, the frame's bottom falls on
  // row 21.
  for (int row = 4; row <= 20; ++row) expected.push_back(Row({{1, "\xBA"}, {80, "\xBA"}}));
  expected.push_back(Row({{1, "\xC8" + std::string(78, '\xCD') + "\xBC"}}));
  expected.push_back(Row({{1, std::string(80, '\xC4')}}));
  // The name went in as "notes.txt" and is painted in upper case.
  expected.push_back(Row(
      {{1, "NOTES.TXT"}, {38, "2048"}, {45, "02-19-93"}, {56, "1:05p"}, {63, "L: "}, {73, "C: "}}));
  expected.push_back(Row({}));
  expected.push_back(
      Row({{1, "Esc-Exit"}, {22, "F1-Help"}, {44, "F3-Search"}, {66, "F5-About Dorsik"}}));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(machine.screen().RowGlyphs(row), expected[row - 1]) << "row " << row;
    for (int col = 1; col <= 80; ++col) {
      // ASSERT stops at the first wrong cell; otherwise one wrong attribute could report 2000
      // failures.
      ASSERT_EQ(machine.screen().Attr(row, col), 0x13) << row << "," << col;
    }
  }
}

TEST(MainScreen, MonochromeIsLightGreyOnBlackThroughout) {
  ScriptedMachine machine;
  Screen screen(machine.video());
  const Palette mono = LoadPalette("MONO");
  PaintMainScreen(screen, mono, Texts("Dorsik", "a"));
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(machine.screen().Attr(row, col), 0x07);
  }
  EXPECT_EQ(mono[6], 0x07);  // the file window's text too
  EXPECT_EQ(LoadPalette("COLOR")[6], 0x17);
}

// The expected columns follow (78 - length) / 2, with halves going to the even number: length 3
// gives 37.5 and so 38, length 5 gives 36.5 and so 36.
TEST(MainScreen, TitlePlacement) {
  struct Case {
    int length;
    int row;
    int col;  // where the first character lands
  };
  // 77 and 78 characters start at column 0, the last cell of row 1 (the frame's corner).
  for (const Case& c :
       {Case{6, 2, 36}, Case{1, 2, 38}, Case{76, 2, 1}, Case{77, 1, 80}, Case{78, 1, 80}}) {
    // A new machine for each case, so that no letter of the previous title can satisfy a check.
    ScriptedMachine machine;
    Screen screen(machine.video());
    const std::string title = "T" + std::string(c.length - 1, 't');
    PaintMainScreen(screen, LoadPalette("COLOR"), Texts(title, "a"));
    EXPECT_EQ(machine.screen().Char(c.row, c.col), 'T') << c.length;
    // A title that starts at column 0 runs on into row 2: with 77 characters the T is at row 1,
    // column 80, and the last t at row 2, column 76. A title of one character ends on its T.
    const int lastCol = TitleColumn(c.length) + c.length - 1;
    EXPECT_EQ(machine.screen().Char(2, lastCol), c.length == 1 ? 'T' : 't') << c.length;
    EXPECT_EQ(machine.screen().Char(2, 80), 0xBA);  // the frame's right side stays
  }
  EXPECT_EQ(TitleColumn(3), 38);
  EXPECT_EQ(TitleColumn(5), 36);
  EXPECT_EQ(TitleColumn(7), 36);
  EXPECT_EQ(TitleColumn(9), 34);
  EXPECT_EQ(TitleColumn(80), -1);  // titles wider than the screen start left of it
  EXPECT_EQ(TitleColumn(81), -2);
  EXPECT_EQ(TitleColumn(83), -2);
  EXPECT_EQ(TitleColumn(85), -4);
}

// The name has 36 cells, and column 37 stays blank before the size at 38. A name of 37 characters
// keeps 35 and the arrow; one of exactly 36 is shown whole.
TEST(MainScreen, LongFileNameIsCutBeforeColumn37) {
  ScriptedMachine machine;
  Screen screen(machine.video());
  PaintMainScreen(screen, LoadPalette("COLOR"), Texts("Dorsik", std::string(37, 'n')));
  EXPECT_EQ(machine.screen().Text(23, 1, 37), std::string(35, 'N') + kArrow + " ");

  ScriptedMachine exact;
  Screen exactScreen(exact.video());
  PaintMainScreen(exactScreen, LoadPalette("COLOR"), Texts("Dorsik", std::string(36, 'n')));
  EXPECT_EQ(exact.screen().Text(23, 1, 37), std::string(36, 'N') + " ");
}

TEST(StampTexts, DateTimeAndSize) {
  struct Case {
    int hour, minute;
    std::string time;
  };
  // Midnight stays "00", not 12, and morning hours keep their leading zero, while hours after noon
  // lose 12 and get no zero: 9:30 is "09:30a", 13:05 is "1:05p".
  for (const Case& c :
       {Case{12, 0, "12:00p"}, Case{0, 0, "00:00a"}, Case{23, 59, "11:59p"}, Case{13, 5, "1:05p"},
        Case{0, 15, "00:15a"}, Case{9, 30, "09:30a"}, Case{11, 59, "11:59a"}}) {
    FileStampRecord stamp;
    stamp.hour = static_cast<uint16_t>(c.hour);
    stamp.minute = static_cast<uint16_t>(c.minute);
    EXPECT_EQ(StampTime(stamp), c.time) << c.hour << ":" << c.minute;
  }
  // A time of 6 characters starts in column 55, one of 5 in 56: both end in column 60.
  ScriptedMachine machine;
  Screen screen(machine.video());
  MainScreenTexts texts = Texts("Dorsik", "a");
  texts.stampTime = "11:59p";
  PaintMainScreen(screen, LoadPalette("COLOR"), texts);
  EXPECT_EQ(machine.screen().Text(23, 55, 7), "11:59p ");

  FileStampRecord none;  // a failed stamp: year 0 and every field 0
  EXPECT_EQ(StampDate(none), "00-00-00");
  EXPECT_EQ(StampTime(none), "00:00a");
  EXPECT_EQ(StampSize(none), "0");

  // A size has six cells. 999999 is the largest shown whole; from 1000000 on, the first five
  // digits and the arrow stand for it.
  for (const auto& [size, text] :
       std::vector<std::pair<uint32_t, std::string>>{{2048, "2048"},
                                                     {999999, "999999"},
                                                     {1000000, "10000" + kArrow},
                                                     {4294967295u, "42949" + kArrow}}) {
    FileStampRecord stamp;
    stamp.size = size;
    EXPECT_EQ(StampSize(stamp), text);
  }
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(1993), "93");
}

// Any negative value tried here reads "*END*". The cut starts above 10000, not where five digits
// run out: 10000 is shown whole, but 10001 becomes its first four digits and the arrow.
TEST(Counters, FiveCharacterTexts) {
  for (const auto& [value, text] :
       std::vector<std::pair<int32_t, std::string>>{{-1, "*END*"},
                                                    {-12345, "*END*"},
                                                    {0, "00000"},
                                                    {9, "00009"},
                                                    {10, "00010"},
                                                    {99, "00099"},
                                                    {999, "00999"},
                                                    {1000, "01000"},
                                                    {9999, "09999"},
                                                    {10000, "10000"},
                                                    {10001, "1000" + kArrow},
                                                    {12345, "1234" + kArrow}}) {
    EXPECT_EQ(CounterText(value), text) << value;
  }
}

}  // namespace
}  // namespace drk
