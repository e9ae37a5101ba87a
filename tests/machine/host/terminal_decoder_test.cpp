/*
 * Checks how terminal input bytes become key pairs and mouse events, by feeding byte strings to a
 * decoder and comparing the events as one line of text. Feed and Tick take the time as a number of
 * milliseconds, so the tests choose the clock and never sleep. Both append to the caller's vector,
 * which gathers the events of several calls in order. Most cases arrive in one read; the later
 * tests split the bytes over two reads to pin down when an Esc is a key and when it starts a
 * sequence.
 */
#include "machine/host/terminal_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace drk {
namespace {

// Events as text: a key pair as "cc:ss" in hex, a mouse event as "press 1 @9,4" (button bits,
// 0-based column and row).
std::string Describe(const std::vector<InputEvent>& events) {
  std::string text;
  char item[48];
  for (const InputEvent& event : events) {
    // The separator goes before each event but the first, so no events give "", which is what the
    // rows for dropped input expect.
    if (!text.empty()) text += ' ';
    if (const KeyPair* key = std::get_if<KeyPair>(&event)) {
      std::snprintf(item, sizeof item, "%02X:%02X", key->character, key->scan);
      // A character without a CP437 code carries its code point here. The pair is appended first
      // because the suffix reuses the buffer: U+20AC becomes "FE:00" and then "+U+20AC".
      if (key->typed != 0) {
        text += item;
        std::snprintf(item, sizeof item, "+U+%04X", static_cast<unsigned>(key->typed));
      }
    } else {
      const MouseEvent& m = std::get<MouseEvent>(event);
      // Indexed by the value of m.kind, so the order must match that of the enumerators.
      static const char* const kKinds[] = {"press", "release", "motion"};
      std::snprintf(item, sizeof item, "%s %u @%u,%u", kKinds[static_cast<int>(m.kind)], m.button,
                    m.col, m.row);
    }
    text += item;
  }
  return text;
}

// Feeds `bytes` in one read at time 0, then lets the Esc timeout pass.
std::string Decode(const std::string& bytes, bool utf8 = true) {
  TerminalDecoder decoder(utf8);
  std::vector<InputEvent> events;
  decoder.Feed(bytes, 0, events);
  // Settles what is still pending exactly at the limit: a lone Esc becomes 1B:01, ESC O becomes
  // Alt+O (00:18), and an unfinished CSI gives nothing.
  decoder.Tick(TerminalDecoder::kEscTimeoutMs, events);
  return Describe(events);
}

// Some byte strings in the tables are split in two literals because a hex escape takes every hex
// digit that follows: "\x1B" and "c" written together would be one escape, not ESC and a letter.
struct Case {
  const char* name;
  std::string bytes;
  const char* events;
};

// A pair is the character and the scan code, with character 00 for keys that type none, such as
// the arrows. ESC followed by O, P or X is ambiguous: it opens a longer sequence or is Alt with
// that letter, and what follows decides. ESC O A is the up arrow, while ESC O and a space is Alt+O
// and then the space. A doubled ESC before an arrow is Alt with the arrow, but before a mouse
// report the first one is the Esc key.
TEST(TerminalDecoder, SequencesGiveBiosPairsAndMouseEvents) {
  // SGR mouse reports count cells from 1, so ESC[<0;10;5M is column 9, row 4. Their button codes
  // 0, 1 and 2 (left, middle, right) become the bits 1, 4 and 2; adding 32 marks motion, and 35 is
  // motion with no button. X10 reports add 32 to each value: '#' is 35, and 35 - 32 - 1 gives
  // column 2. An X10 release does not say which button went up, so it has button 0.
  const Case cases[] = {
      {"letter", "a", "61:1E"},
      {"capital", "Q", "51:10"},
      {"digit", "7", "37:08"},
      {"space", " ", "20:39"},
      {"question mark", "?", "3F:35"},
      {"several keys", "ab1", "61:1E 62:30 31:02"},
      {"enter", "\r", "0D:1C"},
      {"tab", "\t", "09:0F"},
      {"backspace DEL", "\x7F", "08:0E"},
      {"backspace BS", "\x08", "08:0E"},
      {"ctrl+a", "\x01", "01:1E"},
      {"ctrl+c is a key", "\x03", "03:2E"},
      {"ctrl+q is a key", "\x11", "11:10"},
      {"ctrl+s is a key", "\x13", "13:1F"},
      {"ctrl+z is a key", "\x1A", "1A:2C"},
      {"lone esc", "\x1B", "1B:01"},
      {"shift+tab CSI Z", "\x1B[Z", "00:0F"},
      {"shift+tab ESC TAB", "\x1B\t", "00:0F"},
      {"up CSI", "\x1B[A", "00:48"},
      {"down CSI", "\x1B[B", "00:50"},
      {"right CSI", "\x1B[C", "00:4D"},
      {"left CSI", "\x1B[D", "00:4B"},
      {"up SS3", "\x1BOA", "00:48"},
      {"left SS3", "\x1BOD", "00:4B"},
      {"home CSI H", "\x1B[H", "00:47"},
      {"end CSI F", "\x1B[F", "00:4F"},
      {"home SS3", "\x1BOH", "00:47"},
      {"end SS3", "\x1BOF", "00:4F"},
      {"home 1~", "\x1B[1~", "00:47"},
      {"insert 2~", "\x1B[2~", "00:52"},
      {"delete 3~", "\x1B[3~", "00:53"},
      {"end 4~", "\x1B[4~", "00:4F"},
      {"pgup 5~", "\x1B[5~", "00:49"},
      {"pgdn 6~", "\x1B[6~", "00:51"},
      {"home 7~ (rxvt)", "\x1B[7~", "00:47"},
      {"end 8~ (rxvt)", "\x1B[8~", "00:4F"},
      {"keypad 5 CSI E", "\x1B[E", "00:4C"},
      {"keypad 5 SS3 E", "\x1BOE", "00:4C"},
      {"keypad 5 console CSI G", "\x1B[G", "00:4C"},
      {"keypad enter SS3 M", "\x1BOM", "0D:1C"},
      {"F1 SS3 P", "\x1BOP", "00:3B"},
      {"F4 SS3 S", "\x1BOS", "00:3E"},
      {"F1 11~", "\x1B[11~", "00:3B"},
      {"F5 15~", "\x1B[15~", "00:3F"},
      {"F6 17~", "\x1B[17~", "00:40"},
      {"F10 21~", "\x1B[21~", "00:44"},
      {"F1 console", "\x1B[[A", "00:3B"},
      {"F5 console", "\x1B[[E", "00:3F"},
      {"shift+F1 1;2P", "\x1B[1;2P", "00:54"},
      {"shift+F3 1;2R", "\x1B[1;2R", "00:56"},
      {"shift+F3 SS3 2R", "\x1BO2R", "00:56"},
      {"shift+F3 13;2~", "\x1B[13;2~", "00:56"},
      {"shift+F3 rxvt and console 25~", "\x1B[25~", "00:56"},
      {"ctrl+right 1;5C", "\x1B[1;5C", "00:74"},
      {"shift+up 1;2A is up", "\x1B[1;2A", "00:48"},
      {"ctrl+pgdn 6;5~", "\x1B[6;5~", "00:76"},
      {"ctrl+pgup rxvt 5^", "\x1B[5^", "00:84"},
      {"shift+up rxvt CSI a", "\x1B[a", "00:48"},
      {"ctrl+left rxvt SS3 d", "\x1BOd", "00:73"},
      {"ctrl+up SS3 5A", "\x1BO5A", "00:8D"},
      {"alt+c ESC c",
       "\x1B"
       "c",
       "00:2E"},
      {"alt+r ESC r", "\x1Br", "00:13"},
      {"alt+R ESC R", "\x1BR", "00:13"},
      // U+00F2 is xterm's eight-bit meta form of Alt+R, and a letter: the letter wins.
      {"o grave in UTF-8 is a character", "\xC3\xB2", "95:00"},
      {"o grave as a raw byte then a",
       "\xF2"
       "a",
       "95:00 61:1E"},
      {"alt+1",
       "\x1B"
       "1",
       "00:78"},
      {"alt+up ESC ESC [A", "\x1B\x1B[A", "00:48"},
      {"alt+up ESC ESC O A", "\x1B\x1BOA", "00:48"},
      {"esc before an sgr mouse report", "\x1B\x1B[<35;3;4M", "1B:01 motion 0 @2,3"},
      {"esc before an x10 mouse report", "\x1B\x1B[M #%", "1B:01 press 1 @2,4"},
      {"esc esc", "\x1B\x1B", "1B:01 1B:01"},
      {"alt+O then a control key", "\x1BO\x01", "00:18 01:1E"},
      {"alt+O then a space", "\x1BO ", "00:18 20:39"},
      {"alt+O alone", "\x1BO", "00:18"},
      {"alt+P alone", "\x1BP", "00:19"},
      {"alt+X alone", "\x1BX", "00:2D"},
      {"OSC ended by BEL dropped",
       "\x1B]11;rgb:0000/0000/0000\x07"
       "a",
       "61:1E"},
      {"OSC ended by ST dropped",
       "\x1B]0;title\x1B\\"
       "a",
       "61:1E"},
      {"DCS dropped",
       "\x1BP1$r0m\x1B\\"
       "b",
       "62:30"},
      {"APC dropped", "\x1B_Gi=1;OK\x1B\\", ""},
      {"PM dropped", "\x1B^note\x1B\\", ""},
      {"SOS dropped", "\x1BXabc\x1B\\", ""},
      {"string broken off by a key", "\x1B]11;rgb\x1B[A", "00:48"},
      {"unfinished string dropped", "\x1B]11;rgb:00", ""},
      {"CSI u ctrl+c", "\x1B[99;5u", "03:2E"},
      {"modifyOtherKeys alt+r", "\x1B[27;3;114~", "00:13"},
      {"u umlaut in UTF-8", "\xC3\xBC", "81:00"},
      {"box glyph in UTF-8", "\xE2\x95\x94", "C9:00"},
      {"no CP437 glyph: beside the stand-in", "\xE2\x82\xAC", "FE:00+U+20AC"},
      {"Cyrillic and CJK", "\xD0\xB4\xE6\x97\xA5", "FE:00+U+0434 FE:00+U+65E5"},
      {"emoji", "\xF0\x9F\x98\x80", "FE:00+U+1F600"},
      {"C1 and bidirectional controls dropped", "\xC2\x9B\xE2\x80\xAE", ""},
      {"unknown CSI dropped whole", "\x1B[99~x", "78:2D"},
      {"focus report dropped", "\x1B[I\x1B[O", ""},
      {"private CSI dropped", "\x1B[?1;2c", ""},
      {"unfinished CSI dropped", "\x1B[1;5", ""},
      {"alt+punctuation dropped", "\x1B-", ""},
      {"sgr left press", "\x1B[<0;10;5M", "press 1 @9,4"},
      {"sgr left release", "\x1B[<0;10;5m", "release 1 @9,4"},
      {"sgr right press", "\x1B[<2;1;1M", "press 2 @0,0"},
      {"sgr middle press", "\x1B[<1;80;25M", "press 4 @79,24"},
      {"sgr drag with left", "\x1B[<32;11;5M", "motion 1 @10,4"},
      {"sgr motion without buttons", "\x1B[<35;12;6M", "motion 0 @11,5"},
      {"sgr ctrl+click is a click", "\x1B[<16;3;3M", "press 1 @2,2"},
      {"sgr press and release in one read", "\x1B[<0;3;4M\x1B[<0;3;4m",
       "press 1 @2,3 release 1 @2,3"},
      {"wheel up: three steps", "\x1B[<64;5;5M", "00:F8 00:F8 00:F8"},
      {"wheel down: three steps", "\x1B[<65;5;5M", "00:F9 00:F9 00:F9"},
      {"x10 press", "\x1B[M #%", "press 1 @2,4"},
      {"x10 release", "\x1B[M##%", "release 0 @2,4"},
      {"keys around a mouse report", "a\x1B[<0;2;2Mb", "61:1E press 1 @1,1 62:30"},
  };
  // Each case gets its own decoder inside Decode, so an unfinished sequence in one cannot change
  // the next.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.events) << c.name;
}

// Without UTF-8 each byte above 7Fh is a whole character rather than part of a sequence: FCh is
// U+00FC in Latin-1, and its CP437 code is 81h.
TEST(TerminalDecoder, NonUtf8TerminalSendsLatin1) {
  EXPECT_EQ(Decode("\xFC", false), "81:00");  // u umlaut
  EXPECT_EQ(Decode("\xF2", false), "95:00");  // o grave, never xterm's eight-bit Alt+R
}

TEST(TerminalDecoder, LoneEscWaitsFiftyMillisecondsAfterTheLastByte) {
  TerminalDecoder decoder(true);
  std::vector<InputEvent> events;
  decoder.Feed("\x1B", 1000, events);
  EXPECT_EQ(decoder.Deadline(), 1050);
  // One millisecond early the Esc must stay pending; the limit itself, 1000 + 50, already counts
  // as passed.
  decoder.Tick(1049, events);
  EXPECT_EQ(Describe(events), "");
  decoder.Tick(1050, events);
  EXPECT_EQ(Describe(events), "1B:01");
  // With nothing pending there is no time to wake up for.
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

TEST(TerminalDecoder, EscFollowedWithinTheLimitIsASequence) {
  TerminalDecoder decoder(true);
  std::vector<InputEvent> events;
  decoder.Feed("\x1B", 1000, events);
  // This Tick must leave the Esc pending, or the "[B" arriving at the same moment would be typed
  // text instead of the down arrow.
  decoder.Tick(1049, events);
  decoder.Feed("[B", 1049, events);
  EXPECT_EQ(Describe(events), "00:50");
  // Over the limit the Esc stands alone and the rest is typed text.
  TerminalDecoder late(true);
  // Both decoders write to this vector, so the first one's event has to go.
  events.clear();
  late.Feed("\x1B", 1000, events);
  late.Tick(1051, events);
  late.Feed("[B", 1051, events);
  EXPECT_EQ(Describe(events), "1B:01 5B:1A 42:30");
}

// An Esc alone in one read, then a read that starts with a sequence, within the Esc's wait:
// the Esc is a key of its own, whatever the sequence.
TEST(TerminalDecoder, EscThenASequenceInTheNextReadIsTheEscKey) {
  // These are the bytes of the second read only. The read boundary matters: ESC ESC [ A in one
  // read is Alt+up, a single 00:48, but here the first ESC is reported by itself.
  const Case cases[] = {
      {"mouse motion", "\x1B[<35;5;5M", "1B:01 motion 0 @4,4"},
      {"mouse press", "\x1B[<0;5;5M", "1B:01 press 1 @4,4"},
      {"x10 mouse press", "\x1B[M %%", "1B:01 press 1 @4,4"},
      {"arrow", "\x1B[A", "1B:01 00:48"},
      {"esc", "\x1B", "1B:01 1B:01"},
  };
  for (const Case& c : cases) {
    TerminalDecoder decoder(true);
    std::vector<InputEvent> events;
    decoder.Feed("\x1B", 1000, events);
    // Only 10 ms have passed, so the Esc is still waiting when the next read comes.
    decoder.Tick(1010, events);
    decoder.Feed(c.bytes, 1010, events);
    // Needed by the "esc" row, whose second Esc starts a wait of its own at 1010.
    decoder.Tick(1010 + TerminalDecoder::kEscTimeoutMs, events);
    EXPECT_EQ(Describe(events), c.events) << c.name;
  }
}

TEST(TerminalDecoder, SequencesSplitAcrossReadsJoin) {
  // Six sequences but five events, since the OSC title is dropped.
  const std::string sequences = "\x1B[15~\x1B[<0;10;5M\xE2\x95\x94\x1BOA\x1B]0;t\x07\x1B[1;5C";
  // Cuts at every inner position, so both reads hold at least one byte, and the cut also falls
  // inside the UTF-8 glyph and right after each ESC.
  for (size_t cut = 1; cut < sequences.size(); ++cut) {
    TerminalDecoder decoder(true);
    std::vector<InputEvent> events;
    decoder.Feed(sequences.substr(0, cut), 0, events);
    // A Tick before the limit must not discard the half sequence; the second read at 20 is still
    // within the 50 ms.
    decoder.Tick(10, events);
    decoder.Feed(sequences.substr(cut), 20, events);
    EXPECT_EQ(Describe(events), "00:3F press 1 @9,4 C9:00 00:48 00:74") << "cut at " << cut;
  }
}

}  // namespace
}  // namespace drk
