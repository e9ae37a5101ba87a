#include "screen/sequence_reader.h"

#include <algorithm>
#include <limits>

#include "machine/pc_colours.h"
#include "machine/unicode.h"

namespace drk {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;

ShownUnit CharacterUnit(const uint8_t* bytes, size_t length, uint64_t offset) {
  ShownUnit unit;
  unit.length = static_cast<uint8_t>(length);
  std::copy(bytes, bytes + length, unit.bytes.begin());
  unit.offset = offset;
  return unit;
}

ShownUnit::Kind KindOf(const ShownUnit& c) {
  if (c.length == 1) {
    if (c.bytes[0] == '\t') return ShownUnit::Kind::kTab;
    if (c.bytes[0] == '\r') return ShownUnit::Kind::kCarriageReturn;
    if (c.bytes[0] == '\n') return ShownUnit::Kind::kLineFeed;
  }
  return ShownUnit::Kind::kCharacter;
}

bool SameCharacter(const ShownUnit& a, const ShownUnit& b) {
  return a.text() == b.text();
}

bool IsSgrParameter(uint8_t b) {
  return (b >= '0' && b <= '9') || b == ';' || b == ':';
}

// The parameters of an SGR sequence: numbers parted by ';', each of which may carry
// sub-parameters parted by ':' (as in 38:2::255:0:0). An empty number counts as 0.
struct SgrParameter {
  int value = 0;
  bool sub = false;  // joined to the parameter before it by ':'
};

}  // namespace

MarkupColours SchemeMarkupColours(bool mono, uint8_t textAttr) {
  if (textAttr == 0xFF) return {0xFF, 0xFF, mono};
  if (mono) return {textAttr, 0x09, true};
  return {textAttr, static_cast<uint8_t>((textAttr & 0xF0) | 0x0E), false};
}

