#include "search/find_in_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "machine/scripted/scripted_dos.h"
#include "search/reference_search.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ReferenceFindInFile;

class FileSearch : public ::testing::Test {
 protected:
  int64_t Find(const std::string& path, std::string_view pattern, int64_t start,
               int32_t bufferSize = 4096) {
    return FindInFile(files, path, pattern, start, bufferSize);
  }

  test::TempDir dir;
  ScriptedDos dos{""};
  DosFiles files{dos};
};

// What a search that found `found` from `start` must have counted of the lines on its way: the
// LFs from the start up to and including the match's first byte.
LineMarks ReferenceLinesPassed(std::string_view contents, int64_t start, int64_t found) {
  LineMarks marks;
  if (found <= 0) return marks;
  marks.From = static_cast<uint64_t>(std::max<int64_t>(start, 1) - 1);
  marks.To = static_cast<uint64_t>(found);
  for (uint64_t i = marks.From; i < marks.To; ++i) {
    if (contents[i] != '\n') continue;
    ++marks.LineFeeds;
    marks.LastLineStart = i + 1;
  }
  return marks;
}

// Whole random files against the plain search, with pieces small enough that most matches lie
// near a piece's end, or across it; a match comes with the line ends passed on the way to it.
TEST_F(FileSearch, AgreesWithThePlainSearchOverWholeFiles) {
  const std::string alphabet = "aAbB?\n -\x82";
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::string contents(random() % (round % 20 == 0 ? 20000 : 300), ' ');
    for (char& c : contents) c = alphabet[random() % alphabet.size()];
    const std::string path = dir.Write("random.txt", contents);
    for (int32_t bufferSize : {8, 13, 64, 4096}) {
      for (int k = 0; k < 4; ++k) {
        std::string pattern(random() % std::min<int32_t>(bufferSize - 1, 7), ' ');
        for (char& c : pattern) c = random() % 4 == 0 ? '?' : alphabet[random() % 5];
        const int64_t start = static_cast<int64_t>(random() % (contents.size() + 3)) - 1;
        SCOPED_TRACE("round " + std::to_string(round) + " pieces of " + std::to_string(bufferSize) +
                     " pattern '" + pattern + "' from " + std::to_string(start));
        LineMarks passed;
        passed.LineFeeds = 99;  // whatever the caller's record held before
        const int64_t found = FindInFile(files, path, pattern, start, bufferSize, passed);
        ASSERT_EQ(found, ReferenceFindInFile(contents, pattern, start));
        const LineMarks expected = ReferenceLinesPassed(contents, start, found);
        ASSERT_EQ(passed.From, expected.From);
        ASSERT_EQ(passed.To, expected.To);
        ASSERT_EQ(passed.LineFeeds, expected.LineFeeds);
        if (expected.LineFeeds > 0) {
          ASSERT_EQ(passed.LastLineStart, expected.LastLineStart);
        }
      }
    }
  }
  EXPECT_EQ(files.DosErrorFlag(), 0);
}

// The search backwards over whole random files, UTF-8 text among them (searched for its bytes),
// from every kind of place: pieces small enough that matches lie across their starts, a match
// that overlaps the one it starts before, the file's end and beyond it.
TEST_F(FileSearch, BackwardsAgreesWithThePlainSearch) {
  const std::string alphabet = "aAbB?\n -\x82\xC3\xA9";
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::string contents(random() % (round % 20 == 0 ? 20000 : 300), ' ');
    for (char& c : contents) c = alphabet[random() % alphabet.size()];
    const std::string path = dir.Write("random.txt", contents);
    for (int32_t bufferSize : {8, 13, 64, 4096}) {
      for (int k = 0; k < 4; ++k) {
        std::string pattern(1 + random() % std::min<int32_t>(bufferSize - 2, 6), ' ');
        for (char& c : pattern) c = random() % 4 == 0 ? '?' : alphabet[random() % 5];
        const int64_t before =
            k == 0 ? INT64_MAX : static_cast<int64_t>(random() % (contents.size() + 3));
        SCOPED_TRACE("round " + std::to_string(round) + " pieces of " + std::to_string(bufferSize) +
                     " pattern '" + pattern + "' before " + std::to_string(before));
        ASSERT_EQ(FindInFileBackward(files, path, pattern, before, bufferSize),
                  test::ReferenceFindInFileBackward(contents, pattern, before));
      }
    }
  }
  EXPECT_EQ(files.DosErrorFlag(), 0);
}

