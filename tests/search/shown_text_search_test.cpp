// The search over the text as it shows with its marks: cases, and random files against a plain
// search of the whole shown text, read in pieces small enough that matches and sequences fall
// across their ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/scripted/scripted_dos.h"
#include "screen/sequence_reader.h"
#include "search/find_in_file.h"
#include "search/find_pattern.h"
#include "search/utf8_pattern.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

class ShownTextSearch : public ::testing::Test {
 protected:
  int64_t Find(const std::string& contents, std::string_view pattern, int64_t start,
               TextEncoding encoding = TextEncoding::kCp437, int32_t bufferSize = 4096) {
    return FindInShownText(files, dir.Write("shown.txt", contents), Utf8Characters(pattern),
                           encoding, start, bufferSize, passed);
  }
  int64_t FindBackward(const std::string& contents, std::string_view pattern, int64_t before,
                       TextEncoding encoding = TextEncoding::kCp437, int32_t bufferSize = 4096) {
    return FindInShownTextBackward(files, dir.Write("shown.txt", contents), Utf8Characters(pattern),
                                   encoding, before, bufferSize);
  }

  test::TempDir dir;
  ScriptedDos dos{""};
  DosFiles files{dos};
  LineMarks passed;
};

TEST_F(ShownTextSearch, FindsWhatTheWindowShows) {
  struct Case {
    const char* what;
    std::string contents;
    const char* pattern;
    int64_t start;
    int64_t found;
  };
  const std::string manual = "N\bNA\bAM\bME\bE\n  l\bls\bs - list\n";
  const Case cases[] = {
      {"a bold word of a manual page", manual, "name", 1, 1},
      {"bold and plain", manual, "ls - l", 1, 16},
      {"a word a colour change cuts in two", "a wo\x1b[01;31m\x1b[Krd b", "word", 1, 3},
      {"an underlined word", "see _\bf_\bi_\bl_\be", "file", 1, 5},
      {"the sequences themselves are not text", "\x1b[31mred\x1b[m", "31m", 1, 0},
      {"an unknown CSI is text", "x\x1b[2Jy", "[2Jy", 1, 3},
      {"started inside a sequence, the sequence is still no text", "ab\x1b[31mred", "1m", 5, 0},
      {"started inside an overstrike, the next one is found", manual + manual, "name", 2,
       static_cast<int64_t>(manual.size()) + 1},
      {"nothing there", manual, "absent", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.contents, c.pattern, c.start), c.found) << c.what;
  }
  // Backwards: the last match before an offset, the bold word of a manual page too.
  EXPECT_EQ(FindBackward(manual + manual, "name", 100), static_cast<int64_t>(manual.size()) + 1);
  EXPECT_EQ(FindBackward(manual + manual, "name", static_cast<int64_t>(manual.size()) + 1), 1);
  EXPECT_EQ(FindBackward(manual, "name", 1), 0);
}

TEST_F(ShownTextSearch, Utf8CharactersAndTheLinesPassed) {
  // A bold é of two bytes.
  EXPECT_EQ(Find("x\n\ncaf\xC3\xA9\b\xC3\xA9!", "café!", 1, TextEncoding::kUtf8), 4);
  EXPECT_EQ(passed.LineFeeds, 2u);
  EXPECT_EQ(passed.LastLineStart, 3u);
  EXPECT_EQ(passed.To, 4u);
  EXPECT_EQ(Find("a\x1b[1m\n", "a", 1), 1);
  EXPECT_EQ(FindInShownText(files, (dir.path() / "missing").string(), U"a", TextEncoding::kCp437, 1,
                            4096, passed),
            -1);
  // In a PC file a character that code page 437 lacks is found nowhere; é is its byte 82h.
  EXPECT_EQ(Find("a\x82", "д", 1), 0);
  EXPECT_EQ(Find("a\x82\b\x82", "é", 1), 2);
}

