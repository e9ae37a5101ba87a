#include "machine/host/terminal_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "machine/cp437.h"
#include "machine/pc/scan_codes.h"
#include "machine/unicode.h"

namespace drk {
namespace {

constexpr uint8_t kEsc = 0x1B;

// The pair of a control byte from the terminal, where DEL (7Fh) is how most terminals send
// Backspace.
KeyPair ControlKey(uint8_t c) {
  return CharacterKey(c == 0x7F ? 0x08 : c);
}

// The pair of a typed non-ASCII character. Every code point is a character, so that every
// letter can be typed into the search: Alt comes only from the Esc prefix, never from xterm's
// eight-bit meta form (which would make U+00E3 Alt+C and U+00F2 Alt+R). A character that code
// page 437 has is its byte; any other goes beside the plane's stand-in. A control or format
// character, which no cell shows, is dropped.
std::optional<KeyPair> CodePointKey(char32_t cp) {
  if (std::optional<uint8_t> code = Cp437FromUnicode(cp)) return KeyPair{*code, 0};
  const CellKind kind = CellKindOf(cp);
  if (cp < 0x20 || kind == CellKind::kControl || kind == CellKind::kInvisible) return std::nullopt;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return KeyPair{kPlaneStandIn, 0, cp};
}

// An extended key and its scan codes with Shift, Ctrl and Alt.
struct ExtendedKey {
  uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kUp{kScanUp, kScanUp, 0x8D, 0x98}, kDown{kScanDown, kScanDown, 0x91, 0xA0},
    kLeft{kScanLeft, kScanLeft, 0x73, 0x9B}, kRight{kScanRight, kScanRight, 0x74, 0x9D},
    kHome{kScanHome, kScanHome, 0x77, 0x97}, kEnd{kScanEnd, kScanEnd, 0x75, 0x9F},
    kPgUp{kScanPgUp, kScanPgUp, 0x84, 0x99}, kPgDn{kScanPgDn, kScanPgDn, 0x76, 0xA1},
    kIns{kScanInsert, kScanInsert, 0x92, 0xA2}, kDel{kScanDelete, kScanDelete, 0x93, 0xA3},
    kPad5{kScanPad5, kScanPad5, 0x8F, kScanPad5}, kF11{kScanF11, 0x87, 0x89, 0x8B},
    kF12{kScanF12, 0x88, 0x8A, 0x8C};

// rxvt's arrows with a modifier end in a to d (Ctrl: ESC O a, Shift: ESC [ a).
constexpr ExtendedKey kRxvtArrows[] = {kUp, kDown, kRight, kLeft};

constexpr ExtendedKey FunctionKey(int n) {  // F1 to F10
  const uint8_t i = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(kScanF1 + i), static_cast<uint8_t>(kScanShiftF1 + i),
          static_cast<uint8_t>(kScanCtrlF1 + i), static_cast<uint8_t>(kScanAltF1 + i)};
}

// `modifier` is xterm's parameter: 1 + Shift 1, Alt 2, Ctrl 4 (0 when absent).
KeyPair Extended(const ExtendedKey& key, int modifier) {
  const int bits = modifier > 0 ? modifier - 1 : 0;
  if (bits & 4) return {0, key.ctrl};
  if (bits & 2) return {0, key.alt};
  if (bits & 1) return {0, key.shift};
  return {0, key.plain};
}

std::optional<ExtendedKey> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(number - 11);
    case 23:
      return kF11;
    case 24:
      return kF12;
    case 25: {  // F13, which rxvt and the Linux console send for Shift+F3
      const ExtendedKey f3 = FunctionKey(3);
      return ExtendedKey{f3.shift, f3.shift, f3.ctrl, f3.alt};
    }
    default:
      return std::nullopt;
  }
}

std::optional<ExtendedKey> LetterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'E':
    case 'G':
      return kPad5;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1);
    default:
      return std::nullopt;
  }
}

