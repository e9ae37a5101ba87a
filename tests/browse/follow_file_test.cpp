// A file that changes while it is viewed: what idle calls show by themselves while the end is
// in the window, the end page that follows after End, Home after growth, and a file cut short
// or replaced under its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "browse/harness.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

std::string Text(const std::string& row) {
  return row.substr(0, row.find('\0'));
}

void Append(const std::string& path, int from, int to, const std::string& word = "line") {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  for (int i = from; i <= to; ++i) out << word << " " << i << "\r\n";
}

class FollowFileTest : public ::testing::Test {
 protected:
  // A turn of the main loop without a key: the call that looks at the file.
  static void Idle(EngineHarness& h) { h.Call(BrowseContinue, 0); }
  TempDir dir_;
};

TEST_F(FollowFileTest, RowsBelowTheEndFillFromTheSameTopLineUntilTheWindowIsFull) {
  const std::string path = dir_.Write("a.log", NumberedLines(3));
  EngineHarness h(path);
  h.Open();
  ASSERT_EQ(h.state.LineNo, -1);

  Append(path, 4, 10);
  Idle(h);
  EXPECT_EQ(Text(h.Row(0)), "line 1");
  EXPECT_EQ(Text(h.Row(9)), "line 10");
  EXPECT_EQ(h.state.LineNo, -1);
  EXPECT_EQ(h.engine.FileSize(), std::filesystem::file_size(path));

  Append(path, 11, 30);
  Idle(h);
  EXPECT_EQ(Text(h.Row(0)), "line 1");
  EXPECT_EQ(Text(h.Row(16)), "line 17");
  EXPECT_EQ(h.state.LineNo, 1);  // the end has left the window

  // A window that does not show the end never moves nor draws by itself; the size still
  // follows the file.
  h.machine.screen().Fill('#', 0x70);
  Append(path, 31, 40);
  Idle(h);
  EXPECT_EQ(h.machine.screen().Char(4, 2), '#');
  EXPECT_EQ(h.engine.FileSize(), std::filesystem::file_size(path));
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kNone);
}

// End, or PgDn or Down as far as the end page, follows the end as the file grows, over buffer
// slides too; Up stops following; End follows again.
TEST_F(FollowFileTest, TheEndPageFollowsAfterEndPgDnOrDownUntilAKeyMovesUp) {
  for (const int16_t key : {kKeyEnd, kKeyPgDn, kKeyDown}) {
    SCOPED_TRACE(key);
    const std::string path = dir_.Write("a.log", NumberedLines(100));
    EngineHarness h(path);
    h.Open();
    for (int i = 0; i < 200 && h.state.LineNo > 0; ++i) h.Press(key);
    ASSERT_LT(h.state.LineNo, 0);

    Append(path, 101, 103);
    Idle(h);
    EXPECT_EQ(Text(h.Row(15)), "line 103");
    EXPECT_EQ(Text(h.Row(16)), "");
    EXPECT_EQ(h.state.LineNo, -88);

    Append(path, 104, 4000);  // far beyond the buffer
    Idle(h);
    EXPECT_EQ(Text(h.Row(15)), "line 4000");
    EXPECT_EQ(h.state.LineNo, -3985);

    h.Press(kKeyUp);
    h.machine.screen().Fill('#', 0x70);
    Append(path, 4001, 4002);
    Idle(h);
    EXPECT_EQ(h.machine.screen().Char(4, 2), '#');  // nothing moves
    EXPECT_EQ(h.state.LineNo, 3984);

    h.Press(kKeyEnd);
    Append(path, 4003, 4003);
    Idle(h);
    EXPECT_EQ(Text(h.Row(15)), "line 4003");
    h.Close();
  }
}

// A window not yet full (a pipe that has just begun) fills its rows and keeps its top line
// while it follows, then the end page moves on.
TEST_F(FollowFileTest, AFollowingWindowNotYetFullKeepsItsTopLine) {
  const std::string path = dir_.Write("a.log", NumberedLines(3));
  EngineHarness h(path);
  h.Open();
  h.Press(kKeyEnd);
  Append(path, 4, 10);
  Idle(h);
  EXPECT_EQ(Text(h.Row(0)), "line 1");
  EXPECT_EQ(Text(h.Row(9)), "line 10");
  Append(path, 11, 40);
  Idle(h);
  EXPECT_EQ(Text(h.Row(0)), "line 25");
  EXPECT_EQ(Text(h.Row(15)), "line 40");
}

