// Files the 32 KiB buffer must cope with: a line far longer than the buffer, a file beyond
// 4 GiB, and a file that changes while it is viewed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browse/harness.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

std::string Text(const std::string& row) {
  return row.substr(0, row.find('\0'));
}

// 50 MB of letters without one LF: every motion works and the top stays on the one line.
TEST(BigFiles, FiftyMegabytesWithoutALineFeed) {
  std::string file(50'000'000, 'x');
  for (size_t i = 0; i < file.size(); i += 7) file[i] = static_cast<char>('a' + i % 26);
  TempDir dir;
  EngineHarness h(dir.Write("nolf.bin", file));
  h.Open();
  EXPECT_EQ(h.Row(0), file.substr(0, 78));
  EXPECT_EQ(h.Row(1), std::string(78, '\0'));
  EXPECT_EQ(h.state.LineNo, -1);
  const int16_t keys[] = {kKeyDown,  kKeyPgDn,  kKeyEnd,  kKeyUp,   kKeyPgUp,
                          kKeyRight, kKeyRight, kKeyLeft, kKeyHome, kKeyRight};
  for (int16_t key : keys) {
    SCOPED_TRACE(key);
    h.Press(key);
    EXPECT_EQ(h.TopFilePosition(), 0u);
    EXPECT_LE(h.state.TopPos, kViewBufferSize);
    EXPECT_EQ(h.Row(0), file.substr(h.state.ColOffset, 78));
    EXPECT_EQ(h.state.LineNo == 1 || h.state.LineNo == -1, true);
  }
  h.GoTo(40'000'000);
  EXPECT_EQ(h.TopFilePosition(), 0u);
  EXPECT_EQ(h.state.LineNo, -1);
}

// A line of 3 MB between short ones: Down passes it and Up comes back over it, with the line
// numbers in step, although its start leaves the buffer many times over.
TEST(BigFiles, ALongLineBetweenShortOnes) {
  std::string file = "first\r\n" + std::string(3'000'000, 'y') + "\r\nthird\r\nfourth\r\n";
  for (int i = 0; i < 20; ++i) file += "more " + std::to_string(i) + "\r\n";
  TempDir dir;
  EngineHarness h(dir.Write("long.txt", file), 1, 1, 3, 20);
  h.Open();
  EXPECT_EQ(Text(h.Row(1)), std::string(20, 'y'));
  h.Press(kKeyDown);
  EXPECT_EQ(h.TopFilePosition(), 7u);
  EXPECT_EQ(Text(h.Row(0)), std::string(20, 'y'));
  EXPECT_EQ(Text(h.Row(1)), "third");
  h.Press(kKeyDown);
  EXPECT_EQ(h.state.LineNo, 3);
  EXPECT_EQ(Text(h.Row(0)), "third");
  h.Press(kKeyUp);
  EXPECT_EQ(h.state.LineNo, 2);
  EXPECT_EQ(h.TopFilePosition(), 7u);
  h.Press(kKeyUp);
  EXPECT_EQ(h.state.LineNo, 1);
  EXPECT_EQ(Text(h.Row(0)), "first");
  h.Press(kKeyEnd);
  EXPECT_EQ(h.state.LineNo, -23);
  EXPECT_EQ(Text(h.Row(1)), "more 19");  // a 3-row window: the last line on the second row
  h.Press(kKeyPgUp);
  h.Press(kKeyPgUp);
  h.Press(kKeyPgUp);
  h.Press(kKeyPgUp);
  h.Press(kKeyPgUp);
  h.Press(kKeyPgUp);
  h.Press(kKeyPgUp);
  EXPECT_EQ(h.state.LineNo, 2);  // three lines per PgUp in a 3-row window
  h.Press(kKeyPgUp);
  EXPECT_EQ(h.state.LineNo, 1);
  h.GoTo(file.find("fourth") + 1);
  EXPECT_EQ(h.state.LineNo, 4);
  EXPECT_EQ(Text(h.Row(0)), "fourth");
}

