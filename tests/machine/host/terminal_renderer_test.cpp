#include "machine/host/terminal_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace drk {
namespace {

constexpr TerminalSize kFits{80, 25};

// A cell holds the character in its low byte and the attribute in its high byte, so the default
// blank is 0720h.
ScreenFrame BlankFrame(uint8_t attr = 0x07) {
  ScreenFrame frame;
  frame.cells.fill(static_cast<uint16_t>(' ' | attr << 8));
  return frame;
}

// Nothing checks the bounds: text that passes column 79 runs on into the next row, and the caller
// must stay inside the frame. The cast to uint8_t matters for bytes from 80h up: where char is
// signed, C9h would widen to a negative number and its set upper bits would overwrite the
// attribute.
void Put(ScreenFrame& frame, int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    frame.cells[row * kScreenColumns + col++] = static_cast<uint16_t>(uint8_t(c) | attr << 8);
  }
}

// The screen counts blue as 1 and red as 4, the terminal the other way round. For 1Eh, foreground
// 14 is bright 6, whose bits 110 swap to 011, giving 90 + 3 = 93; background 1 swaps to 4, giving
// 44. The top bit is dropped, so CEh has background 4, which becomes 41.
TEST(TerminalRenderer, AttributesInSixteenColoursSwapBlueAndRed) {
  const struct {
    uint8_t attr;
    const char* escape;
  } cases[] = {
      {0x07, "\x1b[37;40m"}, {0x01, "\x1b[34;40m"}, {0x04, "\x1b[31;40m"},
      {0x1E, "\x1b[93;44m"}, {0x4F, "\x1b[97;41m"}, {0x70, "\x1b[30;47m"},
      {0x08, "\x1b[90;40m"}, {0x63, "\x1b[36;43m"}, {0xCE, "\x1b[93;41m"},  // blink not shown
  };
  for (const auto& c : cases) EXPECT_EQ(ColourEscape(c.attr, false), c.escape) << int(c.attr);
}

