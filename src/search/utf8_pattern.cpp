#include "search/utf8_pattern.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/unicode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace drk {

namespace {

// The character at `at` and its bytes: an ill-formed byte is its code page 437 glyph, one byte;
// length 0 when a sequence is cut by the end of a text that goes on.
Utf8Char CharacterAt(const uint8_t* text, size_t n, size_t at, bool textEnds) {
  const uint8_t b = text[at];
  if (b < 0x80) return {b, 1, true};
  Utf8Char c = DecodeUtf8(text + at, n - at);
  if (c.length == 0 && !textEnds) return c;
  if (!c.wellFormed) c = {Cp437Glyph(b), 1, false};
  return c;
}

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Whether a continuation byte at `at` stands alone (an ill-formed byte, a character of its
// own) rather than inside a sequence that begins up to three bytes before it. The text's
// first byte is a boundary.
bool StandsAlone(const uint8_t* text, size_t n, size_t at) {
  for (size_t back = 1; back <= 3 && back <= at; ++back) {
    const uint8_t b = text[at - back];
    if (!IsContinuation(b)) {
      const Utf8Char c = DecodeUtf8(text + at - back, n - (at - back));
      return !(c.wellFormed && static_cast<size_t>(c.length) > back);
    }
  }
  return true;
}

// The fewest and the most bytes a character of the pattern can take in the text.
std::pair<size_t, size_t> LengthsOf(const std::vector<Utf8PatternMatcher::Form>& forms) {
  if (forms.empty()) return {1, 4};  // "?"
  size_t shortest = 4;
  size_t longest = 1;
  for (const auto& form : forms) {
    shortest = std::min<size_t>(shortest, form.length);
    longest = std::max<size_t>(longest, form.length);
  }
  return {shortest, longest};
}

bool Contains(const std::vector<uint8_t>& set, uint8_t b) {
  return std::find(set.begin(), set.end(), b) != set.end();
}

// The candidate scans try the positions p from `from` to `last` in order where the byte at p
// is one of `leads` and, when `other` is not empty, the byte at one of p + `low` to p + `high`
// one of `other`, and return the first that `verify` accepts, or npos. Every byte looked at
// lies below `n`.
struct Candidates {
  const std::vector<uint8_t>& leads;
  const std::vector<uint8_t>& other;
  size_t low;
  size_t high;
};

bool OtherMatches(const uint8_t* t, size_t n, size_t p, const Candidates& c) {
  if (c.other.empty()) return true;
  for (size_t off = c.low; off <= c.high && p + off < n; ++off) {
    if (Contains(c.other, t[p + off])) return true;
  }
  return false;
}

template <typename Verify>
size_t ScanPlain(const uint8_t* t, size_t n, size_t from, size_t last, const Candidates& c,
                 Verify verify) {
  for (size_t p = from; p <= last; ++p) {
    if (Contains(c.leads, t[p]) && OtherMatches(t, n, p, c) && verify(p)) {
      return p;
    }
  }
  return Utf8PatternMatcher::npos;
}

#if defined(__x86_64__)
// Up to four bytes of a set compared at once; a larger set falls back to the plain scan.
constexpr size_t kVectorSet = 4;

__attribute__((target("avx2"), always_inline)) inline __m256i AnyOf(__m256i x, const __m256i* set) {
  return _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(x, set[0]), _mm256_cmpeq_epi8(x, set[1])),
      _mm256_or_si256(_mm256_cmpeq_epi8(x, set[2]), _mm256_cmpeq_epi8(x, set[3])));
}

__attribute__((target("sse2"), always_inline)) inline __m128i AnyOf(__m128i x, const __m128i* set) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, set[0]), _mm_cmpeq_epi8(x, set[1])),
                      _mm_or_si128(_mm_cmpeq_epi8(x, set[2]), _mm_cmpeq_epi8(x, set[3])));
}

