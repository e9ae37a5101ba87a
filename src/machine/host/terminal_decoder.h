// Terminal input: the bytes a terminal sends, decoded into what a PC keyboard and mouse give.
//
// The decoder is pure: bytes and the time they arrived go in, keyboard BIOS pairs and mouse
// events come out. It knows every common variant of the key sequences (CSI and SS3 forms, the
// Linux console's, rxvt's, xterm's modifier forms) whatever TERM says, and the SGR and X10
// mouse reports. Time is an argument so that the lone-Esc rule can be tested to the millisecond.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/machine.h"

namespace drk {

// One mouse report of the terminal, in 0-based cells.
struct MouseEvent {
  enum class Kind : uint8_t { kPress, kRelease, kMotion };
  Kind kind = Kind::kMotion;
  // The button pressed or released, or held during a motion; 0 for a motion without buttons
  // and for a release that does not say which button (every button is then up).
  uint8_t button = 0;
  uint16_t col = 0;
  uint16_t row = 0;

  bool operator==(const MouseEvent&) const = default;
};

using InputEvent = std::variant<KeyPair, MouseEvent>;

class TerminalDecoder {
 public:
  // How long an Esc (or an unfinished sequence) waits for the rest with nothing more arriving.
  static constexpr int64_t kEscTimeoutMs = 50;

  // `utf8`: the terminal sends UTF-8; otherwise bytes above 7Fh are Latin-1 characters.
  explicit TerminalDecoder(bool utf8) : utf8_(utf8) {}

  // Takes the bytes of one read, received at `nowMs`, and appends every event that is complete.
  void Feed(std::string_view bytes, int64_t nowMs, std::vector<InputEvent>& out);
  // Settles what is still pending once the timeout has passed since the last byte: a lone Esc
  // becomes the Esc key, an unfinished sequence is dropped.
  void Tick(int64_t nowMs, std::vector<InputEvent>& out);
  // When Tick has something to settle, if anything is pending.
  std::optional<int64_t> Deadline() const;

 private:
  enum class Step { kDone, kNeedMore };
  void Decode(bool timedOut, std::vector<InputEvent>& out);
  Step DecodeOne(std::string_view text, bool timedOut, size_t& used, std::vector<InputEvent>& out);
  Step DecodeEscape(std::string_view text, bool timedOut, size_t& used,
                    std::vector<InputEvent>& out);
  static Step DropString(std::string_view text, size_t& used);
  Step DecodeCsi(std::string_view text, size_t start, size_t& used, std::vector<InputEvent>& out);
  Step DecodeUtf8(std::string_view text, bool timedOut, size_t& used, std::vector<InputEvent>& out);

  bool utf8_;
  std::string pending_;
  int64_t lastByteMs_ = 0;
};

}  // namespace drk