// The matches of `pattern` in the whole text as it shows, read from its start: each match's
// file offset (1-based), in order.
std::vector<int64_t> ShownMatches(const std::string& contents, const std::string& pattern,
                                  TextEncoding encoding) {
  std::string shown;
  std::vector<uint64_t> offsets;
  for (const ShownUnit& u : ShowText(contents, {true, encoding, {}})) {
    // An ill-formed byte of UTF-8 text is the glyph the screen shows for it.
    if (encoding == TextEncoding::kUtf8 && u.length == 1 && u.bytes[0] >= 0x80) {
      AppendUtf8(shown, Cp437Glyph(u.bytes[0]));
    } else {
      shown += u.text();
    }
    offsets.resize(shown.size(), u.offset);
  }
  std::vector<int64_t> matches;
  const PatternMatcher bytes(pattern);
  const Utf8PatternMatcher characters(Utf8Characters(pattern));
  const bool utf8 = encoding == TextEncoding::kUtf8;
  for (size_t at = 0;;) {
    at = utf8 ? characters.Find(shown, at, true) : bytes.Find(shown, at);
    if (at == std::string::npos) return matches;
    matches.push_back(static_cast<int64_t>(offsets[at]) + 1);
    do ++at;
    while (at < shown.size() && offsets[at] == offsets[at - 1]);
  }
}

// Random text of letters, line ends, SGR sequences, overstrike and stray escapes (and in UTF-8
// text characters of two and three bytes, and ill-formed bytes), against the whole text's shown
// units searched at once, forwards and backwards; a match comes with the line ends before it.
TEST_F(ShownTextSearch, AgreesWithThePlainSearchOfTheShownText) {
  std::mt19937 random(25);
  const std::vector<std::string> common = {"a",      "b",        "ab",   "\n",   "\x1b[31m",
                                           "\x1b[m", "\x1b[1;3", "a\ba", "_\bb", "\b",
                                           "\x1b",   "\x1b[2J",  " "};
  std::vector<std::string> utf8Pieces = common;
  for (const char* p :
       {"\xC3\xA9", "\xC3\xA9\b\xC3\xA9", "\xE6\x97\xA5", "\xC3", "\x80", "_\b\xC3\xA9"}) {
    utf8Pieces.push_back(p);
  }
  for (const TextEncoding encoding : {TextEncoding::kCp437, TextEncoding::kUtf8}) {
    const bool utf8 = encoding == TextEncoding::kUtf8;
    const std::vector<std::string>& pieces = utf8 ? utf8Pieces : common;
    const std::vector<std::string> letters = {"a", "b", "?", utf8 ? "\xC3\xA9" : "a"};
    for (int round = 0; round < 300; ++round) {
      std::string contents;
      const int count = 5 + static_cast<int>(random() % 120);
      for (int i = 0; i < count; ++i) contents += pieces[random() % pieces.size()];
      std::string pattern;
      const int length = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < length; ++i) pattern += letters[random() % letters.size()];
      const int64_t start = 1 + static_cast<int64_t>(random() % contents.size());
      const auto bufferSize = static_cast<int32_t>(4 + random() % 40);
      SCOPED_TRACE(testing::Message()
                   << (utf8 ? "UTF-8" : "PC") << " round " << round << ", pattern " << pattern);

      const std::vector<int64_t> matches = ShownMatches(contents, pattern, encoding);
      int64_t expected = 0;
      int64_t lastBefore = 0;
      for (const int64_t m : matches) {
        if (m < start) lastBefore = m;
        if (m >= start && expected == 0) expected = m;
      }
      ASSERT_EQ(Find(contents, pattern, start, encoding, bufferSize), expected);
      if (expected > 0 && passed.To != 0) {
        uint64_t lineFeeds = 0;
        for (int64_t i = start - 1; i < expected; ++i) lineFeeds += contents[i] == '\n';
        EXPECT_EQ(passed.LineFeeds, lineFeeds);
        EXPECT_EQ(passed.To, static_cast<uint64_t>(expected));
      }
      ASSERT_EQ(FindBackward(contents, pattern, start, encoding, bufferSize), lastBefore)
          << "backwards";
    }
  }
}

}  // namespace
}  // namespace drk