template <typename Verify>
__attribute__((target("avx2"))) size_t ScanAvx2(const uint8_t* t, size_t n, size_t from,
                                                size_t last, const Candidates& c, Verify verify) {
  __m256i leads[kVectorSet];
  __m256i other[kVectorSet];
  for (size_t i = 0; i < kVectorSet; ++i) {
    leads[i] = _mm256_set1_epi8(static_cast<char>(c.leads[i % c.leads.size()]));
    const uint8_t s = c.other.empty() ? 0 : c.other[i % c.other.size()];
    other[i] = _mm256_set1_epi8(static_cast<char>(s));
  }
  const bool both = !c.other.empty();
  size_t p = from;
  for (; p <= last && last - p >= 31 && p + c.high + 32 <= n; p += 32) {
    __m256i hits = AnyOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p)), leads);
    if (both) {
      __m256i near = _mm256_setzero_si256();
      for (size_t off = c.low; off <= c.high; ++off) {
        near = _mm256_or_si256(
            near, AnyOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + off)), other));
      }
      hits = _mm256_and_si256(hits, near);
    }
    for (auto bits = static_cast<unsigned>(_mm256_movemask_epi8(hits)); bits != 0;
         bits &= bits - 1) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(bits));
      if (verify(at)) return at;
    }
  }
  return p <= last ? ScanPlain(t, n, p, last, c, verify) : Utf8PatternMatcher::npos;
}

template <typename Verify>
__attribute__((target("sse2"))) size_t ScanSse2(const uint8_t* t, size_t n, size_t from,
                                                size_t last, const Candidates& c, Verify verify) {
  __m128i leads[kVectorSet];
  __m128i other[kVectorSet];
  for (size_t i = 0; i < kVectorSet; ++i) {
    leads[i] = _mm_set1_epi8(static_cast<char>(c.leads[i % c.leads.size()]));
    const uint8_t s = c.other.empty() ? 0 : c.other[i % c.other.size()];
    other[i] = _mm_set1_epi8(static_cast<char>(s));
  }
  const bool both = !c.other.empty();
  size_t p = from;
  for (; p <= last && last - p >= 15 && p + c.high + 16 <= n; p += 16) {
    __m128i hits = AnyOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p)), leads);
    if (both) {
      __m128i near = _mm_setzero_si128();
      for (size_t off = c.low; off <= c.high; ++off) {
        near = _mm_or_si128(
            near, AnyOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + off)), other));
      }
      hits = _mm_and_si128(hits, near);
    }
    for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0; bits &= bits - 1) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(bits));
      if (verify(at)) return at;
    }
  }
  return p <= last ? ScanPlain(t, n, p, last, c, verify) : Utf8PatternMatcher::npos;
}
#endif

template <typename Verify>
size_t Scan(const uint8_t* t, size_t n, size_t from, size_t last, const Candidates& c,
            Verify verify) {
#if defined(__x86_64__)
  if (c.leads.size() <= kVectorSet && c.other.size() <= kVectorSet) {
    if (__builtin_cpu_supports("avx2")) return ScanAvx2(t, n, from, last, c, verify);
    return ScanSse2(t, n, from, last, c, verify);
  }
#endif
  return ScanPlain(t, n, from, last, c, verify);
}

}  // namespace

Utf8PatternMatcher::Utf8PatternMatcher(std::u32string_view pattern) {
  for (char32_t c : pattern) {
    std::vector<Form> forms;
    if (c != U'?') {
      for (char32_t variant : CaseVariants(c)) {
        std::string bytes;
        AppendUtf8(bytes, variant);
        Form form;
        form.length = static_cast<uint8_t>(std::min<size_t>(bytes.size(), form.bytes.size()));
        for (size_t i = 0; i < form.length; ++i) form.bytes[i] = static_cast<uint8_t>(bytes[i]);
        forms.push_back(form);
        const std::optional<uint8_t> glyph = Cp437FromUnicode(variant);
        if (glyph && *glyph >= 0x80) forms.push_back({{*glyph}, 1, true});
      }
    }
    forms_.push_back(std::move(forms));
  }
  if (forms_.empty() || forms_[0].empty()) return;
  for (const Form& form : forms_[0]) {
    auto it = std::find_if(anchors_.begin(), anchors_.end(),
                           [&](const Anchor& a) { return a.length == form.length; });
    if (it == anchors_.end()) it = anchors_.insert(anchors_.end(), Anchor{form.length, {}});
    if (!Contains(it->leads, form.bytes[0])) it->leads.push_back(form.bytes[0]);
  }
  // The second look: at the last character that is not "?", when the bytes before it can be
  // of few lengths (as the pattern's last byte is for a PC file), else at the second character.
  size_t low = 0;
  size_t high = 0;
  size_t other = 0;
  for (size_t i = 1; i < forms_.size(); ++i) {
    if (!forms_[i].empty() && high - low <= 3) {
      other = i;
      otherLow_ = low;
      otherHigh_ = high;
    }
    const auto [shortest, longest] = LengthsOf(forms_[i]);
    low += shortest;
    high += longest;
  }
  if (other == 0) return;
  for (const Form& form : forms_[other]) {
    if (!Contains(other_, form.bytes[0])) other_.push_back(form.bytes[0]);
  }
}

