// A dialog on the scripted machine: the screen filled with a pattern the dialog draws over, a
// mouse driver with the pointer shown (as the main loop leaves it), and input queued as steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog_context.h"
#include "machine/scripted/scripted_machine.h"
#include "screen/keys.h"
#include "screen/palette.h"
#include "support/screen_picture.h"

namespace drk::test {

// One step of a user's input: a key, or a click of one button (its press; the release follows
// as a step of its own).
struct Step {
  int key = 0;
  int buttons = 0;
  int row = 0;
  int col = 0;
};
inline Step Key(int key) {
  return {key};
}
inline Step Click(int buttons, int row, int col) {
  return {0, buttons, row, col};
}
inline Step LeftClick(int row, int col) {
  return Click(kLeftButton, row, col);
}

// The machine and the services a dialog draws with.
struct DialogRig {
  DialogRig() {
    machine.screen().Fill('.', 0x17);
    machine.idleTurnLimit = 3;
    int16_t present = 0;
    input.MouseInit(present);
    input.MouseShow();
  }

  ScriptedMachine machine;
  Screen screen{machine.video()};
  Input input{machine, screen};
};

class DialogTest : public ::testing::Test {
 protected:
  void UseMono() {
    palette_ = LoadPalette("MONO");
    mono_ = true;
  }
  DialogContext Ui() { return {rig_->screen, rig_->input, palette_, mono_}; }
  // A new machine for the next case of a table, with the screen as at the start.
  void Restart() { rig_ = std::make_unique<DialogRig>(); }

  ScriptedMachine& machine() { return rig_->machine; }
  ScriptedVideo& video() { return rig_->machine.screen(); }
  int PointerLevel() { return machine().pointer().pointerLevel; }

  void Queue(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (step.buttons == 0) {
        machine().LaterKey(step.key);
      } else {
        machine().LaterMouse(static_cast<uint16_t>(step.buttons), step.row, step.col);
        machine().LaterMouse(0, step.row, step.col);
      }
    }
  }

  // Plays `steps` to `dialog`: true when it returned, false when it was still waiting once
  // the steps were used up (the screen then shows it waiting).
  bool Run(const std::vector<Step>& steps, const std::function<void()>& dialog) {
    Queue(steps);
    try {
      dialog();
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  std::string Glyphs(Area area) { return GlyphPicture(video(), area); }
  std::string Attrs(Area area, const std::map<int, char>& legend) {
    return AttrPicture(video(), area, legend);
  }

 private:
  std::unique_ptr<DialogRig> rig_ = std::make_unique<DialogRig>();
  Palette palette_ = LoadPalette("COLOR");
  bool mono_ = false;
};

}  // namespace drk::test
