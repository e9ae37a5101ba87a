/*
 * Runs the DOS-style file services against real files in a temporary directory, with a scripted
 * DOS in between that can be told to fail. A service leaves its outcome in DosErrorFlag(), 0 or
 * -1, and DosErrorCode(), and the next service overwrites both, so a test has to read them before
 * calling another. The first tests cover plain use, names, handles, short reads and stamps. The
 * later ones inject critical errors and refused opens, and check the resulting number and that the
 * services still work afterwards.
 */
#include "dosfile/dosfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "machine/scripted/scripted_dos.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

class DosFileServices : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir.path() / name).string(); }
  // Returns the handle, which is -1 after a failure. The error state stays in files, so the caller
  // can still check why the open failed.
  int16_t Open(const std::string& path) {
    int16_t handle = 0;
    files.FileOpen(path, handle);
    return handle;
  }

  // Members are built in this order and destroyed in reverse. Since files is constructed from dos,
  // dos has to be declared before it.
  test::TempDir dir;
  ScriptedDos dos{""};
  DosFiles files{dos};
};

TEST_F(DosFileServices, OpenSeekReadSizeClose) {
  const std::string path = dir.Write("notes.txt", "0123456789");
  const int16_t handle = Open(path);
  ASSERT_EQ(files.DosErrorFlag(), 0);
  // Handles 0 to 4 are the standard devices that DOS opens for a program, so a file gets 5 at the
  // lowest.
  EXPECT_GE(handle, 5);

  files.FileSeek(handle, 3);
  EXPECT_EQ(files.FileSize(handle), 10);
  // The length of the buffer is the number of bytes asked for. Four dots request four bytes, which
  // from offset 3 are 3456.
  std::string buffer(4, '.');
  files.FileRead(handle, buffer);  // FileSize left the pointer at 3
  EXPECT_EQ(buffer, "3456");
  EXPECT_EQ(files.DosErrorFlag(), 0);

  files.FileClose(handle);
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(files.FileSize(handle), -1);  // closed
  EXPECT_EQ(files.DosErrorCode(), 52);
}

