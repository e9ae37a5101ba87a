/*
 * Formats the file line's date, time, size and counters as short texts, and paints the fixed parts
 * of the main screen. PaintMainScreen takes its texts ready made and calls none of the stamp
 * functions, so their widths have to suit its columns. It clears the screen first and draws the
 * title divider after the box, since later characters replace earlier ones.
 */
#include "shell/main_screen.h"

#include <string>

#include "screen/main_layout.h"
#include "screen/text_rules.h"
#include "screen/window.h"

namespace drk {

int TitleColumn(int length) {
  return HalfToEven(78 - length);
}

std::string TwoDigits(int n) {
  const std::string digits = "0" + std::to_string(n);
  // The added zero guarantees two characters: 7 gives "07", and 1993 gives "01993" and so "93".
  return digits.substr(digits.size() - 2);
}

std::string StampDate(const FileStampRecord& stamp) {
  return TwoDigits(stamp.month) + "-" + TwoDigits(stamp.day) + "-" + TwoDigits(stamp.year);
}

std::string StampTime(const FileStampRecord& stamp) {
  const std::string minutes = TwoDigits(stamp.minute);
  // Hours from 13 on have no leading zero, so 13:05 is "1:05p" with five characters, while 00:05
  // is "00:05a" with six.
  if (stamp.hour > 12) return std::to_string(stamp.hour - 12) + ":" + minutes + "p";
  if (stamp.hour == 12) return TwoDigits(stamp.hour) + ":" + minutes + "p";
  return TwoDigits(stamp.hour) + ":" + minutes + "a";
}

std::string StampSize(const FileStampRecord& stamp) {
  return CutWithArrow(std::to_string(stamp.size), 6);
}

std::string CounterText(int32_t value) {
  if (value < 0) return "*END*";
  const std::string digits = std::to_string(value);
  if (value < 10000) return std::string(5 - digits.size(), '0') + digits;
  if (value == 10000) return digits;
  // 12345 becomes "1234" and the arrow, which keeps the width at five.
  return digits.substr(0, 4) + kRightArrow;
}

void PaintMainScreen(Screen& screen, const Palette& palette, const MainScreenTexts& texts) {
  const int attr = palette[0];
  ClearWindow(screen, 1, 1, 25, 80, attr);
  DrawBox(screen, kFrameTopRow, kFrameLeftCol, kFrameBottomRow, kFrameRightCol, 2, attr);
  screen.PrintAt(std::string(1, '\xCC') + std::string(78, '\xCD') + '\xB9', kTitleLineRow,
                 kFrameLeftCol, attr);
  screen.PrintAt(texts.title, kTitleRow, TitleColumn(static_cast<int>(texts.title.size())), attr);
  screen.PrintAt(std::string(80, '\xC4'), kRuleRow, 1, attr);

  screen.PrintAt(texts.nameAsGiven ? CutLeftWithArrow(texts.fileName, 36)
                                   : CutWithArrow(UpperCase(texts.fileName), 36),
                 kFileLineRow, 1, attr);
  screen.PrintAt(texts.stampSize, kFileLineRow, kStampSizeCol, attr);
  screen.PrintAt(texts.stampDate, kFileLineRow, 45, attr);
  // Both starts put the last character in column 60: 55 with six characters, 56 with five.
  screen.PrintAt(texts.stampTime, kFileLineRow, texts.stampTime.size() == 6 ? 55 : 56, attr);
  screen.PrintAt(MainKeyLine(), kKeyLineRow, 1, attr);
  screen.PrintAt("L: ", kFileLineRow, kLineCaptionCol, attr);
  screen.PrintAt("C: ", kFileLineRow, kColumnCaptionCol, attr);
}

}  // namespace drk
