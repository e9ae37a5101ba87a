#include "browse/view_cursor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "search/line_marks.h"

namespace drk {

namespace {

constexpr uint32_t kSize = kViewBufferSize;
constexpr uint32_t kHalf = kViewHalfSize;

}  // namespace

void ViewCursor::SetCursor(uint32_t offset) {
  cursor_ = std::min({offset, kSize, uint32_t{s_.DataEnd}});
}

uint64_t ViewCursor::FilePositionOf(uint32_t offset) const {
  return s_.UpperHalfPos == 0 ? offset : s_.UpperHalfPos - kHalf + offset;
}

uint32_t ViewCursor::Limit() const {
  return std::min<uint32_t>(s_.DataEnd, kSize);
}

std::optional<uint32_t> ViewCursor::Bring(uint64_t position) {
  if (s_.UpperHalfPos != kNothingLoaded) {
    const uint64_t first = FilePositionOf(0);
    if (position >= first && position - first <= Limit()) {
      return static_cast<uint32_t>(position - first);
    }
  }
  // The position has left the buffer (a line longer than half of it was passed over): read
  // the buffer afresh with the position in its upper half, so that the lower half still holds
  // the bytes before it, as after an ordinary forward slide.
  uint64_t offset = position;
  if (position < kSize) {
    s_.UpperHalfPos = 0;
    ReadAt(0, 0, kSize);
  } else {
    const uint64_t upper = position & ~uint64_t{kHalf - 1};
    ReadAt(upper - kHalf, 0, kSize);
    s_.UpperHalfPos = upper;
    offset = position - upper + kHalf;
  }
  if (offset > Limit()) return std::nullopt;
  return static_cast<uint32_t>(offset);
}

uint32_t ViewCursor::Relocate(uint64_t position) {
  if (const std::optional<uint32_t> offset = Bring(position)) return *offset;
  // The read came up short of the position (it failed, or the file has shrunk): the line
  // counted to cannot be shown. The view starts again at the file's start, line 1, rather
  // than show part of a line under a number that is not its own.
  if (s_.UpperHalfPos != 0) {
    s_.UpperHalfPos = 0;
    ReadAt(0, 0, kSize);
  }
  s_.LineNo = 1;
  return 0;
}

bool ViewCursor::MoveTo(uint64_t position) {
  const std::optional<uint32_t> offset = Bring(position);
  cursor_ = offset.value_or(Limit());
  return offset.has_value();
}

std::optional<uint64_t> ViewCursor::FileSize() {
  if (!handle_) return std::nullopt;
  const DosSeekReply end = dos_.Seek(*handle_, kSeekFromEnd, 0);
  if (end.carry) return std::nullopt;
  return end.position;
}

void ViewCursor::ReadAt(uint64_t position, uint32_t offset, uint32_t count) {
  uint32_t got = 0;
  // A seek that fails leaves the file pointer where the last read ended, and a read from there
  // would put bytes of another part of the file at this offset: the chunk then counts as the
  // end of the data, as a failed read does.
  if (handle_ && !dos_.Seek(*handle_, kSeekFromStart, static_cast<int64_t>(position)).carry) {
    const DosReply reply = dos_.Read(*handle_, buf_.data() + offset, static_cast<uint16_t>(count));
    if (!reply.carry) got = std::min<uint32_t>(reply.ax, count);
  }
  s_.DataEnd = kEndNotInBuffer;
  if (got < count) s_.DataEnd = static_cast<uint16_t>(offset + got);
}

void ViewCursor::ReadChunk(uint32_t offset, uint32_t count) {
  ReadAt(s_.UpperHalfPos, offset, count);
}

void ViewCursor::LoadFileStart() {
  s_.LineNo = 1;
  s_.ColOffset = 0;
  cursor_ = 0;
  if (s_.UpperHalfPos != 0) {
    s_.UpperHalfPos = 0;
    ReadChunk(0, kSize);
  }
}

void ViewCursor::SlideForward() {
  std::memcpy(buf_.data(), buf_.data() + kHalf, kHalf);
  cursor_ = kHalf;
  s_.TopPos = static_cast<uint16_t>(s_.TopPos - kHalf);
  if (s_.UpperHalfPos == 0) s_.UpperHalfPos += kHalf;
  s_.UpperHalfPos += kHalf;
  ReadChunk(kHalf, kHalf);
}

std::optional<uint64_t> ViewCursor::LineFeedsUpTo(uint64_t position) {
  const uint64_t here = FilePosition();
  if (position < here) return std::nullopt;
  uint64_t count = 0;
  uint32_t from = cursor_;
  for (;;) {
    const uint32_t limit = Limit();
    if (position <= FilePositionOf(limit)) {
      return count + CountLineFeeds(buf_.data() + from, position - FilePositionOf(from));
    }
    // A slide would drop the cursor's line, or the data ends before the position.
    if (cursor_ < kHalf || limit < kSize || s_.DataEnd < kSize) return std::nullopt;
    count += CountLineFeeds(buf_.data() + from, limit - from);
    const uint32_t kept = cursor_ - kHalf;
    SlideForward();
    cursor_ = kept;
    from = kHalf;
  }
}

// Returns false when the bytes before the buffer could not all be read again (the file has
// shrunk or gone): the buffer then holds the file's start afresh and the cursor is 0, so that
// nothing the file no longer holds is handed out and the backward scans end.
bool ViewCursor::SlideBackward() {
  const uint16_t oldEnd = s_.DataEnd;
  std::memcpy(buf_.data() + kHalf, buf_.data(), kHalf);
  cursor_ = kHalf;
  s_.TopPos = static_cast<uint16_t>(s_.TopPos + kHalf);
  s_.UpperHalfPos -= kHalf;
  if (s_.UpperHalfPos != 0) s_.UpperHalfPos -= kHalf;
  ReadChunk(0, kHalf);
  if (s_.UpperHalfPos != 0) s_.UpperHalfPos += kHalf;
  if (s_.DataEnd != kEndNotInBuffer) {
    s_.UpperHalfPos = 0;
    ReadChunk(0, kSize);
    cursor_ = 0;
    return false;
  }
  if (oldEnd < kHalf) s_.DataEnd = static_cast<uint16_t>(oldEnd + kHalf);
  return true;
}

int ViewCursor::NextByte() {
  for (;;) {
    if (cursor_ >= s_.DataEnd) return kEndOfData;
    if (cursor_ < kSize) return buf_[cursor_++];
    SlideForward();
  }
}

int ViewCursor::PrevByte() {
  if (cursor_ == 0) {
    if (s_.UpperHalfPos == 0 || !SlideBackward()) return kStartOfFile;
  }
  return buf_[--cursor_];
}

bool ViewCursor::SkipPastLineFeed() {
  for (;;) {
    const uint32_t limit = Limit();
    if (cursor_ < limit) {
      const void* lf = std::memchr(buf_.data() + cursor_, '\n', limit - cursor_);
      if (lf != nullptr) {
        cursor_ = static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - buf_.data()) + 1;
        return true;
      }
      cursor_ = limit;
    }
    if (cursor_ >= s_.DataEnd) return false;
    SlideForward();
  }
}

