// The engine against a plain model of the file held whole in memory: random PC and Unix text
// files of every kind of line end and size around the buffer's halves, random motion keys and
// targets. After every call the line number with its sign, the top line's file position and the
// rows drawn must be what the model says.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "browse/harness.h"
#include "search/find_in_file.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

// The model viewer: the top line's index, whether the end has been reached, the scroll.
class ModelViewer {
 public:
  ModelViewer(const std::string& file, int height, int width, int tabWidth)
      : file_(file),
        lines_(file),
        height_(height),
        width_(width),
        tabWidth_(tabWidth),
        unixLines_(UnixLines(file)) {}

  void Open() {
    top_ = 0;
    ended_ = false;
    colOffset_ = 0;
    Draw();
  }

  void Key(int key) {
    const size_t last = lines_.LastLineOfText();
    switch (key) {
      case -71:
        top_ = 0;
        ended_ = false;
        colOffset_ = 0;
        break;
      case -72:
        ended_ = false;
        Up();
        break;
      case -73:
        ended_ = false;
        for (int i = 0; i < height_; ++i) Up();
        break;
      case -75:
        if (colOffset_ > 0) --colOffset_;
        break;
      case -77:
        ++colOffset_;
        break;
      case -79:
        if (ended_) break;
        top_ = last;
        ended_ = true;
        for (int i = 0; i < height_ - 2; ++i) Up();
        break;
      case -80:
        Down();
        break;
      case -81: {
        if (ended_) break;
        int i = 0;
        for (; i < height_ + 2 && !ended_; ++i) Down();
        for (int j = 0; j < (ended_ ? height_ - 2 : 2); ++j) Up();
        break;
      }
      default:
        break;
    }
    Draw();
  }

  void GoTo(uint64_t target) {
    if (target == 0) return;
    if (Start() > target) {
      ended_ = false;
      while (Up() && Start() > target) {
      }
    } else {
      while (Start() < target && !ended_) {
        if (!Down()) break;
        if (Start() > target) {
          Up();
          break;
        }
      }
    }
    Draw();
  }

  // Line `line` at the top, or the end page when the file has no byte on it.
  void GoToLine(uint64_t line) {
    ended_ = false;
    while (top_ + 1 > line) Up();
    while (top_ + 1 < line) {
      if (!Down()) {
        for (int i = 0; i < height_ - 2; ++i) Up();
        break;
      }
    }
    // The empty place after a final LF holds no byte either.
    if (!ended_ && top_ > 0 && lines_.starts[top_] == lines_.size) {
      Down();
      for (int i = 0; i < height_ - 2; ++i) Up();
    }
    Draw();
  }

  // The window row that shows the line holding file position `position`, or -1.
  int RowOf(uint64_t position) const {
    const auto line =
        static_cast<size_t>(std::upper_bound(lines_.starts.begin(), lines_.starts.end(), position) -
                            lines_.starts.begin() - 1);
    const size_t row = line - top_;
    return line >= top_ && row < static_cast<size_t>(height_) ? static_cast<int>(row) : -1;
  }

  void SetColOffset(int colOffset) {
    colOffset_ = colOffset;
    Draw();
  }

  int32_t LineNo() const { return (ended_ ? -1 : 1) * static_cast<int32_t>(top_ + 1); }
  uint64_t Start() const { return lines_.starts[top_]; }
  const std::vector<std::string>& Rows() const { return rows_; }
  int ColOffset() const { return colOffset_; }

 private:
  // One line up; false when that reached the start of the file (the end mark goes then).
  bool Up() {
    if (top_ <= 1) {
      top_ = 0;
      ended_ = false;
      return false;
    }
    --top_;
    return true;
  }
  // One line down; false at the end of the data, which puts the top on the last line of text.
  bool Down() {
    if (ended_) return false;
    if (top_ + 1 < lines_.starts.size()) {
      ++top_;
      return true;
    }
    if (lines_.starts[top_] == lines_.size) Up();
    ended_ = true;
    return false;
  }
  void Draw() {
    const Picture picture =
        RenderReference(file_, Start(), height_, width_, colOffset_, tabWidth_, unixLines_);
    rows_ = picture.rows;
    if (picture.reachedEnd) ended_ = true;
  }

  const std::string& file_;
  LineModel lines_;
  int height_;
  int width_;
  int tabWidth_;
  bool unixLines_;
  size_t top_ = 0;
  bool ended_ = false;
  int colOffset_ = 0;
  std::vector<std::string> rows_;
};

