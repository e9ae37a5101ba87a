#include "browse/draw_window.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace drk {

int WindowHeight(const BrowseState& s) {
  return std::max(0, s.BottomRow - s.TopRow + 1);
}

// A window wider than the RowBuffer shows its first 80 columns; the columns to their right
// are not written.
int WindowWidth(const BrowseState& s) {
  return std::clamp(s.RightCol - s.LeftCol + 1, 0, kRowCells);
}

LineEnds LineEndsOf(std::span<const uint8_t> firstBuffer) {
  const bool lineFeed = std::memchr(firstBuffer.data(), '\n', firstBuffer.size()) != nullptr;
  const bool carriageReturn = std::memchr(firstBuffer.data(), '\r', firstBuffer.size()) != nullptr;
  return lineFeed && !carriageReturn ? LineEnds::kUnix : LineEnds::kPc;
}

namespace {

// The composition state of the row being built, and the rows shown so far.
class RowComposer {
 public:
  RowComposer(ViewCursor& view, Screen& screen, RowBuffer& row, LineEnds lineEnds,
              LongLines* longLines)
      : view_(view),
        s_(view.state()),
        screen_(screen),
        row_(row),
        lineEnds_(lineEnds),
        longLines_(longLines),
        height_(WindowHeight(s_)),
        width_(WindowWidth(s_)) {}

  void Run() {
    lineStart_ = view_.FilePosition();
    FullReset();
    while (shown_ < height_) {
      const int b = view_.NextByte();
      if (b == kEndOfData) {
        EndOfData();
        return;
      }
      if (b == '\t' && s_.TabWidth != 0) {
        if (!Tab()) return;
      } else if (b == '\n') {
        lineStart_ = view_.FilePosition();
        ShowRow();
        if (lineEnds_ == LineEnds::kUnix) {
          FullReset();
        } else {  // a lone LF leaves the write position where it is: the rows step right
          skip_ = std::max<int>(0, s_.ColOffset);
          s_.TabCol = 0;
        }
      } else if (skip_ > 0) {
        --skip_;
        AdvanceTabCol();
      } else if (b == '\r') {
        BlankToEdge();
        FullReset();
      } else {
        row_[write_++] = static_cast<uint8_t>(b);
        AdvanceTabCol();
        if (write_ == width_ && !RowFull()) return;
      }
    }
  }

 private:
  void FullReset() {
    write_ = 0;
    skip_ = std::max<int>(0, s_.ColOffset);
    s_.TabCol = 0;
  }

  void AdvanceTabCol() {
    ++s_.TabCol;
    if (s_.TabCol == s_.TabWidth) s_.TabCol = 0;
  }

  void BlankToEdge() { std::fill(row_.begin() + write_, row_.begin() + width_, 0); }

  void ShowRow() {
    const std::string_view cells(reinterpret_cast<const char*>(row_.data()), width_);
    screen_.PrintAt(cells, s_.TopRow + shown_, s_.LeftCol, s_.TextAttr & 0xFF);
    row_.fill(0);
    ++shown_;
  }

  void EndOfData() {
    view_.MarkEnd();
    BlankToEdge();
    while (shown_ < height_) ShowRow();
  }

  // The tab's cells, cut at the right edge, minus what the skip still covers, stored blank.
  bool Tab() {
    int cells = std::min(s_.TabWidth - s_.TabCol, width_ - write_);
    if (skip_ >= cells) {
      skip_ -= cells;
      cells = 0;
    } else {
      cells -= skip_;
      skip_ = 0;
    }
    std::fill(row_.begin() + write_, row_.begin() + write_ + cells, 0);
    write_ += cells;
    s_.TabCol = 0;
    return write_ < width_ || RowFull();
  }

  // The row is full: it is shown and the rest of its line passed over. False at the end of
  // the data, which has then been drawn.
  bool RowFull() {
    ShowRow();
    if (!PassRestOfLine()) {
      EndOfData();
      return false;
    }
    FullReset();
    return true;
  }

  // Passes over the rest of the current line, up to and including its LF; false at the end of
  // the data. A line whose end an earlier drawing found beyond the buffer is not read again;
  // one whose end lies beyond the buffer now is kept. An end of the data is kept only where the
  // file ends, so that a read that failed is tried again by the next drawing.
  bool PassRestOfLine() {
    if (longLines_ != nullptr) {
      if (const auto end = longLines_->Find(lineStart_)) {
        if (end->endOfData || !view_.MoveTo(end->next)) return false;
        lineStart_ = end->next;
        return true;
      }
    }
    const uint64_t slidFrom = s_.UpperHalfPos;
    const bool passed = view_.SkipPastLineFeed();
    const uint64_t at = view_.FilePosition();
    if (longLines_ != nullptr && s_.UpperHalfPos != slidFrom) {
      const std::optional<uint64_t> size = view_.FileSize();
      if (size && (passed || at == *size)) longLines_->Keep(lineStart_, {at, !passed}, *size);
    }
    lineStart_ = at;
    return passed;
  }

  ViewCursor& view_;
  BrowseState& s_;
  Screen& screen_;
  RowBuffer& row_;
  const LineEnds lineEnds_;
  LongLines* const longLines_;
  const int height_;
  const int width_;
  int shown_ = 0;
  int write_ = 0;
  int skip_ = 0;
  uint64_t lineStart_ = 0;  // file position of the first byte of the line being composed
};

}  // namespace

void DrawWindow(ViewCursor& view, Screen& screen, Input& input, RowBuffer& row, LineEnds lineEnds,
                LongLines* longLines) {
  BrowseState& s = view.state();
  // The ends kept hold while the file keeps its size: one that grew or shrank is read afresh.
  if (longLines != nullptr && !longLines->Empty()) {
    const std::optional<uint64_t> size = view.FileSize();
    if (!size || !longLines->Holds(*size)) longLines->Forget();
  }
  // Drawing passes over the rest of every over-long row up to its LF, so with lines of some
  // tens of kilobytes the top line's start can slide out of the buffer. The top line stays
  // what it was: the buffer is read again around it when it has gone. When that read fails,
  // the view starts again at the file's start, and the window is drawn once more from there.
  for (int pass = 0; pass < 2; ++pass) {
    input.MouseHide();
    view.SetCursor(s.TopPos);
    const uint64_t top = view.FilePosition();
    if (WindowWidth(s) > 0) RowComposer(view, screen, row, lineEnds, longLines).Run();
    input.MouseShow();
    s.TopPos = static_cast<uint16_t>(view.Relocate(top));
    if (view.FilePositionOf(s.TopPos) == top) break;
  }
}

}  // namespace drk