void ViewCursor::AddLines(uint64_t count) {
  // LineNo keeps its 32 bits; past two thousand million lines it stays at the largest number
  // rather than turning negative, which would read as the end of the file.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const uint64_t room = static_cast<uint64_t>(kMax - s_.LineNo);
  s_.LineNo = count >= room ? kMax : s_.LineNo + static_cast<int32_t>(count);
}

LineStep ViewCursor::LineDown() {
  if (s_.LineNo < 0) return LineStep::EndOfData;
  const uint64_t start = FilePosition();
  if (SkipPastLineFeed()) {
    AddLines(1);
    return LineStep::Moved;
  }
  if (FilePosition() == start) {
    LineUp();  // from the empty position after a final LF back to the last line of text
  } else {
    cursor_ = Relocate(start);
  }
  MarkEnd();
  return LineStep::EndOfData;
}

LineStep ViewCursor::LineUp() {
  if (s_.LineNo >= 0) {
    --s_.LineNo;
  } else {
    ++s_.LineNo;
  }
  PrevByte();
  for (;;) {
    if (cursor_ > 0) {
      const void* lf = memrchr(buf_.data(), '\n', cursor_);
      if (lf != nullptr) {
        cursor_ = static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - buf_.data()) + 1;
        return LineStep::Moved;
      }
      cursor_ = 0;
    }
    if (s_.UpperHalfPos == 0 || !SlideBackward()) {
      s_.LineNo = 1;
      return LineStep::StartOfFile;
    }
  }
}

// The buffer as NextByte's slides would have left it at the end of the data: the end in the
// upper half, or just past it, the bytes before it in the lower half, and nothing read beyond
// the end.
void ViewCursor::PlaceEnd(uint64_t end) {
  const uint64_t upper = end & ~uint64_t{kHalf - 1};
  const auto upTo = static_cast<uint32_t>(end - (upper - kHalf));
  s_.UpperHalfPos = upper;
  ReadAt(upper - kHalf, 0, upTo);
  if (s_.DataEnd == kEndNotInBuffer) s_.DataEnd = static_cast<uint16_t>(upTo);
}

void ViewCursor::LineDownToEnd() {
  if (s_.LineNo < 0) return;
  LineMarks passed;
  passed.LastLineStart = FilePosition();
  const uint32_t limit = Limit();
  if (cursor_ < limit) passed.Count(buf_.data() + cursor_, limit - cursor_, FilePosition());
  cursor_ = limit;
  uint64_t end = FilePosition();
  if (cursor_ < s_.DataEnd) {
    // The rest of the file a whole buffer at a time, until a read comes back short (a failed
    // one ends the data where it would have begun).
    uint32_t got = kSize;
    while (got == kSize) {
      ReadAt(end, 0, kSize);
      got = s_.DataEnd == kEndNotInBuffer ? kSize : s_.DataEnd;
      passed.Count(buf_.data(), got, end);
      end += got;
    }
    PlaceEnd(end);
    cursor_ = s_.DataEnd;
  }
  AddLines(passed.LineFeeds);
  const bool endsWithLineFeed = end == passed.LastLineStart;
  cursor_ = Relocate(passed.LastLineStart);
  if (endsWithLineFeed) LineUp();
  MarkEnd();
}

