/*
 * Works out which display adapter is present, then reads and writes text cells straight in video
 * memory. Detection sets the segment, retrace port and adapter code that later calls rely on;
 * computing a cell's address triggers it if the segment is still 0. Video memory accesses then
 * pass through one retrace wait and one bounds check. UTF-8 text is first turned into code page
 * 437 bytes plus entries of a parallel character plane, and reading back joins the two again.
 * Cursor and clearing work goes through the BIOS instead.
 */
#include "screen/video.h"

#include <algorithm>

#include "machine/cp437.h"
#include "machine/unicode.h"

namespace drk {
namespace {

constexpr uint8_t kMonoController = 0xB4;
constexpr uint8_t kHideBit = 0x20;

}  // namespace

// The probes run from the most specific to the most general, each only while `code` is still 0, so
// a Hercules found first is not reclassified by the later BIOS queries. A nonzero stored code
// skips all the port reads on later calls.
uint16_t Screen::DetectVideoAdapter() {
  if (videoAdapterCode_ != 0) return videoAdapterCode_;

  uint16_t code = 0;
  videoSegment_ = kColorSegment;
  const bool monoController = bios_.BiosDataByte(kBiosCrtPort) == kMonoController;
  if (monoController) {
    videoSegment_ = kMonoSegment;
    const uint8_t first = bios_.ReadPort(kHerculesStatusPort) & 0x80;
    // Bit 7 of the status port has to change at least once within 32768 reads to count as a
    // Hercules; if it stays constant, the loop runs out and `code` remains 0 for the next probes.
    for (int i = 0; i < 32768; ++i) {
      if ((bios_.ReadPort(kHerculesStatusPort) & 0x80) != first) {
        code = kAdapterHercules;
        break;
      }
    }
  }
  if (code == 0) {
    const DisplayCombination dcc = bios_.ReadDisplayCombination();
    // AL comes back as 1Ah only when the BIOS supports this query, so BL means nothing without
    // that check.
    if (dcc.al == 0x1A && dcc.bl == 7) {
      code = monoController ? kAdapterVgaMonochrome : kAdapterVgaAnalogMonochrome;
    }
    if (dcc.al == 0x1A && dcc.bl == 8)
      code = monoController ? kAdapterVgaMonochrome : kAdapterVgaColour;
  }
  bool checkMonoAdapter = false;
  if (code == 0) {
    const EgaInfo ega = bios_.EgaInformation();
    // BL still at 10h means no EGA BIOS answered, which leaves the older adapters to tell apart
    // below.
    if (ega.bl == 0x10) {
      checkMonoAdapter = true;
    } else if ((ega.cl & 0x06) == 0x06) {
      if (ega.bh == 0) {
        code = kAdapterEgaColourSwitched;
      } else {
        checkMonoAdapter = true;
      }
    } else {
      code = ega.bh == 0 ? kAdapterEgaColour : kAdapterEgaMonochrome;
    }
  }
  if (checkMonoAdapter) {
    if (bios_.BiosDataByte(kBiosCrtPort) == kMonoController) {
      code = kAdapterMonochrome;
    } else {
      const DisplayCombination dcc = bios_.ReadDisplayCombination();
      if (dcc.al == 0) {
        code = kAdapterCga;
        // Only this branch sets a nonzero port, so on every other adapter UnderRetrace makes its
        // access at once.
        retracePort_ = kCgaStatusPort;
      } else {
        retracePort_ = 0;
        code = dcc.bl == 0x0B ? kAdapterMcgaMonochrome : kAdapterMcgaColour;
      }
    }
  }
  videoAdapterCode_ = code;
  return code;
}

uint16_t Screen::ActivePageSegment() {
  if (videoSegment_ == 0) DetectVideoAdapter();
  const uint8_t page = bios_.GetVideoMode().activePage;
  const uint16_t pageLength = bios_.BiosDataWord(kBiosPageLength);
  // A segment step is 16 bytes, hence the division: with a page length of 4096, page 2 starts 2 *
  // 256 = 512 segments above the base.
  return static_cast<uint16_t>(videoSegment_ + page * (pageLength / 16));
}

int Screen::Columns() {
  return bios_.GetVideoMode().columns;
}

VideoAddress Screen::CellAddress(int row, int col) {
  if (videoSegment_ == 0) DetectVideoAdapter();
  const int64_t columns = Columns();
  // Each cell takes two bytes, character then attribute. On 80 columns, row 2, column 3 gives 160
  // + 4 = 164. The 64-bit arithmetic lets positions off the screen come out as plain offsets that
  // Locate can reject.
  return {videoSegment_, (int64_t{row} - 1) * 2 * columns + (int64_t{col} - 1) * 2};
}

uint8_t* Screen::Locate(const VideoAddress& at, int size) {
  const std::span<uint8_t> memory = bios_.VideoMemory(at.segment);
  if (at.offset < 0 || at.offset + size > static_cast<int64_t>(memory.size())) return nullptr;
  return memory.data() + at.offset;
}

// One access, inside a horizontal retrace when the adapter needs it: let a retrace already
// under way pass, then disable interrupts until the next one has begun and the access is done.
template <typename Access>
void Screen::UnderRetrace(Access access) {
  if ((retracePort_ & 0xFF) == 0) {
    access();
    return;
  }
  // Waiting out a retrace already in progress matters because too little of it may be left; the
  // second loop then catches the start of a fresh one. Interrupts are off from there, so no
  // handler can use up the retrace between seeing it and the access.
  while (bios_.ReadPort(retracePort_) & 1) {
  }
  bios_.DisableInterrupts();
  while (!(bios_.ReadPort(retracePort_) & 1)) {
  }
  access();
  bios_.EnableInterrupts();
}

uint16_t Screen::VideoReadWord(VideoAddress& at) {
  uint16_t value = 0;
  UnderRetrace([&] {
    if (const uint8_t* p = Locate(at, 2)) value = static_cast<uint16_t>(p[0] | (p[1] << 8));
  });
  // The address advances even when Locate refused the access, so a run that starts outside memory
  // still lands later characters in their proper cells.
  at.offset += 2;
  return value;
}

void Screen::VideoWriteByte(VideoAddress& at, uint8_t value) {
  UnderRetrace([&] {
    if (uint8_t* p = Locate(at, 1)) p[0] = value;
  });
  at.offset += 1;
}

void Screen::VideoWriteWord(VideoAddress& at, uint16_t value) {
  UnderRetrace([&] {
    if (uint8_t* p = Locate(at, 2)) {
      p[0] = static_cast<uint8_t>(value & 0xFF);
      p[1] = static_cast<uint8_t>(value >> 8);
    }
  });
  at.offset += 2;
}

std::span<PlaneCell> Screen::PlaneCellsAt(const VideoAddress& at, int count) {
  const std::span<PlaneCell> plane = bios_.CharacterPlane(at.segment);
  const int64_t first = at.offset / 2;
  // The sign is tested on the byte offset itself, because -1 / 2 is 0 and would pass for the first
  // cell.
  if (at.offset < 0 || count <= 0 || first >= static_cast<int64_t>(plane.size())) return {};
  const auto start = static_cast<size_t>(first);
  return plane.subspan(start, std::min(plane.size() - start, static_cast<size_t>(count)));
}

void Screen::PrintAt(std::string_view text, int row, int col, int attr) {
  VideoAddress at = CellAddress(row, col);
  const uint8_t attribute = static_cast<uint8_t>(attr);
  for (char ch : text) {
    const uint8_t character = static_cast<uint8_t>(ch);
    // Stepping over the attribute byte keeps the colour that the cell already has.
    if (attribute == 255) {
      VideoWriteByte(at, character);
      at.offset += 1;
    } else {
      VideoWriteWord(at, static_cast<uint16_t>(attribute << 8 | character));
    }
  }
}

void Screen::ReadScreenText(int row, int col, std::string& buffer) {
  if (buffer.empty()) return;
  VideoAddress at = CellAddress(row, col);
  for (char& ch : buffer) ch = static_cast<char>(VideoReadWord(at) & 0xFF);
}

TextCells CellsOfText(std::string_view utf8) {
  TextCells out;
  auto place = [&](uint8_t byte, PlaneCell entry) {
    out.bytes += static_cast<char>(byte);
    // The plane begins with the first cell that needs it and then keeps up with the bytes.
    if (entry.base != 0 || !out.plane.empty()) out.plane.resize(out.bytes.size());
    if (entry.base != 0) out.plane.back() = entry;
  };
  const auto* t = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t p = 0; p < utf8.size();) {
    const Utf8Char c = DecodeUtf8(t + p, utf8.size() - p);
    // Only one byte is consumed here, so after an ill-formed byte decoding resumes at the very
    // next one.
    if (!c.wellFormed || c.code < 0x80) {
      place(t[p++], {});
      continue;
    }
    p += static_cast<size_t>(c.length);
    char32_t code = c.code;
    switch (CellKindOf(code)) {
      case CellKind::kInvisible:
        break;
      case CellKind::kMark:
        // A mark with no cell before it in this text is dropped. After a wide character the last
        // cell is the tail, so the mark moves back to the cell holding the character.
        if (!out.bytes.empty()) {
          size_t at = out.bytes.size() - 1;
          out.plane.resize(out.bytes.size());
          if (out.plane[at].base == kPlaneWideTail && at > 0) --at;
          PlaneCell& cell = out.plane[at];
          if (cell.base == 0) {
            cell.base = Cp437Glyph(static_cast<uint8_t>(out.bytes[at]));
            out.bytes[at] = static_cast<char>(kPlaneStandIn);
          }
          // The mark takes the first free slot; once all slots are filled, further marks are
          // dropped.
          for (char32_t& slot : cell.marks) {
            if (slot == 0) {
              slot = code;
              break;
            }
          }
        }
        break;
      case CellKind::kWide:
        place(kPlaneStandIn, {code, {}});
        place(kPlaneStandIn, {kPlaneWideTail, {}});
        break;
      case CellKind::kControl:
        code = kReplacementCharacter;
        [[fallthrough]];
      case CellKind::kNarrow:
        if (const std::optional<uint8_t> byte = Cp437FromUnicode(code)) {
          place(*byte, {});
        } else {
          place(kPlaneStandIn, {code, {}});
        }
        break;
    }
  }
  return out;
}

