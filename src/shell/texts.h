// Small text rules the shell's screens share.
#pragma once

#include <string>
#include <string_view>

namespace drk {

// Character 26, a right arrow: marks a text cut short.
inline constexpr char kRightArrow = 26;

// The letters a to z as A to Z; every other byte stays as it is.
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

}  // namespace drk
