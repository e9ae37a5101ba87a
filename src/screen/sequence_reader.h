// What the bytes of a text show when they carry the marks other programs write for a terminal:
// SGR colour sequences (ESC [ ... m), which take no cell and colour the cells after them on their
// line, and overstrike as manual pages write it (c BS c bold, _ BS c underlined), which takes one
// cell. ESC [ K, which such programs write after their colours, takes no cell either. Every other
// escape sequence and control byte stands as it is, to show as its glyph: the reader only ever
// leaves bytes out or joins them, so a line never takes more cells than its bytes would, and
// nothing of the text is handed on that a terminal would act on.
//
// The reader is pure: bytes go in with their offsets, shown units come out in order, each with
// its attribute and the offset of its first byte, so that what is shown maps back to the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/unicode.h"

namespace drk {

// The attributes the marks are drawn in, from the colour scheme. The default colours are the
// text attribute's; bold brightens the foreground; in a monochrome scheme every colour becomes
// the text attribute or its bright form. A text screen in colour has no underline, so underlined
// characters take an attribute of their own. A text attribute of 255 (keep the screen's
// attributes) keeps them for every cell.
struct MarkupColours {
  uint8_t text = 0x17;
  uint8_t underline = 0x1E;
  bool mono = false;
};

// The colours of the two schemes around the file window's text attribute: in colour, yellow on
// the text's background for underlined characters; in monochrome, light blue on black, which a
// monochrome adapter shows as a bright underline.
MarkupColours SchemeMarkupColours(bool mono, uint8_t textAttr);

// The nearest of the PC's 16 colours to a colour given as red, green and blue (0 to 255 each),
// as the VGA shows them; and to one of the 256 colours of a terminal's extended palette (the 16
// colours, a 6 x 6 x 6 cube and a ramp of 24 greys).
int NearestPcColour(int r, int g, int b);
int PcColourOf256(int index);

// How a reader reads: with the marks (marks true) or every byte as it stands; each byte one
// character of code page 437, or UTF-8 text, in which a character's bytes stay one unit.
struct ReaderOptions {
  bool marks = true;
  TextEncoding encoding = TextEncoding::kCp437;
  MarkupColours colours;
};

// One thing a text shows, in the order it shows.
struct ShownUnit {
  enum class Kind : uint8_t { kCharacter, kTab, kCarriageReturn, kLineFeed };
  Kind kind = Kind::kCharacter;
  uint8_t length = 0;              // the bytes of `bytes` in use: one, or up to four in UTF-8 text
  std::array<uint8_t, 4> bytes{};  // the character as it stands in the text
  uint8_t attr = 0;                // the attribute its cells are drawn in
  uint64_t offset = 0;             // where its first byte stands in the text
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), length}; }
};

// The reader's state between bytes: what it holds back while a sequence or an overstrike may
// still be going on, and the colours in force on the current line. It holds at most a sequence's
// bytes (kMaxSequence) and allocates nothing.
class SequenceReader {
 public:
  // The longest SGR sequence read as one, ESC and the final byte included; a longer one shows
  // as its bytes.
  static constexpr size_t kMaxSequence = 64;

  explicit SequenceReader(const ReaderOptions& options)
      : options_(options), utf8_(options.encoding == TextEncoding::kUtf8) {}

  // The next unit, once the bytes fed so far decide it (the colours end with their line: after
  // an LF they are the defaults); false when the reader needs the next byte (Feed) or the news
  // that the text ended (Finish).
  bool Next(ShownUnit& unit);
  // Takes the next byte of the text, which stands at `offset`. Only after Next said false.
  void Feed(uint8_t byte, uint64_t offset);
  // The text ends here: what is held back is decided as it stands.
  void Finish();
  // Feeds a run of bytes that holds no ESC and no BS and hands out the bytes that feeding them
  // one by one and taking every unit would: `unit` receives units one at a time, `plain` runs of
  // bytes that are units of their own (characters, TABs, CRs or LFs) with the offset of the
  // first, without their attributes or their limits. For a reader of the text that needs its
  // bytes alone, such as the search, and takes most of them a run at a time.
  template <typename Unit, typename Plain>
  void FeedRun(std::string_view run, uint64_t offset, Unit unit, Plain plain);
  // Forgets what is held back and ready up to and including an LF; true when one was among it.
  // After a false the next byte to feed is the one after the last byte fed; either way the next
  // line's colours are the defaults.
  bool DropThroughLineFeed();

