// Finding a search text in UTF-8 text: character by character, "?" standing for any one
// character, without regard to the case of any letter that has a simple case folding (ü finds
// Ü, д finds Д, σ finds ς and Σ). An ill-formed byte of the text is one character, the glyph
// code page 437 shows for it, as on the screen. A match begins on a character boundary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drk {

class Utf8PatternMatcher {
 public:
  static constexpr size_t npos = std::string_view::npos;

  explicit Utf8PatternMatcher(std::u32string_view pattern);

  // The most bytes a match can take: four a character.
  size_t MaxMatchBytes() const { return forms_.size() * 4; }

  // The first position at or after `from`, a character boundary, where the whole pattern
  // matches `text`, or npos; `length` receives the match's bytes. `textEnds`: the text ends
  // where the data ends, so that a sequence cut by its end is ill-formed bytes; otherwise such
  // a sequence goes on beyond the text, and no match is looked for across it. An empty pattern
  // matches at `from` while `from` lies within the text or at its end.
  size_t Find(std::string_view text, size_t from, bool textEnds, size_t* length = nullptr) const;

  // The bytes a character of the text can be to match a character of the pattern: the UTF-8
  // form of each of its case variants, and the code page 437 byte of each, which an ill-formed
  // byte of the text shows as.
  struct Form {
    std::array<uint8_t, 4> bytes{};
    uint8_t length = 0;
    bool illFormed = false;  // the byte counts only where it is not part of a sequence
  };
  // The first bytes of the pattern's first character's forms that are `length` bytes long.
  struct Anchor {
    int length = 0;
    std::vector<uint8_t> leads;
  };

 private:
  size_t MatchAt(const uint8_t* text, size_t n, size_t at, bool textEnds) const;
  size_t FindAnchored(const uint8_t* text, size_t n, size_t from, size_t last, bool textEnds,
                      const Anchor& anchor) const;

  std::vector<std::vector<Form>> forms_;  // per character; empty for "?"
  std::vector<Anchor> anchors_;           // by length; none when the first character is "?"
  // The first bytes of the forms of one more character, which lies otherLow_ to otherHigh_
  // bytes after the first character's end; empty when the pattern has no such character.
  std::vector<uint8_t> other_;
  size_t otherLow_ = 0;
  size_t otherHigh_ = 0;
};

// UTF-8 text as characters (an ill-formed byte as its glyph).
std::u32string Utf8Characters(std::string_view text);
// The code page 437 bytes of characters, or nothing when one of them has none.
std::optional<std::string> Cp437Bytes(std::u32string_view characters);

}  // namespace drk