// Random text: runs of letters, every kind of line end, empty lines, tabs, NUL and control
// bytes, and now and then a line longer than the window, or with `longLines` longer than the
// buffer.
std::string RandomFile(std::mt19937& rng, size_t size, bool longLines = false) {
  static const std::string kPieces[] = {
      "\n", "\r\n", "\r", "\n\n", "\t", std::string(1, '\0'), "\x1A", "\x01\x7F\xFF", " ", "ab\tc"};
  std::string file;
  std::uniform_int_distribution<int> pick(0, 99);
  while (file.size() < size) {
    const int p = pick(rng);
    if (longLines && p < 3) {
      file += std::string(17000 + pick(rng) * 700, static_cast<char>('a' + pick(rng) % 26));
    } else if (p < 55) {
      file += std::string(1 + pick(rng) % 12, static_cast<char>('a' + pick(rng) % 26));
    } else if (p < 60) {
      file += std::string(60 + pick(rng) * 3, static_cast<char>('A' + pick(rng) % 26));
    } else {
      file += kPieces[pick(rng) % std::size(kPieces)];
    }
  }
  file.resize(size);
  return file;
}

struct Scenario {
  size_t size;
  int top, left, bottom, right;  // the window
  bool longLines = false;        // lines longer than the buffer
};

TEST(EngineOracle, RandomFilesAndMotionsAgreeWithTheModel) {
  const Scenario scenarios[] = {
      {0, 4, 2, 20, 79},
      {1, 4, 2, 20, 79},
      {700, 4, 2, 20, 79},
      {16383, 4, 2, 20, 79},
      {16384, 4, 2, 20, 79},
      {16385, 4, 2, 20, 79},
      {32767, 4, 2, 20, 79},
      {32768, 4, 2, 20, 79},
      {32769, 4, 2, 20, 79},
      {49152, 4, 2, 20, 79},
      {65536, 4, 2, 20, 79},
      {90000, 4, 2, 20, 79},
      {98304, 4, 2, 20, 79},
      {114688, 4, 2, 20, 79},
      {40000, 1, 1, 3, 10},
      {40000, 2, 5, 23, 80},
      {5000, 10, 30, 11, 40},
      {150000, 4, 2, 20, 79, true},
      {300000, 4, 2, 20, 79, true},
      {200000, 1, 1, 3, 10, true},
  };
  TempDir dir;
  std::mt19937 rng(20260);
  for (const Scenario& sc : scenarios) {
    for (int round = 0; round < 5; ++round) {
      std::string file = RandomFile(rng, sc.size, sc.longLines);
      if (round == 4) std::replace(file.begin(), file.end(), '\r', '\n');  // Unix text
      const std::string path = dir.Write("random.txt", file);
      EngineHarness h(path, sc.top, sc.left, sc.bottom, sc.right);
      h.state.TabWidth = round == 3 ? 0 : 8;
      ModelViewer model(file, h.Height(), h.Width(), h.state.TabWidth);
      h.Open();
      model.Open();
      std::uniform_int_distribution<int> pick(0, 99);
      for (int step = 0; step < 160; ++step) {
        std::string did;
        const int p = pick(rng);
        std::optional<int> targetRow;  // the row the model shows a match's line on, after the move
        if (p < 5) {
          const uint64_t target = 1 + rng() % (file.size() + 20);
          did = "target " + std::to_string(target);
          h.GoTo(target);
          model.GoTo(target);
          if (target <= file.size()) targetRow = model.RowOf(target);
        } else if (p < 8) {
          // A line near the top, near the end, past it, or anywhere.
          const uint64_t lines = LineModel(file).starts.size();
          const uint64_t choices[] = {1 + rng() % 3, lines - rng() % 3, lines + 1 + rng() % 40,
                                      1 + rng() % (lines + 2)};
          const uint64_t line = std::max<uint64_t>(choices[rng() % 4], 1);
          did = "line " + std::to_string(line);
          h.state.TargetLine = line;
          h.Call(BrowseContinue);
          model.GoToLine(line);
          ASSERT_EQ(h.state.TargetLine, 0u);
        } else if (p < 10 && !file.empty()) {
          // A search's match, from the start or from a place before it, with the line ends the
          // search counted on its way, which the move to the match takes instead of reading.
          const size_t at = rng() % file.size();
          const std::string pattern = file.substr(at, 1 + rng() % 5);
          const int64_t from = rng() % 2 == 0 ? 1 : 1 + static_cast<int64_t>(rng() % (at + 1));
          const int32_t pieces = rng() % 2 == 0 ? 4096 : 100;
          LineMarks passed;
          const int64_t found = FindInFile(h.files, path, pattern, from, pieces, passed);
          did = "search from " + std::to_string(from) + " found " + std::to_string(found);
          ASSERT_GT(found, 0);
          h.engine.KnowLines(passed);
          h.GoTo(static_cast<uint64_t>(found));
          model.GoTo(static_cast<uint64_t>(found));
          targetRow = model.RowOf(static_cast<uint64_t>(found));
        } else if (p < 11) {
          const int col = pick(rng) % 90;
          did = "scroll " + std::to_string(col);
          h.state.ColOffset = static_cast<int16_t>(col);
          h.Call(BrowseRedraw);
          model.SetColOffset(col);
        } else {
          // PgDn and Down more often than the rest, so that the ends are met.
          static const int kKeys[] = {-71, -72, -73, -74, -75, -76, -77, -78,
                                      -79, -80, -81, -80, -81, -81, -80, -72};
          const int key = kKeys[pick(rng) % std::size(kKeys)];
          did = "key " + std::to_string(key);
          h.Press(static_cast<int16_t>(key));
          model.Key(key);
        }
        SCOPED_TRACE("size " + std::to_string(sc.size) + " round " + std::to_string(round) +
                     " step " + std::to_string(step) + ": " + did);
        ASSERT_EQ(h.state.LineNo, model.LineNo());
        ASSERT_EQ(h.TopFilePosition(), model.Start());
        if (targetRow) {
          ASSERT_EQ(h.engine.TargetRow(), *targetRow);
        }
        ASSERT_EQ(h.state.ColOffset, model.ColOffset());
        ASSERT_EQ(h.Rows(), model.Rows());
        ASSERT_EQ(h.action, BrowseContinue);
        ASSERT_EQ(h.state.TargetOffset, 0u);
      }
      h.Close();
    }
  }
}

