/*
 * Turns a pattern once into a mask and a value for each byte, so that matching a text byte takes
 * one OR and one compare. A find first makes sure that the pattern fits, then gives the range of
 * candidate positions to a scan, which filters them by two anchor bytes and calls back for the
 * whole compare. The scans differ only in how many positions they test at once, and give the same
 * result for the same input.
 */
#include "search/find_pattern.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace drk {

namespace {

constexpr uint8_t kAnyByte = 0xFF;  // mask and value of "?": every byte matches

// Only these may take the mask 20h: on "[" (5Bh) it would let "{" (7Bh) match as well.
bool IsLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The two bytes the fast scan looks for, at their offsets in the pattern.
struct Anchors {
  // Both are the same offset when only one pattern byte is not "?".
  size_t first;
  size_t last;
  uint8_t firstMask, firstValue, lastMask, lastValue;
};

// Each scan tries the candidate positions `from` to `last` (both included) in order and returns
// the first that both anchors match and `verify` accepts, or npos. Every byte a scan reads lies
// in the text: position `last` plus the pattern's length is the text's length.
template <typename Verify>
size_t ScanPlain(const uint8_t* t, size_t from, size_t last, const Anchors& an, Verify verify) {
  for (size_t p = from; p <= last; ++p) {
    if ((t[p + an.first] | an.firstMask) == an.firstValue &&
        (t[p + an.last] | an.lastMask) == an.lastValue && verify(p)) {
      return p;
    }
  }
  return PatternMatcher::npos;
}

#if defined(__x86_64__)
// Vectors of candidates: the bytes under the first anchor for 16 or 32 positions at once, and
// those under the last anchor, each compared after its fold; only the positions where both
// match are compared whole.
template <typename Verify>
__attribute__((target("sse2"))) size_t ScanSse2(const uint8_t* t, size_t from, size_t last,
                                                const Anchors& an, Verify verify) {
  const __m128i firstMask = _mm_set1_epi8(static_cast<char>(an.firstMask));
  const __m128i firstValue = _mm_set1_epi8(static_cast<char>(an.firstValue));
  const __m128i lastMask = _mm_set1_epi8(static_cast<char>(an.lastMask));
  const __m128i lastValue = _mm_set1_epi8(static_cast<char>(an.lastValue));
  size_t p = from;
  // At least 16 candidates must be left, which also keeps both loads inside the text. `p <= last`
  // comes first because p can step past `last`, where the unsigned difference would wrap. With
  // positions 0 to 20, one round takes 0 to 15 and ScanPlain the other five.
  for (; p <= last && last - p >= 15; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + an.first));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + an.last));
    const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, firstMask), firstValue),
                                       _mm_cmpeq_epi8(_mm_or_si128(y, lastMask), lastValue));
    // Bit k stands for position p + k. The lowest set bit is taken first and then cleared, so the
    // earliest match is the one returned: bits 12h try p + 1, then p + 4.
    for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0;
         bits &= bits - 1) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(bits));
      if (verify(at)) return at;
    }
  }
  return p <= last ? ScanPlain(t, p, last, an, verify) : PatternMatcher::npos;
}

template <typename Verify>
__attribute__((target("avx2"))) size_t ScanAvx2(const uint8_t* t, size_t from, size_t last,
                                                const Anchors& an, Verify verify) {
  const __m256i firstMask = _mm256_set1_epi8(static_cast<char>(an.firstMask));
  const __m256i firstValue = _mm256_set1_epi8(static_cast<char>(an.firstValue));
  const __m256i lastMask = _mm256_set1_epi8(static_cast<char>(an.lastMask));
  const __m256i lastValue = _mm256_set1_epi8(static_cast<char>(an.lastValue));
  size_t p = from;
  // As in ScanSse2, with 32 candidates needed for a round.
  for (; p <= last && last - p >= 31; p += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + an.first));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + an.last));
    const __m256i hits =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, firstMask), firstValue),
                         _mm256_cmpeq_epi8(_mm256_or_si256(y, lastMask), lastValue));
    for (unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(hits)); bits != 0;
         bits &= bits - 1) {
      const size_t at = p + static_cast<size_t>(__builtin_ctz(bits));
      if (verify(at)) return at;
    }
  }
  return p <= last ? ScanPlain(t, p, last, an, verify) : PatternMatcher::npos;
}
#endif

}  // namespace