// A key given by its code point and modifiers (the CSI u and modifyOtherKeys forms).
std::optional<KeyPair> CodePointWithModifiers(int cp, int modifier) {
  const int bits = modifier > 0 ? modifier - 1 : 0;
  if (cp == 9 && (bits & 1)) return KeyPair{0, kScanTab};
  if (cp < 0x20 || cp == 0x7F) return ControlKey(static_cast<uint8_t>(cp));
  if (cp > 0x7F) return CodePointKey(static_cast<char32_t>(cp));
  const bool letter = (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  if (letter && (bits & 4)) return ControlKey(static_cast<uint8_t>((cp | 0x20) - 'a' + 1));
  if (letter && (bits & 2)) return KeyPair{0, LetterScan(static_cast<uint8_t>(cp))};
  return CharacterKey(static_cast<uint8_t>(cp));
}

// The numbers of a control sequence, split at ';'. Every field is counted; the first four,
// more than any sequence the decoder knows carries, are kept, so that a key allocates nothing.
class Parameters {
 public:
  explicit Parameters(std::string_view text) {
    size_t at = 0;
    while (at <= text.size()) {
      const size_t end = std::min(text.find(';', at), text.size());
      int value = 0;
      std::from_chars(text.data() + at, text.data() + end, value);
      if (count_ < values_.size()) values_[count_] = value;
      ++count_;
      at = end + 1;
    }
  }
  size_t size() const { return count_; }
  int operator[](size_t i) const { return i < values_.size() ? values_[i] : 0; }

 private:
  std::array<int, 4> values_{};
  size_t count_ = 0;
};

void AppendWheel(bool up, std::vector<InputEvent>& out) {
  // Each wheel step scrolls three lines, as users of today's mice expect.
  for (int i = 0; i < 3; ++i) out.push_back(KeyPair{0, up ? kScanWheelUp : kScanWheelDown});
}

// `code` is the terminal's button code (SGR or X10 minus 32); `released` an SGR 'm' report.
void AppendMouse(int code, int col, int row, bool released, std::vector<InputEvent>& out) {
  if (col < 0 || row < 0 || code >= 128) return;
  if (code & 64) {
    if (!released && (code & 3) < 2) AppendWheel((code & 3) == 0, out);
    return;
  }
  static constexpr uint8_t kBits[] = {kLeftButton, kMiddleButton, kRightButton, 0};
  MouseEvent event;
  event.button = kBits[code & 3];
  // A position beyond what the event holds stays the largest it holds, far beyond the screen;
  // cut to 16 bits it would come back onto the screen (column 65540 would be column 4).
  event.col = static_cast<uint16_t>(std::min(col, 0xFFFF));
  event.row = static_cast<uint16_t>(std::min(row, 0xFFFF));
  if (code & 32) {
    event.kind = MouseEvent::Kind::kMotion;
  } else if (released || event.button == 0) {
    event.kind = MouseEvent::Kind::kRelease;
  } else {
    event.kind = MouseEvent::Kind::kPress;
  }
  out.push_back(event);
}

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// ESC ] (OSC), ESC _ (APC) and ESC ^ (PM) always start a control string, which a terminal
// sends only in answer to a query. ESC P (DCS) and ESC X (SOS) are also Alt+Shift+P and
// Alt+Shift+X: a known compromise takes them as those keys when nothing came after them in
// the same read, and as a string otherwise.
bool StartsString(uint8_t c, size_t available) {
  if (c == ']' || c == '_' || c == '^') return true;
  return (c == 'P' || c == 'X') && available > 2;
}

}  // namespace

// A control string, dropped whole: up to BEL or ESC \, or up to an Esc that starts anything
// else (the string was broken off), or once it is longer than any answer of a terminal.
TerminalDecoder::Step TerminalDecoder::DropString(std::string_view text, size_t& used) {
  constexpr size_t kLongest = 4096;
  for (size_t at = 2; at < text.size(); ++at) {
    if (text[at] == '\x07') {
      used = at + 1;
      return Step::kDone;
    }
    if (text[at] != kEsc) continue;
    if (at + 1 == text.size()) break;
    used = text[at + 1] == '\\' ? at + 2 : at;
    return Step::kDone;
  }
  if (text.size() < kLongest) return Step::kNeedMore;
  used = text.size();
  return Step::kDone;
}

void TerminalDecoder::Feed(std::string_view bytes, int64_t nowMs, std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  // An Esc that came alone in an earlier read, followed by a read that starts with another
  // sequence, was the Esc key: a terminal sends a sequence of its own in one write.
  if (pending_.size() == 1 && pending_[0] == static_cast<char>(kEsc) &&
      bytes[0] == static_cast<char>(kEsc)) {
    out.push_back(ControlKey(kEsc));
    pending_.clear();
  }
  pending_.append(bytes);
  lastByteMs_ = nowMs;
  Decode(false, out);
}

void TerminalDecoder::Tick(int64_t nowMs, std::vector<InputEvent>& out) {
  if (!pending_.empty() && nowMs - lastByteMs_ >= kEscTimeoutMs) Decode(true, out);
}

