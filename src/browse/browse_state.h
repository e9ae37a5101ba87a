// The viewer engine's state between calls, its file buffer and the codes that say what a call
// is to do. The shell owns all three and hands them to every BrowseFile call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace drk {

// The engine's window onto the file: the lower half is bytes 0 to 16,383, the upper half
// bytes 16,384 to 32,767. TopPos and DataEnd are offsets into it, so the same buffer must be
// passed on every call.
inline constexpr uint16_t kViewBufferSize = 32768;
inline constexpr uint16_t kViewHalfSize = 16384;
using ViewBuffer = std::array<uint8_t, kViewBufferSize>;

// What a BrowseFile call is to do. Every value above BrowseClose, taken as unsigned, acts as
// BrowseClose.
enum BrowseAction : uint16_t {
  BrowseModal = 0,     // open and show the file, then act on keys until Esc
  BrowseOpen = 1,      // open the file and show it from its first line
  BrowseRedraw = 2,    // draw the window again from the record
  BrowseContinue = 3,  // bring TargetLine or TargetOffset to the top; every ordinary return
  BrowseQuit = 4,      // written back after Esc; as input it does nothing
  BrowseClose = 5,     // close the file
};

inline constexpr uint16_t kNoHandle = 0xFFFF;
inline constexpr uint16_t kEndNotInBuffer = 0xFFFF;
inline constexpr uint64_t kNothingLoaded = ~uint64_t{0};

// The record. The shell writes the window and its attribute, the tab width, ColOffset,
// TargetOffset and TargetLine; the engine writes the rest. File positions (UpperHalfPos,
// TargetOffset) are 64 bits wide so that files beyond 4 GiB show the right bytes; every other field
// keeps its width.
struct BrowseState {
  uint16_t TextAttr = 0;  // low byte: the attribute of every cell; 255 keeps the screen's
  int16_t TopRow = 0;     // the window's rows and columns on the screen, 1-based
  int16_t LeftCol = 0;
  int16_t BottomRow = 0;
  int16_t RightCol = 0;
  int16_t ColOffset = 0;  // leading columns of every line that are not shown
  uint16_t TopPos = 0;    // buffer offset of the top line's first byte
  uint16_t FileHandle = kNoHandle;
  uint16_t DataEnd = kEndNotInBuffer;  // buffer offset just past the file's last byte
  int32_t LineNo = 1;         // number of the top line; negative once the end is in the window
  uint8_t TabWidth = 0;       // spacing of tab stops; 0 shows a TAB as a character
  uint8_t TabCol = 0;         // scratch while a row is composed: cells since the last tab stop
  uint64_t TargetOffset = 0;  // 1-based file position to bring to the top; 0: none
  uint64_t UpperHalfPos = kNothingLoaded;  // file position of the upper half, or 0
  // Line number (1 for the first) to bring to the top on BrowseContinue, or the end page when
  // the file has no such line; 0: none. Cleared on every return, as TargetOffset is.
  uint64_t TargetLine = 0;
};

// The file position (0-based) of the top line's first byte; 0 before anything has been read.
inline uint64_t TopLinePosition(const BrowseState& state) {
  if (state.UpperHalfPos == kNothingLoaded || state.UpperHalfPos == 0) return state.TopPos;
  return state.UpperHalfPos - kViewHalfSize + state.TopPos;
}

}  // namespace drk
