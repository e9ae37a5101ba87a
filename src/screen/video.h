// Direct screen writes: where text video memory is, how it may be touched, and the cursor.
//
// `Screen` holds the adapter state that the detection fills in once (`VideoSegment`,
// `RetracePort`, `VideoAdapterCode`). Every operation that addresses video memory asks the BIOS
// for the column count on each call, and on a CGA makes each single access inside a horizontal
// retrace so that the display does not snow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "machine/pc/adapters.h"

namespace drk {

// A place in video memory: a segment and a byte offset from it.
struct VideoAddress {
  uint16_t segment = 0;
  int64_t offset = 0;
};

// The characters a run of cells shows, as UTF-8 text, and for each byte of the text the index
// of the cell it came from (0 for the first).
struct ScreenCharacters {
  std::string text;
  std::vector<int> cellOfByte;
};

// The cells that show UTF-8 text as a UTF-8 file's drawing makes them: a character that code
// page 437 has as its byte, any other as the plane's stand-in with the character beside it (a
// wide one in two cells, a combining mark on the cell before it), a control as the replacement
// character; an ill-formed byte as itself. `plane` is empty when no cell needs the plane.
struct TextCells {
  std::string bytes;
  std::vector<PlaneCell> plane;
};
TextCells CellsOfText(std::string_view utf8);

class Screen {
 public:
  explicit Screen(VideoBios& bios) : bios_(bios) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Runs the detection the first time; afterwards returns the stored adapter code (1 to 11).
  uint16_t DetectVideoAdapter();
  uint16_t VideoSegment() const { return videoSegment_; }
  uint16_t RetracePort() const { return retracePort_; }
  uint16_t VideoAdapterCode() const { return videoAdapterCode_; }

  // The segment of the active display page.
  uint16_t ActivePageSegment();
  // The number of columns the BIOS reports now.
  int Columns();
  // The address of a cell of page 0 (row and column 1-based), detecting the adapter first.
  VideoAddress CellAddress(int row, int col);

  // Writes `text` into consecutive cells from (row, col) on page 0, continuing on the next row
  // past the last column. Attribute 255 writes the characters only.
  void PrintAt(std::string_view text, int row, int col, int attr);
  // PrintAt for UTF-8 text, with the characters of the plane beside the cells.
  void PrintTextAt(std::string_view utf8, int row, int col, int attr);
  // Fills `buffer` (its current length) with the characters of consecutive cells.
  void ReadScreenText(int row, int col, std::string& buffer);
  // The characters of `count` cells from (row, col) on page 0: a cell that holds the plane's
  // stand-in gives its plane entry (a wide character once, for both of its cells), a blank cell
  // (code 0) a NUL, every other cell its byte's glyph.
  ScreenCharacters ReadScreenCharacters(int row, int col, int count);
  // The whole screen blank in attribute 07h, the cursor at the top left. `mode` has no effect.
  void ClearScreen(int mode);
  void SetCursorPosition(int row, int col);
  // 1 shows the hardware cursor, anything else hides it; its scan lines stay as they were.
  void SetCursorVisible(int visible);

  // The single-access primitives: each access waits for the retrace where that applies, and
  // the address advances by what was moved. Accesses outside video memory do nothing.
  uint16_t VideoReadWord(VideoAddress& at);
  void VideoWriteByte(VideoAddress& at, uint8_t value);
  void VideoWriteWord(VideoAddress& at, uint16_t value);

  // The character plane's entries beside `count` cells from the one whose first byte is at
  // `at`, cut where the plane ends; empty where the machine keeps no plane. The plane is not
  // video memory: no retrace is waited for.
  std::span<PlaneCell> PlaneCellsAt(const VideoAddress& at, int count);

  VideoBios& bios() { return bios_; }

 private:
  uint8_t* Locate(const VideoAddress& at, int size);
  template <typename Access>
  void UnderRetrace(Access access);

  VideoBios& bios_;
  uint16_t videoSegment_ = 0;
  uint16_t retracePort_ = 0;
  uint16_t videoAdapterCode_ = 0;
};

}  // namespace drk
