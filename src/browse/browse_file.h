// BrowseFile, the viewer engine's one operation: each call does what its action asks, acts on
// at most one key, looks once for the next key and returns; it never waits for the user.
#pragma once

#include <cstdint>
#include <optional>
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

 private:
  bool Open(std::string_view fileName, ViewBuffer& buffer);
  void Close();
  void KeyStep(int16_t& key, uint16_t& action, ViewBuffer& buffer);
  void TellLineEnds(const ViewBuffer& buffer);
  void TakeInGrowth(ViewCursor& view);
  void Motion(int16_t key, ViewCursor& view);
  void GoToTarget(ViewBuffer& buffer);
  void GoToLine(ViewBuffer& buffer);
  int RowOf(ViewCursor& view, uint64_t target) const;
  ViewCursor Cursor(ViewBuffer& buffer) {
    return ViewCursor(machine_.dos(), open_, record_, buffer);
  }
  void Draw(ViewCursor& view) { DrawWindow(view, screen_, input_, rowBuffer_, lineEnds_); }

  Machine& machine_;
  Screen& screen_;
  Input& input_;
  DosFiles& files_;
  BrowseState record_;  // the private copy, written back on every return
  RowBuffer rowBuffer_{};
  // The handle this engine opened and has not closed yet. Reads and the close go through it
  // alone, so a handle the engine never obtained, or has closed already, is never touched.
  std::optional<uint16_t> open_;
  LineMarks known_;                    // see KnowLines
  int targetRow_ = -1;                 // see TargetRow
  LineEnds lineEnds_ = LineEnds::kPc;  // told by the first buffer of the file (TellLineEnds)
};

}  // namespace drk
