// The sequence reader on short texts: what each shows (the units' bytes, one after another) and
// the attribute of each unit, in hex. The colour scheme's window text is light grey on blue (17h).
#include "screen/sequence_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace drk {
namespace {

const MarkupColours kColour = SchemeMarkupColours(false, 0x17);
const MarkupColours kMono = SchemeMarkupColours(true, 0x07);

// Joins the texts without a separator, so it cannot tell where one unit ends and the next begins;
// the UTF-8 test compares unit by unit for that reason.
std::string Shown(const std::vector<ShownUnit>& units) {
  std::string out;
  for (const ShownUnit& u : units) out += u.text();
  return out;
}

// One group of digits per unit, so comparing the result also checks how many units there are.
std::string Attrs(const std::vector<ShownUnit>& units) {
  std::string out;
  for (const ShownUnit& u : units) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", u.attr);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

struct Case {
  const char* what;
  std::string text;
  std::string shown;
  std::string attrs;
  // Last, so that a case can leave it out and get the colour scheme; only the monochrome case
  // gives its own.
  MarkupColours colours = kColour;
};

// ANSI counts red as 1 and blue as 4, the PC the other way round: 31 on the blue window gives 14h.
// By the same rule 34 would give 11h, blue on blue, so the foreground turns bright and the result
// is 19h. Reverse swaps the two digits, 17h to 71h.
TEST(SequenceReader, ColoursAndOverstrike) {
  const std::string longSequence = "\x1b[" + std::string(70, '1') + "m";
  // In 38;2;999;0;0;1 the 999 is out of range, yet the colour still uses up its three numbers, so
  // the 1 after them is read as bold and gives 1Fh. Were the numbers read one by one, their zeros
  // would act as resets.
  const Case cases[] = {
      {"plain text", "ab", "ab", "17 17"},
      {"bold and reset", "a\x1b[1mb\x1b[0mc\x1b[1md\x1b[mf", "abcdf", "17 1F 17 1F 17"},
      {"bold off", "\x1b[1ma\x1b[22mb", "ab", "1F 17"},
      {"the eight foregrounds; blue on blue turns light blue",
       "\x1b[30mk\x1b[31mr\x1b[32mg\x1b[33my\x1b[34mb\x1b[35mm\x1b[36mc\x1b[37mw", "krgybmcw",
       "10 14 12 16 19 15 13 17"},
      {"bright foregrounds, bold on a colour", "\x1b[91ma\x1b[94mb\x1b[1;32mc", "abc", "1C 19 1A"},
      {"backgrounds; a bright one shows dark; a foreground like the background turns bright",
       "\x1b[41ma\x1b[102mb\x1b[37;47mc\x1b[49md\x1b[39me", "abcde", "47 27 7F 17 17"},
      {"default colours are the window's", "\x1b[33;44ma\x1b[39;49mb", "ab", "16 17"},
      {"reverse, and its end", "\x1b[7ma\x1b[27mb", "ab", "71 17"},
      {"SGR underline takes the underline colour", "\x1b[4ma\x1b[24mb\x1b[4:0mc", "abc",
       "1E 17 17"},
      {"256 colours: the first 16 as they are, the cube and greys to the nearest",
       "\x1b[38;5;1ma\x1b[38;5;12mb\x1b[38;5;196mc\x1b[38;5;226md\x1b[38;5;232me\x1b[48;5;28mf",
       "abcdef", "14 19 14 1E 10 20"},
      {"24-bit colours to the nearest; with ':' and a colour space too",
       "\x1b[38;2;255;255;85ma\x1b[38:2::0:170:170mb\x1b[38:2:255:85:255mc"
       "\x1b[48;2;170;0;0;38;2;255;255;255md",
       "abcd", "1E 13 1D 4F"},
      {"a colour cut short or out of range changes nothing, and what follows still counts",
       "\x1b[38;5;300ma\x1b[38;2;1;2mb\x1b[38;2;999;0;0;1mc", "abc", "17 17 1F"},
      {"codes a text screen lacks change nothing", "\x1b[3;5;9ma", "a", "17"},
      {"an unknown CSI shows as its bytes", "\x1b[2Jx", "\x1b[2Jx", "17 17 17 17 17"},
      {"erasing to the line's end takes no cell, other erasures show", "\x1b[Ka\x1b[0Kb\x1b[2K",
       "ab\x1b[2K", "17 17 17 17 17 17"},
      {"a private CSI and a cursor move show", "\x1b[?25l\x1b[1;2H", "\x1b[?25l\x1b[1;2H",
       "17 17 17 17 17 17 17 17 17 17 17 17"},
      {"an OSC shows, its BEL too", "\x1b]0;t\ax", "\x1b]0;t\ax", "17 17 17 17 17 17 17"},
      {"ESC before anything but [ shows",
       "\x1b"
       "c\x1b\x1b[1mx",
       "\x1b"
       "c\x1bx",
       "17 17 17 1F"},
      {"a control breaks a sequence off and is read itself", "\x1b[3\x08x\x1b[1\tz",
       "\x1b[3\x08x\x1b[1\tz", "17 17 17 17 17 17 17 17 17 17"},
      {"a sequence too long shows", longSequence, longSequence,
       [] {
         std::string a = "17";
         // The sequence is ESC, [, 70 digits and m: 73 bytes that show as one unit each, the 17
         // above and 72 more.
         for (int i = 0; i < 72; ++i) a += " 17";
         return a;
       }()},
      {"a sequence cut by the end shows", "a\x1b[3", "a\x1b[3", "17 17 17 17"},
      {"a colour left open ends with its line, not at a CR", "\x1b[31ma\rb\nc", "a\rb\nc",
       "14 14 14 17 17"},
      {"c BS c is bold, _ BS c underlined, _ BS c BS c underlined", "N\bNA\bA _\bf_\bi _\bx\bx",
       "NA fi x", "1F 1F 17 1E 1E 17 1E"},
      {"overstrike keeps the line's colour", "\x1b[32mB\bB", "B", "1A"},
      {"a BS that joins nothing shows", "\bx a\bb \t\b\t a\b", "\bx a\bb \t\b\t a\b",
       "17 17 17 17 17 17 17 17 17 17 17 17 17"},
      {"a BS after a BS shows both", "a\b\ba", "a\b\ba", "17 17 17 17"},
      {"monochrome: colours normal or bright, reverse, underline",
       "\x1b[31ma\x1b[1mb\x1b[0;91mc\x1b[0;7md\x1b[0m_\be", "abcde", "07 0F 0F 70 09", kMono},
  };
  for (const Case& c : cases) {
    // The first option, true, has sequences and overstrikes read as marks; with false they show as
    // their bytes, which WithoutMarksEveryByteShows checks.
    const std::vector<ShownUnit> units = ShowText(c.text, {true, TextEncoding::kCp437, c.colours});
    EXPECT_EQ(Shown(units), c.shown) << c.what;
    EXPECT_EQ(Attrs(units), c.attrs) << c.what;
  }
}

TEST(SequenceReader, UnitsMapBackToTheirFirstByte) {
  const std::vector<ShownUnit> units =
      ShowText("ab\x1b[1mc\tN\bN_\bu\n", {true, TextEncoding::kCp437, kColour});
  std::vector<uint64_t> offsets;
  std::vector<ShownUnit::Kind> kinds;
  for (const ShownUnit& u : units) {
    offsets.push_back(u.offset);
    kinds.push_back(u.kind);
  }
  // The sequence in bytes 2 to 5 gives no unit, so c stands at 6. N BS N fills 8 to 10 and counts
  // from 8, _ BS u fills 11 to 13 and counts from 11, and the LF follows at 14.
  EXPECT_EQ(offsets, (std::vector<uint64_t>{0, 1, 6, 7, 8, 11, 14}));
  using K = ShownUnit::Kind;
  // Tab and line feed have kinds of their own, while a joined overstrike is a character like any
  // other.
  EXPECT_EQ(kinds, (std::vector<K>{K::kCharacter, K::kCharacter, K::kCharacter, K::kTab,
                                   K::kCharacter, K::kCharacter, K::kLineFeed}));
}

TEST(SequenceReader, WithoutMarksEveryByteShows) {
  // One mark of each sort: a colour sequence, a bold overstrike and an underline. All of it has to
  // come out byte for byte.
  const std::string text = "\x1b[31mN\bN_\bu";
  EXPECT_EQ(Shown(ShowText(text, {false, TextEncoding::kCp437, kColour})), text);
}

TEST(SequenceReader, Utf8CharactersStayWhole) {
  const ReaderOptions utf8{true, TextEncoding::kUtf8, kColour};
  struct Utf8Case {
    const char* what;
    std::string text;
    // Kept apart, because the joined text would be the same whether C3h A9h came as one unit or as
    // two.
    std::vector<std::string> units;
    std::string attrs;
  };
  // A literal is split where a hex digit follows a hex escape: \x9B and 1m written together would
  // be read as the single escape \x9B1.
  const Utf8Case cases[] = {
      {"bold and underlined characters of two and three bytes",
       "\xC3\xA9\b\xC3\xA9_\b\xE2\x80\x90",
       {"\xC3\xA9", "\xE2\x80\x90"},
       "1F 1E"},
      {"different characters do not join",
       "\xC3\xA9\b\xC3\xA8",
       {"\xC3\xA9", "\b", "\xC3\xA8"},
       "17 17 17"},
      {"a character cut by ESC: its lead shows alone, the SGR still counts",
       "\xC3\x1b[1mx",
       {"\xC3", "x"},
       "17 1F"},
      {"ill-formed bytes one at a time, never joined by a BS",
       "\x80\b\x80\xC0\xAF",
       {"\x80", "\b", "\x80", "\xC0", "\xAF"},
       "17 17 17 17 17"},
      {"a C1 control is ill-formed",
       "\xC2\x9B"
       "1m",
       {"\xC2", "\x9B", "1", "m"},
       "17 17 17 17"},
      {"cut by the end", "a\xE2\x80", {"a", "\xE2", "\x80"}, "17 17 17"},
  };
  for (const Utf8Case& c : cases) {
    const std::vector<ShownUnit> units = ShowText(c.text, utf8);
    std::vector<std::string> texts;
    for (const ShownUnit& u : units) texts.emplace_back(u.text());
    EXPECT_EQ(texts, c.units) << c.what;
    EXPECT_EQ(Attrs(units), c.attrs) << c.what;
  }
}

// The next unit of `text`, feeding the reader from `fed` on and telling it the end there.
bool NextUnit(SequenceReader& reader, std::string_view text, size_t& fed, ShownUnit& unit) {
  // A byte is fed only while the reader has no unit ready, so `fed` shows how far it had to read
  // before it could decide. The tests below rely on that count.
  while (!reader.Next(unit)) {
    if (fed == text.size()) {
      // Only after the end is announced can the reader give out what it still holds, such as a
      // sequence cut short. If the Next that follows returns false, the text is used up.
      reader.Finish();
      return reader.Next(unit);
    }
    reader.Feed(static_cast<uint8_t>(text[fed]), fed);
    ++fed;
  }
  return true;
}

// The drawing stops reading a line when its row is full and goes on from the next line's start:
// what the reader holds of the rest of the line goes, the LF that ends it included when the
// reader has read that far.
TEST(SequenceReader, DroppingTheRestOfALine) {
  ShownUnit unit;
  SequenceReader held({true, TextEncoding::kCp437, kColour});
  const std::string_view text = "\x1b[31ma\x1b[1\nb";
  size_t fed = 0;
  ASSERT_TRUE(NextUnit(held, text, fed, unit));
  EXPECT_EQ(unit.text(), "a");
  // The 'a' at byte 5 might be the start of an overstrike, so it comes out only once the byte
  // after it, the ESC at 6, has been fed.
  EXPECT_EQ(fed, 7u) << "the ESC after 'a' is held as the start of a sequence";
  // False means that the LF has not reached the reader yet, so the caller has to skip to it, as
  // the next line does.
  EXPECT_FALSE(held.DropThroughLineFeed());
  fed = text.find('\n') + 1;  // the caller passes over the rest of the line
  ASSERT_TRUE(NextUnit(held, text, fed, unit));
  EXPECT_EQ(unit.text(), "b");
  EXPECT_EQ(unit.attr, 0x17) << "the next line starts in the default colours";

  // A control that breaks a sequence off leaves the rest in the reader, its LF included.
  SequenceReader broken({true, TextEncoding::kCp437, kColour});
  const std::string_view cut = "a\x1b[3\nb";
  fed = 0;
  ASSERT_TRUE(NextUnit(broken, cut, fed, unit));
  // The ESC comes out only when the LF at byte 4 breaks the sequence off. The [, the 3 and the LF
  // then wait in the reader.
  ASSERT_TRUE(NextUnit(broken, cut, fed, unit));
  EXPECT_EQ(unit.text(), "\x1b");
  EXPECT_EQ(fed, 5u) << "the LF was read";
  // True means that the LF was among what was dropped, so `fed` already stands at the next line. A
  // caller that skipped to another LF here would lose that line.
  EXPECT_TRUE(broken.DropThroughLineFeed());
  ASSERT_TRUE(NextUnit(broken, cut, fed, unit));
  EXPECT_EQ(unit.text(), "b");
}

TEST(SequenceReader, NearestColours) {
  EXPECT_EQ(NearestPcColour(0, 0, 0), 0);
  EXPECT_EQ(NearestPcColour(255, 255, 255), 15);
  EXPECT_EQ(NearestPcColour(0xAA, 0x55, 0x00), 6);  // brown, as the VGA shows it
  // 128 lies 42 below AAh and 43 above 55h, so light grey wins over dark grey by one.
  EXPECT_EQ(NearestPcColour(128, 128, 128), 7);
  EXPECT_EQ(PcColourOf256(4), 1);    // ANSI blue is the PC's 1
  EXPECT_EQ(PcColourOf256(11), 14);  // bright yellow
  // The lightest grey of the 256 is EEh, 17 away from FFh but 68 from AAh, so it becomes bright
  // white.
  EXPECT_EQ(PcColourOf256(255), 15);
  EXPECT_EQ(PcColourOf256(16), 0);
  // 51 - 16 = 35 is 0, 5, 5 in the cube, or 00 FF FF. Bright cyan, 55 FF FF, is off in one
  // component; cyan, 00 AA AA, is off by as much in two.
  EXPECT_EQ(PcColourOf256(51), 11);  // the cube's cyan corner
}

}  // namespace
}  // namespace drk