std::optional<int64_t> TerminalDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return lastByteMs_ + kEscTimeoutMs;
}

void TerminalDecoder::Decode(bool timedOut, std::vector<InputEvent>& out) {
  size_t start = 0;
  while (start < pending_.size()) {
    size_t used = 0;
    const Step step = DecodeOne(std::string_view(pending_).substr(start), timedOut, used, out);
    if (step == Step::kNeedMore) {
      if (timedOut) start = pending_.size();  // an unfinished sequence is dropped whole
      break;
    }
    start += used;
  }
  pending_.erase(0, start);
}

TerminalDecoder::Step TerminalDecoder::DecodeOne(std::string_view text, bool timedOut, size_t& used,
                                                 std::vector<InputEvent>& out) {
  const uint8_t b = static_cast<uint8_t>(text[0]);
  if (b == kEsc) return DecodeEscape(text, timedOut, used, out);
  used = 1;
  if (b < 0x20 || b == 0x7F) {
    out.push_back(ControlKey(b));
  } else if (b < 0x80) {
    out.push_back(CharacterKey(b));
  } else if (utf8_) {
    return DecodeUtf8(text, timedOut, used, out);
  } else if (std::optional<KeyPair> key = CodePointKey(b)) {
    out.push_back(*key);
  }
  return Step::kDone;
}

TerminalDecoder::Step TerminalDecoder::DecodeEscape(std::string_view text, bool timedOut,
                                                    size_t& used, std::vector<InputEvent>& out) {
  if (text.size() == 1) {
    if (!timedOut) return Step::kNeedMore;
    used = 1;
    out.push_back(ControlKey(kEsc));
    return Step::kDone;
  }
  const uint8_t c = static_cast<uint8_t>(text[1]);
  if (c == '[') return DecodeCsi(text, 2, used, out);
  if (c == 'O') {
    if (text.size() == 2) {
      if (!timedOut) return Step::kNeedMore;
      used = 2;
      out.push_back(KeyPair{0, LetterScan('o')});  // Alt+Shift+O, nothing more came
      return Step::kDone;
    }
    const uint8_t d = static_cast<uint8_t>(text[2]);
    if ((d >= '0' && d <= '9') || d == ';') return DecodeCsi(text, 2, used, out);  // ESC O 5A
    if (d < 0x40 || d > 0x7E) {
      used = 2;  // no final byte: Alt+Shift+O, and what follows is a key of its own
      out.push_back(KeyPair{0, LetterScan('o')});
      return Step::kDone;
    }
    used = 3;
    if (d == 'M') {
      out.push_back(ControlKey(0x0D));  // keypad Enter
    } else if (d >= 'a' && d <= 'd') {  // rxvt's Ctrl+arrows
      out.push_back(KeyPair{0, kRxvtArrows[d - 'a'].ctrl});
    } else if (std::optional<ExtendedKey> key = LetterKey(d)) {
      out.push_back(Extended(*key, 0));
    }
    return Step::kDone;
  }
  if (c == kEsc) {
    // ESC ESC [ ... is some terminals' Alt plus a key: the key counts, the Alt is dropped. A
    // mouse report is no key: the Esc before it counts.
    if (text.size() <= 3 && !timedOut && (text.size() == 2 || text[2] == '[')) {
      return Step::kNeedMore;
    }
    used = 1;
    const bool mouseReport =
        text.size() >= 4 && text[2] == '[' && (text[3] == '<' || text[3] == 'M');
    const bool altKey = text.size() >= 3 && (text[2] == '[' || text[2] == 'O') && !mouseReport;
    if (!altKey) out.push_back(ControlKey(kEsc));
    return Step::kDone;
  }
  if (StartsString(c, text.size())) return DropString(text, used);
  used = 2;
  if (c == '\t') {
    out.push_back(KeyPair{0, kScanTab});
  } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
    out.push_back(KeyPair{0, LetterScan(c)});
  } else if (c >= '0' && c <= '9') {
    out.push_back(KeyPair{0, static_cast<uint8_t>(c == '0' ? kScanAlt0 : kScanAlt1 + c - '1')});
  } else if (c == 0x7F || c == 0x08) {
    out.push_back(KeyPair{0, kScanBackspace});
  } else if (c == 0x0D) {
    out.push_back(KeyPair{0, kScanEnter});
  } else if (c < 0x20 || c >= 0x80) {
    used = 1;  // Esc, then the key that follows decodes by itself
    if (c < 0x20) out.push_back(ControlKey(kEsc));
  }
  return Step::kDone;  // Alt with other punctuation is no key of the system: dropped
}

