/*
 * A small table of line ends, searched by line start; its entries share one file size, and another
 * size empties it.
 */
#include "browse/long_lines.h"

namespace drk {

std::optional<LongLines::End> LongLines::Find(uint64_t lineStart) const {
  for (size_t i = 0; i < used_; ++i) {
    if (entries_[i].lineStart == lineStart) return entries_[i].end;
  }
  return std::nullopt;
}

void LongLines::Keep(uint64_t lineStart, End end, uint64_t fileSize) {
  // Called only to drop stale ends, which must happen before fileSize_ is overwritten and the
  // mismatch is lost.
  Holds(fileSize);
  fileSize_ = fileSize;
  for (size_t i = 0; i < used_; ++i) {
    if (entries_[i].lineStart == lineStart) {
      entries_[i].end = end;
      return;
    }
  }
  if (used_ < kEntries) {
    entries_[used_++] = {lineStart, end};
    return;
  }
  entries_[next_] = {lineStart, end};
  // After slot 31 the index returns to 0.
  next_ = (next_ + 1) % kEntries;
}

bool LongLines::Holds(uint64_t fileSize) {
  if (fileSize != fileSize_) Forget();
  return used_ > 0;
}

}  // namespace drk
