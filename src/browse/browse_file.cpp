#include "browse/browse_file.h"

#include <algorithm>
#include <span>

namespace drk {

namespace {

void Repeat(int times, auto step) {
  for (int i = 0; i < times; ++i) step();
}

bool IsMotionKey(int16_t key) {
  return key >= kKeyPgDn && key <= kKeyHome;
}

}  // namespace

void BrowseEngine::BrowseFile(std::string_view fileName, int16_t& key, uint16_t& action,
                              BrowseState& state, ViewBuffer& buffer) {
  if (action >= BrowseClose) {
    Close();
  } else if (action == BrowseQuit) {
    action = BrowseContinue;
  } else {
    record_ = state;
    rowBuffer_.fill(0);
    targetRow_ = -1;
    const uint16_t entry = action;
    bool go = true;
    if (entry == BrowseModal || entry == BrowseOpen) {
      go = Open(fileName, buffer);
    } else if (entry == BrowseRedraw) {
      ViewCursor view = Cursor(buffer);
      Draw(view);
    } else if (record_.TargetLine != 0) {
      GoToLine(buffer);
    } else if (record_.TargetOffset != 0) {
      GoToTarget(buffer);
    } else if (!IsMotionKey(key) && key != kKeyEsc) {
      WatchFile(buffer);
    }
    if (go) {
      KeyStep(key, action, buffer);
      if (action == BrowseQuit) {
        Close();
      } else if (entry != BrowseContinue) {
        action = BrowseContinue;
      }
    }
  }
  record_.TargetOffset = 0;
  record_.TargetLine = 0;
  known_ = {};
  state = record_;
}

// False when the file cannot be opened: the call then ends at once.
bool BrowseEngine::Open(std::string_view fileName, ViewBuffer& buffer) {
  record_.ColOffset = 0;
  record_.TopPos = 0;
  record_.FileHandle = kNoHandle;
  record_.DataEnd = kEndNotInBuffer;
  record_.LineNo = 1;
  record_.TargetOffset = 0;
  record_.UpperHalfPos = kNothingLoaded;
  following_ = false;
  size_.reset();
  if (files_.FileExists(fileName) == 0) return false;

  // An open that DOS refuses although the file exists (no permission to read it, no handle
  // left, another program holds it) ends the call as a missing file does: nothing drawn, Key
  // and Action as they came. The refusal is recorded for DosErrorFlag, so the shell shows its
  // text and leaves. The DOS code is never taken for a handle.
  int16_t handle = -1;
  files_.FileOpenReadOnly(fileName, handle);
  if (handle == -1) return false;
  open_ = static_cast<uint16_t>(handle);
  record_.FileHandle = *open_;
  path_ = fileName;
  longLines_.Forget();
  ViewCursor view = Cursor(buffer);
  view.LoadFileStart();
  TellTextForm(buffer);
  Draw(view);
  const DosSeekReply end = machine_.dos().Seek(*open_, kSeekFromEnd, 0);
  if (!end.carry) size_ = end.position;
  return true;
}

// The line ends and the encoding are told by the first buffer of the file. A file that grows
// (standard input kept as it arrives) may hold few bytes, or none, at its open: until its first
// buffer is full they are told again whenever it is read afresh, so that lines which come later
// show as they would from a file that held them at the open.
void BrowseEngine::TellTextForm(const ViewBuffer& buffer) {
  const size_t loaded = std::min<size_t>(record_.DataEnd, buffer.size());
  const std::span<const uint8_t> first(buffer.data(), loaded);
  form_.lineEnds = LineEndsOf(first);
  form_.encoding = TextEncodingOf(first, loaded == buffer.size());
}

void BrowseEngine::Close() {
  if (!open_) return;
  machine_.dos().Close(*open_);
  open_.reset();
}

void BrowseEngine::KeyStep(int16_t& key, uint16_t& action, ViewBuffer& buffer) {
  KeyboardBios& keyboard = machine_.keyboard();
  for (;;) {
    if (key == kKeyEsc) {
      action = BrowseQuit;
      return;
    }
    if (IsMotionKey(key)) {
      ViewCursor view = Cursor(buffer);
      view.SetCursor(record_.TopPos);
      Motion(key, view);
      record_.TopPos = static_cast<uint16_t>(view.cursor());
      Draw(view);
      if (key == kKeyEnd) following_ = true;
      if (key == kKeyDown || key == kKeyPgDn) following_ = record_.LineNo < 0;
      if (key == kKeyHome || key == kKeyUp || key == kKeyPgUp) following_ = false;
    }
    key = 0;
    if (keyboard.KeyWaiting()) key = KeyCodeFor(keyboard.ReadKey());
    if (action != BrowseModal) return;
  }
}

// A file may grow while it is viewed (what standard input sends is kept as it arrives). A key
// that moves forwards takes it as far as it has come: when the buffer holds the end of the data
// and the file now reaches beyond it, the part of the buffer that holds the end is read again,
// and a window marked as the end may move on. A file that does not grow costs one seek here.
void BrowseEngine::TakeInGrowth(ViewCursor& view) {
  BrowseState& s = record_;
  if (!open_ || s.DataEnd == kEndNotInBuffer) return;
  const DosSeekReply end = machine_.dos().Seek(*open_, kSeekFromEnd, 0);
  if (end.carry) return;
  size_ = end.position;
  if (end.position > view.FilePositionOf(s.DataEnd)) ReadGrownEnd(view);
}

// The part of the buffer that holds the end of the data, read again now that the file reaches
// beyond it; the window is no longer marked as the end. False when the end lies where no read
// of a half can reach it.
bool BrowseEngine::ReadGrownEnd(ViewCursor& view) {
  BrowseState& s = record_;
  if (s.UpperHalfPos != 0 && s.DataEnd < kViewHalfSize) return false;
  const uint16_t held = s.DataEnd;
  if (s.UpperHalfPos == 0) {
    view.ReadChunk(0, kViewBufferSize);
  } else {
    view.ReadChunk(kViewHalfSize, kViewHalfSize);
  }
  // A read that fails or comes up short takes nothing away: the bytes the buffer held are
  // still there, and still the file's own.
  if (s.DataEnd < held) s.DataEnd = held;
  if (s.UpperHalfPos == 0) TellTextForm(view.buffer());
  view.UnmarkEnd();
  return true;
}

void BrowseEngine::Motion(int16_t key, ViewCursor& view) {
  BrowseState& s = record_;
  const int height = WindowHeight(s);
  if (key == kKeyEnd || key == kKeyDown || key == kKeyPgDn) TakeInGrowth(view);
  switch (key) {
    case kKeyHome:
      if (StartIsStale(view)) {
        s.UpperHalfPos = kNothingLoaded;
        view.LoadFileStart();
        TellTextForm(view.buffer());
      } else {
        view.LoadFileStart();
      }
      break;
    case kKeyUp:
      view.UnmarkEnd();
      view.LineUp();
      break;
    case kKeyPgUp:
      view.UnmarkEnd();
      Repeat(height, [&] { view.LineUp(); });
      break;
    case kKeyLeft:
      if (s.ColOffset > 0) --s.ColOffset;
      break;
    case kKeyRight:
      // The scroll stops at the largest column the 16-bit field holds rather than wrapping
      // to a negative offset that Left could not undo.
      if (s.ColOffset < INT16_MAX) ++s.ColOffset;
      break;
    case kKeyEnd:
      if (s.LineNo < 0) break;
      view.LineDownToEnd();
      Repeat(height - 2, [&] { view.LineUp(); });
      break;
    case kKeyDown:
      view.LineDown();
      break;
    case kKeyPgDn: {
      if (s.LineNo < 0) break;
      for (int i = 0; i < height + 2; ++i) {
        view.LineDown();
        if (s.LineNo < 0) {
          Repeat(height - 2, [&] { view.LineUp(); });
          return;
        }
      }
      Repeat(2, [&] { view.LineUp(); });
      break;
    }
    default:  // grey minus, keypad 5, grey plus: nothing moves, the window is drawn again
      break;
  }
}

// True when the buffer holds the file's start as it was when the file was shorter than the
// buffer, and the file's size has changed since: Home then reads the start again.
bool BrowseEngine::StartIsStale(ViewCursor& view) {
  const BrowseState& s = record_;
  if (!open_ || s.UpperHalfPos != 0 || s.DataEnd == kEndNotInBuffer) return false;
  const DosSeekReply end = machine_.dos().Seek(*open_, kSeekFromEnd, 0);
  if (end.carry) return false;
  size_ = end.position;
  return end.position != view.FilePositionOf(s.DataEnd);
}

// The cursor at the file's start, line 1, for a move that counts down from there; the sideways
// scroll stays.
void BrowseEngine::FromFileStart(ViewCursor& view) {
  const int16_t scroll = record_.ColOffset;
  view.LoadFileStart();
  record_.ColOffset = scroll;
}

void BrowseEngine::GoToTarget(ViewBuffer& buffer) {
  const uint64_t target = record_.TargetOffset;
  const LineMarks& known = known_;
  if (target == 0) return;
  following_ = false;
  ViewCursor view = Cursor(buffer);
  view.SetCursor(record_.TopPos);
  if (view.FilePosition() > target) {
    view.UnmarkEnd();
    const bool counted = known.From == 0 && known.To != 0 && known.To <= target;
    if (counted || target < view.FilePosition() - target) {
      // The search counted the lines from the file's start, or the target lies nearer the start
      // than the top: counting forward from the start (a block at a time) lands on the line a
      // walk back would reach, without reading back line by line.
      FromFileStart(view);
      view.LineDownTo(target, known);
    } else {
      while (view.LineUp() != LineStep::StartOfFile && view.FilePosition() > target) {
      }
    }
  } else {
    TakeInGrowth(view);
    view.LineDownTo(target, known);
  }
  record_.TopPos = static_cast<uint16_t>(view.cursor());
  targetRow_ = RowOf(view, target);
  Draw(view);
}

// The window row of the line that holds file position `target` (the line the move to a target
// brings to the top, unless the end in the window keeps it lower): the LFs from the top line's
// start up to it, counted in the buffer. When the lines between are too long for the buffer, a
// window that could move brought the target's line to the top, and one at the end counts its
// lines one by one (reading them as drawing does), then reads the buffer at the top again.
int BrowseEngine::RowOf(ViewCursor& view, uint64_t target) {
  const int height = WindowHeight(record_);
  std::optional<uint64_t> rows = view.LineFeedsUpTo(target);
  if (!rows && record_.LineNo >= 0) rows = 0;
  if (!rows) {
    const int32_t lineNo = record_.LineNo;
    const uint64_t top = view.FilePosition();
    view.UnmarkEnd();
    rows = 0;
    while (*rows + 1 < static_cast<uint64_t>(height) && view.LineDown() == LineStep::Moved &&
           view.FilePosition() <= target) {
      ++*rows;
    }
    record_.LineNo = lineNo;
    view.SetCursor(view.Relocate(top));
  }
  record_.TopPos = static_cast<uint16_t>(view.cursor());
  return *rows < static_cast<uint64_t>(height) ? static_cast<int>(*rows) : -1;
}

// Line TargetLine at the top. A line above the top is reached by walking up when it is nearer
// than the file's start, else by counting down from the start; a line below is counted down to
// a buffer at a time. A line the file does not have gives the end page, as End does.
void BrowseEngine::GoToLine(ViewBuffer& buffer) {
  const uint64_t line = record_.TargetLine;
  const int height = WindowHeight(record_);
  ViewCursor view = Cursor(buffer);
  view.SetCursor(record_.TopPos);
  view.UnmarkEnd();
  const auto current = static_cast<uint64_t>(record_.LineNo);
  following_ = false;
  if (line < current && current - line <= line) {
    Repeat(static_cast<int>(current - line), [&] { view.LineUp(); });
  } else {
    if (line < current) FromFileStart(view);
    TakeInGrowth(view);
    if (view.LineDownToLine(line) == LineStep::EndOfData) {
      Repeat(height - 2, [&] { view.LineUp(); });
      following_ = true;  // the end page, as End leaves it
    }
  }
  record_.TopPos = static_cast<uint16_t>(view.cursor());
  Draw(view);
}

}  // namespace drk