int NearestPcColour(int r, int g, int b) {
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = kVgaPalette[static_cast<size_t>(i)];
    const int distance = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int PcColourOf256(int index) {
  if (index < 8) return PcColourOfAnsi(index);
  if (index < 16) return PcColourOfAnsi(index - 8) | 8;
  if (index < 232) {
    const int n = index - 16;
    const auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
    return NearestPcColour(level(n / 36), level(n / 6 % 6), level(n % 6));
  }
  const int grey = 8 + 10 * (index - 232);
  return NearestPcColour(grey, grey, grey);
}

bool SequenceReader::Next(ShownUnit& unit) {
  for (;;) {
    if (readyCount_ > 0) {
      unit = ready_[readyFirst_];
      readyFirst_ = (readyFirst_ + 1) % ready_.size();
      --readyCount_;
      return true;
    }
    if (inputCount_ > 0) {
      const Byte b = input_[inputFirst_];
      inputFirst_ = (inputFirst_ + 1) % input_.size();
      --inputCount_;
      Process(b);
      continue;
    }
    if (!finished_) return false;
    // The end of the text decides what is held: a sequence cut short and a character cut short
    // show as their bytes, a held character as itself.
    if (sequenceLength_ > 0) {
      RejectSequence();
    } else if (characterLength_ > 0) {
      FlushUtf8();
    } else if (holding_) {
      FlushHeld();
    } else {
      return false;
    }
  }
}

void SequenceReader::Feed(uint8_t byte, uint64_t offset) {
  input_[(inputFirst_ + inputCount_) % input_.size()] = {byte, offset};
  ++inputCount_;
}

void SequenceReader::Finish() {
  finished_ = true;
}

bool SequenceReader::DropThroughLineFeed() {
  for (size_t i = 0; i < readyCount_; ++i) {
    if (ready_[(readyFirst_ + i) % ready_.size()].kind == ShownUnit::Kind::kLineFeed) {
      // An LF is the last unit its byte makes, and no byte is read while a unit is ready: what
      // follows the LF is still in the input.
      Reset();
      return true;
    }
  }
  readyCount_ = 0;
  while (inputCount_ > 0) {
    const uint8_t b = input_[inputFirst_].value;
    inputFirst_ = (inputFirst_ + 1) % input_.size();
    --inputCount_;
    if (b == '\n') {
      Reset();
      return true;
    }
  }
  Reset();
  return false;
}

// Everything but the input and the end: the held bytes, the units ready and the line's colours.
void SequenceReader::Reset() {
  graphics_ = {};
  readyCount_ = 0;
  sequenceLength_ = 0;
  characterLength_ = 0;
  holding_ = false;
}

void SequenceReader::Process(Byte b) {
  if (sequenceLength_ > 0) {
    Escape(b);
  } else if (characterLength_ > 0 || (utf8_ && b.value >= 0x80)) {
    Utf8Byte(b);
  } else if (options_.marks && b.value == kEscape) {
    FlushHeld();
    sequence_[0] = b;
    sequenceLength_ = 1;
  } else {
    Character(CharacterUnit(&b.value, 1, b.offset));
  }
}

void SequenceReader::Utf8Byte(Byte b) {
  character_[characterLength_++] = b;
  std::array<uint8_t, 4> values{};
  for (size_t i = 0; i < characterLength_; ++i) values[i] = character_[i].value;
  const auto length = static_cast<size_t>(DecodeUtf8(values.data(), characterLength_).length);
  if (length == 0) return;
  for (size_t i = characterLength_; i > length; --i) PushFront(character_[i - 1]);
  characterLength_ = 0;
  Character(CharacterUnit(values.data(), length, character_[0].offset));
}

// A character cut short: its first byte shows alone, the rest is read again.
void SequenceReader::FlushUtf8() {
  for (size_t i = characterLength_; i > 1; --i) PushFront(character_[i - 1]);
  characterLength_ = 0;
  Character(CharacterUnit(&character_[0].value, 1, character_[0].offset));
}

// A printable character is held while a BS may follow: c BS c makes it bold, _ BS c makes c
// underlined, and either may go on (_ BS c BS c is both). A BS that joins nothing shows as
// itself.
void SequenceReader::Character(const ShownUnit& c) {
  const ShownUnit::Kind kind = KindOf(c);
  const bool printable =
      c.length > 1 || (c.bytes[0] >= 0x20 && c.bytes[0] != 0x7F && (c.bytes[0] < 0x80 || !utf8_));
  if (!options_.marks) {
    ShownUnit unit = c;
    unit.kind = kind;
    unit.attr = AttributeOf(graphics_, false, false);
    Emit(unit);
    return;
  }
  if (holding_ && held_.backspace) {
    if (printable && SameCharacter(c, held_.unit)) {
      held_.bold = true;
      held_.backspace = false;
      return;
    }
    if (printable && held_.unit.text() == "_") {
      const uint64_t offset = held_.unit.offset;
      held_.unit = c;
      held_.unit.offset = offset;
      held_.underline = true;
      held_.backspace = false;
      return;
    }
  }
  if (holding_ && !held_.backspace && c.length == 1 && c.bytes[0] == kBackspace) {
    held_.backspace = true;
    held_.backspaceOffset = c.offset;
    return;
  }
  FlushHeld();
  if (printable) {
    held_ = Held{};
    held_.unit = c;
    held_.graphics = graphics_;
    holding_ = true;
    return;
  }
  if (kind == ShownUnit::Kind::kLineFeed) graphics_ = {};  // the next line starts afresh
  ShownUnit unit = c;
  unit.kind = kind;
  unit.attr = AttributeOf(graphics_, false, false);
  Emit(unit);
}

void SequenceReader::FlushHeld() {
  if (!holding_) return;
  holding_ = false;
  held_.unit.attr = AttributeOf(held_.graphics, held_.bold, held_.underline);
  Emit(held_.unit);
  if (held_.backspace) {
    EmitGlyph({kBackspace, held_.backspaceOffset});
  }
}

void SequenceReader::Emit(const ShownUnit& unit) {
  ready_[(readyFirst_ + readyCount_) % ready_.size()] = unit;
  ++readyCount_;
}

void SequenceReader::EmitGlyph(Byte b) {
  ShownUnit unit = CharacterUnit(&b.value, 1, b.offset);
  unit.attr = AttributeOf(graphics_, false, false);
  Emit(unit);
}

void SequenceReader::PushFront(Byte b) {
  inputFirst_ = (inputFirst_ + input_.size() - 1) % input_.size();
  input_[inputFirst_] = b;
  ++inputCount_;
}

// ESC [ parameters m is read as one SGR sequence, ESC [ K as nothing. Anything else (another final
// byte, a private or intermediate byte, a control, a sequence too long) shows every byte of it as
// its glyph, and the byte that broke it off is read as it would be on its own.
void SequenceReader::Escape(Byte b) {
  const uint8_t v = b.value;
  if (sequenceLength_ == 1) {
    if (v == '[') {
      sequence_[sequenceLength_++] = b;
      return;
    }
    PushFront(b);
    RejectSequence();
    return;
  }
  if (v >= 0x40 && v <= 0x7E) {
    const bool sgr = v == 'm' && std::all_of(sequence_.begin() + 2,
                                             sequence_.begin() + static_cast<long>(sequenceLength_),
                                             [](const Byte& p) { return IsSgrParameter(p.value); });
    if (sgr) {
      ApplySgr();
      sequenceLength_ = 0;
      return;
    }
    // ESC [ K (or ESC [ 0 K) erases to the end of the line, which the window's blanks show
    // already. Colouring programs write it after every colour change (grep does by default), so
    // it takes no cell rather than cluttering every coloured line with its glyphs.
    if (v == 'K' && (sequenceLength_ == 2 || (sequenceLength_ == 3 && sequence_[2].value == '0'))) {
      sequenceLength_ = 0;
      return;
    }
    sequence_[sequenceLength_++] = b;
    RejectSequence();
    return;
  }
  if (v >= 0x20 && v <= 0x3F && sequenceLength_ < kMaxSequence - 1) {
    sequence_[sequenceLength_++] = b;
    return;
  }
  PushFront(b);
  RejectSequence();
}

void SequenceReader::RejectSequence() {
  for (size_t i = sequenceLength_; i > 1; --i) PushFront(sequence_[i - 1]);
  const Byte escape = sequence_[0];
  sequenceLength_ = 0;
  EmitGlyph(escape);
}

// The SGR codes a text screen can show: 0 reset, 1 and 22 bold, 4 and 24 underline, 7 and 27
// reverse, 30 to 37 and 90 to 97 the foreground, 40 to 47 and 100 to 107 the background (a
// bright background shows dark: the attribute's top bit is not a colour), 39 and 49 the
// defaults, 38 and 48 with 5;N or 2;R;G;B (also with ':') the nearest of the 16. Other codes
// change nothing.
void SequenceReader::ApplySgr() {
  std::array<SgrParameter, kMaxSequence> params{};
  size_t count = 1;
  for (size_t i = 2; i < sequenceLength_; ++i) {
    const uint8_t v = sequence_[i].value;
    if (v == ';' || v == ':') {
      params[count].sub = v == ':';
      ++count;
    } else {
      SgrParameter& p = params[count - 1];
      p.value = std::min(p.value * 10 + (v - '0'), 100000);
    }
  }
  const auto colourAt = [&](size_t at, size_t& used) -> int {
    // at: the first parameter after 38 or 48; used: how many of them the colour took.
    const bool sub = at < count && params[at].sub;
    if (at >= count) return -1;
    const int kind = params[at].value;
    if (kind == 5 && at + 1 < count && params[at + 1].sub == sub) {
      used = 2;
      const int index = params[at + 1].value;
      return index <= 255 ? PcColourOf256(index) : -1;
    }
    if (kind == 2) {
      // With ':' a colour-space number may come before the three components.
      size_t first = at + 1;
      size_t subs = 0;
      while (sub && at + 1 + subs < count && params[at + 1 + subs].sub) ++subs;
      if (sub && subs >= 4) first = at + 2;
      if (first + 2 >= count) {
        used = count - at;
        return -1;
      }
      used = first + 3 - at;
      const int r = params[first].value;
      const int g = params[first + 1].value;
      const int b = params[first + 2].value;
      return r <= 255 && g <= 255 && b <= 255 ? NearestPcColour(r, g, b) : -1;
    }
    used = 1;
    return -1;
  };
  for (size_t i = 0; i < count;) {
    const int code = params[i].value;
    size_t next = i + 1;
    if (code == 38 || code == 48) {
      size_t used = 0;
      const int colour = colourAt(i + 1, used);
      next = i + 1 + used;
      if (colour >= 0) (code == 38 ? graphics_.fg : graphics_.bg) = colour;
    } else if (code == 0) {
      graphics_ = {};
    } else if (code == 1) {
      graphics_.bold = true;
    } else if (code == 22) {
      graphics_.bold = false;
    } else if (code == 4) {
      graphics_.underline = !(i + 1 < count && params[i + 1].sub && params[i + 1].value == 0);
    } else if (code == 24) {
      graphics_.underline = false;
    } else if (code == 7) {
      graphics_.reverse = true;
    } else if (code == 27) {
      graphics_.reverse = false;
    } else if (code >= 30 && code <= 37) {
      graphics_.fg = PcColourOfAnsi(code - 30);
    } else if (code == 39) {
      graphics_.fg = -1;
    } else if (code >= 40 && code <= 47) {
      graphics_.bg = PcColourOfAnsi(code - 40);
    } else if (code == 49) {
      graphics_.bg = -1;
    } else if (code >= 90 && code <= 97) {
      graphics_.fg = PcColourOfAnsi(code - 90) | 8;
    } else if (code >= 100 && code <= 107) {
      graphics_.bg = PcColourOfAnsi(code - 100) | 8;
    }
    // Sub-parameters that no code above took belong to the code before them.
    while (next < count && params[next].sub) ++next;
    i = next;
  }
}

// Underlined text takes the scheme's underline attribute. Otherwise, in colour, the foreground
// and background are the line's colours or the text attribute's; bold sets the bright bit, and
// a foreground that would match the background takes its other brightness, so that no text is
// drawn invisible. In monochrome a bright colour or bold is the text attribute made bright, and
// reverse is black on light grey.
uint8_t SequenceReader::AttributeOf(const Graphics& g, bool bold, bool underline) const {
  const MarkupColours& c = options_.colours;
  if (c.text == 0xFF) return 0xFF;
  if (underline || g.underline) return c.underline;
  bold = bold || g.bold;
  if (c.mono) {
    if (g.reverse) return 0x70;
    return bold || g.fg >= 8 ? c.text | 0x08 : c.text;
  }
  int fg = g.fg >= 0 ? g.fg : c.text & 0x0F;
  int bg = g.bg >= 0 ? g.bg & 0x07 : (c.text >> 4) & 0x07;
  if (bold) fg |= 0x08;
  if (g.reverse) {
    const int was = fg;
    fg = bg;
    bg = was & 0x07;
  }
  if (fg == bg) fg ^= 0x08;
  return static_cast<uint8_t>(bg << 4 | fg);
}

std::vector<ShownUnit> ShowText(std::string_view text, const ReaderOptions& options) {
  SequenceReader reader(options);
  std::vector<ShownUnit> units;
  ShownUnit unit;
  for (size_t i = 0; i < text.size(); ++i) {
    while (reader.Next(unit)) units.push_back(unit);
    reader.Feed(static_cast<uint8_t>(text[i]), i);
  }
  reader.Finish();
  while (reader.Next(unit)) units.push_back(unit);
  return units;
}

}  // namespace drk
