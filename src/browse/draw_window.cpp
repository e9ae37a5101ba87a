#include "browse/draw_window.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "machine/cp437.h"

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

TextEncoding TextEncodingOf(std::span<const uint8_t> firstBuffer, bool full) {
  return LooksLikeUtf8(firstBuffer, full) ? TextEncoding::kUtf8 : TextEncoding::kCp437;
}

namespace {

// The composition state of the row being built, and the rows shown so far.
class RowComposer {
 public:
  RowComposer(ViewCursor& view, Screen& screen, RowBuffer& row, RowPlane& plane,
              const TextForm& form, LongLines& longLines, const MarkupColours* marks)
      : view_(view),
        s_(view.state()),
        screen_(screen),
        row_(row),
        plane_(plane),
        lineEnds_(form.lineEnds),
        utf8_(form.encoding == TextEncoding::kUtf8),
        marks_(marks != nullptr),
        longLines_(longLines),
        height_(WindowHeight(s_)),
        width_(WindowWidth(s_)) {
    if (marks_) reader_.emplace(ReaderOptions{true, form.encoding, *marks});
    attrs_.fill(TextAttr());
  }

  void Run() {
    lineStart_ = view_.FilePosition();
    FullReset();
    ShownUnit unit;
    while (shown_ < height_) {
      if (!NextUnit(unit)) {
        EndOfData();
        return;
      }
      attr_ = unit.attr;
      if (unit.kind == ShownUnit::Kind::kTab && s_.TabWidth != 0) {
        if (!Tab()) return;
      } else if (unit.kind == ShownUnit::Kind::kLineFeed) {
        lineStart_ = unit.offset + 1;
        ShowRow();
        if (lineEnds_ == LineEnds::kUnix) {
          FullReset();
        } else {  // a lone LF leaves the write position where it is: the rows step right
          skip_ = std::max<int>(0, s_.ColOffset);
          s_.TabCol = 0;
          markCell_ = -1;
        }
      } else if (unit.length > 1) {  // a well-formed UTF-8 character of more than one byte
        TakeCharacter(code_);
        if (write_ == width_ && !RowFull()) return;
      } else if (skip_ > 0) {
        --skip_;
        AdvanceTabCol();
      } else if (unit.kind == ShownUnit::Kind::kCarriageReturn) {
        BlankToEdge();
        FullReset();
      } else {
        if (utf8_) Claim(write_, 1);
        markCell_ = write_;
        Store(unit.bytes[0]);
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
    markCell_ = -1;
  }

  // A UTF-8 character of more than one byte: passed over, joined to the cell before it or
  // stored, as its cells say.
  void TakeCharacter(char32_t code) {
    switch (CellKindOf(code)) {
      case CellKind::kInvisible:
        break;
      case CellKind::kMark:
        JoinMark(code);
        break;
      case CellKind::kControl:
        Place(kReplacementCharacter, 1);
        break;
      case CellKind::kNarrow:
        Place(code, 1);
        break;
      case CellKind::kWide:
        Place(code, 2);
        break;
    }
  }

  // The next unit the text shows, read on from the cursor, with the code point of a UTF-8
  // character of more than one byte in `code_`; false at the end of the data.
  bool NextUnit(ShownUnit& unit) { return marks_ ? NextMarkedUnit(unit) : NextPlainUnit(unit); }

  // Without the marks every byte is a unit by itself, but for the bytes of a well-formed UTF-8
  // character, which are one. An ill-formed byte of UTF-8 text is one unit, and the bytes read
  // after it to tell are read again.
  bool NextPlainUnit(ShownUnit& unit) {
    const int b = view_.NextByte();
    if (b == kEndOfData) return false;
    unit.kind = b == '\t'   ? ShownUnit::Kind::kTab
                : b == '\r' ? ShownUnit::Kind::kCarriageReturn
                : b == '\n' ? ShownUnit::Kind::kLineFeed
                            : ShownUnit::Kind::kCharacter;
    unit.length = 1;
    unit.bytes[0] = static_cast<uint8_t>(b);
    unit.attr = TextAttr();
    if (b == '\n') unit.offset = view_.FilePosition() - 1;
    if (b < 0x80 || !utf8_) return true;
    size_t have = 1;
    Utf8Char c = DecodeUtf8(unit.bytes.data(), have);
    while (c.length == 0) {
      const int next = view_.NextByte();
      if (next < 0) break;
      unit.bytes[have++] = static_cast<uint8_t>(next);
      c = DecodeUtf8(unit.bytes.data(), have);
    }
    if (!c.wellFormed) {
      for (size_t i = 1; i < have; ++i) view_.PrevByte();
      return true;
    }
    unit.length = static_cast<uint8_t>(c.length);
    code_ = c.code;
    return true;
  }

  // With the marks the reader takes the bytes and decides the units.
  bool NextMarkedUnit(ShownUnit& unit) {
    while (!reader_->Next(unit)) {
      if (ended_) return false;
      const uint64_t at = view_.FilePosition();
      const int b = view_.NextByte();
      if (b == kEndOfData) {
        reader_->Finish();
        ended_ = true;
      } else {
        reader_->Feed(static_cast<uint8_t>(b), at);
      }
    }
    if (unit.length > 1) code_ = DecodeUtf8(unit.bytes.data(), unit.length).code;
    return true;
  }

  uint8_t TextAttr() const { return static_cast<uint8_t>(s_.TextAttr & 0xFF); }

  // A cell at the write position, in the attribute of the unit it shows.
  void Store(uint8_t character) {
    attrs_[write_] = attr_;
    row_[write_++] = character;
  }

  // A character of `cells` cells at the write position, or passed over while the skip lasts. A
  // wide character of which only one cell is shown, at either edge, leaves that cell blank.
  void Place(char32_t code, int cells) {
    for (int i = 0; i < cells; ++i) AdvanceTabCol();
    markCell_ = -1;
    if (skip_ >= cells) {
      skip_ -= cells;
      return;
    }
    if (skip_ > 0 || write_ + cells > width_) {
      skip_ = 0;
      Claim(write_, 1);
      Store(0);
      return;
    }
    Claim(write_, cells);
    markCell_ = write_;
    const std::optional<uint8_t> byte = cells == 1 ? Cp437FromUnicode(code) : std::nullopt;
    if (byte) {
      Store(*byte);
      return;
    }
    plane_[write_].base = code;
    Store(kPlaneStandIn);
    if (cells == 2) {
      plane_[write_].base = kPlaneWideTail;
      Store(kPlaneStandIn);
    }
  }

  // A combining mark goes onto the cell of the character before it, which then shows from the
  // plane; a mark with no cell of this row before it (at the row's start, after a blank or a
  // character passed over) is not shown, nor are marks beyond the two a cell holds.
  void JoinMark(char32_t mark) {
    if (markCell_ < 0) return;
    PlaneCell& cell = plane_[markCell_];
    if (cell.base == 0) {
      cell.base = row_[markCell_] == 0 ? U' ' : Cp437Glyph(row_[markCell_]);
      row_[markCell_] = kPlaneStandIn;
    }
    for (char32_t& slot : cell.marks) {
      if (slot == 0) {
        slot = mark;
        return;
      }
    }
  }

  // Cells [at, at + count) are about to be written: a wide character that has one of its cells
  // there loses the other too, so that no half of one is left on the row.
  void Claim(int at, int count) {
    if (at < width_ && plane_[at].base == kPlaneWideTail) Clear(at - 1);
    const int end = at + count;
    if (end < width_ && plane_[end].base == kPlaneWideTail) Clear(end);
    std::fill(plane_.begin() + at, plane_.begin() + end, PlaneCell{});
  }

  void Clear(int at) {
    row_[at] = 0;
    attrs_[at] = TextAttr();
    plane_[at] = {};
  }

  void AdvanceTabCol() {
    ++s_.TabCol;
    if (s_.TabCol == s_.TabWidth) s_.TabCol = 0;
  }

  void BlankToEdge() {
    if (utf8_) {
      Claim(write_, 0);
      std::fill(plane_.begin() + write_, plane_.begin() + width_, PlaneCell{});
    }
    std::fill(row_.begin() + write_, row_.begin() + width_, 0);
    std::fill(attrs_.begin() + write_, attrs_.begin() + width_, TextAttr());
  }

  // The row's cells into video memory, and their plane entries beside them, which clears what
  // an earlier drawing left there. Only the entries that change are written, so that drawing a
  // PC file leaves the plane's memory untouched.
  void ShowRow() {
    const int row = s_.TopRow + shown_;
    if (marks_) {
      ShowCells(row);
    } else {
      const std::string_view cells(reinterpret_cast<const char*>(row_.data()), width_);
      screen_.PrintAt(cells, row, s_.LeftCol, TextAttr());
    }
    const std::span<PlaneCell> entries =
        screen_.PlaneCellsAt(screen_.CellAddress(row, s_.LeftCol), width_);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] != plane_[i]) entries[i] = plane_[i];
    }
    row_.fill(0);
    if (marks_) attrs_.fill(TextAttr());
    if (utf8_) plane_.fill({});
    ++shown_;
  }

