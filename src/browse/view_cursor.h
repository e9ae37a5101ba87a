// The engine's one reading position over the view buffer, and the line steps built on it.
//
// The buffer holds at most 32,768 bytes of the file. The cursor walks over it forwards and
// backwards; when it runs off either end, the buffer slides by one half (one block copy, one
// read of 16,384 bytes) and the cursor and TopPos move with the data. Callers see bytes and
// line starts, never the slides. Reads go straight to DOS through the machine layer: a read
// that fails counts as the end of the data and is reported nowhere.
#pragma once

#include <cstdint>
#include <optional>

#include "browse/browse_state.h"
#include "machine/machine.h"
#include "search/line_marks.h"

namespace drk {

inline constexpr int kEndOfData = -1;    // NextByte: no byte at or after the cursor
inline constexpr int kStartOfFile = -2;  // PrevByte: the cursor is at the file's first byte

enum class LineStep { Moved, EndOfData, StartOfFile };

class ViewCursor {
 public:
  // `handle` is the open file, or nothing when the engine holds none (every read then fails).
  ViewCursor(Dos& dos, std::optional<uint16_t> handle, BrowseState& state, ViewBuffer& buffer)
      : dos_(dos), handle_(handle), s_(state), buf_(buffer) {}

  BrowseState& state() { return s_; }
  const ViewBuffer& buffer() const { return buf_; }
  uint32_t cursor() const { return cursor_; }
  // Puts the cursor at a buffer offset, kept inside the buffer and below DataEnd, so that no
  // record the caller hands in can make a step read outside the buffer.
  void SetCursor(uint32_t offset);

  // File position (0-based) of a buffer offset, and of the cursor.
  uint64_t FilePositionOf(uint32_t offset) const;
  uint64_t FilePosition() const { return FilePositionOf(cursor_); }
  // The buffer offset of a file position, reading the buffer afresh around it when the buffer
  // no longer holds it. When that read comes up short of the position (it failed, or the file
  // has become shorter), the buffer holds the file's start, LineNo is 1 and the offset is 0.
  uint32_t Relocate(uint64_t position);
  // Puts the cursor at a file position, reading the buffer afresh around it when the buffer
  // does not hold it. False when that read came up short of it: the cursor is then at the end
  // of the data, as after a read that failed, and the line number is left alone.
  bool MoveTo(uint64_t position);

  // The file's size as DOS tells it now, or nothing when it cannot.
  std::optional<uint64_t> FileSize();

  // Reads `count` bytes from file position UpperHalfPos to buffer offset `offset`; a short
  // read puts DataEnd just past the last byte that came.
  void ReadChunk(uint32_t offset, uint32_t count);
  // The buffer at the file's start (read only when it is not there already), cursor 0,
  // LineNo 1, ColOffset 0.
  void LoadFileStart();

  // The byte at the cursor and the cursor one further, or kEndOfData with the cursor unchanged.
  int NextByte();
  // The cursor one back and the byte there, or kStartOfFile with the cursor unchanged.
  int PrevByte();
  // NextByte up to and including the next LF: true when one was passed, false at the end of
  // the data (the cursor is then at the end).
  bool SkipPastLineFeed();

  // From a line start to the next line start, adding 1 to LineNo. At the end of the data the
  // cursor goes back to the start of the last line that holds a byte, LineNo is marked as the
  // end, and EndOfData is reported. Does nothing while LineNo is negative.
  LineStep LineDown();
  // From a line start to the previous line start, taking 1 from LineNo's magnitude. At the
  // start of the file the cursor is 0, LineNo is 1 and StartOfFile is reported.
  LineStep LineUp();
  // What LineDown repeated until the cursor stops moving leaves: the start of the file's last
  // line that holds a byte, LineNo its number, marked as the end, and the buffer where the
  // slides would have put it. One pass over the rest of the file, a whole buffer per read,
  // that counts the LFs of each read at once and looks back from its end for a line start.
  void LineDownToEnd();
  // What LineDown repeated leaves, from a line start before `target`, while the next line start
  // is not beyond it: the last line start at or before `target` (0-based), or, when no line
  // break follows that start, the start of the file's last line marked as the end. The lines up
  // to the buffer that holds `target` are counted a block at a time, except those that `known`
  // (a search's count on its way to `target`) has counted already.
  void LineDownTo(uint64_t target, const LineMarks& known = {});
  // What LineDown repeated leaves until LineNo is `line`, from a line start whose LineNo is
  // not negative and not above `line`: the start of that line, or, when the file has no byte on
  // it, the start of the file's last line that holds a byte, marked as the end (EndOfData).
  // The lines up to the buffer that holds that line's start are counted a block at a time.
  LineStep LineDownToLine(uint64_t line);

  // The LFs from the cursor up to file position `position`, or nothing when the position lies
  // before the cursor, beyond the data, or further than the buffer reaches with the cursor's
  // byte kept in it. The cursor keeps its file position; the buffer may slide forwards once.
  std::optional<uint64_t> LineFeedsUpTo(uint64_t position);

  void MarkEnd();
  void UnmarkEnd();

 private:
  void SlideForward();
  bool SlideBackward();
  void ReadAt(uint64_t position, uint32_t offset, uint32_t count);
  // The buffer offset of a file position, reading the buffer around it when it is not there;
  // nothing when the read came up short of it.
  std::optional<uint32_t> Bring(uint64_t position);
  void PlaceEnd(uint64_t end);
  uint32_t Limit() const;
  void AddLines(uint64_t count);
  bool PassKnownLines(uint64_t target, const LineMarks& known);
  template <typename Stop>
  uint64_t PassBuffers(Stop stop);

  Dos& dos_;
  std::optional<uint16_t> handle_;
  BrowseState& s_;
  ViewBuffer& buf_;
  uint32_t cursor_ = 0;
};

}  // namespace drk