size_t Utf8PatternMatcher::MatchAt(const uint8_t* text, size_t n, size_t at, bool textEnds) const {
  size_t q = at;
  for (const std::vector<Form>& forms : forms_) {
    if (q >= n) return npos;
    if (forms.empty()) {  // "?"
      const Utf8Char c = CharacterAt(text, n, q, textEnds);
      if (c.length == 0) return npos;
      q += static_cast<size_t>(c.length);
      continue;
    }
    size_t matched = 0;
    for (const Form& form : forms) {
      if (text[q] != form.bytes[0] || form.length > n - q) continue;
      bool same = true;
      for (size_t i = 1; i < form.length && same; ++i) same = text[q + i] == form.bytes[i];
      if (!same) continue;
      if (form.illFormed) {
        const Utf8Char c = CharacterAt(text, n, q, textEnds);
        if (c.length == 0 || c.wellFormed) continue;
      }
      matched = form.length;
      break;
    }
    if (matched == 0) return npos;
    q += matched;
  }
  return q;
}

size_t Utf8PatternMatcher::FindAnchored(const uint8_t* t, size_t n, size_t from, size_t last,
                                        bool textEnds, const Anchor& anchor) const {
  const auto length = static_cast<size_t>(anchor.length);
  const Candidates candidates{anchor.leads, other_, length + otherLow_, length + otherHigh_};
  return Scan(t, n, from, last, candidates, [&](size_t p) {
    if (IsContinuation(t[p]) && !StandsAlone(t + from, n - from, p - from)) return false;
    return MatchAt(t, n, p, textEnds) != npos;
  });
}

size_t Utf8PatternMatcher::Find(std::string_view text, size_t from, bool textEnds,
                                size_t* length) const {
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  if (from > n || forms_.size() > n - from) return npos;
  size_t at = npos;
  if (forms_.empty()) {
    at = from;
  } else if (anchors_.empty()) {
    // The first character is "?": every character boundary in turn.
    const size_t last = n - forms_.size();
    for (size_t p = from; p <= last;) {
      if (MatchAt(t, n, p, textEnds) != npos) {
        at = p;
        break;
      }
      const Utf8Char c = CharacterAt(t, n, p, textEnds);
      if (c.length == 0) break;
      p += static_cast<size_t>(c.length);
    }
  } else {
    // One scan for each length of the first character's forms, whose second character lies
    // that far on; the earliest match of them all.
    for (const Anchor& anchor : anchors_) {
      const size_t need = static_cast<size_t>(anchor.length) + forms_.size() - 1;
      if (need > n - from) continue;
      const size_t last = std::min(n - need, at == npos ? n : at);
      const size_t found = FindAnchored(t, n, from, last, textEnds, anchor);
      if (found != npos && (at == npos || found < at)) at = found;
    }
  }
  if (at != npos && length != nullptr) *length = MatchAt(t, n, at, textEnds) - at;
  return at;
}

std::u32string Utf8Characters(std::string_view text) {
  std::u32string out;
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t p = 0; p < text.size();) {
    const Utf8Char c = CharacterAt(t, text.size(), p, true);
    out += c.code;
    p += static_cast<size_t>(c.length);
  }
  return out;
}

std::optional<std::string> Cp437Bytes(std::u32string_view characters) {
  std::string bytes;
  for (char32_t c : characters) {
    const std::optional<uint8_t> byte = Cp437FromUnicode(c);
    if (!byte) return std::nullopt;
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

}  // namespace drk
