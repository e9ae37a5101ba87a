// Where the lines too long for the buffer end, as drawing found them, so that drawing the same
// window again (after a scroll, a redraw, a key that does not move it) does not read such a line
// to its end once more: a key then costs what the window shows, not the length of its lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace drk {

class LongLines {
 public:
  // Where the line that starts at a file position ends: the start of the next line, or the end
  // of the data (`next` is then the file's size).
  struct End {
    uint64_t next = 0;
    bool endOfData = false;
  };

  std::optional<End> Find(uint64_t lineStart) const;
  // Keeps the end of the line at `lineStart`, found in a file of `fileSize` bytes. A file of
  // another size drops every end kept before.
  void Keep(uint64_t lineStart, End end, uint64_t fileSize);
  // True while the ends kept were found in a file of `fileSize` bytes; drops them otherwise.
  bool Holds(uint64_t fileSize);
  bool Empty() const { return used_ == 0; }
  void Forget() { used_ = 0; }

 private:
  struct Entry {
    uint64_t lineStart = 0;
    End end;
  };
  // More than a window has rows; the oldest end goes first when all are in use.
  static constexpr size_t kEntries = 32;

  std::array<Entry, kEntries> entries_{};
  size_t used_ = 0;
  size_t next_ = 0;
  uint64_t fileSize_ = 0;
};

}  // namespace drk