// Lines longer than the buffer: the drawing ends with the buffer read again around the top
// line, far before the end the window shows, which must still follow the file.
TEST_F(FollowFileTest, AWindowOverLongLinesShowsWhatArrivesAndFollowsTheEnd) {
  std::string lines;
  for (int i = 1; i <= 3; ++i)
    lines += "long " + std::to_string(i) + std::string(20000, '.') + "\r\n";
  const std::string path = dir_.Write("a.log", lines);
  EngineHarness h(path);
  h.Open();
  ASSERT_EQ(h.state.LineNo, -1);

  Append(path, 4, 5);
  Idle(h);
  EXPECT_EQ(Text(h.Row(4)), "line 5");
  EXPECT_EQ(h.state.LineNo, -1);

  h.Press(kKeyEnd);
  Append(path, 6, 40);
  Idle(h);
  EXPECT_EQ(Text(h.Row(15)), "line 40");

  std::filesystem::resize_file(path, lines.size());
  Idle(h);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kTruncated);
  EXPECT_EQ(Text(h.Row(2)).substr(0, 6), "long 3");
  EXPECT_EQ(Text(h.Row(3)), "");
  h.Close();
}

// A system file made as it is read measures 0 at its end although it holds text: it is not
// taken as cut short, over and over.
TEST_F(FollowFileTest, AFileWhoseEndMeasuresBelowItsTextIsNotCutShort) {
  const std::string path = "/proc/self/environ";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  EngineHarness h(path);
  h.Open();
  ASSERT_LT(h.state.LineNo, 0);
  ASSERT_NE(h.Row(0), std::string(78, '\0'));
  Idle(h);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kNone);
  h.Close();
}

TEST_F(FollowFileTest, HomeReadsTheStartAgainOnceTheSizeChanged) {
  const std::string path = dir_.Write("a.log", NumberedLines(3));
  EngineHarness h(path);
  h.Open();
  Append(path, 4, 30);
  h.Press(kKeyHome);
  EXPECT_EQ(Text(h.Row(16)), "line 17");
  EXPECT_EQ(h.state.LineNo, 1);

  std::filesystem::resize_file(path, NumberedLines(2).size());
  h.Press(kKeyHome);
  EXPECT_EQ(Text(h.Row(1)), "line 2");
  EXPECT_EQ(Text(h.Row(2)), "");
  EXPECT_EQ(h.state.LineNo, -1);
}

TEST_F(FollowFileTest, AFileCutShortShowsItsNewEndAndSaysSoOnce) {
  const std::string path = dir_.Write("a.log", NumberedLines(3000));
  EngineHarness h(path);
  h.Open();
  h.Press(kKeyEnd);
  h.Press(kKeyRight);

  std::filesystem::resize_file(path, NumberedLines(50).size());
  Idle(h);
  EXPECT_EQ(Text(h.Row(15)), "ine 50");
  EXPECT_EQ(h.state.LineNo, -35);
  EXPECT_EQ(h.state.ColOffset, 1);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kTruncated);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kNone);
  Idle(h);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kNone);

  std::filesystem::resize_file(path, 0);  // copied away and emptied, as log rotation may do
  Idle(h);
  EXPECT_EQ(h.Row(0), std::string(78, '\0'));
  EXPECT_EQ(h.state.LineNo, -1);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kTruncated);
  Append(path, 1, 20);  // and it goes on following
  Idle(h);
  EXPECT_EQ(Text(h.Row(15)), "ine 20");
}

TEST_F(FollowFileTest, AFileReplacedUnderItsNameIsOpenedAgain) {
  const std::string path = dir_.Write("a.log", NumberedLines(100));
  const std::string old = path + ".1";
  EngineHarness h(path);
  h.Open();
  h.Press(kKeyEnd);
  const uint16_t oldHandle = h.state.FileHandle;

  std::filesystem::rename(path, old);  // the name is gone for a moment: the open file stays
  Append(old, 101, 102);
  Idle(h);
  EXPECT_EQ(Text(h.Row(15)), "line 102");
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kNone);

  dir_.Write("a.log", NumberedLines(5));
  Idle(h);
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kReplaced);
  EXPECT_NE(h.state.FileHandle, oldHandle);
  EXPECT_EQ(Text(h.Row(0)), "line 1");
  EXPECT_EQ(Text(h.Row(4)), "line 5");
  EXPECT_EQ(h.state.LineNo, -1);

  Append(old, 103, 110);  // the old file is let go
  Idle(h);
  EXPECT_EQ(Text(h.Row(5)), "");
  Append(path, 6, 8, "new");
  Idle(h);
  EXPECT_EQ(Text(h.Row(7)), "new 8");
  EXPECT_EQ(h.engine.TakeFileChange(), FileChange::kNone);
  h.Close();
}

}  // namespace
}  // namespace drk::test