TEST_F(DosFileServices, NameFailures) {
  dir.Write("notes.txt", "x");
  dir.Write("locked.txt", "x");
  ASSERT_EQ(::chmod(At("locked.txt").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(At("folder").c_str(), 0755), 0);
  const std::string tooLong(79, 'a');
  // The two codes differ where a name can be looked up but not opened: a missing file and a folder
  // are failures for the open, but an ordinary "no" with code 0 for FileExists. A missing
  // directory or a file used as a directory gives 76 in both.
  const struct {
    std::string name;
    int16_t openCode;
    int16_t existsCode;  // FileExists returns 0 in every row
  } cases[] = {
      {"", 64, 64},
      {tooLong, 64, 64},
      {At("missing.txt"), 53, 0},  // a missing file is a plain "no" for FileExists
      {At("nodir/notes.txt"), 76, 76},
      {At("notes.txt/inner"), 76, 76},
      {At("folder"), 75, 0},
      {"Q:\\NOTES.TXT", 77, 77},
  };
  for (const auto& c : cases) {
    // Starting from 123 shows that FileOpen itself stores the -1, and does not merely leave the
    // variable alone.
    int16_t handle = 123;
    files.FileOpen(c.name, handle);
    EXPECT_EQ(handle, -1) << c.name;
    EXPECT_EQ(files.DosErrorCode(), c.openCode) << c.name;
    EXPECT_EQ(files.FileExists(c.name), 0) << c.name;
    EXPECT_EQ(files.DosErrorCode(), c.existsCode) << c.name;
  }

  // A file without write permission still counts as existing.
  EXPECT_EQ(files.FileExists(At("locked.txt")), -1);
}

// The open asks for reading only, denying others the right to write: a file the user may not
// write opens like any other.
TEST_F(DosFileServices, OpenAsksForReadingOnly) {
  const std::string locked = dir.Write("locked.txt", "abc");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const int16_t handle = Open(locked);
  ASSERT_EQ(files.DosErrorFlag(), 0);
  // The permission bits do not stop a privileged user, so the successful open alone would prove
  // little there. The recorded access byte shows what was asked for, and the single entry shows
  // that the file was opened once.
  EXPECT_EQ(dos.openAccess, std::vector<uint8_t>{kOpenReadOnlyDenyWrite});
  std::string buffer(3, '.');
  files.FileRead(handle, buffer);
  EXPECT_EQ(buffer, "abc");
  files.FileClose(handle);
}

// Sizes and positions beyond 4 GiB, in a sparse file that takes no room on the disk.
TEST_F(DosFileServices, SizeAndSeekBeyondFourGibibytes) {
  const std::string path = dir.Write("sparse.bin", "");
  // 5 GiB plus 7 is 5368709127. Cut to 32 bits it would become 1073741831, inside the empty part
  // of the file, where a read gives zero bytes instead of xyz. The 64-bit type of the 5 keeps the
  // shift itself from overflowing.
  constexpr int64_t kFar = (int64_t{5} << 30) + 7;
  ASSERT_EQ(::truncate(path.c_str(), kFar + 3), 0);
  {
    // The mode r+b writes into the existing file; w+b would cut it back to nothing and lose the
    // size set above.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::fseeko(f, kFar, SEEK_SET), 0);
    std::fputs("xyz", f);
    std::fclose(f);
  }
  const int16_t handle = Open(path);
  EXPECT_EQ(files.FileSize(handle), kFar + 3);
  files.FileSeek(handle, kFar);
  std::string buffer(3, '.');
  files.FileRead(handle, buffer);
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(buffer, "xyz");
  files.FileClose(handle);
}

// 78 characters are the longest name; a longer one is refused before DOS sees it: the fault
// waiting for the next find-first is never met.
TEST_F(DosFileServices, NamesUpToSeventyEightCharacters) {
  std::string name = dir.path().string() + "/";
  // A directory part of up to 70 characters leaves at least 8 for the file name, which is filled
  // up to a total of exactly 78.
  if (name.size() > 70) GTEST_SKIP() << "temporary directory name too long";
  name += std::string(78 - name.size(), 'n');
  dir.Write(name.substr(dir.path().string().size() + 1), "x");
  ASSERT_EQ(name.size(), 78u);

  // One fault is armed, and the first find-first that reaches DOS uses it up. It thus serves as a
  // detector: the two calls with 79 characters must leave it waiting.
  dos.FailNext(DosService::FindFirst, 2);
  EXPECT_EQ(files.FileExists(name + "x"), 0);
  EXPECT_EQ(files.DosErrorCode(), 64);
  FileStampRecord record;
  // A refused name leaves the record as it was. That differs from a missing file, where the year
  // becomes 0.
  record.year = 1999;
  files.FileStamp(name + "x", record);
  EXPECT_EQ(record.year, 1999);
  EXPECT_EQ(dos.criticalErrors, 0);

  EXPECT_EQ(files.FileExists(name), 0);  // now DOS is called and meets the fault
  EXPECT_EQ(files.DosErrorCode(), 71);
  // The fault is used up, so the same call now finds the file.
  EXPECT_EQ(files.FileExists(name), -1);
  EXPECT_STREQ(files.DosNameBuffer(), name.c_str());
}

TEST_F(DosFileServices, HandleFailures) {
  for (int16_t handle = 0; handle <= 4; ++handle) {
    files.FileClose(handle);
    EXPECT_EQ(files.DosErrorCode(), 52) << handle;
  }
  files.FileSeek(0, 0);
  EXPECT_EQ(files.DosErrorCode(), 52);
  // Nothing is open in this test, so 5, the lowest number a file could have, is refused just like
  // the standard handles and the values out of range.
  for (int16_t handle : {-1, 0, 1, 5, 200}) {
    EXPECT_EQ(files.FileSize(handle), -1) << handle;
    EXPECT_EQ(files.DosErrorCode(), 52) << handle;
    files.FileSeek(handle, 0);
    EXPECT_EQ(files.DosErrorCode(), 52) << handle;
  }
}

TEST_F(DosFileServices, ReadsMustFillTheBuffer) {
  const int16_t handle = Open(dir.Write("notes.txt", "abcdef"));
  std::string buffer;
  // An empty buffer asks for no bytes, which counts as an error of its own and not as a read that
  // trivially succeeds.
  files.FileRead(handle, buffer);
  EXPECT_EQ(files.DosErrorCode(), 83);
  EXPECT_EQ(buffer, "");

  // The last, shorter piece: exactly the remaining bytes succeed, one byte more is 62.
  files.FileSeek(handle, 4);
  buffer = "..";
  files.FileRead(handle, buffer);
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(buffer, "ef");
  files.FileSeek(handle, 4);
  buffer = "...";
  files.FileRead(handle, buffer);
  EXPECT_EQ(files.DosErrorCode(), 62);
  EXPECT_EQ(buffer, "ef.");  // bytes beyond the read keep their contents

  files.FileSeek(handle, 0);
  // DOS delivers two of the four bytes although the file holds six. The short count alone makes
  // the 62, not the end of the file.
  dos.ShortenNextRead(2);
  buffer = "....";
  files.FileRead(handle, buffer);
  EXPECT_EQ(files.DosErrorCode(), 62);
  EXPECT_EQ(buffer, "ab..");
}

TEST_F(DosFileServices, EverySuccessClearsTheLastFailure) {
  const std::string path = dir.Write("notes.txt", "abc");
  const int16_t handle = Open(path);
  // The first three share one handle and run in order: the seek puts the pointer at 1, the size
  // leaves it there, and the read takes one of the two bytes left.
  const std::vector<std::function<void()>> successes = {
      [&] { files.FileSeek(handle, 1); },
      [&] { EXPECT_EQ(files.FileSize(handle), 3); },
      [&] {
        std::string one(1, ' ');
        files.FileRead(handle, one);
      },
      [&] {
        FileStampRecord record;
        files.FileStamp(path, record);
      },
      [&] { EXPECT_EQ(files.FileExists(path), -1); },
      [&] { files.FileClose(Open(path)); },
  };
  for (size_t i = 0; i < successes.size(); ++i) {
    // Closing handle 0 always fails, which makes it a simple way to set the error state before
    // each operation.
    files.FileClose(0);
    ASSERT_EQ(files.DosErrorFlag(), -1);
    successes[i]();
    EXPECT_EQ(files.DosErrorFlag(), 0) << "operation " << i;
    EXPECT_EQ(files.DosErrorCode(), 0) << "operation " << i;
  }
}

TEST_F(DosFileServices, StampInLocalTime) {
  const std::string path = dir.Write("report.txt", std::string(1234, 'r'));
  // The fields are local time: years count from 1900 and months from 0, so this is 2 January 1993,
  // 14:05:07. The -1 lets mktime() find out about daylight saving, so the hour expected below
  // holds in whatever time zone the test runs.
  struct tm local {};
  local.tm_year = 93;
  local.tm_mon = 0;
  local.tm_mday = 2;
  local.tm_hour = 14;
  local.tm_min = 5;
  local.tm_sec = 7;
  local.tm_isdst = -1;
  const struct timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);

  FileStampRecord record;
  files.FileStamp(path, record);
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(record.year, 1993);
  EXPECT_EQ(record.month, 1);
  EXPECT_EQ(record.day, 2);
  EXPECT_EQ(record.hour, 14);
  EXPECT_EQ(record.minute, 5);
  // DOS stores seconds halved: 7 becomes 3, which reads back as 6.
  EXPECT_EQ(record.second, 6);  // two-second steps
  EXPECT_EQ(record.size, 1234u);
  EXPECT_EQ(record.attribute, kAttrArchive);

  ASSERT_EQ(::mkdir(At("folder").c_str(), 0755), 0);
  files.FileStamp(At("folder"), record);  // directories have a stamp too
  EXPECT_EQ(record.attribute, kAttrDirectory);

  // A missing file: Year 0, the other fields as they were.
  record.month = 9;
  files.FileStamp(At("missing.txt"), record);
  EXPECT_EQ(files.DosErrorCode(), 53);
  EXPECT_EQ(record.year, 0);
  EXPECT_EQ(record.month, 9);
}

