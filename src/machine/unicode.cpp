/*
 * Judges whether bytes read as UTF-8, sorts characters by how they go onto the screen, and folds
 * case. The screen and case rules search sorted tables whose ranges do not overlap, and no state
 * is kept between calls. CaseVariants folds with SimpleFold, then runs the table backwards.
 */
#include "machine/unicode.h"

#include <algorithm>

#include "machine/unicode_tables.h"

namespace drk {

namespace {

bool InRanges(char32_t code, const unicode_tables::CodeRange* ranges, size_t count) {
  const auto* end = ranges + count;
  // Finds the first range starting past the code; only the one before it can hold the code.
  const auto* it =
      std::upper_bound(ranges, end, code, [](char32_t c, const auto& r) { return c < r.first; });
  return it != ranges && code <= (it - 1)->last;
}

bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

bool LooksLikeUtf8(std::span<const uint8_t> bytes, bool full) {
  if (StartsWithByteOrderMark(bytes)) return true;
  bool multiByte = false;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    if (*p < 0x80) {
      ++p;
      --n;
      continue;
    }
    const Utf8Char c = DecodeUtf8(p, n);
    // A cut sequence is no evidence itself: the answer rests on characters already decoded.
    if (c.length == 0) return multiByte && full;
    if (!c.wellFormed) return false;
    multiByte = true;
    p += c.length;
    n -= static_cast<size_t>(c.length);
  }
  return multiByte;
}

CellKind CellKindOf(char32_t c) {
  if (c < 0x300) {
    if (c >= 0x80 && c <= 0x9F) return CellKind::kControl;
    return c == 0xAD ? CellKind::kInvisible : CellKind::kNarrow;
  }
  // Tested before the tables, so a control also listed there stays a control.
  if (c == 0x2028 || c == 0x2029 || IsBidiControl(c)) return CellKind::kControl;
  using namespace unicode_tables;
  if (InRanges(c, kZeroWidth, kZeroWidthCount)) return CellKind::kMark;
  if (c >= 0x1100 && InRanges(c, kWide, kWideCount)) return CellKind::kWide;
  if (InRanges(c, kFormat, kFormatCount)) return CellKind::kInvisible;
  return CellKind::kNarrow;
}

char32_t SimpleFold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  using unicode_tables::kFolds;
  const auto* end = kFolds + unicode_tables::kFoldsCount;
  const auto* it =
      std::upper_bound(kFolds, end, c, [](char32_t code, const auto& r) { return code < r.first; });
  if (it == kFolds) return c;
  const auto& run = *(it - 1);
  // In a run from U+0100 with step 2, U+0102 folds but U+0101 stays itself.
  if (c > run.last || (c - run.first) % static_cast<char32_t>(run.step) != 0) return c;
  return static_cast<char32_t>(static_cast<int32_t>(c) + run.delta);
}

std::u32string CaseVariants(char32_t code) {
  const char32_t folded = SimpleFold(code);
  std::u32string variants(1, folded);
  for (size_t i = 0; i < unicode_tables::kFoldsCount; ++i) {
    const auto& run = unicode_tables::kFolds[i];
    // From k (U+006B), delta 32 leads back to K (U+004B), and -8383 to the Kelvin sign (U+212A).
    const auto from = static_cast<char32_t>(static_cast<int32_t>(folded) - run.delta);
    // A difference below zero wraps to a huge value and fails the upper bound.
    if (from >= run.first && from <= run.last &&
        (from - run.first) % static_cast<char32_t>(run.step) == 0) {
      variants += from;
    }
  }
  return variants;
}

}  // namespace drk