TEST_F(FileSearch, EdgesOfPiecesAndFiles) {
  std::string text(10000, '.');
  text.replace(4093, 5, "HELLO");  // offset 4094, 1-based: across the first piece's end
  text.replace(0, 3, "abc");
  text.replace(9997, 3, "xyz");
  const std::string path = dir.Write("long.txt", text);
  const struct {
    std::string pattern;
    int64_t start;
    int64_t found;
  } cases[] = {
      {"hello", 1, 4094}, {"hello", 4094, 4094}, {"hello", 4095, 0},  {"abc", 1, 1},
      {"abc", 2, 0},      {"xyz", 1, 9998},      {"xyz", 9998, 9998}, {"z", 10000, 10000},
      {"z", 10001, 0},    {"?bc", -5, 1},        {"l?o.", 1, 4096},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(path, c.pattern, c.start), c.found) << c.pattern << " from " << c.start;
  }

  // Backwards, from before a 1-based offset, over the same pieces.
  const struct {
    std::string pattern;
    int64_t before;
    int64_t found;
  } backwards[] = {
      {"hello", INT64_MAX, 4094},
      {"hello", 4095, 4094},
      {"hello", 4094, 0},
      {"abc", 2, 1},
      {"abc", 1, 0},
      {"xyz", INT64_MAX, 9998},
      {"xyz", 9998, 0},
      {"z", 10001, 10000},
      {"?bc", 0, 0},
      {".", 4094, 4093},
      {"o..", 9999, 4098},
  };
  for (const auto& c : backwards) {
    EXPECT_EQ(FindInFileBackward(files, path, c.pattern, c.before, 4096), c.found)
        << c.pattern << " before " << c.before;
  }

  const std::string shortFile = dir.Write("short.txt", "abc");
  EXPECT_EQ(FindInFileBackward(files, shortFile, "abcd", INT64_MAX, 4096), 0);
  EXPECT_EQ(FindInFileBackward(files, shortFile, "abc", INT64_MAX, 4096), 1);
  EXPECT_EQ(Find(shortFile, "abcd", 1), 0);
  EXPECT_EQ(Find(shortFile, "abc", 1), 1);
  EXPECT_EQ(Find(dir.Write("empty.txt", ""), "a", 1), 0);
  EXPECT_EQ(files.DosErrorFlag(), 0);
}

TEST_F(FileSearch, FilesThatCannotBeOpenedGiveMinusOne) {
  EXPECT_EQ(Find((dir.path() / "missing.txt").string(), "a", 1), -1);
  EXPECT_EQ(files.DosErrorCode(), 53);
  EXPECT_EQ(Find("", "a", 1), -1);
  EXPECT_EQ(files.DosErrorCode(), 64);
  EXPECT_EQ(FindInFileBackward(files, (dir.path() / "missing.txt").string(), "a", 5, 4096), -1);
  EXPECT_EQ(files.DosErrorCode(), 53);

  // A file the user may not write is searched like any other; the open asks for reading only.
  const std::string locked = dir.Write("locked.txt", "find me");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  dos.openAccess.clear();
  EXPECT_EQ(Find(locked, "ME", 1), 6);
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(dos.openAccess, std::vector<uint8_t>{kOpenReadOnlyDenyWrite});
}

// A file cut short after the search has read its size: the first read that comes back short
// ends the search as a file that cannot be read, rather than matching against what the buffer
// kept of the piece before (here a "needle" that the file no longer holds).
TEST_F(FileSearch, AFileThatShrinksWhileItIsSearched) {
  class ShrinkingDos : public ScriptedDos {
   public:
    ShrinkingDos() : ScriptedDos("") {}
    DosReply Read(uint16_t handle, uint8_t* buffer, uint16_t count) override {
      if (++reads == 2 && ::truncate(path.c_str(), 5000) != 0) ADD_FAILURE() << "truncate";
      return ScriptedDos::Read(handle, buffer, count);
    }
    std::string path;
    int reads = 0;
  } shrinking;
  DosFiles shrinkingFiles(shrinking);
  std::string text(100000, '.');
  text.replace(3000, 6, "needle");
  text.replace(90000, 6, "needle");
  shrinking.path = dir.Write("shrinking.txt", text);
  EXPECT_EQ(FindInFile(shrinkingFiles, shrinking.path, "needle", 3002, 4096), -1);
  EXPECT_EQ(shrinking.reads, 2);
  EXPECT_EQ(shrinkingFiles.DosErrorFlag(), 0);  // the close cleared it: the run goes on

  shrinking.reads = 0;
  dir.Write("shrinking.txt", text);
  EXPECT_EQ(FindInFile(shrinkingFiles, shrinking.path, "needle", 1, 2000), 3001);

  shrinking.reads = 0;  // backwards: the second piece lies beyond the file's new end
  dir.Write("shrinking.txt", text);
  EXPECT_EQ(FindInFileBackward(shrinkingFiles, shrinking.path, "needle", INT64_MAX, 4096), -1);
  EXPECT_EQ(shrinking.reads, 2);
}

// Offsets beyond 4 GiB in a sparse file: the pieces' positions cross 2^32 on the way.
TEST_F(FileSearch, BeyondFourGibibytes) {
  const std::filesystem::path shm = "/dev/shm";
  const std::string path = ((std::filesystem::is_directory(shm) ? shm : dir.path()) /
                            ("drk-search-sparse-" + std::to_string(::getpid())))
                               .string();
  struct Remove {
    std::string path;
    ~Remove() { std::filesystem::remove(path); }
  } remove{path};
  constexpr int64_t k4GiB = int64_t{1} << 32;
  constexpr int64_t kMatch = k4GiB + 12345;  // 0-based
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kMatch + 100), 0);
  ASSERT_EQ(::pwrite(fd, "Far Away", 8, kMatch), 8);
  ::close(fd);

  EXPECT_EQ(Find(path, "far away", k4GiB - 100000), kMatch + 1);
  EXPECT_EQ(Find(path, "far away", kMatch + 1), kMatch + 1);
  EXPECT_EQ(Find(path, "far away", kMatch + 2), 0);
  EXPECT_EQ(Find(path, "?ar", k4GiB + 1), kMatch + 1);
  EXPECT_EQ(FindInFileBackward(files, path, "far away", INT64_MAX, 4096), kMatch + 1);
}

}  // namespace
}  // namespace drk
