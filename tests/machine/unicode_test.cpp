// The character rules of UTF-8 text: which bytes form a character, which buffers are UTF-8
// text, how many cells a character takes, and the case folding.
#include "machine/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace drk {
namespace {

// The span only points into the string, so the string must outlive it; the callers pass table rows
// or locals.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Three outcomes are told apart by length: a whole character gives its byte count, an ill-formed
// start gives 1 so that a caller can step over that byte alone, and a sequence cut by the end of
// the data gives 0.
TEST(Utf8, DecodeTellsWellFormedIllFormedAndCut) {
  const struct {
    std::string bytes;
    // The code point of a well-formed row, or the first byte's value of an ill-formed one. E2 82
    // AC gives 0x2000 + 0x80 + 0x2C = 0x20AC, the euro sign.
    char32_t code;
    int length;
    bool wellFormed;
  } cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xBC", U'ü', 2, true},
      {"\xE2\x82\xAC", U'€', 3, true},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xC2\xA0", 0xA0, 2, true},
      {"\xC2\x9B", 0xC2, 1, false},          // a C1 control
      {"\xC0\xAF", 0xC0, 1, false},          // overlong
      {"\xE0\x80\xAF", 0xE0, 1, false},      // overlong
      {"\xF0\x8F\xBF\xBF", 0xF0, 1, false},  // overlong
      {"\xED\xA0\x80", 0xED, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", 0xF4, 1, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0xF5, 1, false},
      {"\x81", 0x81, 1, false},   // a stray continuation byte
      {"\xC3(", 0xC3, 1, false},  // a lead byte not continued
      {"\xE2\x82(", 0xE2, 1, false},
      {"\xE2\x82", 0xE2, 0, false},  // cut: the next byte may complete it
      {"\xF0", 0xF0, 0, false},
  };
  for (const auto& c : cases) {
    const Utf8Char got = DecodeUtf8(Bytes(c.bytes).data(), c.bytes.size());
    EXPECT_EQ(got.length, c.length) << testing::PrintToString(c.bytes);
    EXPECT_EQ(got.wellFormed, c.wellFormed) << testing::PrintToString(c.bytes);
    // A cut sequence has no code yet, so the code column of the rows with length 0 is not
    // compared.
    if (c.length != 0) {
      EXPECT_EQ(got.code, c.code) << testing::PrintToString(c.bytes);
    }
  }
}

// A leading byte-order mark settles the answer, even with 0xFF right after it. Without one, a
// single ill-formed sequence outweighs the good ones, and pure ASCII or an empty buffer is not
// UTF-8 text.
TEST(Utf8, ABufferIsUtf8TextWithAMultiByteSequenceAndNoIllFormedOne) {
  const struct {
    std::string bytes;
    // True when the data may go on past the buffer, which excuses a sequence cut at its end; when
    // false, the same bytes count as ill-formed.
    bool full;
    bool utf8;
  } cases[] = {
      {"plain ASCII stays a PC file\r\n", false, false},
      {"", false, false},
      {"Gr\xC3\xBC\xC3\x9F"
       "e\n",
       false, true},
      {"\xEF\xBB\xBF"
       "ASCII after a byte-order mark\n",
       false, true},
      {"\xEF\xBB\xBF\xFF even an ill-formed byte after it\n", false, true},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \x81\n",
       false, false},                           // a stray continuation byte
      {"Gr\xC3\xBC \xC2\x85\n", false, false},  // a C1 control
      {"Gr\x81\xE1"
       "e in code page 437\r\n",
       false, false},
      {"\xC3\xBC cut at the end \xE2\x82", true, true},    // the file goes on
      {"\xC3\xBC cut at the end \xE2\x82", false, false},  // the file ends there
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LooksLikeUtf8(Bytes(c.bytes), c.full), c.utf8) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, TheSampleFileStaysAPcFile) {
  std::ifstream in(DRK_SAMPLES_DIR "/sample.txt", std::ios::binary);
  // Without this check a file that failed to open would read as empty, and the expectation below
  // would hold for nothing.
  ASSERT_TRUE(in);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The min keeps a shorter file at its own length, since resize alone would pad it with zero
  // bytes.
  bytes.resize(std::min<size_t>(bytes.size(), 32768));
  EXPECT_FALSE(LooksLikeUtf8(Bytes(bytes), bytes.size() == 32768));
}

TEST(Utf8, CellsOfCharacters) {
  const struct {
    char32_t code;
    CellKind kind;
  } cases[] = {
      {U'é', CellKind::kNarrow},        {U'д', CellKind::kNarrow},
      {U'日', CellKind::kWide},         {U'ア', CellKind::kWide},
      {U'Ａ', CellKind::kWide},         {U'\U0001F600', CellKind::kWide},
      {U'\U00020000', CellKind::kWide}, {0x0301, CellKind::kMark},
      {0x20DD, CellKind::kMark},        {0xFEFF, CellKind::kInvisible},
      {0x200B, CellKind::kInvisible},   {0x009B, CellKind::kControl},
      {0x202E, CellKind::kControl},     {0x2066, CellKind::kControl},
      {0x2028, CellKind::kControl},     {0x2029, CellKind::kControl},
      {0x263A, CellKind::kNarrow},      {0xE000, CellKind::kNarrow},
  };
  for (const auto& c : cases) {
    // The cast makes a failure print the code in hexadecimal, as C++20 streams refuse a char32_t.
    EXPECT_EQ(CellKindOf(c.code), c.kind) << std::hex << static_cast<uint32_t>(c.code);
  }
}

// Folding maps one character to one character, so U+1E9E becomes ß and not two letters; characters
// without case map to themselves.
TEST(Utf8, SimpleCaseFolding) {
  const struct {
    char32_t code;
    char32_t folded;
  } cases[] = {
      {U'A', U'a'}, {U'a', U'a'}, {U'Ü', U'ü'},   {U'Д', U'д'},   {U'Σ', U'σ'},
      {U'ς', U'σ'}, {U'σ', U'σ'}, {0x212A, U'k'}, {0x1E9E, U'ß'}, {U'ß', U'ß'},
      {U'Ǆ', U'ǆ'}, {U'ǅ', U'ǆ'}, {U'Ա', U'ա'},   {U'日', U'日'}, {U'1', U'1'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SimpleFold(c.code), c.folded) << std::hex << static_cast<uint32_t>(c.code);
  }
  std::u32string variants = CaseVariants(U'K');
  // The order of the variants is left open, so they are sorted by code before the comparison; a
  // missing or repeated one still fails.
  std::sort(variants.begin(), variants.end());
  EXPECT_EQ(variants, (std::u32string{U'K', U'k', 0x212A}));
  // Starting from the final sigma, which is itself neither the capital nor the folded form, must
  // still give all three.
  variants = CaseVariants(U'ς');
  std::sort(variants.begin(), variants.end());
  EXPECT_EQ(variants, (std::u32string{U'Σ', U'ς', U'σ'}));
}

}  // namespace
}  // namespace drk