void Screen::PrintTextAt(std::string_view utf8, int row, int col, int attr) {
  const TextCells cells = CellsOfText(utf8);
  PrintAt(cells.bytes, row, col, attr);
  const std::span<PlaneCell> plane =
      PlaneCellsAt(CellAddress(row, col), static_cast<int>(cells.bytes.size()));
  // Cells without an entry are reset too, so characters left in the plane by earlier text do not
  // linger beside the new bytes.
  for (size_t i = 0; i < plane.size(); ++i) {
    plane[i] = i < cells.plane.size() ? cells.plane[i] : PlaneCell{};
  }
}

ScreenCharacters Screen::ReadScreenCharacters(int row, int col, int count) {
  ScreenCharacters out;
  if (count <= 0) return out;
  std::string bytes(static_cast<size_t>(count), ' ');
  ReadScreenText(row, col, bytes);
  const std::span<const PlaneCell> plane = PlaneCellsAt(CellAddress(row, col), count);
  auto add = [&](char32_t code, int cell) {
    AppendUtf8(out.text, code);
    // Gives all bytes just appended the same cell index: a glyph of two UTF-8 bytes in cell 4 adds
    // 4 twice.
    out.cellOfByte.resize(out.text.size(), cell);
  };
  for (int i = 0; i < count; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    const PlaneCell* entry = static_cast<size_t>(i) < plane.size() ? &plane[i] : nullptr;
    // Checking the byte first means a plane entry left behind by a plain PrintAt over the cell is
    // ignored.
    if (byte == kPlaneStandIn && entry != nullptr && entry->base != 0) {
      if (entry->base == kPlaneWideTail) continue;
      add(entry->base, i);
      for (char32_t mark : entry->marks) {
        if (mark != 0) add(mark, i);
      }
    } else {
      add(byte == 0 ? U'\0' : Cp437Glyph(byte), i);
    }
  }
  return out;
}

