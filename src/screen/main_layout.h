// The main screen's layout: where the frame, the file window, the file line, the counters and
// the key labels stand. The painting, the main loop's mouse regions and the dialogs that write
// the key line back all use these cells, so that a label is pressed exactly where it shows.
// Rows 1 to 25 and columns 1 to 80, 1-based, inclusive.
#pragma once

#include <string>
#include <string_view>

namespace drk {

// The frame around the title and the file window, and the double line under the title that
// joins its sides.
inline constexpr int kFrameTopRow = 1;
inline constexpr int kTitleRow = 2;
inline constexpr int kTitleLineRow = 3;
inline constexpr int kFrameBottomRow = 21;
inline constexpr int kFrameLeftCol = 1;
inline constexpr int kFrameRightCol = 80;

// The file window inside the frame.
inline constexpr int kWindowTopRow = 4;
inline constexpr int kWindowBottomRow = 20;
inline constexpr int kWindowLeftCol = 2;
inline constexpr int kWindowRightCol = 79;

// The single line under the frame, the file line with its counters, the row for prompts and
// messages, and the key line.
inline constexpr int kRuleRow = 22;
inline constexpr int kFileLineRow = 23;
inline constexpr int kStampSizeCol = 38;  // the file's size, at most six characters
inline constexpr int kStampSizeWidth = 6;
inline constexpr int kLineCaptionCol = 63;    // "L: "
inline constexpr int kLineCounterCol = 66;    // five characters
inline constexpr int kColumnCaptionCol = 73;  // "C: "
inline constexpr int kColumnCounterCol = 76;  // five characters
inline constexpr int kMessageRow = 24;
inline constexpr int kKeyLineRow = 25;

// A label of the key line and the columns it covers.
struct KeyLabel {
  std::string_view text;
  int firstCol;
  int lastCol;
};

inline constexpr KeyLabel kExitLabel{"Esc-Exit", 1, 8};
inline constexpr KeyLabel kHelpLabel{"F1-Help", 22, 28};
inline constexpr KeyLabel kSearchLabel{"F3-Search", 44, 52};
inline constexpr KeyLabel kAboutLabel{"F5-About Dorsik", 66, 80};

constexpr bool FitsItsColumns(const KeyLabel& label) {
  return label.firstCol >= 1 && label.lastCol <= 80 &&
         static_cast<int>(label.text.size()) == label.lastCol - label.firstCol + 1;
}
static_assert(FitsItsColumns(kExitLabel) && FitsItsColumns(kHelpLabel) &&
              FitsItsColumns(kSearchLabel) && FitsItsColumns(kAboutLabel));

// True when (row, col) is a cell of `label` on the key line.
constexpr bool OnLabel(const KeyLabel& label, int row, int col) {
  return row == kKeyLineRow && col >= label.firstCol && col <= label.lastCol;
}

// The main key line as one text of 80 characters: the four labels in their columns, blanks
// between them.
inline std::string MainKeyLine() {
  std::string line(80, ' ');
  for (const KeyLabel& label : {kExitLabel, kHelpLabel, kSearchLabel, kAboutLabel}) {
    line.replace(label.firstCol - 1, label.text.size(), label.text);
  }
  return line;
}

}  // namespace drk
