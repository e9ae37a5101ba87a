// The drawing rules on small fixture files in a window of 4 rows by 10 columns: each case is a
// file, a scroll and a tab width, and the picture the window must show ('.' is a blank cell).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/harness.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

std::string Picture(std::string row) {
  for (char& c : row) {
    if (c == '\0') c = '.';
  }
  return row;
}

struct DrawCase {
  const char* what;
  std::string file;
  int colOffset;
  int tabWidth;
  std::vector<std::string> rows;
  bool ended;  // LineNo negative after the drawing
};

TEST(DrawWindow, CompositionRules) {
  const DrawCase cases[] = {
      {"tab after five letters",
       "abcde\tX\n",
       0,
       8,
       {"abcde...X.", "..........", "..........", ".........."},
       true},
      {"tab at the start of a line",
       "\tX\r\n\tY\r\n",
       0,
       8,
       {"........X.", "........Y.", "..........", ".........."},
       true},
      {"tab width 0 shows the character",
       "\tX\n",
       0,
       0,
       {"\x09X........", "..........", "..........", ".........."},
       true},
      {"tab to the edge fills the row and hides the rest",
       "abcdefgh\tXYZ\nnext\n",
       0,
       8,
       {"abcdefgh..", "next......", "..........", ".........."},
       true},
      {"scrolling right moves tabs too",
       "\tab\r\nxy\tz\r\n",
       1,
       8,
       {".......ab.", "y......z..", "..........", ".........."},
       true},
      {"CR overprints what follows",
       "abcdef\rxy\n",
       0,
       8,
       {"xycdef....", "..........", "..........", ".........."},
       true},
      {"CR CR LF keeps only the last part",
       "abc\rxy\r\n",
       0,
       8,
       {"xy........", "..........", "..........", ".........."},
       true},
      {"CR in the skipped columns is passed over",
       "ab\rcdefg\n",
       3,
       8,
       {"cdefg.....", "..........", "..........", ".........."},
       true},
      {"tab over an overprinted row blanks its cells",
       "abcdefghi\r\tX\n",
       0,
       8,
       {"........X.", "..........", "..........", ".........."},
       true},
      {"lone LF lines of a PC file step right and are cut at the edge",
       "ab\ncd\nefghijklmnop\nq\r\nr",
       0,
       8,
       {"ab........", "..cd......", "....efghij", "q........."},
       false},
      {"Unix text file: every LF goes back to the first cell",
       "ab\ncd\nefghijklmnop\nq\nr",
       0,
       8,
       {"ab........", "cd........", "efghijklmn", "q........."},
       false},
      {"Unix text file: scroll and tab stops start again on every line",
       "abc\tX\nabcdefgh\n\tY\n",
       2,
       8,
       {"c.....X...", "cdefgh....", "......Y...", ".........."},
       true},
      {"a long line shows its first columns",
       "0123456789ABCDEF\nxy\n",
       0,
       8,
       {"0123456789", "xy........", "..........", ".........."},
       true},
      {"scroll beyond a line leaves its row blank",
       "abc\r\nabcdefgh\r\n",
       5,
       8,
       {"..........", "fgh.......", "..........", ".........."},
       true},
      {"NUL blank, control bytes as characters, Ctrl-Z ends nothing",
       std::string("a\0b\x1A\x01"
                   "c\r\nz\r\n",
                   11),
       0,
       8,
       {"a.b\x1A\x01"
        "c....",
        "z.........", "..........", ".........."},
       true},
      {"end of data mid-row",
       "abc",
       0,
       8,
       {"abc.......", "..........", "..........", ".........."},
       true},
      {"end of data after an overprint blanks the rest",
       "abcdef\rxy",
       0,
       8,
       {"xy........", "..........", "..........", ".........."},
       true},
      {"a last row ended by LF does not reach the end",
       "1\r\n2\r\n3\r\n4\r\n",
       0,
       8,
       {"1.........", "2.........", "3.........", "4........."},
       false},
      {"the unseen rest of a full last row reaches the end",
       "1\r\n2\r\n3\r\n4567890ABCDEF",
       0,
       8,
       {"1.........", "2.........", "3.........", "4567890ABC"},
       true},
  };
  TempDir dir;
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(dir.Write("case.txt", c.file), 1, 1, 4, 10);
    h.state.TabWidth = static_cast<uint8_t>(c.tabWidth);
    h.Open();
    h.state.ColOffset = static_cast<int16_t>(c.colOffset);
    h.Call(BrowseRedraw);
    std::vector<std::string> rows;
    for (const std::string& row : h.Rows()) rows.push_back(Picture(row));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(h.state.LineNo < 0, c.ended);
    EXPECT_EQ(h.Rows(),
              RenderReference(c.file, 0, 4, 10, c.colOffset, c.tabWidth, UnixLines(c.file)).rows);
  }
}

