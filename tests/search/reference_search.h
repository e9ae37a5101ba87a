// The search written down as plainly as it is described: every position in turn, every byte
// compared after folding a to z into A to Z, "?" in the pattern matching any byte. The fast
// search is checked against it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace drk::test {

inline char ReferenceFold(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// FindPattern: 1-based positions, 0 for none.
inline int64_t ReferenceFindPattern(int64_t start, std::string_view text,
                                    std::string_view pattern) {
  if (start < 1 || text.empty() || start > static_cast<int64_t>(text.size())) return 0;
  if (pattern.empty()) return start;
  for (size_t p = static_cast<size_t>(start - 1); p + pattern.size() <= text.size(); ++p) {
    bool all = true;
    for (size_t i = 0; i < pattern.size() && all; ++i) {
      all = pattern[i] == '?' || ReferenceFold(pattern[i]) == ReferenceFold(text[p + i]);
    }
    if (all) return static_cast<int64_t>(p + 1);
  }
  return 0;
}

// FindInFile on a file holding `contents`: a start below 1 counts as 1; a file shorter than the
// pattern, or a start beyond its end, finds nothing.
inline int64_t ReferenceFindInFile(std::string_view contents, std::string_view pattern,
                                   int64_t start) {
  const auto size = static_cast<int64_t>(contents.size());
  start = std::max<int64_t>(start, 1);
  if (size < 1 || static_cast<int64_t>(pattern.size()) > size || start > size) return 0;
  return ReferenceFindPattern(start, contents, pattern);
}

// FindInFileBackward on a file holding `contents`: the last match that begins before `before`
// (1-based) and lies whole in the file, or 0.
inline int64_t ReferenceFindInFileBackward(std::string_view contents, std::string_view pattern,
                                           int64_t before) {
  int64_t last = 0;
  for (int64_t at = 1;; at = last + 1) {
    const int64_t found = ReferenceFindInFile(contents, pattern, at);
    if (found == 0 || found >= before) return last;
    last = found;
  }
}

}  // namespace drk::test
