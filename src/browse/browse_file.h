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

  // How the open file's bytes are read as characters, as its first buffer told; the search
  // and the match on screen read them the same way.
  TextEncoding encoding() const { return form_.encoding; }

 private:
  bool Open(std::string_view fileName, ViewBuffer& buffer);
  void Close();
  void KeyStep(int16_t& key, uint16_t& action, ViewBuffer& buffer);
  void TellTextForm(const ViewBuffer& buffer);
  void TakeInGrowth(ViewCursor& view);
  void Motion(int16_t key, ViewCursor& view);
  void GoToTarget(ViewBuffer& buffer);
  ViewCursor Cursor(ViewBuffer& buffer) {
    return ViewCursor(machine_.dos(), open_, record_, buffer);
  }
  void Draw(ViewCursor& view) { DrawWindow(view, screen_, input_, rowBuffer_, rowPlane_, form_); }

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
  TextForm form_;  // the line ends and the encoding, told by the file's first buffer (TellTextForm)
};

}  // namespace drk