// Notes each critical error it is given. The test below installs one as the earlier handler and
// expects its list to stay empty.
class Recorder : public CriticalErrorHandler {
 public:
  uint8_t OnCriticalError(uint8_t code) override {
    codes.push_back(code);
    return 0;
  }
  std::vector<uint8_t> codes;
};

// A failing drive never reaches the handler that was in force before the operation (the
// system's prompt): the operation's own handler records it, the operation takes its failure
// exit, the old handler is back afterwards, and the next operation works.
TEST_F(DosFileServices, CriticalErrorsAbandonTheOperation) {
  const std::string path = dir.Write("notes.txt", "abcdef");
  Recorder previous;
  dos.SetCriticalErrorVector(&previous);
  const int16_t handle = Open(path);

  // Each row names the DOS service that fails, the critical-error code, an optional extended error
  // and the number expected. The last two rows share code 12 and differ only in the extended
  // error, 32 or 33, which decides between 86 and 85.
  const struct {
    const char* what;
    DosService service;
    uint8_t code;
    std::optional<uint16_t> extended;
    std::function<void()> operation;
    int16_t number;
  } cases[] = {
      {"exists, drive not ready",
       DosService::FindFirst,
       2,
       {},
       [&] { EXPECT_EQ(files.FileExists(path), 0); },
       71},
      {"open, drive not ready", DosService::Open, 2, {}, [&] { EXPECT_EQ(Open(path), -1); }, 71},
      {"read, read fault",
       DosService::Read,
       11,
       {},
       [&] {
         std::string buffer(3, '.');
         files.FileRead(handle, buffer);
         EXPECT_EQ(buffer, "...");
       },
       57},
      {"size, seek error",
       DosService::Seek,
       6,
       {},
       [&] { EXPECT_EQ(files.FileSize(handle), -1); },
       57},
      {"stamp, media",
       DosService::FindFirst,
       7,
       {},
       [&] {
         FileStampRecord record;
         record.year = 2000;
         files.FileStamp(path, record);
         EXPECT_EQ(record.year, 0);
       },
       72},
      {"close, beyond the table", DosService::Close, 40, {}, [&] { files.FileClose(handle); }, 127},
      {"read, sharing", DosService::Read, 12, 32,
       [&] {
         std::string buffer(1, '.');
         files.FileRead(handle, buffer);
       },
       86},
      {"read, lock", DosService::Read, 12, 33,
       [&] {
         std::string buffer(1, '.');
         files.FileRead(handle, buffer);
       },
       85},
  };
  for (const auto& c : cases) {
    // The fault is armed just before the operation and used up by it, so the rows do not affect
    // each other.
    dos.FailNext(c.service, c.code, c.extended);
    c.operation();
    EXPECT_EQ(files.DosErrorCode(), c.number) << c.what;
    EXPECT_EQ(dos.GetCriticalErrorVector(), &previous) << c.what;
  }
  // Eight rows, eight faults: every operation really met its own.
  EXPECT_EQ(dos.criticalErrors, 8);
  EXPECT_TRUE(previous.codes.empty());

  std::string buffer(6, '.');
  // The handle is still usable although one of the rows tried to close it, so a close that fails
  // this way leaves the file open.
  files.FileSeek(handle, 0);
  files.FileRead(handle, buffer);
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(buffer, "abcdef");
}

