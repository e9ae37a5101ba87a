// The main screen: the texts of the file line and the painting of the frame, title, file
// information, counter captions and key labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dosfile/dosfile.h"
#include "screen/palette.h"
#include "screen/video.h"

namespace drk {

// The column at which a title of `length` characters starts on row 2: 40 - L/2 - 1, taken to
// the nearest whole number with halves going to the even neighbour, with no lower bound.
int TitleColumn(int length);

// The last two digits of "0" followed by the decimal digits of `n`.
std::string TwoDigits(int n);
std::string StampDate(const FileStampRecord& stamp);  // MM-DD-YY
std::string StampTime(const FileStampRecord& stamp);  // 12-hour clock with a or p
std::string StampSize(const FileStampRecord& stamp);  // at most 6 characters

// The 5-character text of a line or column counter: *END* below 0, zero-padded up to 10000,
// four digits and an arrow above.
std::string CounterText(int32_t value);

struct MainScreenTexts {
  std::string title;
  std::string fileName;
  std::string stampDate;
  std::string stampTime;
  std::string stampSize;
  // False: the name in capitals, cut at the right, as DOS shows names. True: the name as it is,
  // cut at the left, as a Unix path shows best.
  bool nameAsGiven = false;
};

// Paints the whole main screen in palette slot 0. The file window inside the frame is left
// blank for the viewer engine.
void PaintMainScreen(Screen& screen, const Palette& palette, const MainScreenTexts& texts);

}  // namespace drk