 private:
  struct Byte {
    uint8_t value;
    uint64_t offset;
  };
  // The SGR state of the line: -1 is the default colour.
  struct Graphics {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
  };

  // A character held while a BS may follow it, and the marks that overstrike gave it.
  struct Held {
    ShownUnit unit;
    bool bold = false;
    bool underline = false;
    bool backspace = false;  // a BS came after it, at backspaceOffset
    uint64_t backspaceOffset = 0;
    Graphics graphics;  // the line's colours when it came
  };

  void Process(Byte b);
  void Character(const ShownUnit& c);
  void Escape(Byte b);
  void RejectSequence();
  void Utf8Byte(Byte b);
  void FlushUtf8();
  void FlushHeld();
  void Emit(const ShownUnit& unit);
  void EmitGlyph(Byte b);
  void PushFront(Byte b);
  void ApplySgr();
  uint8_t AttributeOf(const Graphics& graphics, bool bold, bool underline) const;
  void Reset();

  ReaderOptions options_;
  bool utf8_;
  Graphics graphics_;
  // Bytes waiting to be read: the one fed, and those of a sequence that turned out to be text.
  std::array<Byte, 2 * kMaxSequence> input_{};
  size_t inputFirst_ = 0;
  size_t inputCount_ = 0;
  // Units decided and not yet handed out.
  std::array<ShownUnit, 8> ready_{};
  size_t readyFirst_ = 0;
  size_t readyCount_ = 0;
  // The escape sequence being read, from its ESC on.
  std::array<Byte, kMaxSequence> sequence_{};
  size_t sequenceLength_ = 0;
  // The bytes of a UTF-8 character read so far.
  std::array<Byte, 4> character_{};
  size_t characterLength_ = 0;
  Held held_;
  bool holding_ = false;
  bool finished_ = false;
};

template <typename Unit, typename Plain>
void SequenceReader::FeedRun(std::string_view run, uint64_t offset, Unit unit, Plain plain) {
  ShownUnit next;
  size_t i = 0;
  // Byte by byte while a sequence or a character is under way, and for the run's first byte,
  // which decides what is held before it: afterwards at most that byte is held.
  do {
    while (Next(next)) unit(next);
    if (i == run.size()) return;
    Feed(static_cast<uint8_t>(run[i]), offset + i);
    ++i;
    while (Next(next)) unit(next);
  } while (sequenceLength_ > 0 || characterLength_ > 0 || inputCount_ > 0);
  // The run's last character, which is fed, to be held while a BS may follow it: its last byte,
  // or in UTF-8 text the bytes from the last one that is no continuation byte, where a character
  // begins whatever comes before it.
  size_t last = run.size() - 1;
  const auto continues = [&](size_t at) { return (static_cast<uint8_t>(run[at]) & 0xC0) == 0x80; };
  while (utf8_ && last > i && continues(last)) --last;
  const auto feedFrom = [&](size_t from) {
    for (; from < run.size(); ++from) {
      Feed(static_cast<uint8_t>(run[from]), offset + from);
      while (Next(next)) unit(next);
    }
  };
  if (last <= i) {
    feedFrom(i);
    return;
  }
  // No byte before it is a BS, so none joins what is held, and each shows as itself.
  FlushHeld();
  while (Next(next)) unit(next);
  const std::string_view middle = run.substr(i, last - i);
  plain(middle, offset + i);
  if (middle.find('\n') != std::string_view::npos) graphics_ = {};
  feedFrom(last);
}

// Every unit that `text` shows, read with `options` from its start (offset 0) to its end.
std::vector<ShownUnit> ShowText(std::string_view text, const ReaderOptions& options);

}  // namespace drk