// End passes over the rest of the file a whole buffer at a time from where the buffer ends:
// reads begin at multiples of 32 KiB from the top, and 16 KiB off them once the buffer has slid.
// Line ends on either side of such a boundary, a CR LF split by it, a line across it, and files
// that end on it or just after must give the model's line number and page, and Up after End
// the number of the line above.
TEST(EngineOracle, EndAcrossReadBoundaries) {
  struct Pattern {
    const char* name;
    std::string bytes;  // placed so that its last byte is at the boundary, or just before
    bool beforeBoundary;
  };
  const Pattern patterns[] = {
      {"LF last before", "\n", true}, {"LF first after", "\n", false},
      {"CR LF split", "\r\n", false}, {"CR LF before", "\r\n", true},
      {"lone CR before", "\r", true}, {"no line end near", "", true},
  };
  TempDir dir;
  for (const size_t boundary : {32768u, 49152u, 65536u, 81920u}) {
    for (const Pattern& pattern : patterns) {
      for (const size_t extra : {0u, 1u, 100u}) {
        for (const bool finalLineFeed : {false, true}) {
          // Lines of 37 bytes ended by CR LF, none within 8 bytes of the boundary but the
          // pattern's.
          std::string file(boundary + extra, 'x');
          for (size_t i = 35; i + 1 < file.size(); i += 37) {
            file[i] = '\r';
            file[i + 1] = '\n';
          }
          for (size_t i = boundary - 8; i < std::min(file.size(), boundary + 8); ++i) file[i] = 'y';
          const size_t first =
              boundary - (pattern.beforeBoundary ? pattern.bytes.size() : pattern.bytes.size() - 1);
          for (size_t i = 0; i < pattern.bytes.size() && first + i < file.size(); ++i) {
            file[first + i] = pattern.bytes[i];
          }
          if (finalLineFeed) file.back() = '\n';
          const std::string path = dir.Write("bounds.txt", file);
          for (const int pagesFirst : {0, 60}) {
            SCOPED_TRACE(std::string(pattern.name) + " at " + std::to_string(boundary) + ", size " +
                         std::to_string(file.size()) + (finalLineFeed ? " with" : " without") +
                         " a final LF, End after " + std::to_string(pagesFirst) + " PgDn");
            EngineHarness h(path);
            ModelViewer model(file, h.Height(), h.Width(), h.state.TabWidth);
            h.Open();
            model.Open();
            for (int i = 0; i < pagesFirst; ++i) {
              h.Press(kKeyPgDn);
              model.Key(kKeyPgDn);
            }
            for (const int16_t key : {kKeyEnd, kKeyUp}) {
              h.Press(key);
              model.Key(key);
              ASSERT_EQ(h.state.LineNo, model.LineNo()) << key;
              ASSERT_EQ(h.TopFilePosition(), model.Start()) << key;
              ASSERT_EQ(h.Rows(), model.Rows()) << key;
            }
            // Go To Line counts the same lines a buffer at a time: the lines on either side of
            // the boundary, the last line and the one past it.
            const LineModel lines(file);
            const auto atBoundary = static_cast<uint64_t>(
                std::upper_bound(lines.starts.begin(), lines.starts.end(), boundary) -
                lines.starts.begin());
            const uint64_t last = lines.LastLineOfText() + 1;
            for (const uint64_t line :
                 {atBoundary - 1, atBoundary, atBoundary + 1, last, last + 1, uint64_t{2}}) {
              h.state.TargetLine = line;
              h.Call(BrowseContinue);
              model.GoToLine(line);
              ASSERT_EQ(h.state.LineNo, model.LineNo()) << "line " << line;
              ASSERT_EQ(h.TopFilePosition(), model.Start()) << "line " << line;
              ASSERT_EQ(h.Rows(), model.Rows()) << "line " << line;
            }
            h.Close();
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace drk::test
