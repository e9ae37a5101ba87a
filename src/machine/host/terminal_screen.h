// The user's terminal as the host's screen: started at the first use and restored on every
// way out, and showing frames of video memory as they change.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "machine/host/pipe_copy.h"
#include "machine/host/terminal_caps.h"
#include "machine/host/terminal_exits.h"
#include "machine/host/terminal_renderer.h"
#include "machine/host/terminal_tty.h"
#include "machine/machine.h"

namespace drk {

// What the screen shows: video memory's page with the cursor and the mouse pointer, composed
// when a frame is drawn.
class FrameSource {
 public:
  virtual void ComposeFrame(ScreenFrame& frame) = 0;

 protected:
  ~FrameSource() = default;
};

class HostScreen {
 public:
  HostScreen(const TerminalEnvironment& environment, FrameSource& source,
             const StandardInputCopy& input);
  ~HostScreen() { tty_.Stop(); }

  // Takes the terminal over (alternate screen, raw input, the mouse reports where the terminal
  // has them) unless that is done; afterwards acts on the signals recorded. Throws
  // TerminalUnavailable when there is no terminal to take.
  void Start();
  const TerminalCaps& caps() const { return caps_; }

  // Draws what changed on the terminal; repaints all after a resize or a continue.
  void Present();
  TerminalSize size() const { return size_; }
  TerminalTty& tty() { return tty_; }

  // Video memory straight from the system: it reads as zeros, and the pages never written
  // (most of the 64 KiB: only one text page shows) take no memory.
  std::span<uint8_t, kVideoRegionSize> memory() {
    return std::span<uint8_t, kVideoRegionSize>(memory_.get(), kVideoRegionSize);
  }

 private:
  struct Release {
    void operator()(uint8_t* memory) const;
  };
  static std::unique_ptr<uint8_t[], Release> MapVideoMemory();
  const char* Unavailable() const;

  FrameSource& source_;
  const StandardInputCopy& input_;
  TerminalCaps caps_;
  TerminalTty tty_;
  TerminalRenderer renderer_;
  TerminalSize size_{kScreenColumns, kScreenRows};
  std::unique_ptr<uint8_t[], Release> memory_ = MapVideoMemory();
  // Kept from one frame to the next so that drawing allocates nothing once grown.
  ScreenFrame frame_;
  std::string output_;
};

}  // namespace drk