TEST_F(DosFileServices, OpenConflictsWithOtherPrograms) {
  const std::string path = dir.Write("notes.txt", "x");
  const struct {
    uint8_t majorVersion;
    uint16_t extended;
    int16_t number;
  } cases[] = {
      {6, 32, 86},  // sharing
      {6, 33, 85},  // lock
      {6, 5, 75},   // plain access denied
      {2, 32, 75},  // before DOS 3 there is no extended error to ask
  };
  for (const auto& c : cases) {
    dos.majorVersion = c.majorVersion;
    // This is an ordinary refusal by DOS, not a critical error. The number 32 gives 86 when the
    // extended error can be asked for, but 75 on version 2.
    dos.RefuseNextOpen(c.extended);
    EXPECT_EQ(Open(path), -1);
    EXPECT_EQ(files.DosErrorCode(), c.number) << c.extended << " on DOS " << int(c.majorVersion);
  }
  // The last row left version 2 behind, so it is put back before the open that has to succeed.
  dos.majorVersion = 6;
  const int16_t handle = Open(path);  // the program goes on
  EXPECT_EQ(files.DosErrorFlag(), 0);
  files.FileClose(handle);
}

// The critical-error code itself decides on DOS 2, where no extended error can be asked.
TEST_F(DosFileServices, CriticalConflictsNeedDosThree) {
  const std::string path = dir.Write("notes.txt", "x");
  dos.majorVersion = 2;
  // The fault carries extended error 32, which made the sharing row above give 86. Here it goes
  // unasked, and code 2 leads to 71 as in the drive-not-ready rows.
  dos.FailNext(DosService::FindFirst, 2, 32);
  EXPECT_EQ(files.FileExists(path), 0);
  EXPECT_EQ(files.DosErrorCode(), 71);
}

}  // namespace
}  // namespace drk
