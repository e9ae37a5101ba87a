// The marks other programs write for a terminal, drawn in a window of 3 rows by 10 columns: each
// case is a file, a scroll, and the glyphs and attributes the window shows (T the window's text,
// B bold, U underlined, r red, g green, y brown, k the red background, ? any other).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "browse/harness.h"
#include "support/screen_picture.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

const std::map<int, char> kLegend = {{0x17, 'T'}, {0x1F, 'B'}, {0x1E, 'U'}, {0x14, 'r'},
                                     {0x12, 'g'}, {0x16, 'y'}, {0x47, 'k'}};
const Area kWindow{1, 1, 3, 10};

struct MarksCase {
  const char* what;
  std::string file;
  int colOffset;
  std::string glyphs;
  std::string attrs;
};

TEST(MarksDrawing, ColoursAndOverstrikeInTheirCells) {
  const MarksCase cases[] = {
      {"a coloured word and a reset", "\x1b[33mcommit\x1b[m ab\n", 0,
       "commit ab \n          \n          \n", "yyyyyyTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"a colour carried across the scroll, the sequence itself scrolled past",
       "\x1b[31mabcdefgh\x1b[mij\n", 3, "defghij   \n          \n          \n",
       "rrrrrTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"a colour left open ends with its line; the blanks after it are the window's",
       "\x1b[32mab\ncd\n", 0, "ab        \ncd        \n          \n",
       "ggTTTTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"manual-page bold and underline, one cell each", "N\bNA\bA _\bx_\by\n", 0,
       "NA xy     \n          \n          \n", "BBTUUTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"a tab's cells take the colour it stands in", "\x1b[41ma\tb\x1b[m\n", 0,
       "a       b \n          \n          \n", "kkkkkkkkkT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"an unknown CSI and an OSC show as their glyphs", "\x1b[2Jx\x1b]0;\a\n", 0,
       "←[2Jx←]0;•\n          \n          \n", "TTTTTTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"an overstrike in the last cell is whole; the rest of the line is passed over",
       "abcdefghiJ\bJ\x1b[31mzz\nnext\n", 0, "abcdefghiJ\nnext      \n          \n",
       "TTTTTTTTTB\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"a CR overprints in the line's colour", "\x1b[31mabc\rX\n", 0,
       "Xbc       \n          \n          \n", "rrrTTTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
      {"a sequence broken off by the line's end shows, and the next line is plain", "a\x1b[3\nb\n",
       0, "a←[3      \nb         \n          \n", "TTTTTTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n"},
  };
  TempDir dir;
  const MarkupColours colours = SchemeMarkupColours(false, 0x17);
  for (const MarksCase& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(dir.Write("case.txt", c.file), 1, 1, 3, 10);
    h.engine.ShowMarks(colours);
    h.Open();
    h.state.ColOffset = static_cast<int16_t>(c.colOffset);
    h.Call(BrowseRedraw);
    EXPECT_EQ(GlyphPicture(h.machine.screen(), kWindow), c.glyphs);
    EXPECT_EQ(AttrPicture(h.machine.screen(), kWindow, kLegend), c.attrs);
  }
}

// Without marks every byte shows as its glyph in the window's attribute, as it always has.
TEST(MarksDrawing, WithoutMarksEveryByteShows) {
  TempDir dir;
  EngineHarness h(dir.Write("case.txt", "\x1b[31mN\bN\n"), 1, 1, 3, 10);
  h.Open();
  EXPECT_EQ(GlyphPicture(h.machine.screen(), kWindow), "←[31mN◘N  \n          \n          \n");
  EXPECT_EQ(AttrPicture(h.machine.screen(), kWindow, kLegend),
            "TTTTTTTTTT\nTTTTTTTTTT\nTTTTTTTTTT\n");
}

// In monochrome the colours are the window's text attribute, bright ones and bold its bright
// form, underlined characters their own attribute.
TEST(MarksDrawing, MonochromeScheme) {
  TempDir dir;
  EngineHarness h(dir.Write("case.txt", "\x1b[31ma\x1b[1;32mb\x1b[0;93mc\x1b[mN\bN_\bu\n"), 1, 1, 3,
                  10);
  h.state.TextAttr = 0x07;
  h.engine.ShowMarks(SchemeMarkupColours(true, 0x07));
  h.Open();
  EXPECT_EQ(GlyphPicture(h.machine.screen(), {1, 1, 1, 10}), "abcNu     \n");
  EXPECT_EQ(AttrPicture(h.machine.screen(), {1, 1, 1, 10}, {{0x07, 'n'}, {0x0F, 'b'}, {0x09, 'u'}}),
            "nbbbunnnnn\n");
}

// A sequence that the buffer's halves cut in two, at the slides forwards and backwards, still
// colours the text after it.
TEST(MarksDrawing, SequencesAcrossTheBufferHalves) {
  for (const size_t cut : {16383u, 32767u}) {
    SCOPED_TRACE(cut);
    std::string file;
    while (file.size() < cut - 40) file += "plain\n";
    file += std::string(cut - file.size() - 3, 'x') + "\n";
    const size_t line = file.size();
    file += "\x1b[31mred\x1b[m.\n";  // the sequence's bytes on both sides of `cut`
    for (int i = 0; i < 8; ++i) file += "more\n";
    TempDir dir;
    EngineHarness h(dir.Write("case.txt", file), 1, 1, 3, 10);
    h.engine.ShowMarks(SchemeMarkupColours(false, 0x17));
    h.Open();
    h.GoTo(line + 1);
    EXPECT_EQ(GlyphPicture(h.machine.screen(), {1, 1, 1, 10}), "red.      \n");
    EXPECT_EQ(AttrPicture(h.machine.screen(), {1, 1, 1, 10}, kLegend), "rrrTTTTTTT\n");
    h.Press(-72);  // Up, and back down over the cut again
    h.Press(-80);
    EXPECT_EQ(AttrPicture(h.machine.screen(), {1, 1, 1, 10}, kLegend), "rrrTTTTTTT\n");
  }
}

}  // namespace
}  // namespace drk::test