TerminalDecoder::Step TerminalDecoder::DecodeCsi(std::string_view text, size_t start, size_t& used,
                                                 std::vector<InputEvent>& out) {
  constexpr size_t kLongest = 64;  // longer than any sequence a terminal sends for a key
  if (text.size() <= start) return Step::kNeedMore;
  if (text[start] == '[') {  // the Linux console's F1 to F5
    if (text.size() <= start + 1) return Step::kNeedMore;
    used = start + 2;
    const uint8_t f = static_cast<uint8_t>(text[start + 1]);
    if (f >= 'A' && f <= 'E') out.push_back(Extended(FunctionKey(f - 'A' + 1), 0));
    return Step::kDone;
  }
  if (text[start] == 'M') {  // X10 mouse report: three bytes follow
    if (text.size() < start + 4) return Step::kNeedMore;
    used = start + 4;
    const int code = static_cast<uint8_t>(text[start + 1]) - 32;
    AppendMouse(code, static_cast<uint8_t>(text[start + 2]) - 33,
                static_cast<uint8_t>(text[start + 3]) - 33, false, out);
    return Step::kDone;
  }
  size_t at = start;
  while (at < text.size() && text[at] >= 0x20 && text[at] <= 0x3F) ++at;
  if (at == text.size()) {
    if (at >= kLongest) {
      used = at;  // runaway: dropped
      return Step::kDone;
    }
    return Step::kNeedMore;
  }
  const uint8_t final = static_cast<uint8_t>(text[at]);
  if (final < 0x40 || final > 0x7E) {
    used = at;  // broken off by a byte that is no part of a sequence: dropped up to it
    return Step::kDone;
  }
  used = at + 1;
  std::string_view body = text.substr(start, at - start);
  if (!body.empty() && body[0] == '<') {
    const Parameters p(body.substr(1));
    if ((final == 'M' || final == 'm') && p.size() == 3) {
      AppendMouse(p[0], p[1] - 1, p[2] - 1, final == 'm', out);
    }
    return Step::kDone;
  }
  if (body.find_first_not_of("0123456789;") != std::string_view::npos) return Step::kDone;
  const Parameters p(body);
  // SS3 with a number (ESC O 5A) carries the modifier alone.
  const bool ss3 = text[start - 1] == 'O';
  const int modifier = p.size() >= 2 ? p[1] : ss3 ? p[0] : 0;
  if (final == 'Z') {
    out.push_back(KeyPair{0, kScanTab});
  } else if (final >= 'a' && final <= 'd') {  // rxvt's Shift+arrows
    out.push_back(Extended(kRxvtArrows[final - 'a'], 2));
  } else if (final == 'u' && !body.empty()) {
    if (std::optional<KeyPair> key = CodePointWithModifiers(p[0], modifier)) out.push_back(*key);
  } else if (final == '~' && p.size() == 3 && p[0] == 27) {  // xterm's modifyOtherKeys
    if (std::optional<KeyPair> key = CodePointWithModifiers(p[2], p[1])) out.push_back(*key);
  } else if (final == '~' || final == '^' || final == '$' || final == '@') {
    // rxvt marks Ctrl with ^, Shift with $ and both with @ in place of xterm's modifier.
    const int rxvt = final == '^' ? 5 : final == '$' ? 2 : final == '@' ? 6 : modifier;
    if (std::optional<ExtendedKey> key = TildeKey(p[0])) out.push_back(Extended(*key, rxvt));
  } else if (std::optional<ExtendedKey> key = LetterKey(final)) {
    out.push_back(Extended(*key, modifier));
  }
  return Step::kDone;  // anything else (focus reports, unknown keys) is dropped whole
}

TerminalDecoder::Step TerminalDecoder::DecodeUtf8(std::string_view text, bool timedOut,
                                                  size_t& used, std::vector<InputEvent>& out) {
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 1;
  char32_t cp = lead;  // a byte that starts no UTF-8 character is taken as Latin-1
  size_t have = 1;
  while (have < length && have < text.size() && IsContinuation(static_cast<uint8_t>(text[have]))) {
    ++have;
  }
  if (have < length && have == text.size() && !timedOut) return Step::kNeedMore;
  if (have == length && length > 1) {
    cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (text[i] & 0x3F);
  } else {
    have = 1;
  }
  used = have;
  if (std::optional<KeyPair> key = CodePointKey(cp)) out.push_back(*key);
  return Step::kDone;
}

}  // namespace drk
