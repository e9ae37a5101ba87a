// Finding a search text in a run of bytes: without regard to case (the letters a to z fold to A
// to Z, no other byte changes), and with "?" standing for any one byte, line ends included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace drk {

// A pattern made ready once for many texts, so that a search through many pieces of a file does
// the preparation once. Positions here are 0-based.
class PatternMatcher {
 public:
  static constexpr size_t npos = std::string_view::npos;

  explicit PatternMatcher(std::string_view pattern);

  size_t size() const { return mask_.size(); }
  // The first position at or after `from` where the whole pattern matches `text`, or npos.
  // An empty pattern matches at `from` itself while `from` lies within the text or at its end.
  size_t Find(std::string_view text, size_t from) const;
  // The last position in the text where the whole pattern matches, or npos: each match found
  // after the one before, so that the text is looked through once, at the forward scan's speed.
  size_t FindLast(std::string_view text) const;

 private:
  // Whether the pattern matches the bytes from `at` on, all of which are in the text.
  bool MatchesAt(const uint8_t* at) const;
  size_t Scan(const uint8_t* text, size_t from, size_t last) const;

  // Byte i of a text matches pattern byte i when (byte OR mask_[i]) == value_[i]: a letter has
  // mask 20h and its small form, so that both cases match; "?" has FFh for both, which every
  // byte matches; any other byte has mask 0 and itself.
  std::string mask_;
  std::string value_;
  // The first and the last pattern byte that is not "?", or npos when every byte is "?". The
  // fast scan looks for these two first and compares the rest only where both match.
  size_t first_ = npos;
  size_t last_ = npos;
};

// The 1-based position in `text` of the first match of `pattern` that begins at or after
// position `start`, or 0: also 0 when `start` is below 1 or beyond the end of `text`, or the
// text is empty. An empty pattern gives `start`.
int FindPattern(int start, std::string_view text, std::string_view pattern);

}  // namespace drk
