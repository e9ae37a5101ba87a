#include "browse/browse_file.h"

#include <algorithm>
#include <string>

namespace drk {

namespace {

void Repeat(int times, auto step) {
  for (int i = 0; i < times; ++i) step();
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
    const uint16_t entry = action;
    bool go = true;
    if (entry == BrowseModal || entry == BrowseOpen) {
      go = Open(fileName, buffer);
    } else if (entry == BrowseRedraw) {
      ViewCursor view = Cursor(buffer);
      Draw(view);
    } else {
      GoToTarget(buffer);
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
  if (files_.FileExists(fileName) == 0) return false;

  const std::string path(fileName);  // NUL-terminated for DOS
  const DosReply reply = machine_.dos().Open(path.c_str(), kOpenReadOnly);
  // An open that DOS refuses although the file exists (another program holds it, no handle
  // left) ends the call as a missing file does: nothing drawn, Key and Action as they came,
  // so the shell sees BrowseOpen still pending and can tell the user and leave. The DOS code
  // is never taken for a handle.
  if (reply.carry) return false;
  open_ = reply.ax;
  record_.FileHandle = reply.ax;
  ViewCursor view = Cursor(buffer);
  view.LoadFileStart();
  Draw(view);
  return true;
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
    if (key >= kKeyPgDn && key <= kKeyHome) {
      ViewCursor view = Cursor(buffer);
      view.SetCursor(record_.TopPos);
      Motion(key, view);
      record_.TopPos = static_cast<uint16_t>(view.cursor());
      Draw(view);
    }
    key = 0;
    if (keyboard.KeyWaiting()) key = KeyCodeFor(keyboard.ReadKey());
    if (action != BrowseModal) return;
  }
}

void BrowseEngine::Motion(int16_t key, ViewCursor& view) {
  BrowseState& s = record_;
  const int height = WindowHeight(s);
  switch (key) {
    case kKeyHome:
      view.LoadFileStart();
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

void BrowseEngine::GoToTarget(ViewBuffer& buffer) {
  const uint64_t target = record_.TargetOffset;
  if (target == 0) return;
  ViewCursor view = Cursor(buffer);
  view.SetCursor(record_.TopPos);
  if (view.FilePosition() > target) {
    view.UnmarkEnd();
    while (view.LineUp() != LineStep::StartOfFile && view.FilePosition() > target) {
    }
  } else {
    view.LineDownTo(target);
  }
  record_.TopPos = static_cast<uint16_t>(view.cursor());
  Draw(view);
}

}  // namespace drk