TEST(TerminalRenderer, AttributesInTruecolourUseTheVgaPalette) {
  const struct {
    uint8_t attr;
    const char* escape;
  } cases[] = {
      {0x07, "\x1b[38;2;170;170;170;48;2;0;0;0m"},
      {0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
      {0x46, "\x1b[38;2;170;85;0;48;2;170;0;0m"},  // brown, not dark yellow
  };
  for (const auto& c : cases) EXPECT_EQ(ColourEscape(c.attr, true), c.escape) << int(c.attr);
}

TEST(TerminalRenderer, GlyphsForEveryByteAndNoControlBytes) {
  ScreenFrame frame = BlankFrame();
  // The 256 codes fill the first three rows and 16 cells of the fourth, so one update has to show
  // them all.
  for (int code = 0; code < 256; ++code) frame.cells[code] = static_cast<uint16_t>(code | 0x0700);
  for (bool utf8 : {true, false}) {
    TerminalRenderer renderer({.truecolor = false, .utf8 = utf8, .cursorShapes = true});
    const std::string out = renderer.Update(frame, kFits);
    // Apart from the ESC that starts each escape, nothing below 20h or 7Fh goes out.
    for (size_t i = 0; i < out.size(); ++i) {
      const unsigned char b = out[i];
      EXPECT_TRUE(b == 0x1B || (b >= 0x20 && b != 0x7F)) << "byte " << int(b) << " at " << i;
    }
  }
  // Default options must give UTF-8: the glyphs looked for belong to codes 01h, 1Bh, 7Fh, C9h, DBh
  // and 81h.
  TerminalRenderer renderer({});
  const std::string out = renderer.Update(frame, kFits);
  for (const char* glyph : {"\u263A", "\u2190", "\u2302", "\u2554", "\u2588", "\u00FC"}) {
    EXPECT_NE(out.find(glyph), std::string::npos) << glyph;
  }
}

// Double and single frames share one set of letters, so C9h and DAh both give 'l'. A code with no
// line drawing yields nullopt and is shown as its nearest ASCII character.
TEST(TerminalRenderer, WithoutUtf8FramesUseLineDrawingAndTheRestAscii) {
  const struct {
    uint8_t code;
    char shown;
  } lines[] = {{0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'},
               {0xDA, 'l'}, {0xC4, 'q'}, {0xB3, 'x'}, {0xC5, 'n'}, {0xC3, 't'}, {0xB1, 'a'}};
  for (const auto& c : lines) EXPECT_EQ(DecLineDrawing(c.code), c.shown) << int(c.code);
  const struct {
    uint8_t code;
    char shown;
  } ascii[] = {{0x00, ' '}, {0x1A, '>'}, {0x1B, '<'}, {0x18, '^'}, {0x81, 'u'},
               {0x82, 'e'}, {0xE1, 'B'}, {0xF8, 'o'}, {0xDB, '#'}, {'A', 'A'}};
  for (const auto& c : ascii) {
    EXPECT_EQ(DecLineDrawing(c.code), std::nullopt) << int(c.code);
    EXPECT_EQ(NearestAscii(c.code), c.shown) << int(c.code);
  }

  ScreenFrame frame = BlankFrame();
  // The literal is split because a hex escape takes every hex digit after it: "\xBBa" would be
  // read as one number.
  Put(frame, 0, 0,
      "\xC9\xCD\xBB"
      "a\x81",
      0x07);
  TerminalRenderer renderer({.truecolor = false, .utf8 = false, .cursorShapes = true});
  const std::string out = renderer.Update(frame, kFits);
  // The character set is switched once for the whole run of frame characters and switched back
  // before the plain text.
  EXPECT_NE(out.find("\x1b(0lqk\x1b(Bau"), std::string::npos);
}

TEST(TerminalRenderer, SendsOnlyChangedCellsAndColoursOnlyWhenTheyChange) {
  TerminalRenderer renderer({});
  ScreenFrame frame = BlankFrame();
  const std::string first = renderer.Update(frame, kFits);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "the first update paints everything";
  EXPECT_EQ(renderer.Update(frame, kFits), "") << "nothing changed, nothing sent";

  Put(frame, 2, 10, "AB", 0x1E);
  Put(frame, 2, 14, "C", 0x1E);
  Put(frame, 24, 79, "Z", 0x07);
  // Columns 12 and 13 did not change, so "C" needs a cursor move of its own, but no colour, as 1Eh
  // is still in force. Positions go out counted from 1: row 2, column 10 becomes 3;11.
  EXPECT_EQ(renderer.Update(frame, kFits),
            "\x1b[3;11H\x1b[93;44mAB\x1b[3;15HC\x1b[25;80H\x1b[37;40mZ");
  // A cell whose attribute alone changes is sent too.
  Put(frame, 2, 10, "A", 0x70);
  EXPECT_EQ(renderer.Update(frame, kFits), "\x1b[3;11H\x1b[30;47mA");
}

TEST(TerminalRenderer, CursorFollowsPositionVisibilityAndShape) {
  TerminalRenderer renderer({});
  ScreenFrame frame = BlankFrame();
  frame.cursorVisible = false;
  EXPECT_NE(renderer.Update(frame, kFits).find("\x1b[?25l"), std::string::npos);
  frame.cursorVisible = true;
  frame.cursorRow = 22;
  frame.cursorCol = 5;
  // The move comes before the cursor is shown. The next two updates change only shape and then
  // visibility, and send no position again.
  EXPECT_EQ(renderer.Update(frame, kFits), "\x1b[23;6H\x1b[?25h");
  frame.blockCursor = true;
  EXPECT_EQ(renderer.Update(frame, kFits), "\x1b[2 q");
  frame.cursorVisible = false;
  EXPECT_EQ(renderer.Update(frame, kFits), "\x1b[?25l");

  CursorInfo hidden{0x26, 7, 3, 4};
  EXPECT_FALSE(FrameFromVideo({}, hidden).cursorVisible);
  CursorInfo overtype{6, 7, 3, 4}, insert{0, 7, 3, 4};
  EXPECT_TRUE(FrameFromVideo({}, overtype).cursorVisible);
  EXPECT_FALSE(FrameFromVideo({}, overtype).blockCursor);
  EXPECT_TRUE(FrameFromVideo({}, insert).blockCursor);
}

// Where each screen row goes: one to one from 25 rows up; on 24 rows screen row 22 (0-based
// 21) is left out and the three below move up by one, and mouse reports map back.
TEST(TerminalRenderer, TwentyFourRowsLeaveOutTheLineUnderTheFrame) {
  const struct {
    TerminalSize size;
    bool shows, leavesOut;
  } sizes[] = {{{80, 25}, true, false}, {{132, 50}, true, false}, {{80, 24}, true, true},
               {{100, 24}, true, true}, {{79, 24}, false, false}, {{80, 23}, false, false}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
    EXPECT_EQ(ShowsScreen(c.size), c.shows);
    EXPECT_EQ(LeavesOutRow22(c.size), c.leavesOut);
  }
  const struct {
    int screenRow;
    std::optional<int> on25, on24;
  } rows[] = {{0, 0, 0}, {20, 20, 20}, {21, 21, std::nullopt}, {22, 22, 21}, {24, 24, 23}};
  for (const auto& r : rows) {
    EXPECT_EQ(TerminalRowOf(r.screenRow, {80, 25}), r.on25) << r.screenRow;
    EXPECT_EQ(TerminalRowOf(r.screenRow, {80, 24}), r.on24) << r.screenRow;
    // Only rows that are shown can map back: screen row 22 goes to terminal row 21 and returns as
    // 22, while row 21 has no terminal row.
    if (r.on24) {
      EXPECT_EQ(ScreenRowOf(*r.on24, {80, 24}), r.screenRow) << r.screenRow;
    }
    EXPECT_EQ(ScreenRowOf(r.screenRow, {80, 25}), r.screenRow);
  }

  TerminalRenderer renderer({});
  ScreenFrame frame = BlankFrame();
  // Labels count from 1, so "R22" marks the row with index 21, the one left out.
  for (int row = 0; row < kScreenRows; ++row) Put(frame, row, 0, "R" + std::to_string(row + 1), 7);
  frame.cursorVisible = true;
  frame.cursorRow = 21;  // on the row left out: not shown
  const std::string out = renderer.Update(frame, {80, 24});
  EXPECT_EQ(out.find("R22"), std::string::npos);
  EXPECT_NE(out.find("\x1b[21;1HR21"), std::string::npos);
  EXPECT_NE(out.find("\x1b[22;1HR23"), std::string::npos);
  EXPECT_NE(out.find("\x1b[24;1HR25"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
  // Screen row 24 lands on terminal row 23, sent as 24. The frame asked for a visible cursor all
  // along, yet the show escape goes out only now that its row is on the terminal.
  frame.cursorRow = 24;
  EXPECT_EQ(renderer.Update(frame, {80, 24}), "\x1b[24;1H\x1b[?25h");
  Put(frame, 21, 0, "xx", 7);  // a change on the row left out sends nothing
  EXPECT_EQ(renderer.Update(frame, {80, 24}), "");
}

// A terminal larger than the screen shows it in the middle: the whole terminal is cleared in
// its own colours first, and every cell and the cursor land offset by the margins.
TEST(TerminalRenderer, LargerTerminalShowsTheScreenCentred) {
  const struct {
    TerminalSize size;
    int top, left;
  } places[] = {{{80, 25}, 0, 0},
                {{81, 26}, 0, 0},
                {{83, 28}, 1, 1},
                {{132, 50}, 12, 26},
                {{100, 24}, 0, 10}};
  for (const auto& p : places) {
    SCOPED_TRACE(std::to_string(p.size.columns) + " x " + std::to_string(p.size.rows));
    EXPECT_EQ(TerminalRowOfTop(p.size), p.top);
    EXPECT_EQ(TerminalColOfLeft(p.size), p.left);
    EXPECT_EQ(ScreenColOf(p.left + 5, p.size), 5);
    EXPECT_EQ(ScreenColOf(p.left - 1, p.size), -1);
    if (!LeavesOutRow22(p.size)) {
      EXPECT_EQ(TerminalRowOf(7, p.size), p.top + 7);
      EXPECT_EQ(ScreenRowOf(p.top + 7, p.size), 7);
    }
  }

  TerminalRenderer renderer({});
  ScreenFrame frame = BlankFrame(0x1F);
  Put(frame, 0, 0, "TOP", 0x1F);
  Put(frame, 24, 77, "END", 0x1F);
  frame.cursorVisible = true;
  frame.cursorRow = 5;
  frame.cursorCol = 10;
  const std::string out = renderer.Update(frame, {132, 50});
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b(B\x1b[2J")) << out.substr(0, 20);
  EXPECT_NE(out.find("\x1b[13;27H\x1b[97;44mTOP"), std::string::npos);
  EXPECT_NE(out.find("\x1b[37;27H"), std::string::npos);  // the last row starts offset too
  EXPECT_TRUE(out.ends_with("\x1b[18;37H\x1b[?25h")) << out.substr(out.size() - 20);
  Put(frame, 3, 40, "x", 0x1F);
  EXPECT_EQ(renderer.Update(frame, {132, 50}), "\x1b[16;67Hx\x1b[18;37H");
}

// The notice says what is needed and how to leave, wrapped at words to the width.
TEST(TerminalRenderer, SmallTerminalNoticeWrapsToTheWidth) {
  for (TerminalSize size :
       {TerminalSize{79, 24}, TerminalSize{60, 20}, TerminalSize{24, 10}, TerminalSize{12, 10}}) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    // Joining the lines with single blanks must restore the sentence, which proves that breaks
    // fall only between words and nothing is lost. The narrowest case, 12 columns, needs nine
    // lines, so its ten rows hold the full text.
    const std::vector<std::string> lines = SmallTerminalNotice(size);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), size.columns) << line;
      EXPECT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, "DRK needs a terminal of at least 80 x 24; this one is " +
                          std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                          ". Make it larger, or press Esc to leave.");
  }
  // A word wider than the terminal is cut; the notice never has more lines than the terminal.
  EXPECT_EQ(SmallTerminalNotice({4, 3}), (std::vector<std::string>{"DRK", "need", "s a"}));
}

TEST(TerminalRenderer, SmallTerminalShowsANoticeUntilResized) {
  TerminalRenderer renderer({});
  ScreenFrame frame = BlankFrame();
  Put(frame, 0, 0, "Hello", 0x07);
  const std::string notice = renderer.Update(frame, {60, 20});
  // The first line stops after 58 characters, since " 20." would make it 62, beyond the width of
  // 60.
  EXPECT_NE(notice.find("\x1b[1;1HDRK needs a terminal of at least 80 x 24; this one is 60 x"),
            std::string::npos);
  EXPECT_NE(notice.find("\x1b[2;1H20. Make it larger, or press Esc to leave."), std::string::npos);
  EXPECT_EQ(notice.find("Hello"), std::string::npos);
  EXPECT_EQ(renderer.Update(frame, {60, 20}), "");
  // The screen must be cleared on growing, or remains of the notice could stay around the frame.
  const std::string repaint = renderer.Update(frame, {100, 30});
  EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find("Hello"), std::string::npos);
}

}  // namespace
}  // namespace drk

