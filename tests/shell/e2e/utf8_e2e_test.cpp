// A UTF-8 text file as a user meets it: drk in a real pseudo-terminal, its characters as a
// terminal emulator shows them, and letters of any script typed into the search as a terminal
// sends them.
#include <gtest/gtest.h>

#include <string>

#include "machine/host/pty_session.h"
#include "machine/unicode.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::kXterm;
using test::PtySession;

constexpr const char* kF3 = "\x1bOR";
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kHighlight = "0/7";

// A row as the emulator shows it, each character once (a wide one for both of its cells).
std::string Shown(const PtySession& s, int row) {
  std::string text;
  for (int col = 0; col < 80; ++col) {
    const VTermScreenCell cell = s.Cell(row, col);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // a wide character's right half
    AppendUtf8(text, cell.chars[0] != 0 ? cell.chars[0] : U' ');
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(text, cell.chars[i]);
    }
    col += cell.width > 1 ? cell.width - 1 : 0;
  }
  return text;
}

// The code points of what the program wrote, without its escape sequences, that a terminal
// would act on: C0 and C1 controls, bidirectional controls and the line and paragraph
// separators.
std::string ControlsWritten(const std::string& raw) {
  std::string found;
  for (size_t i = 0; i < raw.size();) {
    const auto b = static_cast<uint8_t>(raw[i]);
    if (b == 0x1B) {  // an escape: CSI up to its final byte, or a charset selection
      if (i + 1 < raw.size() && raw[i + 1] == '[') {
        i += 2;
        while (i < raw.size() && !(raw[i] >= 0x40 && raw[i] <= 0x7E)) ++i;
        ++i;
      } else {
        i += 3;
      }
      continue;
    }
    const Utf8Char c = DecodeUtf8(reinterpret_cast<const uint8_t*>(raw.data()) + i, raw.size() - i);
    const char32_t code = c.wellFormed ? c.code : b;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
        (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029) {
      found += "U+" + std::to_string(code) + " ";
    }
    i += c.wellFormed ? static_cast<size_t>(c.length) : 1;
  }
  return found;
}

TEST(Utf8E2e, CharactersInTheirCellsAndTypedIntoTheSearch) {
  std::string cjk = "a";
  while (cjk.size() < 3 * 45) cjk += "日本語";
  std::string text = "\xEF\xBB\xBFGrüße aus Köln\nпривет мир\n" + cjk +
                     "\na\xC2\x9B"
                     "b\xE2\x80\xAE"
                     "c\x1B"
                     "d\xE2\x80\xA8"
                     "e\n";
  for (int i = 1; i <= 30; ++i) text += "日本 " + std::to_string(i) + "\n";
  test::TempDir dir;
  PtySession s(kXterm, {DRK_PROGRAM, test::DosField(dir.Write("utf8.txt", text))});
  ASSERT_TRUE(s.WaitForRow(3, "║Grüße aus Köln ")) << s.Picture();
  EXPECT_TRUE(s.WaitFor([&] { return Shown(s, 4).starts_with("║привет мир "); })) << Shown(s, 4);
  // 38 wide characters after the a; the 39th, cut by the right edge, leaves a blank cell, and
  // the frame's right side stays in column 80.
  ASSERT_TRUE(s.WaitFor([&] { return s.Glyph(6, 1) == U'a'; }));
  EXPECT_EQ(s.Glyph(5, 79), U'║') << Shown(s, 5);
  EXPECT_EQ(s.Glyph(5, 78), U' ') << Shown(s, 5);
  EXPECT_EQ(s.Glyph(5, 76), U'本') << Shown(s, 5);
  // Ill-formed bytes show as their PC glyphs, controls as a replacement character.
  EXPECT_TRUE(Shown(s, 6).starts_with("║a┬¢b\uFFFDc←d\uFFFDe ")) << Shown(s, 6);
  EXPECT_EQ(ControlsWritten(s.raw()), "");

  s.Send(kF3);
  ASSERT_TRUE(s.WaitForRow(23, "Enter Your Search Spec")) << s.Row(23);
  s.Send("ПРИВЕТ");
  ASSERT_TRUE(s.WaitFor([&] { return Shown(s, 5).find("ПРИВЕТ") != std::string::npos; }))
      << Shown(s, 5);
  s.Send("\r");
  ASSERT_TRUE(s.WaitForRow(22, "L: 00002")) << s.Row(22);
  ASSERT_TRUE(s.WaitFor([&] { return s.Colours(3, 1) == kHighlight; })) << Shown(s, 3);
  for (int col = 1; col <= 6; ++col) EXPECT_EQ(s.Colours(3, col), kHighlight) << col;
  EXPECT_NE(s.Colours(3, 7), kHighlight);

  s.Send(kF3);
  ASSERT_TRUE(s.WaitForRow(23, "Enter Your Search Spec")) << s.Row(23);
  s.Send("\x01");  // nothing: Ctrl+A is no key of the field
  s.Send(
      "\x1b"
      "c");  // Alt+C clears the field
  s.Send("本語日");
  ASSERT_TRUE(s.WaitFor([&] { return Shown(s, 5).find("本語日") != std::string::npos; }))
      << Shown(s, 5);
  s.Send("\r");
  ASSERT_TRUE(s.WaitForRow(22, "L: 00003")) << s.Row(22);
  ASSERT_TRUE(s.WaitFor([&] { return s.Colours(3, 4) == kHighlight; })) << Shown(s, 3);
  // The emulator keeps a wide character's colours in its left cell.
  EXPECT_NE(s.Colours(3, 2), kHighlight);
  for (int col = 4; col <= 8; col += 2) EXPECT_EQ(s.Colours(3, col), kHighlight) << col;
  EXPECT_NE(s.Colours(3, 10), kHighlight);

  // The help drawn over the CJK rows, and closed: no stray glyph is left.
  std::string before;
  for (int row = 3; row <= 19; ++row) before += Shown(s, row) + "\n";
  s.Send(kF1);
  ASSERT_TRUE(s.WaitForRow(4, "Available Navigation Keys")) << s.Picture();
  usleep(200 * 1000);
  s.Send("x");
  ASSERT_TRUE(s.WaitFor([&] {
    std::string after;
    for (int row = 3; row <= 19; ++row) after += Shown(s, row) + "\n";
    return after == before;
  })) << s.Picture();
  EXPECT_EQ(ControlsWritten(s.raw()), "");
}

}  // namespace
}  // namespace drk
