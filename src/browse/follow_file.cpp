// The idle call's look at the viewed file. A log being written, or standard input kept as it
// arrives, changes while it is viewed; while the window shows the end of the data, what has
// changed shows by itself, without a key. A window that does not show the end never moves.
#include <algorithm>
#include <array>
#include <cstdint>

#include "browse/browse_file.h"

namespace drk {

namespace {

// The mask of the engine's existence test: every plain file, hidden and system ones too.
constexpr uint16_t kPlainFiles = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

uint32_t FoundSize(const FindArea& area) {
  return static_cast<uint32_t>(area[kFindSize]) | static_cast<uint32_t>(area[kFindSize + 1]) << 8 |
         static_cast<uint32_t>(area[kFindSize + 2]) << 16 |
         static_cast<uint32_t>(area[kFindSize + 3]) << 24;
}

}  // namespace

// Every idle call measures the file (one seek), so that the shell can show its size. While the
// end is in the window it also looks whether the file was replaced under its name, became
// shorter or grew, and shows the result: the new file's end, the new end, or the rows below
// the last line filled from the same top line (the end page moved on while it follows). Growth
// is the size going up since it was last measured, so that an end of the data that a failed
// read made stays where it is while the file stays as it was.
void BrowseEngine::WatchFile(ViewBuffer& buffer) {
  if (!open_) return;
  const DosSeekReply end = machine_.dos().Seek(*open_, kSeekFromEnd, 0);
  if (end.carry) return;
  const uint64_t before = size_.value_or(end.position);
  size_ = end.position;
  if (record_.LineNo >= 0) return;
  if (ReplacedUnderItsName(end.position) && Reopen()) {
    ViewCursor view = Cursor(buffer);
    ShowNewEnd(view);
    Note(FileChange::kReplaced);
    return;
  }
  ViewCursor view = Cursor(buffer);
  // A window over lines longer than the buffer ends its drawing with the buffer read again
  // around the top line, far before the end the window shows: the end it showed is then the
  // size last measured, and the drawing reads the rest afresh.
  const bool endInBuffer = record_.DataEnd != kEndNotInBuffer;
  const uint64_t known = endInBuffer ? view.FilePositionOf(record_.DataEnd) : before;
  if (end.position < known && !HoldsByteBefore(known)) {
    ShowNewEnd(view);
    Note(FileChange::kTruncated);
  } else if (end.position > known && end.position > before &&
             (!endInBuffer || ReadGrownEnd(view))) {
    view.UnmarkEnd();
    view.SetCursor(record_.TopPos);
    if (following_) FollowTheEnd(view);
    record_.TopPos = static_cast<uint16_t>(view.cursor());
    Draw(view);
  }
}

// Log rotation renames the file away and creates a new one under its name, which starts
// shorter than the old file it replaces. So the name is taken to hold another file when the
// file found under it is shorter than the open one measured just before (the same file, growing
// meanwhile, can only be found as long or longer). A name that is missing for the moment (the
// old file renamed, the new one not made yet) keeps the open file. Sizes from find-first stop
// at 4 GiB.
bool BrowseEngine::ReplacedUnderItsName(uint64_t end) {
  Dos& dos = machine_.dos();
  dos.SetDiskTransferArea(&findArea_);
  const DosReply found = dos.FindFirst(path_.c_str(), kPlainFiles);
  if (found.carry) return false;
  return FoundSize(findArea_) < std::min<uint64_t>(end, UINT32_MAX);
}

// A file cut short no longer holds the last byte the window showed. Some files tell a size
// below what they hold (system files that are made as they are read, whose end measures 0):
// those still give that byte, and are not taken as cut short. The read is a half, as the
// engine's own reads are, so that it reaches the file and not bytes read ahead before the cut.
bool BrowseEngine::HoldsByteBefore(uint64_t position) {
  Dos& dos = machine_.dos();
  if (position == 0 || dos.Seek(*open_, kSeekFromStart, static_cast<int64_t>(position - 1)).carry) {
    return false;
  }
  std::array<uint8_t, kViewHalfSize> half;
  const DosReply read = dos.Read(*open_, half.data(), kViewHalfSize);
  return !read.carry && read.ax >= 1;
}

// Opens the file now under the name and lets the old one go; false, with the old one kept,
// when the new one cannot be opened.
bool BrowseEngine::Reopen() {
  Dos& dos = machine_.dos();
  const DosReply opened = dos.Open(path_.c_str(), kOpenReadOnly);
  if (opened.carry) return false;
  dos.Close(*open_);
  open_ = opened.ax;
  record_.FileHandle = *open_;
  const DosSeekReply end = dos.Seek(*open_, kSeekFromEnd, 0);
  if (!end.carry) size_ = end.position;
  return true;
}

// The file read afresh from its start and its end page shown, as End shows it; the sideways
// scroll stays.
void BrowseEngine::ShowNewEnd(ViewCursor& view) {
  const int16_t colOffset = record_.ColOffset;
  record_.UpperHalfPos = kNothingLoaded;
  view.LoadFileStart();
  TellTextForm(view.buffer());
  record_.ColOffset = colOffset;
  Motion(kKeyEnd, view);
  record_.TopPos = static_cast<uint16_t>(view.cursor());
  Draw(view);
}

// The end page of the grown file, as End would leave it, unless that lies above the top line:
// a window not yet full fills its rows and keeps its top line.
void BrowseEngine::FollowTheEnd(ViewCursor& view) {
  const uint64_t top = view.FilePosition();
  Motion(kKeyEnd, view);
  if (view.FilePosition() < top) {
    view.UnmarkEnd();
    view.LineDownTo(top);
  }
}

}  // namespace drk
