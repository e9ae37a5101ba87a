// Small text rules that the screens share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace drk {

// Character 26, a right arrow: marks a text cut short.
inline constexpr char kRightArrow = 26;

// The letters a to z as A to Z; every other byte stays as it is.
inline char UpperCaseLetter(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) ch = UpperCaseLetter(ch);
  return upper;
}

// The column at which a text stands centred: half of `twice` (twice that column, 80 - length on
// the whole screen), a half going to the even neighbour. In whole numbers, so that the program
// needs no floating-point library; below zero too the half is exact.
inline constexpr int HalfToEven(int twice) {
  if (twice % 2 == 0) return twice / 2;
  const int below = (twice - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

// `text` whole when it has at most `width` characters (width 1 or more); otherwise its first
// width - 1 characters followed by the arrow, so that the result is `width` characters long.
inline std::string CutWithArrow(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  std::string cut(text.substr(0, width - 1));
  cut += kRightArrow;
  return cut;
}

// The same cut at the other end: the arrow followed by the last width - 1 characters, so that
// the end of a path (the file's own name) stays.
inline std::string CutLeftWithArrow(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  std::string cut(1, kRightArrow);
  cut += text.substr(text.size() - (width - 1));
  return cut;
}

}  // namespace drk