  // The row's cells, each in its own attribute, as PrintAt writes them (255: the character
  // alone).
  void ShowCells(int row) {
    VideoAddress at = screen_.CellAddress(row, s_.LeftCol);
    for (int i = 0; i < width_; ++i) {
      if (attrs_[i] == 255) {
        screen_.VideoWriteByte(at, row_[i]);
        at.offset += 1;
      } else {
        screen_.VideoWriteWord(at, static_cast<uint16_t>(attrs_[i] << 8 | row_[i]));
      }
    }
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
    if (utf8_) Claim(write_, cells);
    std::fill(row_.begin() + write_, row_.begin() + write_ + cells, 0);
    std::fill(attrs_.begin() + write_, attrs_.begin() + write_ + cells, attr_);
    write_ += cells;
    s_.TabCol = 0;
    markCell_ = -1;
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
    // The reader may hold bytes read ahead, up to the line's LF at most.
    if (reader_ && reader_->DropThroughLineFeed()) {
      lineStart_ = view_.FilePosition();
      return true;
    }
    if (ended_) return false;
    if (const auto end = longLines_.Find(lineStart_)) {
      if (end->endOfData || !view_.MoveTo(end->next)) return false;
      lineStart_ = end->next;
      return true;
    }
    const uint64_t slidFrom = s_.UpperHalfPos;
    const bool passed = view_.SkipPastLineFeed();
    const uint64_t at = view_.FilePosition();
    if (s_.UpperHalfPos != slidFrom) {
      const std::optional<uint64_t> size = view_.FileSize();
      if (size && (passed || at == *size)) longLines_.Keep(lineStart_, {at, !passed}, *size);
    }
    lineStart_ = at;
    return passed;
  }

