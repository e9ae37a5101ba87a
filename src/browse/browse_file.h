// BrowseFile, the viewer engine's one operation: each call does what its action asks, acts on
// at most one key, looks once for the next key and returns; it never waits for the user.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browse/browse_state.h"
#include "browse/draw_window.h"
#include "browse/view_cursor.h"
#include "dosfile/dosfile.h"
#include "machine/machine.h"
#include "screen/input.h"
#include "screen/keys.h"
#include "screen/video.h"

namespace drk {

// A change of the viewed file that the engine showed on its own, for the shell to name once.
enum class FileChange : uint8_t {
  kNone,
  kTruncated,  // the file became shorter than what the window showed: its new end is shown
  kReplaced,   // another file took its name: that file is open now, its end shown
};

class BrowseEngine {
 public:
  BrowseEngine(Machine& machine, Screen& screen, Input& input, DosFiles& files)
      : machine_(machine), screen_(screen), input_(input), files_(files) {}
  BrowseEngine(const BrowseEngine&) = delete;
  BrowseEngine& operator=(const BrowseEngine&) = delete;

  // `key` in: the key to act on, or 0; out: the next key waiting, or 0. `action` in: what
  // this call does; out: what the next call should do. The record and the buffer are the
  // caller's and are handed over on every call.
  void BrowseFile(std::string_view fileName, int16_t& key, uint16_t& action, BrowseState& state,
                  ViewBuffer& buffer);
  // What the search that found the next TargetOffset counted of the lines before it; the next
  // move to a target uses it once and forgets it.
  void KnowLines(const LineMarks& known) { known_ = known; }
  // The window row (0 for the top) that shows the line holding the target of this call's move to
  // a TargetOffset, which is the top row unless the end page or a short file keeps the line
  // lower; -1 when the call moved to no target or the row is not known (the bytes up to the
  // target have left the buffer), in which case the top row is the best guess.
  int TargetRow() const { return targetRow_; }

  // The last change of the file shown since the previous look, kNone when there was none.
  FileChange TakeFileChange() {
    const FileChange change = change_;
    change_ = FileChange::kNone;
    return change;
  }
  // The file's size as the engine last measured it (idle calls and keys that take in growth
  // measure it), or nothing before that.
  std::optional<uint64_t> FileSize() const { return size_; }

  // How the open file's bytes are read as characters, as its first buffer told; the search
  // and the match on screen read them the same way.
  TextEncoding encoding() const { return form_.encoding; }

  // From the next drawing on, the marks other programs write for a terminal (SGR colours,
  // overstrike) show in these colours; nothing, as at the start, shows every byte as its glyph.
  void ShowMarks(std::optional<MarkupColours> colours) { marks_ = colours; }

 private:
  bool Open(std::string_view fileName, ViewBuffer& buffer);
  void Close();
  void KeyStep(int16_t& key, uint16_t& action, ViewBuffer& buffer);
  void TellTextForm(const ViewBuffer& buffer);
  void TakeInGrowth(ViewCursor& view);
  bool ReadGrownEnd(ViewCursor& view);
  bool StartIsStale(ViewCursor& view);
  // The idle call's look at a file that may change while it is viewed (follow_file.cpp).
  void WatchFile(ViewBuffer& buffer);
  bool ReplacedUnderItsName(uint64_t end);
  bool HoldsByteBefore(uint64_t position);
  bool Reopen();
  void ShowNewEnd(ViewCursor& view);
  void FollowTheEnd(ViewCursor& view);
  void Note(FileChange change) { change_ = std::max(change_, change); }
  void Motion(int16_t key, ViewCursor& view);
  void GoToTarget(ViewBuffer& buffer);
  void GoToLine(ViewBuffer& buffer);
  void FromFileStart(ViewCursor& view);
  int RowOf(ViewCursor& view, uint64_t target);
  ViewCursor Cursor(ViewBuffer& buffer) {
    return ViewCursor(machine_.dos(), open_, record_, buffer);
  }
  void Draw(ViewCursor& view) {
    DrawWindow(view, screen_, input_, rowBuffer_, rowPlane_, form_, longLines_,
               marks_ ? &*marks_ : nullptr);
  }

  Machine& machine_;
  Screen& screen_;
  Input& input_;
  DosFiles& files_;
  BrowseState record_;  // the private copy, written back on every return
  RowBuffer rowBuffer_{};
  RowPlane rowPlane_{};
  // The handle this engine opened and has not closed yet. Reads and the close go through it
  // alone, so a handle the engine never obtained, or has closed already, is never touched.
  std::optional<uint16_t> open_;
  LineMarks known_;                     // see KnowLines
  int targetRow_ = -1;                  // see TargetRow
  LongLines longLines_;                 // the ends of the long lines drawn in this file
  std::optional<MarkupColours> marks_;  // see ShowMarks
  TextForm form_;  // the line ends and the encoding, told by the file's first buffer (TellTextForm)
  std::string path_;  // the name the file was opened by, NUL-terminated
  // End, or a PgDn or Down that reached the end page: the end page follows the file's growth
  // until a key moves the window up.
  bool following_ = false;
  FileChange change_ = FileChange::kNone;
  std::optional<uint64_t> size_;
  FindArea findArea_{};
};

}  // namespace drk
