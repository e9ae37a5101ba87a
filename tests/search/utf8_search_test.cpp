// The search in UTF-8 text: character by character, "?" one character, simple case folding,
// matches on character boundaries only, and across the pieces the file is read in. Checked on
// cases and against a plain search written from those rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/scripted/scripted_dos.h"
#include "machine/unicode.h"
#include "search/find_in_file.h"
#include "search/utf8_pattern.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

// The plain search: the text cut into characters (an ill-formed byte is its code page 437
// glyph), then every character's first byte in turn, each character compared after folding.
size_t ReferenceFind(const std::string& text, const std::u32string& pattern) {
  std::vector<std::pair<size_t, char32_t>> chars;  // first byte, character
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t p = 0; p < text.size();) {
    Utf8Char c = DecodeUtf8(t + p, text.size() - p);
    if (!c.wellFormed) c = {Cp437Glyph(t[p]), 1, false};
    chars.emplace_back(p, c.code);
    p += static_cast<size_t>(c.length);
  }
  for (size_t i = 0; i + pattern.size() <= chars.size(); ++i) {
    bool all = true;
    for (size_t j = 0; j < pattern.size() && all; ++j) {
      all = pattern[j] == U'?' || SimpleFold(pattern[j]) == SimpleFold(chars[i + j].second);
    }
    if (all) return chars[i].first;
  }
  return pattern.empty() ? 0 : std::string::npos;
}

size_t Find(const std::string& text, const std::u32string& pattern) {
  return Utf8PatternMatcher(pattern).Find(text, 0, true);
}

TEST(Utf8Search, CasesOfTheRules) {
  const struct {
    std::string text;
    std::u32string pattern;
    size_t at;
  } cases[] = {
      {"Grüße aus Köln", U"Köln", 12},
      {"Grüße aus Köln", U"KÖLN", 12},
      {"Grüße aus Köln", U"k?ln", 12},
      {"Grüße aus Köln", U"GRÜSSE", std::string::npos},  // simple folding: ß is not ss
      {"Grüße aus Köln", U"grÜ?e", 0},
      {"сон\nüber", U"ü", 7},  // not inside с (D1 81), whose second byte is ü's PC byte
      {"сон", U"Ç", std::string::npos},
      {"ΣΟΦΟΣ σοφος", U"σοφοσ", 0},
      {"ΣΟΦΟΣ σοφος", U"?οφος", 0},
      {"темп ДОМ", U"дом", 9},
      {"mit dem Kelvin \u212A", U"kelvin k", 8},
      {"日本語のテキスト", U"テキ", 12},
      {"日本語のテキスト", U"?テ", 9},
      {"a\xC3(b", U"├(", 1},   // an ill-formed byte is its glyph
      {"\xE2\x82", U"Γ?", 0},  // a sequence cut by the text's end: two ill-formed bytes
      {"ab", U"???", std::string::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.text, c.pattern), c.at) << c.text;
    EXPECT_EQ(ReferenceFind(c.text, c.pattern), c.at) << c.text;
  }
}

// Random texts of a small set of characters that fold into each other, share bytes or cut
// each other apart, against the plain search.
TEST(Utf8Search, AgreesWithThePlainSearch) {
  const std::vector<std::string> pieces = {
      "a", "A", "k",  "K", "\u212A", "ü", "Ü",    "с",    "С",        "σ",
      "ς", "Σ", "日", "?", "\n",     " ", "\x81", "\xC3", "\xE2\x82", "\xF0\x9F\x98\x80"};
  const std::vector<std::u32string> letters = {U"a", U"K",  U"k", U"ü",  U"Ü", U"с",     U"σ",
                                               U"Σ", U"日", U"?", U"\n", U"ς", U"\u212A"};
  std::mt19937 random(22);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t n = random() % 120;
    for (size_t i = 0; i < n; ++i) text += pieces[random() % pieces.size()];
    std::u32string pattern;
    const size_t m = 1 + random() % 5;
    for (size_t i = 0; i < m; ++i) pattern += letters[random() % letters.size()];
    ASSERT_EQ(Find(text, pattern), ReferenceFind(text, pattern)) << testing::PrintToString(text);
  }
}

class Utf8FileSearch : public ::testing::Test {
 protected:
  int64_t Find(const std::string& path, std::u32string_view pattern, int64_t start) {
    return FindInUtf8File(files, path, pattern, start, 4096);
  }
  test::TempDir dir;
  ScriptedDos dos{""};
  DosFiles files{dos};
};

// A match across the end of a piece is found at its offset, whatever bytes of which character
// the piece's end cuts; and a search from one byte after a match goes on at the next character.
TEST_F(Utf8FileSearch, MatchesAcrossPiecesAndAfterAMatch) {
  for (size_t at = 4080; at <= 4100; ++at) {
    SCOPED_TRACE(at);
    std::string contents(at, 'x');
    contents += "日本語 Köln";
    contents += std::string(5000, 'y');
    const std::string path = dir.Write("file.txt", contents);
    EXPECT_EQ(Find(path, U"本語 KÖLN", 1), static_cast<int64_t>(at + 3 + 1));
    EXPECT_EQ(Find(path, U"?語", 1), static_cast<int64_t>(at + 3 + 1));
  }
  const std::string path = dir.Write("twice.txt", "ää äx");
  const int64_t first = Find(path, U"Ä", 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(Find(path, U"Ä", first + 1), 3);
  EXPECT_EQ(Find(path, U"Ä", 4), 6);
  EXPECT_EQ(Find(path, U"Ä", 7), 0);
}

// Backwards through random UTF-8 files in small pieces, which cut characters at their starts and
// ends: the last of the forward search's matches before the offset.
TEST_F(Utf8FileSearch, BackwardsFindsTheLastOfTheForwardMatches) {
  const std::vector<std::string> pieces = {"a", "K", "ü", "Ü", "σ", "Σ", "日", "\n", " ", "\xC3"};
  const std::vector<std::u32string> letters = {U"a", U"k", U"Ü", U"ς", U"日", U"?", U" "};
  std::mt19937 random(26);
  for (int round = 0; round < 300; ++round) {
    std::string contents;
    const size_t n = random() % 200;
    for (size_t i = 0; i < n; ++i) contents += pieces[random() % pieces.size()];
    const std::string path = dir.Write("random.txt", contents);
    std::u32string pattern;
    const size_t m = 1 + random() % 3;
    for (size_t i = 0; i < m; ++i) pattern += letters[random() % letters.size()];
    const int64_t before =
        round % 3 == 0 ? INT64_MAX : static_cast<int64_t>(random() % (contents.size() + 2));
    int64_t expected = 0;
    for (int64_t at = FindInUtf8File(files, path, pattern, 1, 1 << 16); at > 0 && at < before;
         at = FindInUtf8File(files, path, pattern, at + 1, 1 << 16)) {
      expected = at;
    }
    for (const int32_t bufferSize : {13, 37, 4096}) {
      SCOPED_TRACE("round " + std::to_string(round) + " pieces of " + std::to_string(bufferSize) +
                   " before " + std::to_string(before));
      ASSERT_EQ(FindInUtf8FileBackward(files, path, pattern, before, bufferSize), expected)
          << testing::PrintToString(contents);
    }
  }
}

}  // namespace
}  // namespace drk