// A window over lines far longer than the buffer costs what it shows: once drawn, keys that do
// not move the window down past such a line read at most a buffer again, not the line to its
// end; a file that grows is read afresh.
TEST(BigFiles, KeysOnLongLinesDoNotReadThemToTheirEndAgain) {
  constexpr size_t kLong = 3'000'000;
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> rows;  // the rows shown after Right, 20 columns from column 2
  } cases[] = {
      {"one line", std::string(kLong, 'y'), {std::string(20, 'y'), "", ""}},
      {"between short lines",
       "first\r\n" + std::string(kLong, 'y') + "\r\nthird\r\n",
       {"irst", std::string(20, 'y'), "hird"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("long.txt", c.file);
    EngineHarness h(path, 1, 1, 3, 20);
    h.Open();
    for (const int16_t key : {kKeyRight, kKeyLeft, kKeyRight, kKeyHome, kKeyRight}) {
      const uint64_t before = h.machine.scriptedDos().bytesRead;
      h.Press(key);
      EXPECT_LE(h.machine.scriptedDos().bytesRead - before, 2u * kViewBufferSize) << key;
    }
    EXPECT_EQ(std::vector<std::string>({Text(h.Row(0)), Text(h.Row(1)), Text(h.Row(2))}), c.rows);

    std::ofstream(path, std::ios::app) << "\r\nlast\r\n";
    h.Press(kKeyLeft);
    EXPECT_EQ(Text(h.Row(c.rows[2].empty() ? 1 : 2)), c.rows[2].empty() ? "last" : "third");
  }
}

// A sparse file of 5 GiB with an LF at the end of every MiB: positions beyond 4 GiB are not
// taken for positions below it, and the line numbers count every LF before them.
TEST(BigFiles, BeyondFourGibibytes) {
  // Holes read fastest from memory: the file goes to /dev/shm where there is one.
  TempDir dir;
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path where = std::filesystem::is_directory(shm) ? shm : dir.path();
  const std::string path = (where / ("drk-sparse-" + std::to_string(::getpid()))).string();
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kSize = 5120 * kMiB;
  constexpr uint64_t kPast = 4096 * kMiB + 99;  // an LF, then a line of text
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
  std::vector<uint64_t> lineFeeds;
  auto put = [&](uint64_t at, const std::string& text) {
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') lineFeeds.push_back(at + i);
    }
  };
  put(0, "first\r\n");
  for (uint64_t k = 1; k < 5120; ++k) put(k * kMiB - 1, "\n");
  put(kPast, "\npast four\r\n");
  put(kSize - 12, "\nlast line\r\n");
  ::close(fd);
  std::sort(lineFeeds.begin(), lineFeeds.end());
  auto lineAt = [&](uint64_t position) {
    return 1 + static_cast<int32_t>(std::lower_bound(lineFeeds.begin(), lineFeeds.end(), position) -
                                    lineFeeds.begin());
  };

  EngineHarness h(path, 1, 1, 3, 20);
  h.Open();
  EXPECT_EQ(Text(h.Row(0)), "first");
  h.GoTo(kPast + 2);  // the 'p' of "past four", 1-based
  EXPECT_EQ(h.TopFilePosition(), kPast + 1);
  EXPECT_EQ(h.state.LineNo, lineAt(kPast + 1));
  EXPECT_EQ(Text(h.Row(0)), "past four");
  h.Press(kKeyDown);
  h.Press(kKeyUp);
  EXPECT_EQ(Text(h.Row(0)), "past four");
  h.Press(kKeyPgDn);
  EXPECT_EQ(h.state.LineNo, lineAt(kPast + 1) + 3);
  h.Press(kKeyEnd);
  EXPECT_EQ(h.state.LineNo, -(lineAt(kSize - 11) - 1));
  EXPECT_EQ(Text(h.Row(1)), "last line");
  EXPECT_EQ(h.Row(2), std::string(20, '\0'));
  h.Press(kKeyUp);
  EXPECT_EQ(h.state.LineNo, lineAt(kSize - 11) - 2);
  EXPECT_EQ(h.TopFilePosition(), kSize - 2 * kMiB);
  h.Press(kKeyHome);
  EXPECT_EQ(Text(h.Row(0)), "first");
  EXPECT_EQ(h.state.LineNo, 1);
}

// The file shrinks, grows and vanishes while it is viewed: the view ends where the data ends,
// comes back to the start when the bytes before the buffer are gone, and never shows a byte
// from beyond what was read.
TEST(BigFiles, AFileThatChangesWhileItIsViewed) {
  std::string file;
  for (int i = 1; i <= 20000; ++i) file += "row " + std::to_string(i) + "\r\n";
  TempDir dir;
  const std::string path = dir.Write("changing.txt", file);
  EngineHarness h(path);
  h.Open();
  for (int i = 0; i < 400; ++i) h.Press(kKeyPgDn);  // well past the first 64 KiB
  ASSERT_GE(h.state.UpperHalfPos, 65536u);
  const int32_t before = h.state.LineNo;

  std::filesystem::resize_file(path, 20000);
  for (int i = 0; i < 200; ++i) h.Press(kKeyPgDn);  // the next slide finds nothing more
  EXPECT_LT(h.state.LineNo, 0);
  EXPECT_GE(-h.state.LineNo, before);
  for (int i = 0; i < 400; ++i) h.Press(kKeyPgUp);  // the bytes before the buffer are gone
  EXPECT_EQ(h.state.LineNo, 1);
  EXPECT_EQ(h.Rows(), RenderReference(file.substr(0, 20000), 0, 17, 78, 0, 8).rows);

  h.Press(kKeyEnd);  // the end of what is there now
  const std::string shrunk = file.substr(0, 20000);
  EXPECT_EQ(Text(h.Row(15)), shrunk.substr(shrunk.rfind('\n') + 1));

  std::filesystem::resize_file(path, 0);
  std::filesystem::remove(path);
  for (int16_t key : {kKeyHome, kKeyEnd, kKeyPgUp, kKeyDown, kKeyPgDn, kKeyUp}) h.Press(key);
  EXPECT_LE(h.state.TopPos, kViewBufferSize);
  h.Close();
}

}  // namespace
}  // namespace drk::test