// "a?C" gives the masks 20h FFh 20h and the values 61h FFh 63h, with the anchors at 0 and 2.
PatternMatcher::PatternMatcher(std::string_view pattern)
    : mask_(pattern.size(), '\0'), value_(pattern.size(), '\0') {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const auto c = static_cast<uint8_t>(pattern[i]);
    uint8_t mask = 0;
    uint8_t value = c;
    if (c == '?') {
      mask = value = kAnyByte;
    } else {
      if (IsLetter(c)) {
        mask = 0x20;
        value = c | 0x20;
      }
      if (first_ == npos) first_ = i;
      last_ = i;
    }
    mask_[i] = static_cast<char>(mask);
    value_[i] = static_cast<char>(value);
  }
}

bool PatternMatcher::MatchesAt(const uint8_t* at) const {
  const auto* mask = reinterpret_cast<const uint8_t*>(mask_.data());
  const auto* value = reinterpret_cast<const uint8_t*>(value_.data());
  for (size_t i = 0; i < mask_.size(); ++i) {
    if ((at[i] | mask[i]) != value[i]) return false;
  }
  return true;
}

size_t PatternMatcher::Find(std::string_view text, size_t from) const {
  const size_t n = text.size();
  // `from > n` is tested first, since n - from would wrap. Past this line n - size() is at least
  // `from`: in 10 bytes a pattern of 3 still fits at 7, but not at 8.
  if (from > n || size() > n - from) return npos;
  if (first_ == npos) return from;  // empty, or "?" alone: the first place it fits
  return Scan(reinterpret_cast<const uint8_t*>(text.data()), from, n - size());
}

size_t PatternMatcher::FindLast(std::string_view text) const {
  size_t last = npos;
  // Going on one byte after each match lets matches overlap: "aa" in "aaa" is found at 0 and 1,
  // and gives 1.
  for (size_t at = Find(text, 0); at != npos; at = Find(text, at + 1)) last = at;
  return last;
}

// Needs a pattern byte that is not "?", since the anchors index the masks, and `from` no greater
// than `last`.
size_t PatternMatcher::Scan(const uint8_t* text, size_t from, size_t last) const {
  const Anchors anchors{first_,
                        last_,
                        static_cast<uint8_t>(mask_[first_]),
                        static_cast<uint8_t>(value_[first_]),
                        static_cast<uint8_t>(mask_[last_]),
                        static_cast<uint8_t>(value_[last_])};
  const auto verify = [this, text](size_t p) { return MatchesAt(text + p); };
#if defined(__x86_64__)
  // AVX2 code may run only where the processor has it, hence the check at run time; SSE2 belongs
  // to every x86-64 processor.
  if (__builtin_cpu_supports("avx2")) return ScanAvx2(text, from, last, anchors, verify);
  return ScanSse2(text, from, last, anchors, verify);
#else
  return ScanPlain(text, from, last, anchors, verify);
#endif
}

int FindPattern(int start, std::string_view text, std::string_view pattern) {
  if (start < 1 || text.empty() || static_cast<size_t>(start) > text.size()) return 0;
  if (pattern.empty()) return start;
  // The matcher counts from 0 and this function from 1, so one is taken off going in and added to
  // the result.
  const size_t found = PatternMatcher(pattern).Find(text, static_cast<size_t>(start) - 1);
  return found == PatternMatcher::npos ? 0 : static_cast<int>(found + 1);
}

}  // namespace drk
