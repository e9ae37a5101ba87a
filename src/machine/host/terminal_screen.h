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
  // The character plane beside it, in the same way: an entry never written takes no memory,
  // so a PC file's run, which writes none, pays nothing for it.
  std::span<PlaneCell, kPlaneCells> plane() {
    return std::span<PlaneCell, kPlaneCells>(reinterpret_cast<PlaneCell*>(plane_.get()),
                                             kPlaneCells);
  }

 private:
  struct Release {
    size_t size;
    void operator()(uint8_t* memory) const;
  };
  static std::unique_ptr<uint8_t[], Release> MapZeroed(size_t size);
  const char* Unavailable() const;

  FrameSource& source_;
  const StandardInputCopy& input_;
  TerminalCaps caps_;
  TerminalTty tty_;
  TerminalRenderer renderer_;
  TerminalSize size_{kScreenColumns, kScreenRows};
  std::unique_ptr<uint8_t[], Release> memory_ = MapZeroed(kVideoRegionSize);
  std::unique_ptr<uint8_t[], Release> plane_ = MapZeroed(kPlaneCells * sizeof(PlaneCell));
  // Kept from one frame to the next so that drawing allocates nothing once grown.
  ScreenFrame frame_;
  std::string output_;
};

}  // namespace drk