namespace drk {
namespace {

// A cell that holds the plane's stand-in, with `base` in the plane.
void PutPlane(ScreenFrame& frame, int row, int col, char32_t base, char32_t mark = 0) {
  const int i = row * kScreenColumns + col;
  frame.cells[i] = static_cast<uint16_t>(kPlaneStandIn | 0x07 << 8);
  frame.plane[i] = {base, {mark, 0}};
}

void PutWide(ScreenFrame& frame, int row, int col, char32_t base) {
  PutPlane(frame, row, col, base);
  PutPlane(frame, row, col + 1, kPlaneWideTail);
}

// Each case: what the plane holds on row 0 from column 0 on, and what the terminal receives
// for it after the first frame: the whole characters where the terminal shows them, a
// replacement cell for each cell where it cannot, and the cursor placed anew after each.
TEST(TerminalRenderer, PlaneCharactersAndReplacementCells) {
  const TerminalCaps utf8{};
  const TerminalCaps ascii{
      .truecolor = false, .utf8 = false, .cursorShapes = true, .planeCharacters = false};
  const TerminalCaps console{
      .truecolor = false, .utf8 = true, .cursorShapes = false, .planeCharacters = false};
  const struct {
    const char* what;
    TerminalCaps caps;
    std::function<void(ScreenFrame&)> put;
    std::string sent;
  } cases[] = {
      {"a narrow one", utf8,
       [](ScreenFrame& f) {
         PutPlane(f, 0, 0, U'д');
         Put(f, 0, 1, "x", 0x07);
       },
       "\x1b[1;1Hд\x1b[1;2Hx"},
      {"a wide one whole, for both cells", utf8,
       [](ScreenFrame& f) {
         PutWide(f, 0, 0, U'日');
         Put(f, 0, 2, "x", 0x07);
       },
       "\x1b[1;1H日\x1b[1;3Hx"},
      {"a combining mark with its base", utf8,
       [](ScreenFrame& f) {
         PutPlane(f, 0, 0, U'e', 0x301);
         Put(f, 0, 1, "x", 0x07);
       },
       "\x1b[1;1He\u0301\x1b[1;2Hx"},
      {"a wide one without its right half is blank", utf8,
       [](ScreenFrame& f) { PutPlane(f, 0, 0, U'日'); }, "\x1b[1;1H  "},
      {"a right half without its character is blank", utf8,
       [](ScreenFrame& f) { PutPlane(f, 0, 0, kPlaneWideTail); }, "\x1b[1;1H "},
      {"controls never go out as they are", utf8,
       [](ScreenFrame& f) {
         PutPlane(f, 0, 0, 0x9B);
         PutPlane(f, 0, 1, 0x202E);
         PutPlane(f, 0, 2, 0x1B);
       },
       "\x1b[1;1H\uFFFD\x1b[1;2H\uFFFD\x1b[1;3H\uFFFD"},
      {"LANG=C", ascii,
       [](ScreenFrame& f) {
         PutPlane(f, 0, 0, U'д');
         PutWide(f, 0, 1, U'日');
       },
       "\x1b[1;1H???"},
      {"the Linux console", console,
       [](ScreenFrame& f) {
         PutPlane(f, 0, 0, U'д');
         PutWide(f, 0, 1, U'日');
       },
       "\x1b[1;1H???"},
  };
  for (const auto& c : cases) {
    ScreenFrame frame = BlankFrame();
    TerminalRenderer renderer(c.caps);
    renderer.Update(frame, kFits);
    c.put(frame);
    const std::string out = renderer.Update(frame, kFits);
    EXPECT_EQ(out.substr(0, c.sent.size()), c.sent)
        << c.what << ": " << testing::PrintToString(out);
  }
}

// A wide character is sent again whole when either of its cells changes, and the cell beside
// a wide character that goes away is sent again, since the terminal may have blanked it.
TEST(TerminalRenderer, WideCharactersChangeWhole) {
  TerminalRenderer renderer({});
  ScreenFrame frame = BlankFrame();
  PutWide(frame, 0, 0, U'日');
  renderer.Update(frame, kFits);
  frame.cells[1] = static_cast<uint16_t>('x' | 0x07 << 8);  // its right half written over
  frame.plane[1] = {};
  EXPECT_EQ(renderer.Update(frame, kFits), "\x1b[1;1H x");
  PutWide(frame, 0, 0, U'日');
  renderer.Update(frame, kFits);
  PutWide(frame, 0, 0, U'本');  // the same cells, another character
  EXPECT_EQ(renderer.Update(frame, kFits), "\x1b[1;1H本");
}

}  // namespace
}  // namespace drk
