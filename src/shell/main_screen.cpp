#include "shell/main_screen.h"

#include <string>

#include "screen/window.h"
#include "shell/texts.h"

namespace drk {
namespace {

constexpr Palette kColorPalette = {0x13, 0x70, 0x4F, 0x30, 0x1F, 0x47, 0x17, 0x6E, 0x60, 0x06};
constexpr Palette kMonoPalette = {0x07, 0x70, 0x7F, 0x70, 0x0F, 0x70, 0x07, 0x0F, 0x07, 0x70};

}  // namespace

Palette LoadPalette(std::string_view colorScheme) {
  return colorScheme == "MONO" ? kMonoPalette : kColorPalette;
}

int TitleColumn(int length) {
  // In whole numbers, so that the program needs no floating-point library: twice the column
  // is 78 - L, and a half goes to the even neighbour.
  const int twice = 78 - length;
  if (twice % 2 == 0) return twice / 2;
  const int below = (twice - 1) / 2;  // exact, so below zero too it is the neighbour below
  return below % 2 == 0 ? below : below + 1;
}

std::string TwoDigits(int n) {
  const std::string digits = "0" + std::to_string(n);
  return digits.substr(digits.size() - 2);
}

std::string StampDate(const FileStampRecord& stamp) {
  return TwoDigits(stamp.month) + "-" + TwoDigits(stamp.day) + "-" + TwoDigits(stamp.year);
}

std::string StampTime(const FileStampRecord& stamp) {
  const std::string minutes = TwoDigits(stamp.minute);
  if (stamp.hour > 12) return std::to_string(stamp.hour - 12) + ":" + minutes + "p";
  if (stamp.hour == 12) return TwoDigits(stamp.hour) + ":" + minutes + "p";
  return TwoDigits(stamp.hour) + ":" + minutes + "a";
}

std::string StampSize(const FileStampRecord& stamp) {
  std::string digits = std::to_string(stamp.size);
  if (digits.size() > 6) {
    digits.resize(5);
    digits += kRightArrow;
  }
  return digits;
}

std::string CounterText(int32_t value) {
  if (value < 0) return "*END*";
  const std::string digits = std::to_string(value);
  if (value < 10000) return std::string(5 - digits.size(), '0') + digits;
  if (value == 10000) return digits;
  return digits.substr(0, 4) + kRightArrow;
}

void PaintMainScreen(Screen& screen, const Palette& palette, const MainScreenTexts& texts) {
  const int attr = palette[0];
  ClearWindow(screen, 1, 1, 25, 80, attr);
  DrawBox(screen, 1, 1, 21, 80, 2, attr);
  screen.PrintAt(std::string(1, '\xCC') + std::string(78, '\xCD') + '\xB9', 3, 1, attr);
  screen.PrintAt(texts.title, 2, TitleColumn(static_cast<int>(texts.title.size())), attr);
  screen.PrintAt(std::string(80, '\xC4'), 22, 1, attr);

  std::string name = UpperCase(texts.fileName);
  if (name.size() > 36) {
    name.resize(35);
    name += kRightArrow;
  }
  screen.PrintAt(name, 23, 1, attr);
  screen.PrintAt(texts.stampSize, 23, 38, attr);
  screen.PrintAt(texts.stampDate, 23, 45, attr);
  screen.PrintAt(texts.stampTime, 23, texts.stampTime.size() == 6 ? 55 : 56, attr);
  screen.PrintAt("Esc-Exit", 25, 1, attr);
  screen.PrintAt("F1-Help", 25, 22, attr);
  screen.PrintAt("F3-Search", 25, 44, attr);
  screen.PrintAt("F5-About Dorsik", 25, 66, attr);
  screen.PrintAt("L: ", 23, 63, attr);
  screen.PrintAt("C: ", 23, 73, attr);
}

}  // namespace drk