void Screen::ClearScreen(int /*mode*/) {
  const int columns = Columns();
  int rows = 25;
  // The BIOS row count is read only when an EGA BIOS answers; otherwise 25 rows stand. The byte
  // holds one less than the count, so 49 means 50 rows.
  if (bios_.EgaInformation().bl != 0x10) rows = bios_.BiosDataByte(kBiosRowsMinusOne) + 1;
  bios_.ScrollUp(0, 0x07, 0, 0, static_cast<uint8_t>(rows - 1), static_cast<uint8_t>(columns - 1));
  bios_.SetCursorPosition(0, 0, 0);
}

void Screen::SetCursorPosition(int row, int col) {
  const uint8_t page = bios_.GetVideoMode().activePage;
  // Callers count rows and columns from 1, the BIOS from 0.
  bios_.SetCursorPosition(page, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1));
}

void Screen::SetCursorVisible(int visible) {
  const uint8_t page = bios_.GetVideoMode().activePage;
  const CursorInfo cursor = bios_.ReadCursor(page);
  // The hide bit is cleared first and set again only when hiding, so repeated calls in either
  // direction give the same shape.
  uint8_t start = cursor.startLine & ~kHideBit;
  if (visible != 1) start |= kHideBit;
  bios_.SetCursorShape(start, cursor.endLine);
  bios_.SetCursorPosition(page, cursor.row, cursor.col);
}

}  // namespace drk
