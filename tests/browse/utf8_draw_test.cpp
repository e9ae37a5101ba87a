// UTF-8 text files drawn as their characters, in a window of 4 rows by 10 columns: each case is
// a file, a scroll and the picture the window shows, one character a cell ('.' a blank cell; a
// wide character stands once for its two cells).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/harness.h"
#include "machine/cp437.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

// The characters of a row, cell by cell.
std::string Shown(EngineHarness& h, int i) {
  std::string row;
  for (int col = h.state.LeftCol; col <= h.state.RightCol; ++col) {
    const int r = h.state.TopRow + i;
    row += h.machine.screen().Char(r, col) == 0 ? "." : h.machine.screen().Characters(r, col, 1);
  }
  return row;
}

std::vector<std::string> ShownRows(EngineHarness& h) {
  std::vector<std::string> rows;
  for (int i = 0; i < h.Height(); ++i) rows.push_back(Shown(h, i));
  return rows;
}

struct Utf8Case {
  const char* what;
  std::string file;
  int colOffset;
  std::vector<std::string> rows;
};

const std::string kBlank = "..........";

TEST(Utf8Drawing, CharactersTakeTheirCells) {
  const Utf8Case cases[] = {
      {"Latin", "Grüße\nKöln\n", 0, {"Grüße.....", "Köln......", kBlank, kBlank}},
      {"Greek", "αβγδ\nΣσς\n", 0, {"αβγδ......", "Σσς.......", kBlank, kBlank}},
      {"Cyrillic", "привет\n", 0, {"привет....", kBlank, kBlank, kBlank}},
      {"CJK, two cells each, a row full",
       "日本語テキスト\nx\n",
       0,
       {"日本語テキ", "x.........", kBlank, kBlank}},
      {"a wide character cut by the right edge",
       "a日本語テキ\n",
       0,
       {"a日本語テ.", kBlank, kBlank, kBlank}},
      {"a wide character cut by the left edge",
       "日本x\n",
       1,
       {".本x......", kBlank, kBlank, kBlank}},
      {"scrolled by one past a narrow one", "aé日x\n", 1, {"é日x......", kBlank, kBlank, kBlank}},
      {"scrolled by 8 over a tab",
       "\t日本\nabcdefghij日\n",
       8,
       {"日本......", "ij日......", kBlank, kBlank}},
      {"a tab after a wide character",
       "日\tx\n本本本本\ty\n",
       0,
       {"日......x.", "本本本本..", kBlank, kBlank}},
      {"a combining accent joins the cell before it",
       "e\xCC\x81x\n",
       0,
       {"e\xCC\x81x........", kBlank, kBlank, kBlank}},
      {"an emoji", "\xF0\x9F\x98\x80!\n", 0, {"\xF0\x9F\x98\x80!.......", kBlank, kBlank, kBlank}},
      {"a byte-order mark takes no cell",
       "\xEF\xBB\xBF"
       "abc\n",
       0,
       {"abc.......", kBlank, kBlank, kBlank}},
      {"ill-formed bytes show as their glyphs",
       "\xEF\xBB\xBF\xC3\xBC\xC3(\x80\n",
       0,
       {"ü├(Ç......", kBlank, kBlank, kBlank}},
      {"controls show as a replacement cell, format characters as nothing",
       "a\xE2\x80\xAE"
       "b\xE2\x80\xA8"
       "c\xE2\x80\x8B"
       "d\n",
       0,
       {"a\uFFFD"
        "b\uFFFD"
        "cd....",
        kBlank, kBlank, kBlank}},
      {"an overprint leaves no half of a wide character",
       "日本\rx\n",
       0,
       {"x.本......", kBlank, kBlank, kBlank}},
  };
  TempDir dir;
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineHarness h(dir.Write("case.txt", c.file), 1, 1, 4, 10);
    h.Open();
    h.state.ColOffset = static_cast<int16_t>(c.colOffset);
    h.Call(BrowseRedraw);
    EXPECT_EQ(h.engine.encoding(), TextEncoding::kUtf8);
    EXPECT_EQ(ShownRows(h), c.rows);
  }
}

// A character that code page 437 has is that byte in video memory, so that everything that
// reads the screen sees it; any other is the stand-in there, with the character in the plane.
TEST(Utf8Drawing, VideoMemoryHoldsPcBytesAndStandIns) {
  TempDir dir;
  EngineHarness h(dir.Write("case.txt", "Gü д日\n"), 1, 1, 4, 10);
  h.Open();
  const std::string stand(1, static_cast<char>(kPlaneStandIn));
  EXPECT_EQ(h.Row(0), "G\x81 " + stand + stand + stand + std::string(4, '\0'));
  // A PC file draws its bytes and leaves nothing in the plane, even over a UTF-8 drawing.
  EngineHarness pc(dir.Write("pc.txt", "G\x81 \xFE\r\n"), 1, 1, 4, 10);
  pc.machine.screen().plane.assign(kPlaneCells, PlaneCell{U'x', {}});
  pc.Open();
  EXPECT_EQ(pc.engine.encoding(), TextEncoding::kCp437);
  EXPECT_EQ(Shown(pc, 0), "Gü ■......");
}

// Sequences that the buffer's halves cut in two, at the slides forwards and backwards, show as
// the character they are.
TEST(Utf8Drawing, SequencesAcrossTheBufferHalves) {
  for (const size_t cut : {16383u, 32767u, 49151u}) {
    SCOPED_TRACE(cut);
    std::string file;
    while (file.size() < cut - 40) file += "über\n";
    file += std::string(cut - file.size() - 1, 'x') + "\n";
    file +=
        "\xE6\x97\xA5"
        "b\n";  // 日 from offset `cut` on: its bytes on both sides
    for (int i = 0; i < 8; ++i) file += "more\n";
    TempDir dir;
    EngineHarness h(dir.Write("case.txt", file), 1, 1, 4, 10);
    h.Open();
    h.GoTo(cut + 1);
    EXPECT_EQ(Shown(h, 0), "日b.......");
    h.Press(-72);  // Up, and back down over the cut again
    h.Press(-80);
    EXPECT_EQ(Shown(h, 0), "日b.......");
  }
}

}  // namespace
}  // namespace drk::test