// The first 32,768 bytes decide for the whole file: after a Unix start a CR further on still
// overprints and every LF still goes back to the first cell; after a PC start lone LFs step.
TEST(DrawWindow, TheFirstBufferTellsTheLineEndsOfTheWholeFile) {
  const std::string tail = "abc\rX\nde\nfg\n";
  const struct {
    const char* what;
    std::string head;
    std::vector<std::string> rows;
  } cases[] = {
      {"Unix start, first CR after the first buffer",
       [] {
         std::string head;
         while (head.size() < 32768) head += "x\n";
         return head;
       }(),
       {"Xbc.......", "de........", "fg........", ".........."}},
      {"PC start",
       [] {
         std::string head;
         while (head.size() < 32768) head += "x\r\n";
         return head;
       }(),
       {"Xbc.......", ".de.......", "...fg.....", ".........."}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(dir.Write("case.txt", c.head + tail), 1, 1, 4, 10);
    h.Open();
    h.GoTo(c.head.size() + 1);
    std::vector<std::string> rows;
    for (const std::string& row : h.Rows()) rows.push_back(Picture(row));
    EXPECT_EQ(rows, c.rows);
    EXPECT_LT(h.state.LineNo, 0);
  }
}

TEST(DrawWindow, EveryCellOnceWithThePointerHiddenOnce) {
  TempDir dir;
  EngineHarness h(dir.Write("a.txt", "ab\r\ncd\r\n"), 1, 1, 4, 10);
  int16_t present = 0;
  h.input.MouseInit(present);
  h.machine.pointer().hides = h.machine.pointer().shows = 0;
  h.machine.screen().Fill('#', 0x70);
  h.Open();
  EXPECT_EQ(h.machine.pointer().hides, 1);
  EXPECT_EQ(h.machine.pointer().shows, 1);
  EXPECT_EQ(h.machine.screen().Text(1, 1, 11), std::string("ab\0\0\0\0\0\0\0\0#", 11));
  EXPECT_EQ(h.machine.screen().Attr(4, 10), 0x17);
  EXPECT_EQ(h.machine.screen().Attr(4, 11), 0x70);
  EXPECT_EQ(h.machine.screen().Text(5, 1, 1), "#");

  h.state.TextAttr = 255;  // characters only: the attributes on the screen stay
  h.machine.screen().Fill('#', 0x70);
  h.Call(BrowseRedraw);
  EXPECT_EQ(h.machine.screen().Char(2, 1), 'c');
  EXPECT_EQ(h.machine.screen().Attr(2, 1), 0x70);
}

// End, PgDn and Up on 40 numbered lines in the 17-row window.
TEST(DrawWindow, EndPage) {
  struct EndCase {
    const char* what;
    const char* lineEnd;
    bool finalLineEnd;
  };
  const EndCase cases[] = {{"final CR LF", "\r\n", true}, {"no final CR LF", "\r\n", false}};
  TempDir dir;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file;
    for (int i = 1; i <= 40; ++i)
      file += "line " + std::to_string(i) + (i < 40 || c.finalLineEnd ? c.lineEnd : "");
    EngineHarness h(dir.Write("lines.txt", file));
    h.Open();
    h.Press(kKeyEnd);
    EXPECT_EQ(h.state.LineNo, -25);
    EXPECT_EQ(h.Row(15).substr(0, 8), std::string("line 40") + '\0');
    EXPECT_EQ(h.Row(16), std::string(78, '\0'));
    h.Press(kKeyEnd);  // at the end already: nothing moves
    h.Press(kKeyPgDn);
    h.Press(kKeyDown);
    EXPECT_EQ(h.state.LineNo, -25);
    h.Press(kKeyUp);  // the new top line's number; without a final LF line 40 still ends the data
    EXPECT_EQ(h.state.LineNo, c.finalLineEnd ? 24 : -24);
    EXPECT_EQ(h.Row(0).substr(0, 8), std::string("line 24") + '\0');

    // PgDn from the last top line whose window does not reach the end meets the end in its
    // steps down and leaves the same end page.
    h.Press(kKeyHome);
    const int lastClearTop = c.finalLineEnd ? 24 : 23;
    for (int i = 1; i < lastClearTop; ++i) h.Press(kKeyDown);
    EXPECT_EQ(h.state.LineNo, lastClearTop);
    h.Press(kKeyPgDn);
    EXPECT_EQ(h.state.LineNo, -25);
    EXPECT_EQ(h.Row(15).substr(0, 8), std::string("line 40") + '\0');
    h.Press(kKeyPgUp);
    EXPECT_EQ(h.state.LineNo, 8);
    // A PgDn whose steps all succeed moves by the window's height; the end may then come into
    // the window, which marks it there.
    h.Press(kKeyHome);
    h.Press(kKeyPgDn);
    EXPECT_EQ(h.state.LineNo, 18);
    h.Press(kKeyPgDn);
    EXPECT_EQ(h.state.LineNo, -35);
  }
}

}  // namespace
}  // namespace drk::test
