#include "search/find_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "search/reference_search.h"

namespace drk {
namespace {

using test::ReferenceFindPattern;

TEST(FindPattern, CasesOfTheRules) {
  using namespace std::string_literals;
  const struct {
    int start;
    std::string text, pattern;
    int position;
  } cases[] = {
      {1, "xx ABC", "abc", 4},
      {1, "aBc", "abc", 1},
      {1, "abc", "ABC", 1},
      {1, "a-c", "a?c", 1},
      {1, "ab\r\ncd", "b??c", 2},  // "?" stands for line end bytes too
      {1, "\x82\x90", "\x90", 2},  // a letter above 127 matches only itself
      {1, "\x82", "\x90", 0},
      {1, "[{@`^~", "{", 2},  // only a to z fold: [ and {, @ and ` stay apart
      {1, "[{@`^~", "`", 4},
      {1, "?x", "x", 2},    // a "?" in the text is an ordinary byte
      {1, "ab", "???", 0},  // longer than the text
      {2, "abc", "???", 0},
      {2, "abc", "??", 2},
      {1, "abcabc", "c", 3},
      {4, "abcabc", "c", 6},
      {7, "abcabc", "c", 0},  // beyond the end
      {0, "abc", "a", 0},     // below 1
      {1, "", "a", 0},
      {1, "", "", 0},
      {3, "abc", "", 3},  // an empty pattern: the start itself
      {1, "a\0b"s, "a?b", 1},
      {1, std::string(100, 'x') + "Needle", "nEEDLE", 101},
      {1, std::string(100, 'x') + "needle", "?eedle", 101},
      {1, std::string(100, 'x') + "needle", "needl?", 101},
      {40, std::string(100, 'x') + "needle" + std::string(50, 'y'), "e?d", 102},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindPattern(c.start, c.text, c.pattern), c.position)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  }
}

// Random texts and patterns of a small alphabet, so that matches and near misses are common:
// letters in both cases, the bytes that differ from a letter only in bit 5, "?" on both sides,
// line ends and bytes above 127. Texts up to a few hundred bytes reach every width of the scan.
TEST(FindPattern, AgreesWithThePlainSearch) {
  const std::string alphabet = std::string("aAbBzZ?-\r\n [{@`") + "\x82\x90\xE1\xFF" + '\0';
  std::mt19937 random(12);
  auto pick = [&](size_t n, size_t wildcards) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      s += random() % 8 < wildcards ? '?' : alphabet[random() % alphabet.size()];
    }
    return s;
  };
  for (int round = 0; round < 60000; ++round) {
    const size_t length = random() % (round % 10 == 0 ? 400 : 70);
    const std::string text = pick(length, 0);
    std::string pattern = pick(random() % 6, random() % 4);
    if (round % 3 == 0 && length > 4) {  // a piece of the text itself, so that it is found
      const size_t from = random() % (length - 3);
      pattern = text.substr(from, 1 + random() % std::min<size_t>(length - from, 38));
      for (char& c : pattern) {
        if (random() % 5 == 0) c = '?';
        if (c >= 'a' && c <= 'z' && random() % 2) c = static_cast<char>(c - 32);
      }
    }
    const int start = static_cast<int>(random() % (length + 3)) - 1;
    ASSERT_EQ(FindPattern(start, text, pattern), ReferenceFindPattern(start, text, pattern))
        << "round " << round << " start " << start << " pattern '" << pattern << "'";
  }
}

}  // namespace
}  // namespace drk
