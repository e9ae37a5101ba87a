// The viewer engine on the scripted machine, with the shell's window (rows 4 to 20, columns 2
// to 79, tab width 8), and a plain model of a file's lines and rows to check it against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browse/browse_file.h"
#include "dosfile/dosfile.h"
#include "machine/scripted/scripted_machine.h"
#include "screen/input.h"
#include "screen/video.h"

namespace drk::test {

class EngineHarness {
 public:
  explicit EngineHarness(std::string fileName, int top = 4, int left = 2, int bottom = 20,
                         int right = 79)
      : name(std::move(fileName)) {
    state.TextAttr = 0x17;
    state.TopRow = static_cast<int16_t>(top);
    state.LeftCol = static_cast<int16_t>(left);
    state.BottomRow = static_cast<int16_t>(bottom);
    state.RightCol = static_cast<int16_t>(right);
    state.TabWidth = 8;
    state.TabCol = 0;
  }

  // One BrowseFile call with `act` and `k`; `key` and `action` hold what came back.
  void Call(uint16_t act, int16_t k = 0) {
    action = act;
    key = k;
    engine.BrowseFile(name, key, action, state, buffer);
  }
  void Open() { Call(BrowseOpen); }
  void Press(int16_t k) { Call(BrowseContinue, k); }
  void GoTo(uint64_t target) {
    state.TargetOffset = target;
    Call(BrowseContinue);
  }
  void Close() { Call(BrowseClose); }

  int Height() const { return state.BottomRow - state.TopRow + 1; }
  int Width() const { return state.RightCol - state.LeftCol + 1; }
  // Row `i` of the window (0 first) as the characters on the screen.
  std::string Row(int i) { return machine.screen().Text(state.TopRow + i, state.LeftCol, Width()); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < Height(); ++i) rows.push_back(Row(i));
    return rows;
  }
  // The file position of the top line's first byte.
  uint64_t TopFilePosition() const {
    return state.UpperHalfPos == 0 ? state.TopPos : state.UpperHalfPos - 16384 + state.TopPos;
  }

  ScriptedMachine machine;
  Screen screen{machine.video()};
  Input input{machine, screen};
  DosFiles files{machine.dos()};
  BrowseEngine engine{machine, screen, input, files};
  BrowseState state;
  ViewBuffer buffer{};
  int16_t key = 0;
  uint16_t action = BrowseOpen;
  std::string name;
};

// The rows a window shows of `file` from byte `top` on, composed straight from the whole file
// by the teletype rules, and whether the end of the file came into the window. In a Unix text
// file (`unixLines`) every LF also goes back to the row's first cell.
struct Picture {
  std::vector<std::string> rows;
  bool reachedEnd = false;
};
inline Picture RenderReference(const std::string& file, size_t top, int height, int width,
                               int colOffset, int tabWidth, bool unixLines = false) {
  Picture picture;
  std::string row(width, '\0');
  int x = 0;                          // next cell to write
  int skip = std::max(0, colOffset);  // line columns still to pass over
  int sinceStop = 0;                  // columns since the last tab stop
  auto show = [&] {
    picture.rows.push_back(row);
    row.assign(width, '\0');
  };
  auto newLine = [&] {
    x = 0;
    skip = std::max(0, colOffset);
    sinceStop = 0;
  };
  auto column = [&] { sinceStop = tabWidth == 0 ? 0 : (sinceStop + 1) % tabWidth; };
  auto finish = [&] {
    picture.reachedEnd = true;
    while (static_cast<int>(picture.rows.size()) < height) show();
  };
  size_t i = top;
  while (static_cast<int>(picture.rows.size()) < height) {
    if (i >= file.size()) {
      for (int c = x; c < width; ++c) row[c] = '\0';
      finish();
      break;
    }
    const char byte = file[i++];
    bool full = false;
    if (byte == '\t' && tabWidth != 0) {
      const int cells = std::min(tabWidth - sinceStop, width - x);
      const int passed = std::min(skip, cells);
      skip -= passed;
      for (int c = 0; c < cells - passed; ++c) row[x++] = '\0';
      sinceStop = 0;
      full = x == width;
    } else if (byte == '\n') {
      show();
      if (unixLines) {
        newLine();
      } else {
        skip = std::max(0, colOffset);
        sinceStop = 0;
      }
    } else if (skip > 0) {
      --skip;
      column();
    } else if (byte == '\r') {
      for (int c = x; c < width; ++c) row[c] = '\0';
      newLine();
    } else {
      row[x++] = byte;
      column();
      full = x == width;
    }
    if (full) {
      show();
      const size_t lf = file.find('\n', i);
      if (lf == std::string::npos) {
        finish();
        break;
      }
      i = lf + 1;
      newLine();
    }
  }
  return picture;
}

// A Unix text file, as the engine tells it from the first 32,768 bytes: an LF and no CR.
inline bool UnixLines(const std::string& file) {
  const std::string_view first = std::string_view(file).substr(0, 32768);
  return first.find('\n') != std::string_view::npos && first.find('\r') == std::string_view::npos;
}

// The file as a list of line starts: line i (0-based) starts at starts[i]. A final LF adds
// one more, empty, line at the end of the file.
struct LineModel {
  explicit LineModel(const std::string& file) : size(file.size()) {
    starts.push_back(0);
    for (size_t i = 0; i < file.size(); ++i) {
      if (file[i] == '\n') starts.push_back(i + 1);
    }
  }
  // Index of the file's last line that holds at least one byte (0 for an empty file).
  size_t LastLineOfText() const {
    const size_t last = starts.size() - 1;
    return last > 0 && starts[last] == size ? last - 1 : last;
  }
  std::vector<uint64_t> starts;
  uint64_t size = 0;
};

}  // namespace drk::test