  ViewCursor& view_;
  BrowseState& s_;
  Screen& screen_;
  RowBuffer& row_;
  RowPlane& plane_;
  const LineEnds lineEnds_;
  const bool utf8_;
  const bool marks_;  // the text's marks are read: each cell has an attribute of its own
  // With the marks only: a drawing without them neither builds the reader nor asks it.
  std::optional<SequenceReader> reader_;
  LongLines& longLines_;
  const int height_;
  const int width_;
  int shown_ = 0;
  int write_ = 0;
  int skip_ = 0;
  std::array<uint8_t, kRowCells> attrs_{};  // beside the RowBuffer: each cell's attribute
  uint8_t attr_ = 0;                        // the attribute of the unit being drawn
  char32_t code_ = 0;                       // the UTF-8 character of more than one byte
  bool ended_ = false;                      // the cursor met the end of the data
  int markCell_ = -1;       // the cell of the character last stored, which a combining mark joins
  uint64_t lineStart_ = 0;  // file position of the first byte of the line being composed
};

}  // namespace

void DrawWindow(ViewCursor& view, Screen& screen, Input& input, RowBuffer& row, RowPlane& plane,
                const TextForm& form, LongLines& longLines, const MarkupColours* marks) {
  BrowseState& s = view.state();
  // The ends kept hold while the file keeps its size: one that grew or shrank is read afresh.
  if (!longLines.Empty()) {
    const std::optional<uint64_t> size = view.FileSize();
    if (!size || !longLines.Holds(*size)) longLines.Forget();
  }
  // Drawing passes over the rest of every over-long row up to its LF, so with lines of some
  // tens of kilobytes the top line's start can slide out of the buffer. The top line stays
  // what it was: the buffer is read again around it when it has gone. When that read fails,
  // the view starts again at the file's start, and the window is drawn once more from there.
  for (int pass = 0; pass < 2; ++pass) {
    input.MouseHide();
    view.SetCursor(s.TopPos);
    const uint64_t top = view.FilePosition();
    if (WindowWidth(s) > 0) RowComposer(view, screen, row, plane, form, longLines, marks).Run();
    input.MouseShow();
    s.TopPos = static_cast<uint16_t>(view.Relocate(top));
    if (view.FilePositionOf(s.TopPos) == top) break;
  }
}

}  // namespace drk
