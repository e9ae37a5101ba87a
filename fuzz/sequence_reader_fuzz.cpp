// Fuzz target: the sequence reader on any bytes. The first byte chooses the reading (with or
// without the marks, code page 437 or UTF-8, the colour or the monochrome scheme); the rest is
// the text. Whatever comes, the reader must keep its promises:
//   - every TAB, CR and LF of the text is one unit of its kind, at its offset, so that the lines
//     are the text's own;
//   - the units come in the order of their offsets, and each one's bytes are the text's own, at
//     its offset or (an underlined character) after the underscore and BS there;
//   - no line takes more cells, tabs counted to their stops, than its bytes shown one by one;
//   - a unit of more than one byte is a single well-formed UTF-8 character, and a character
//     that a terminal would act on (a C0 or C1 control) is never joined to another: it stands
//     alone as one byte, to be shown as its glyph;
//   - drawn in the window with the marks (at a scroll the first byte chooses) and turned into
//     terminal output by the host's renderer, the text adds no control to what the renderer
//     writes: every byte below 20h is the ESC of one of the renderer's own sequences;
//   - the search over the shown text, forwards and backwards from an offset, in pieces of a size
//     the first byte chooses, finds what a search of the whole text's units at once finds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/browse_file.h"
#include "dosfile/dosfile.h"
#include "machine/cp437.h"
#include "machine/host/terminal_renderer.h"
#include "machine/scripted/scripted_machine.h"
#include "machine/unicode.h"
#include "screen/input.h"
#include "screen/sequence_reader.h"
#include "screen/video.h"
#include "search/find_in_file.h"
#include "search/find_pattern.h"
#include "search/utf8_pattern.h"

namespace {

[[noreturn]] void Fail(const char* promise, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, line, promise);
  std::abort();
}
#define CHECK(promise) ((promise) ? void() : Fail(#promise, __LINE__))

using drk::ShownUnit;

// The cells of each line, as the drawing counts them with tab stops every 8 cells: the widest
// a line gets, a CR going back to its first cell.
std::vector<int> LineCells(const std::vector<ShownUnit>& units, bool utf8) {
  std::vector<int> lines;
  int column = 0;
  int widest = 0;
  for (const ShownUnit& u : units) {
    switch (u.kind) {
      case ShownUnit::Kind::kLineFeed:
        lines.push_back(widest);
        column = widest = 0;
        continue;
      case ShownUnit::Kind::kCarriageReturn:
        column = 0;
        continue;
      case ShownUnit::Kind::kTab:
        column = (column / 8 + 1) * 8;
        break;
      case ShownUnit::Kind::kCharacter:
        if (utf8 && u.length > 1) {
          column += drk::CellWidth(drk::DecodeUtf8(u.bytes.data(), u.length).code);
        } else {
          column += 1;
        }
        break;
    }
    if (column > widest) widest = column;
  }
  lines.push_back(widest);
  return lines;
}

bool IsLineByte(uint8_t b) {
  return b == '\t' || b == '\r' || b == '\n';
}

// The file every drawing reads, in the run's temporary directory (fuzz/run.sh gives each run one
// and removes it afterwards).
const std::string& FilePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("drk-fuzz-marks-" + std::to_string(::getpid())))
          .string();
  return path;
}

// What the renderer writes holds text, UTF-8 without C1 controls, and its own sequences: CSI
// sequences and the selection of a character set (ESC ( B, ESC ( 0).
void CheckTerminalOutput(std::string_view out) {
  const auto* p = reinterpret_cast<const uint8_t*>(out.data());
  const size_t n = out.size();
  for (size_t i = 0; i < n;) {
    if (p[i] == 0x1B) {
      CHECK(i + 2 < n);
      if (p[i + 1] == '(') {
        CHECK(p[i + 2] == 'B' || p[i + 2] == '0');
        i += 3;
        continue;
      }
      CHECK(p[i + 1] == '[');
      size_t j = i + 2;
      while (j < n && p[j] >= 0x20 && p[j] <= 0x3F) ++j;
      CHECK(j < n && p[j] >= 0x40 && p[j] <= 0x7E);
      i = j + 1;
      continue;
    }
    CHECK(p[i] >= 0x20 && p[i] != 0x7F);
    const drk::Utf8Char c = drk::DecodeUtf8(p + i, n - i);
    CHECK(c.wellFormed);
    i += static_cast<size_t>(c.length);
  }
}

