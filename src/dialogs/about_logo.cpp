#include "dialogs/about_logo.h"

#include <string>

namespace drk {
namespace {

// The pictures below draw with three characters: '#' the full block (219), '^' the upper half
// block (223) and '_' the lower half block (220); any other character is a blank.
std::string Blocks(std::string_view picture) {
  std::string cells(picture.size(), ' ');
  for (size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] == '#') cells[i] = '\xDB';
    if (picture[i] == '^') cells[i] = '\xDF';
    if (picture[i] == '_') cells[i] = '\xDC';
  }
  return cells;
}

constexpr int kFirstRow = 7;
constexpr int kFirstCol = 13;

// The letters, rows 7 to 13 from column 13; the widest row reaches column 68. Row 12 as the
// monochrome layout writes it: the colour layout leaves out two pieces of it (the left side of
// the o and the stem of the i), which its white edges draw.
// clang-format off
constexpr std::string_view kLetters[] = {
    "########_                                  __  ##",
    "##    ^###                                 ^^  ##",
    "##      ##   _______   __ ____   ________  __  ##   ___",
    "##      ##  ###^^^###  ####^^^  ##^^^^^^^  ##  ## _##^",
    "##      ##  ##     ##  ##^      ^#######_  ##  #####_",
    "##    _###  ##_   _##  ##              ##  ##  ##  ^##_",
    "########^   ^#######^  ##       ########^  ##  ##    ^##",
};
constexpr std::string_view kColourRow12 =
    "##    _###        _##  ##              ##      ##  ^##_";
// clang-format on
constexpr int kRow12 = 12;

// The two attributes of the edges: black on red, where the letters' shadow falls on the box,
// and white on black, where a letter and its shadow share a cell.
constexpr int kBlack = 0x40;
constexpr int kWhite = 0x0F;

struct Edge {
  int row;
  int col;
  int attr;
  std::string_view picture;
};

// The shadow of the letters, one column right of them and half a row below, so that they stand
// off the box as if raised: 75 pieces of one to four cells on rows 7 to 14, 57 black and 18
// white.
// clang-format off
constexpr Edge kEdges[] = {
    {7, 62, kBlack, "_"},
    {8, 15, kBlack, "#"}, {8, 16, kBlack, "^^^"}, {8, 23, kBlack, "_"}, {8, 57, kWhite, "^"},
    {8, 58, kBlack, "#"}, {8, 62, kBlack, "#"},
    {9, 15, kBlack, "#"}, {9, 23, kBlack, "#"}, {9, 62, kBlack, "#"},
    {10, 15, kBlack, "#"}, {10, 23, kBlack, "#"}, {10, 28, kWhite, "^"}, {10, 29, kWhite, "^"},
    {10, 30, kWhite, "^"}, {10, 34, kBlack, "_"}, {10, 40, kWhite, "^^"}, {10, 42, kWhite, "^"},
    {10, 43, kBlack, "#"}, {10, 47, kWhite, "^^"}, {10, 49, kWhite, "^^"}, {10, 51, kWhite, "^^"},
    {10, 53, kWhite, "^"}, {10, 54, kBlack, "#"}, {10, 58, kBlack, "#"}, {10, 62, kBlack, "#"},
    {10, 66, kWhite, "^"}, {10, 67, kBlack, "#"}, {10, 68, kBlack, "^"},
    {11, 15, kBlack, "#"}, {11, 23, kBlack, "#"}, {11, 27, kBlack, "#"}, {11, 28, kBlack, "^"},
    {11, 34, kBlack, "#"}, {11, 38, kWhite, "^"}, {11, 39, kBlack, "#"}, {11, 40, kBlack, "^"},
    {11, 58, kBlack, "#"}, {11, 65, kWhite, "_"}, {11, 66, kBlack, "^"},
    {12, 15, kBlack, "#"}, {12, 23, kBlack, "#"}, {12, 25, kWhite, "##_"}, {12, 34, kBlack, "#"},
    {12, 38, kBlack, "#"}, {12, 47, kBlack, "^^^"}, {12, 50, kBlack, "^^"}, {12, 54, kBlack, "#"},
    {12, 56, kWhite, "##"}, {12, 58, kBlack, "#"}, {12, 62, kBlack, "#"}, {12, 63, kBlack, "^"},
    {13, 21, kWhite, "^"}, {13, 22, kBlack, "#"}, {13, 23, kBlack, "^"}, {13, 33, kWhite, "^"},
    {13, 34, kBlack, "#"}, {13, 38, kBlack, "#"}, {13, 53, kWhite, "^"}, {13, 54, kBlack, "#"},
    {13, 58, kBlack, "#"}, {13, 62, kBlack, "#"}, {13, 69, kBlack, "_"},
    {14, 14, kBlack, "^^"}, {14, 16, kBlack, "^^"}, {14, 18, kBlack, "^^"}, {14, 20, kBlack, "^^"},
    {14, 27, kBlack, "^^^^"}, {14, 31, kBlack, "^^^"}, {14, 37, kBlack, "^^"},
    {14, 46, kBlack, "^^^^"}, {14, 50, kBlack, "^^^^"}, {14, 57, kBlack, "^^"},
    {14, 61, kBlack, "^^"}, {14, 68, kBlack, "^^"},
};
// clang-format on

constexpr int CountEdges(int attr) {
  int count = 0;
  for (const Edge& edge : kEdges) count += edge.attr == attr ? 1 : 0;
  return count;
}
static_assert(CountEdges(kBlack) == 57 && CountEdges(kWhite) == 18);

}  // namespace

void DrawLogo(Screen& screen, bool mono, int attr) {
  int row = kFirstRow;
  for (std::string_view letters : kLetters) {
    if (row == kRow12 && !mono) letters = kColourRow12;
    screen.PrintAt(Blocks(letters), row, kFirstCol, attr);
    ++row;
  }
  if (mono) return;
  for (const Edge& edge : kEdges) {
    screen.PrintAt(Blocks(edge.picture), edge.row, edge.col, edge.attr);
  }
}

}  // namespace drk
