/*
 * Counts the LF bytes of a run, in vectors where the processor allows, and adds them up in a
 * record of the bytes read so far. The totals carry over from call to call, so the runs must come
 * in file order, without gaps or overlaps, for the record to be true of the whole stretch.
 */
#include "search/line_marks.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace drk {

namespace {

uint64_t CountLineFeedsPlain(const uint8_t* p, size_t n) {
  uint64_t count = 0;
  for (size_t i = 0; i < n; ++i) count += p[i] == '\n';
  return count;
}

#if defined(__x86_64__)
// Each byte lane of the sums counts one LF per round: at most 255 rounds a batch, so that no
// lane overflows before the lanes are added up.
__attribute__((target("sse2"))) uint64_t CountLineFeedsSse2(const uint8_t* p, size_t n) {
  uint64_t count = 0;
  const __m128i lf = _mm_set1_epi8('\n');
  while (n >= 16) {
    // For 5000 bytes the batches are 255 rounds and 57, and the 8 bytes left are counted singly.
    const size_t rounds = std::min<size_t>(n / 16, 255);
    __m128i sums = _mm_setzero_si128();
    for (size_t r = 0; r < rounds; ++r, p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // An equal byte compares to FFh, which is -1, so subtracting it adds one to its lane.
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, lf));
    }
    n -= rounds * 16;
    // The sum of differences from zero adds each half's eight lanes into a 64-bit number, at most
    // 2040.
    const __m128i wide = _mm_sad_epu8(sums, _mm_setzero_si128());
    count += static_cast<uint64_t>(_mm_cvtsi128_si64(wide)) +
             static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(wide, wide)));
  }
  return count + CountLineFeedsPlain(p, n);
}

// The same count with 32 lanes, whose sums come out as four 64-bit numbers.
__attribute__((target("avx2"))) uint64_t CountLineFeedsAvx2(const uint8_t* p, size_t n) {
  uint64_t count = 0;
  const __m256i lf = _mm256_set1_epi8('\n');
  while (n >= 32) {
    const size_t rounds = std::min<size_t>(n / 32, 255);
    __m256i sums = _mm256_setzero_si256();
    for (size_t r = 0; r < rounds; ++r, p += 32) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(bytes, lf));
    }
    n -= rounds * 32;
    const __m256i wide = _mm256_sad_epu8(sums, _mm256_setzero_si256());
    count += static_cast<uint64_t>(_mm256_extract_epi64(wide, 0)) +
             static_cast<uint64_t>(_mm256_extract_epi64(wide, 1)) +
             static_cast<uint64_t>(_mm256_extract_epi64(wide, 2)) +
             static_cast<uint64_t>(_mm256_extract_epi64(wide, 3));
  }
  return count + CountLineFeedsPlain(p, n);
}
#endif

}  // namespace

uint64_t CountLineFeeds(const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return CountLineFeedsAvx2(p, n);
  return CountLineFeedsSse2(p, n);
#else
  return CountLineFeedsPlain(p, n);
#endif
}

void LineMarks::Count(const uint8_t* bytes, size_t n, uint64_t at) {
  To = at + n;
  const uint64_t found = CountLineFeeds(bytes, n);
  // Without an LF the line start found in an earlier run still holds; past this line memrchr
  // always finds one.
  if (found == 0) return;
  LineFeeds += found;
  const auto* lf = static_cast<const uint8_t*>(memrchr(bytes, '\n', n));
  // For "ab", LF, "cd" at position 100 the LF is at 102, so the line starts at 103 and To is 105.
  LastLineStart = at + static_cast<uint64_t>(lf - bytes) + 1;
}

}  // namespace drk
