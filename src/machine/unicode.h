// The character rules of UTF-8 text: how its bytes form characters, how many cells of the
// screen each character takes, which ones must never reach a terminal as they are, and the
// simple case folding the search ignores case by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace drk {

// How the bytes of a file are read as characters: each byte one code page 437 character, or
// UTF-8 text.
enum class TextEncoding : uint8_t { kCp437, kUtf8 };

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One character at the start of some bytes. `length` is the number of bytes it takes: 1 to 4
// when well-formed; 1 for an ill-formed byte (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a C1 control, or a lead byte the bytes after it do not
// continue); 0 when the bytes end inside a sequence that the next bytes may still complete.
struct Utf8Char {
  char32_t code = 0;
  int length = 0;
  bool wellFormed = false;
};

// Inline: the search and the drawing call it for every character of a UTF-8 text.
inline Utf8Char DecodeUtf8(const uint8_t* p, size_t n) {
  if (n == 0) return {};
  const uint8_t lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
  int length = 0;
  uint8_t low = 0x80;  // the range the second byte must lie in
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // below: an overlong form
    if (lead == 0xED) high = 0x9F;  // above: a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // below: an overlong form
    if (lead == 0xF4) high = 0x8F;  // above: past U+10FFFF
  } else {
    return {lead, 1, false};  // a stray continuation byte, or a lead byte no sequence has
  }
  char32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= n) return {lead, 0, false};
    const uint8_t b = p[i];
    if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return {lead, 1, false};
    code = code << 6 | (b & 0x3F);
  }
  if (code >= 0x80 && code <= 0x9F) return {lead, 1, false};  // a C1 control
  return {code, length, true};
}

// True when `bytes` hold at least one well-formed multi-byte sequence and no ill-formed one, or
// begin with a byte-order mark. A sequence cut by the end is ignored when `full` (more of the
// file follows); otherwise it counts as ill-formed.
bool LooksLikeUtf8(std::span<const uint8_t> bytes, bool full);
inline bool StartsWithByteOrderMark(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

// How a character goes onto the screen.
enum class CellKind : uint8_t {
  kNarrow,     // one cell
  kWide,       // two cells: East Asian wide or fullwidth, emoji of emoji presentation
  kMark,       // no cell: a combining mark, drawn on the cell before it
  kInvisible,  // no cell and nothing shown: a format character such as a byte-order mark
  kControl,    // one cell showing the replacement character: a C1, bidirectional or
               // line and paragraph separator control, which a terminal would act on
};

CellKind CellKindOf(char32_t code);
inline int CellWidth(char32_t code) {
  const CellKind kind = CellKindOf(code);
  return kind == CellKind::kWide                                     ? 2
         : (kind == CellKind::kMark || kind == CellKind::kInvisible) ? 0
                                                                     : 1;
}

// The simple case folding: ü and Ü fold to ü, Σ, σ and ς to σ; a character without a
// folding of one code point folds to itself.
char32_t SimpleFold(char32_t code);
// Every code point that folds as `code` does, `code` included: K, k and the Kelvin sign.
std::u32string CaseVariants(char32_t code);

}  // namespace drk