void CheckDrawn(std::string_view text, bool mono, int colOffset) {
  using namespace drk;
  std::ofstream(FilePath(), std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  ScriptedMachine machine;
  Screen screen(machine.video());
  Input input(machine, screen);
  DosFiles files(machine.dos());
  BrowseEngine engine(machine, screen, input, files);
  BrowseState state;
  state.TextAttr = mono ? 0x07 : 0x17;
  state.TopRow = 4;
  state.LeftCol = 2;
  state.BottomRow = 20;
  state.RightCol = 79;
  state.TabWidth = 8;
  state.ColOffset = static_cast<int16_t>(colOffset);
  engine.ShowMarks(SchemeMarkupColours(mono, static_cast<uint8_t>(state.TextAttr)));
  ViewBuffer buffer{};
  int16_t key = 0;
  uint16_t action = BrowseOpen;
  engine.BrowseFile(FilePath(), key, action, state, buffer);
  ScriptedVideo& video = machine.screen();
  TerminalRenderer renderer(TerminalCaps{});
  CheckTerminalOutput(renderer.Update(
      FrameFromVideo(video.ScreenPage(), video.ScreenPlane(), video.ReadCursor(0)), {80, 25}));
}

// Code page 437 bytes as the characters they show: a PC file's pattern.
std::u32string Cp437Characters(std::string_view bytes) {
  std::u32string out;
  for (char b : bytes) out += drk::Cp437Glyph(static_cast<uint8_t>(b));
  return out;
}

// The searches of the file FilePath() holds against the matches in its units, read whole: a
// pattern made of a few of its shown units, from an offset the input chooses.
void CheckSearch(std::string_view text, const std::vector<ShownUnit>& units,
                 drk::TextEncoding encoding, uint8_t choice) {
  using namespace drk;
  if (units.empty()) return;
  std::string shown;
  std::vector<uint64_t> offsets;
  const bool utf8 = encoding == TextEncoding::kUtf8;
  std::vector<std::string> forms;  // each unit as the search sees it
  for (const ShownUnit& u : units) {
    // An ill-formed byte of UTF-8 text is the glyph the screen shows for it.
    std::string form(u.text());
    if (utf8 && u.length == 1 && u.bytes[0] >= 0x80) {
      form.clear();
      AppendUtf8(form, Cp437Glyph(u.bytes[0]));
    }
    shown += form;
    offsets.resize(shown.size(), u.offset);
    forms.push_back(std::move(form));
  }
  const size_t first = (text.size() * 7 + choice) % units.size();
  std::string bytes;
  for (size_t i = first; i < units.size() && i < first + 1 + choice % 3; ++i) bytes += forms[i];
  const std::u32string pattern = utf8 ? Utf8Characters(bytes) : Cp437Characters(bytes);
  const std::optional<std::string> pcPattern = Cp437Bytes(pattern);
  CHECK(utf8 || pcPattern);
  const PatternMatcher pc(pcPattern ? *pcPattern : std::string());
  const Utf8PatternMatcher characters(pattern);
  const auto start = static_cast<int64_t>(1 + (choice * 13u + text.size()) % text.size());
  int64_t expected = 0;
  int64_t lastBefore = 0;
  for (size_t at = 0;;) {
    at = utf8 ? characters.Find(shown, at, true) : pc.Find(shown, at);
    if (at == std::string::npos) break;
    const auto m = static_cast<int64_t>(offsets[at]) + 1;
    if (m < start) lastBefore = m;
    if (m >= start && expected == 0) expected = m;
    do ++at;
    while (at < shown.size() && offsets[at] == offsets[at - 1]);
  }
  ScriptedMachine machine;
  DosFiles files(machine.dos());
  LineMarks passed;
  const int32_t pieces = 8 + (choice >> 3) * 9;
  CHECK(FindInShownText(files, FilePath(), pattern, encoding, start, pieces, passed) == expected);
  CHECK(FindInShownTextBackward(files, FilePath(), pattern, encoding, start, pieces) == lastBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace drk;
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool utf8 = (choice & 2) != 0;
  const TextEncoding encoding = utf8 ? TextEncoding::kUtf8 : TextEncoding::kCp437;
  const MarkupColours colours =
      (choice & 4) != 0 ? SchemeMarkupColours(true, 0x07) : SchemeMarkupColours(false, 0x17);
  const bool marks = (choice & 1) == 0;
  const std::vector<ShownUnit> units = ShowText(text, {marks, encoding, colours});
  const std::vector<ShownUnit> plain = ShowText(text, {false, encoding, colours});

  std::vector<uint64_t> lineBytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLineByte(static_cast<uint8_t>(text[i]))) lineBytes.push_back(i);
  }
  std::vector<uint64_t> lineUnits;
  uint64_t previous = 0;
  bool first = true;
  for (const ShownUnit& u : units) {
    CHECK(u.length >= 1 && u.length <= 4);
    CHECK(u.offset < text.size());
    CHECK(first || u.offset > previous);
    first = false;
    previous = u.offset;
    const std::string_view bytes = u.text();
    if (u.kind != ShownUnit::Kind::kCharacter) {
      CHECK(u.length == 1 && IsLineByte(u.bytes[0]));
      lineUnits.push_back(u.offset);
      continue;
    }
    CHECK(!IsLineByte(u.bytes[0]));
    const bool here = text.substr(u.offset, bytes.size()) == bytes;
    const bool underlined = text.substr(u.offset, 2) == "_\b" &&
                            text.find(bytes, u.offset + 2) != std::string_view::npos;
    CHECK(here || underlined);
    if (u.length > 1) {
      const Utf8Char c = DecodeUtf8(u.bytes.data(), u.length);
      CHECK(utf8 && c.wellFormed && c.length == u.length);
    }
  }
  CHECK(lineUnits == lineBytes);

  const std::vector<int> shownCells = LineCells(units, utf8);
  const std::vector<int> plainCells = LineCells(plain, utf8);
  CHECK(shownCells.size() == plainCells.size());
  for (size_t i = 0; i < shownCells.size(); ++i) CHECK(shownCells[i] <= plainCells[i]);

  if (marks) {
    CheckDrawn(text, (choice & 4) != 0, choice >> 4);
    CheckSearch(text, units, encoding, choice);
  }
  return 0;
}
