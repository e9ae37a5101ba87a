// What a search learnt of the lines it read on its way to a match, so that the move to the match
// does not read those bytes again and count their line ends a second time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drk {

// Bytes [From, To) of the file hold LineFeeds LF bytes, the last of them just before
// LastLineStart. A search that finds a match at 0-based position M counts up to To = M + 1, so
// that LastLineStart is the start of the line the move to the match brings to the top (the line
// after the match's first byte when that byte is an LF). Nothing is known while To is 0.
struct LineMarks {
  uint64_t From = 0;
  uint64_t To = 0;
  uint64_t LineFeeds = 0;
  uint64_t LastLineStart = 0;  // meaningful while LineFeeds is above 0

  // Counts the LFs of `n` bytes that stand in the file from position `at` on, extending To.
  void Count(const uint8_t* bytes, size_t n, uint64_t at);
};

// The number of LF bytes in a run, with the widest vectors the processor has.
uint64_t CountLineFeeds(const uint8_t* p, size_t n);

}  // namespace drk
