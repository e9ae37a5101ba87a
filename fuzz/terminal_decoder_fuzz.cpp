// Fuzz target: whatever a terminal, a paste or line noise sends, in reads of any size with any
// time between them. The first byte picks UTF-8 or Latin-1 input; then each record is one read:
// a header byte (the low six bits its length, the high two the wait before it: none, 10 ms,
// just under the Esc timeout or past it) and that many bytes.
//
// What must hold:
// - every key is a BIOS pair the system can tell from "no key" (never 0, 0);
// - the mouse, rebuilt from the events, stays on the 80 x 25 screen with buttons 0 to 7 only;
// - once the Esc timeout has passed after the last byte, nothing is left pending: a lone Esc
//   or a broken sequence can never hold back the keys after it;
// - reads that follow each other without a pause give the same keys as one read of the same
//   bytes, wherever the cuts fall, except the cuts that the lone-Esc rule and the
//   Alt+Shift+P / Alt+Shift+X compromise decide on purpose (a cut right after an Esc, or
//   after ESC P or ESC X), and except sequences longer than any a terminal sends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host/terminal_decoder.h"
#include "machine/host/terminal_mouse.h"
#include "machine/host/terminal_renderer.h"

namespace {

using drk::InputEvent;
using drk::KeyPair;
using drk::MouseEvent;
using drk::TerminalDecoder;

// A broken promise: says which one, and ends the run as a finding.
[[noreturn]] void Fail(const char* promise, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, promise);
  std::abort();
}
#define CHECK(promise) ((promise) ? void() : Fail(#promise, __LINE__))

constexpr int64_t kWaits[] = {0, 10, TerminalDecoder::kEscTimeoutMs - 1,
                              TerminalDecoder::kEscTimeoutMs + 10};

struct Read {
  std::string bytes;
  int64_t waitMs = 0;
};

std::vector<Read> Reads(const uint8_t* data, size_t size) {
  std::vector<Read> reads;
  size_t at = 0;
  while (at < size) {
    const uint8_t header = data[at++];
    const size_t length = std::min<size_t>(header & 0x3F, size - at);
    reads.push_back(
        {std::string(reinterpret_cast<const char*>(data + at), length), kWaits[header >> 6]});
    at += length;
  }
  return reads;
}

bool SameEvent(const InputEvent& a, const InputEvent& b) {
  if (a.index() != b.index()) return false;
  if (const KeyPair* key = std::get_if<KeyPair>(&a)) {
    const KeyPair& other = std::get<KeyPair>(b);
    return key->character == other.character && key->scan == other.scan;
  }
  return std::get<MouseEvent>(a) == std::get<MouseEvent>(b);
}

void CheckEvents(const std::vector<InputEvent>& events, drk::MouseTracker& mouse) {
  for (const InputEvent& event : events) {
    if (const KeyPair* key = std::get_if<KeyPair>(&event)) {
      CHECK(key->character != 0 || key->scan != 0);
    } else {
      mouse.Apply(std::get<MouseEvent>(event));
      for (bool more = true; more;) {
        more = mouse.changed();
        const drk::MouseReport report = mouse.Take();
        CHECK(report.x < drk::kScreenColumns * drk::kMouseUnitsPerCell);
        CHECK(report.y < drk::kScreenRows * drk::kMouseUnitsPerCell);
        CHECK((report.buttons & ~7u) == 0);
      }
    }
  }
}

// A cut after this text is one the decoder decides on purpose by where it falls.
bool DeliberateCut(std::string_view before) {
  if (before.empty()) return false;
  if (before.back() == '\x1b') return true;
  return before.size() >= 2 && before[before.size() - 2] == '\x1b' &&
         (before.back() == 'P' || before.back() == 'X');
}

// A run of CSI parameter bytes longer than any key or mouse report: the decoder drops it as a
// runaway at whatever length the read gives it.
bool HasRunaway(std::string_view text) {
  size_t run = 0;
  for (char c : text) {
    run = c >= 0x20 && c <= 0x3F ? run + 1 : 0;
    if (run >= 60) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const std::vector<Read> reads = Reads(data + 1, size - 1);

  TerminalDecoder decoder(utf8);
  drk::MouseTracker mouse;
  std::vector<InputEvent> events;
  std::string all;
  bool paused = false;  // the Esc timeout may have passed between two bytes
  bool deliberate = false;
  int64_t now = 1000;
  int64_t lastByte = now;
  for (const Read& read : reads) {
    now += read.waitMs;
    paused = paused || now - lastByte >= TerminalDecoder::kEscTimeoutMs - 1;
    if (!read.bytes.empty()) lastByte = now;
    deliberate = deliberate || DeliberateCut(all);
    // The host settles what is pending when the wait for input ends, then feeds the read.
    decoder.Tick(now, events);
    decoder.Feed(read.bytes, now, events);
    decoder.Tick(now, events);
    all += read.bytes;
    if (const std::optional<int64_t> deadline = decoder.Deadline()) {
      CHECK(*deadline > now && *deadline <= now + TerminalDecoder::kEscTimeoutMs);
    }
  }
  decoder.Tick(now + TerminalDecoder::kEscTimeoutMs, events);
  CHECK(!decoder.Deadline().has_value());
  CheckEvents(events, mouse);

  if (paused || deliberate || all.size() >= 4096 || HasRunaway(all)) return 0;
  TerminalDecoder whole(utf8);
  std::vector<InputEvent> once;
  whole.Feed(all, 1000, once);
  whole.Tick(1000 + TerminalDecoder::kEscTimeoutMs, once);
  CHECK(once.size() == events.size());
  for (size_t i = 0; i < once.size(); ++i) CHECK(SameEvent(once[i], events[i]));
  return 0;
}