// The rest of the buffer from the cursor and the buffers after it, each read whole, straight
// in, with their LFs counted at once, until `stop` (the file position where the buffer just read
// ends, and the count with that buffer) says that buffer holds where the move ends, which then
// stays as a slide would have brought it, or the end of the data comes first. The cursor goes to
// the last line start passed before that buffer, LineNo counting the lines passed, which this
// returns.
template <typename Stop>
uint64_t ViewCursor::PassBuffers(Stop stop) {
  LineMarks passed;
  passed.LastLineStart = FilePosition();
  const uint32_t limit = Limit();
  if (cursor_ < limit) passed.Count(buf_.data() + cursor_, limit - cursor_, FilePosition());
  uint64_t end = FilePositionOf(limit);
  for (;;) {
    ReadAt(end, 0, kSize);
    s_.UpperHalfPos = end + kHalf;
    const uint32_t got = s_.DataEnd == kEndNotInBuffer ? kSize : s_.DataEnd;
    if (got < kSize) {
      PlaceEnd(end + got);
      break;
    }
    LineMarks with = passed;
    with.Count(buf_.data(), got, end);
    if (stop(end + got, with)) break;
    passed = with;
    end += got;
  }
  AddLines(passed.LineFeeds);
  cursor_ = Relocate(passed.LastLineStart);
  return passed.LineFeeds;
}

void ViewCursor::LineDownTo(uint64_t target, const LineMarks& known) {
  if (s_.LineNo < 0) return;
  if (PassKnownLines(target, known)) return;
  // While the buffer lies wholly before the target, the buffers are passed whole until one holds
  // the target.
  const uint32_t limit = Limit();
  if (FilePositionOf(limit) <= target && limit < s_.DataEnd) {
    PassBuffers([&](uint64_t readEnd, const LineMarks&) { return readEnd > target; });
  }
  // The rest, within the buffer, line by line.
  while (FilePosition() < target && s_.LineNo >= 0) {
    if (LineDown() == LineStep::EndOfData) break;
    if (FilePosition() > target) {
      LineUp();
      break;
    }
  }
}

LineStep ViewCursor::LineDownToLine(uint64_t line) {
  if (s_.LineNo < 0) return LineStep::EndOfData;
  uint64_t left = line > static_cast<uint64_t>(s_.LineNo) ? line - s_.LineNo : 0;
  // While the line lies beyond the buffer, the buffers are passed whole until one holds the LF
  // before it.
  const uint32_t limit = Limit();
  if (left > 0 && limit < s_.DataEnd &&
      CountLineFeeds(buf_.data() + cursor_, limit - cursor_) < left) {
    left -= PassBuffers([&](uint64_t, const LineMarks& with) { return with.LineFeeds >= left; });
  }
  if (left == 0) return LineStep::Moved;
  // The rest, within the buffer, line by line.
  for (; left > 0; --left) {
    if (LineDown() == LineStep::EndOfData) return LineStep::EndOfData;
  }
  // The empty place after a final LF holds no byte: the next step goes back to the last line
  // and marks the end, as for any line past it.
  if (NextByte() == kEndOfData) return LineDown();
  PrevByte();
  return LineStep::Moved;
}

// The lines a search counted on its way to `target` are passed at once when they begin where
// the cursor is, or when the bytes between the cursor and them are in the buffer, which are then
// counted here; otherwise the move counts them all itself. True when the count reached `target`:
// the cursor is then on the last line start at or before it, where the steps line by line would
// have stopped (the end of the data, if that line has no LF, is marked by the drawing that
// follows, as those steps would have marked it).
bool ViewCursor::PassKnownLines(uint64_t target, const LineMarks& known) {
  const uint64_t here = FilePosition();
  if (known.To == 0 || known.To > target || known.From < here ||
      known.From > FilePositionOf(Limit())) {
    return false;
  }
  const uint8_t* run = buf_.data() + cursor_;
  const auto gap = static_cast<size_t>(known.From - here);
  const uint64_t between = CountLineFeeds(run, gap);
  AddLines(between + known.LineFeeds);
  if (known.LineFeeds > 0) {
    cursor_ = Relocate(known.LastLineStart);
  } else if (between > 0) {
    const auto* lf = static_cast<const uint8_t*>(memrchr(run, '\n', gap));
    cursor_ += static_cast<uint32_t>(lf - run) + 1;
  }
  return known.To == target;
}

void ViewCursor::MarkEnd() {
  if (s_.LineNo >= 0) s_.LineNo = static_cast<int32_t>(0u - static_cast<uint32_t>(s_.LineNo));
}

void ViewCursor::UnmarkEnd() {
  if (s_.LineNo < 0) s_.LineNo = static_cast<int32_t>(0u - static_cast<uint32_t>(s_.LineNo));
}

}  // namespace drk
