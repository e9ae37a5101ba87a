/*
 * Runs the window drawing functions against scripted video memory and reads the cells back. The
 * fixture's `Screen` draws into the memory that `video` exposes, so a test prepares cells, calls
 * one function and then compares characters and attributes. Rows and columns count from 1, and a
 * rectangle is given as top, left, bottom, right with both ends included. The later tests cover
 * the display page that is written, reversed rectangles and the number of retrace waits.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/scripted/scripted_machine.h"

namespace drk {
namespace {

struct WindowFixture : ::testing::Test {
  // The order of these members matters: they are initialised as declared, and `video`, `screen`
  // and `input` are all built from `machine`.
  ScriptedMachine machine;
  ScriptedVideo& video = machine.screen();
  Screen screen{machine.video()};
  Input input{machine, screen};

  // A visible character in an unusual colour shows both kinds of damage: a cell wrongly blanked
  // and an attribute wrongly changed.
  WindowFixture() { video.Fill('.', 0x1E); }

  // The cell of display page `page`, as the colour adapter lays the pages out.
  uint8_t PageChar(int page, int row, int col) const {
    return video.memory[video.CellOffset(row, col) + size_t(page) * video.pageLength];
  }
  uint8_t PageAttr(int page, int row, int col) const {
    // A cell is two bytes, the character first and its attribute right after it.
    return video.memory[video.CellOffset(row, col) + size_t(page) * video.pageLength + 1];
  }

  // Whether every cell of the rectangle, and no cell around it, has `attr` (page 0).
  void ExpectAttrExactly(int top, int left, int bottom, int right, uint8_t attr,
                         uint8_t outside) const {
    // The loops go one cell beyond each side, so the rectangle must keep clear of the screen's
    // edges. For 3, 10 to 5, 20 they cover rows 2 to 6 and columns 9 to 21.
    for (int row = top - 1; row <= bottom + 1; ++row) {
      for (int col = left - 1; col <= right + 1; ++col) {
        const bool inside = row >= top && row <= bottom && col >= left && col <= right;
        EXPECT_EQ(video.Attr(row, col), inside ? attr : outside) << row << ", " << col;
      }
    }
  }
};

TEST_F(WindowFixture, ClearWindowBlanksTheRectangleInItsAttribute) {
  ClearWindow(screen, 3, 10, 5, 20, 0x70);
  // Thirteen cells from column 9: one dot, the eleven blanks of columns 10 to 20, and the dot in
  // column 21.
  EXPECT_EQ(video.Text(3, 9, 13), "." + std::string(11, ' ') + ".");
  EXPECT_EQ(video.Text(6, 10, 11), std::string(11, '.'));
  ExpectAttrExactly(3, 10, 5, 20, 0x70, 0x1E);
}

TEST_F(WindowFixture, ClearWindowWithAttribute255KeepsTheColours) {
  // One cell gets its own colour, so that refilling the window with a single attribute would show.
  video.memory[video.CellOffset(4, 12) + 1] = 0x4F;
  ClearWindow(screen, 3, 10, 5, 20, 255);
  EXPECT_EQ(video.Text(4, 9, 13), "." + std::string(11, ' ') + ".");
  EXPECT_EQ(video.Attr(4, 12), 0x4F);
  EXPECT_EQ(video.Attr(4, 13), 0x1E);
}

TEST_F(WindowFixture, SingleBoxFramesRowsFiveToSeven) {
  DrawBox(screen, 5, 31, 7, 69, 1, 0x1F);
  EXPECT_EQ(video.RowGlyphs(4), std::string(80, '.'));
  EXPECT_EQ(video.RowGlyphs(5),
            "..............................┌─────────────────────────────────────┐...........");
  EXPECT_EQ(video.RowGlyphs(6),
            "..............................│.....................................│...........");
  EXPECT_EQ(video.RowGlyphs(7),
            "..............................└─────────────────────────────────────┘...........");
  EXPECT_EQ(video.RowGlyphs(8), std::string(80, '.'));
  EXPECT_EQ(video.Attr(5, 31), 0x1F);
  EXPECT_EQ(video.Attr(6, 69), 0x1F);
  EXPECT_EQ(video.Attr(6, 32), 0x1E);  // the inside keeps its attribute too
}

TEST_F(WindowFixture, BoxStylesGiveTheirSixCharacters) {
  struct Case {
    int style;
    // The three rows of a box four columns wide and three rows high.
    const char* rows[3];
  };
  const Case cases[] = {
      {2, {"╔══╗", "║..║", "╚══╝"}},
      {3, {"╒══╕", "│..│", "╘══╛"}},
      {4, {"╓──╖", "║..║", "╙──╜"}},
      {0x0101, {"┌──┐", "│..│", "└──┘"}},  // the low byte chooses the style
      {219, {"████", "█..█", "████"}},     // any other value is the frame character
      {'*', {"****", "*..*", "****"}},
      {0, {"\0\0\0\0", "\0..\0", "\0\0\0\0"}},
  };
  for (const Case& c : cases) {
    // The refill wipes the previous frame, which covered the same cells.
    video.Fill('.', 0x07);
    DrawBox(screen, 2, 1, 4, 4, c.style, 0x07);
    for (int i = 0; i < 3; ++i) {
      // The frame of style 0 is made of NUL bytes, where a plain C string would end at once. The
      // explicit length of 4 keeps them, and the raw text is compared instead of the glyphs.
      const std::string expected =
          c.style == 0 ? std::string(c.rows[i], 4) : std::string(c.rows[i]) + std::string(76, '.');
      const std::string actual = c.style == 0 ? video.Text(2 + i, 1, 4) : video.RowGlyphs(2 + i);
      EXPECT_EQ(actual, expected) << "style " << c.style << ", row " << 2 + i;
    }
  }
}

TEST_F(WindowFixture, DrawBoxWithAttribute255KeepsTheColours) {
  video.memory[video.CellOffset(2, 3) + 1] = 0x4F;
  DrawBox(screen, 2, 3, 4, 6, 2, 255);
  EXPECT_EQ(video.Text(2, 3, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(video.Text(3, 3, 4), "\xBA..\xBA");
  EXPECT_EQ(video.Attr(2, 3), 0x4F);
  for (int row = 2; row <= 4; ++row) {
    // Row 2 starts at column 4 because the corner at column 3 holds 0x4F, checked above.
    for (int col = row == 2 ? 4 : 3; col <= 6; ++col) EXPECT_EQ(video.Attr(row, col), 0x1E);
  }
}

TEST_F(WindowFixture, PaintWindowRecoloursWithoutTouchingCharacters) {
  struct Case {
    int attr;
    uint8_t stored;
  };
  const Case cases[] = {{0x08, 0x08}, {255, 0xFF}};  // 255 is an attribute like any other here
  for (const Case& c : cases) {
    video.Fill('.', 0x1E);
    PaintWindow(screen, 10, 40, 12, 45, c.attr);
    ExpectAttrExactly(10, 40, 12, 45, c.stored, 0x1E);
    EXPECT_EQ(video.Text(11, 1, 80), std::string(80, '.'));
  }
}

TEST_F(WindowFixture, PaintShadowPaintsTheActivePageWithThePointerHidden) {
  int16_t present = 0;
  input.MouseInit(present);
  // Taken after MouseInit, so the comparison at the end shows that the hide and the show cancel
  // out.
  const int level = machine.pointer().pointerLevel;
  video.activePage = 1;
  video.memory[video.CellOffset(3, 5) + video.pageLength] = 'S';

  PaintShadow(screen, input, 3, 5, 4, 8, 0x08);

  EXPECT_EQ(PageAttr(1, 3, 5), 0x08);
  EXPECT_EQ(PageAttr(1, 4, 8), 0x08);
  EXPECT_EQ(PageAttr(1, 3, 9), 0x00);
  EXPECT_EQ(PageChar(1, 3, 5), 'S');
  ExpectAttrExactly(3, 5, 4, 8, 0x1E, 0x1E);  // page 0 untouched
  EXPECT_EQ(machine.pointer().hides, 1);
  EXPECT_EQ(machine.pointer().shows, 1);
  EXPECT_EQ(machine.pointer().pointerLevel, level);
}

TEST_F(WindowFixture, OnlyPaintShadowFollowsTheActivePage) {
  video.activePage = 2;
  ClearWindow(screen, 1, 1, 1, 3, 0x70);
  DrawBox(screen, 3, 1, 5, 3, 1, 0x71);
  PaintWindow(screen, 7, 1, 7, 3, 0x72);
  EXPECT_EQ(video.Attr(1, 1), 0x70);
  EXPECT_EQ(video.Attr(3, 1), 0x71);
  EXPECT_EQ(video.Attr(7, 1), 0x72);
  // Page 2 is the active one, yet the three calls above wrote to page 0 and left these cells at
  // zero.
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(PageAttr(2, row, 1), 0x00) << row;
}

TEST_F(WindowFixture, RectanglesEndingBeforeTheyStartLeaveTheScreenAlone) {
  // A full copy of the memory, so a stray write on another page would be noticed too.
  const auto before = video.memory;
  ClearWindow(screen, 5, 10, 4, 20, 0x70);
  ClearWindow(screen, 5, 10, 6, 9, 0x70);
  DrawBox(screen, 5, 10, 4, 20, 1, 0x70);
  DrawBox(screen, 5, 10, 7, 9, 1, 0x70);
  PaintWindow(screen, 5, 10, 4, 20, 0x70);
  PaintShadow(screen, input, 5, 10, 6, 9, 0x70);
  EXPECT_TRUE(video.memory == before);
}

TEST_F(WindowFixture, EachCellIsOneRetraceOnACga) {
  video.adapter = AdapterProfileFor(3);
  struct Case {
    const char* name;
    void (*draw)(Screen&);
    // One wait for each cell written: a 3 by 4 window has 12, and the frame of a 5 by 6 box has 2
    // * 6 + 2 * 3 = 18. Keeping the colours with 255 costs no extra waits.
    int cells;
  };
  const Case cases[] = {
      {"ClearWindow", [](Screen& s) { ClearWindow(s, 1, 1, 3, 4, 0x07); }, 12},
      {"ClearWindow 255", [](Screen& s) { ClearWindow(s, 1, 1, 3, 4, 255); }, 12},
      {"PaintWindow", [](Screen& s) { PaintWindow(s, 1, 1, 3, 4, 0x07); }, 12},
      {"DrawBox", [](Screen& s) { DrawBox(s, 1, 1, 5, 6, 1, 0x07); }, 18},
      {"DrawBox 255", [](Screen& s) { DrawBox(s, 1, 1, 5, 6, 1, 255); }, 18},
  };
  for (const Case& c : cases) {
    // The counter runs on from case to case, so only the difference counts.
    const int before = video.retraceWaits;
    c.draw(screen);
    EXPECT_EQ(video.retraceWaits - before, c.cells) << c.name;
  }
  EXPECT_EQ(screen.VideoAdapterCode(), 3);
}

}  // namespace
}  // namespace drk
