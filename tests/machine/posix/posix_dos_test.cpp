#include "machine/posix/posix_dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/scripted/scripted_dos.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

// The access modes of this process's host descriptors open on `path`.
std::vector<int> HostAccessModes(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<int> modes;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored) != fs::path(path)) continue;
    const int fd = std::stoi(entry.path().filename().string());
    modes.push_back(::fcntl(fd, F_GETFL) & O_ACCMODE);
  }
  return modes;
}

class HostDos : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir.path() / name).string(); }
  uint16_t OpenCode(const std::string& path, uint8_t access = kOpenReadOnly) {
    const DosReply reply = dos.Open(path.c_str(), access);
    if (!reply.carry) dos.Close(reply.ax);
    return reply.carry ? reply.ax : 0;
  }

  test::TempDir dir;
  PosixDos dos{""};
};

TEST_F(HostDos, OpenReadSeekClose) {
  const std::string path = dir.Write("notes.txt", "0123456789");
  const DosReply opened = dos.Open(path.c_str(), kOpenReadOnly);
  ASSERT_FALSE(opened.carry);
  EXPECT_EQ(opened.ax, PosixDos::kFirstFileHandle);

  uint8_t bytes[16] = {};
  const DosSeekReply moved = dos.Seek(opened.ax, kSeekFromStart, 4);
  ASSERT_FALSE(moved.carry);
  EXPECT_EQ(moved.position, 4u);
  const DosReply read = dos.Read(opened.ax, bytes, sizeof bytes);
  ASSERT_FALSE(read.carry);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), read.ax), "456789");
  EXPECT_EQ(dos.Seek(opened.ax, kSeekFromCurrent, -3).position, 7u);
  EXPECT_EQ(dos.Seek(opened.ax, kSeekFromEnd, 0).position, 10u);

  EXPECT_FALSE(dos.Close(opened.ax).carry);
  EXPECT_EQ(dos.Close(opened.ax).ax, 6);
  EXPECT_EQ(dos.Read(opened.ax, bytes, 1).ax, 6);
}

// Moves to where the pointer already is cost no host call; every read must still come from
// the position the program asked for, after reads, moves of every method, a reopened handle.
TEST_F(HostDos, ReadsComeFromWhereThePointerWasMoved) {
  const std::string path = dir.Write("digits.txt", "0123456789");
  auto readAt = [&](uint16_t handle, uint8_t method, int64_t offset, uint16_t count) {
    dos.Seek(handle, method, offset);
    uint8_t bytes[16] = {};
    const DosReply read = dos.Read(handle, bytes, count);
    return read.carry ? std::string("failed")
                      : std::string(reinterpret_cast<char*>(bytes), read.ax);
  };
  const uint16_t a = dos.Open(path.c_str(), kOpenReadOnly).ax;
  const uint16_t b = dos.Open(path.c_str(), kOpenReadOnly).ax;
  EXPECT_EQ(readAt(a, kSeekFromStart, 0, 4), "0123");
  EXPECT_EQ(readAt(a, kSeekFromStart, 4, 4), "4567");  // already there
  EXPECT_EQ(readAt(b, kSeekFromStart, 4, 2), "45");    // the other handle keeps its own
  EXPECT_EQ(readAt(a, kSeekFromStart, 0, 2), "01");
  EXPECT_EQ(readAt(a, kSeekFromEnd, -3, 1), "7");
  EXPECT_EQ(readAt(a, kSeekFromStart, 8, 4), "89");  // where the move from the end left it
  EXPECT_EQ(readAt(a, kSeekFromStart, 10, 4), "");   // at the end
  EXPECT_EQ(readAt(a, kSeekFromCurrent, -4, 2), "67");
  EXPECT_EQ(readAt(a, kSeekFromStart, 20, 4), "");  // beyond the end
  EXPECT_EQ(readAt(a, kSeekFromStart, 3, 1), "3");
  EXPECT_TRUE(dos.Seek(a, kSeekFromStart, -1).carry);  // refused; the pointer stays
  EXPECT_EQ(readAt(a, kSeekFromCurrent, 0, 1), "4");
  dos.Close(a);
  const uint16_t again = dos.Open(path.c_str(), kOpenReadOnly).ax;  // the same handle number
  EXPECT_EQ(again, a);
  EXPECT_EQ(readAt(again, kSeekFromStart, 5, 1), "5");
  dos.Close(again);
  dos.Close(b);
}

// A kept file whose readers share one file position, as duplicates of one descriptor do.
class SharedPositionFile final : public KeptFile {
 public:
  explicit SharedPositionFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
  ~SharedPositionFile() { ::close(fd_); }
  uint16_t Look() override { return 0; }
  uint64_t Size() const override { return 10; }
  time_t Time() const override { return 0; }
  int OpenForReading(bool& ownPosition) override {
    ownPosition = false;
    return ::dup(fd_);
  }
  void ReadTo(uint64_t end) override { ends.push_back(end); }

  std::vector<uint64_t> ends;  // where each read ended, as the readers report it

 private:
  int fd_;
};

// Two readers of standard input whose positions are one: a move to where a reader's last read
// ended still moves the pointer, since the other reader may have moved it meanwhile. Each read
// tells the kept file where it ended.
TEST_F(HostDos, ReadersOfOneSharedPositionReadWhereTheyMoved) {
  SharedPositionFile kept(dir.Write("digits.txt", "0123456789"));
  dos.KeepStandardInput(&kept);
  const uint16_t a = dos.Open(kStandardInputName, kOpenReadOnly).ax;
  const uint16_t b = dos.Open(kStandardInputName, kOpenReadOnly).ax;
  uint8_t bytes[4] = {};
  dos.Seek(a, kSeekFromStart, 0);
  dos.Read(a, bytes, 2);
  dos.Seek(b, kSeekFromStart, 6);
  dos.Read(b, bytes, 2);
  dos.Seek(a, kSeekFromStart, 2);
  const DosReply read = dos.Read(a, bytes, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), read.ax), "23");
  EXPECT_EQ(kept.ends, (std::vector<uint64_t>{2, 8, 4}));
  dos.Close(a);
  dos.Close(b);
}

// What a write to standard output puts out, through a terminal or through a pipe.
std::string WrittenThrough(bool terminal, std::string_view text) {
  int readFd = -1;
  int writeFd = -1;
  if (terminal) {
    readFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (readFd < 0 || ::grantpt(readFd) != 0 || ::unlockpt(readFd) != 0) return "no pty";
    writeFd = ::open(::ptsname(readFd), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(writeFd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(writeFd, TCSANOW, &raw);
  } else {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    readFd = fds[0];
    writeFd = fds[1];
  }
  {
    PosixDos out("", writeFd);
    out.Write(1, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  std::string got(text.size(), '\0');
  const ssize_t n = ::read(readFd, got.data(), got.size());
  got.resize(n > 0 ? static_cast<size_t>(n) : 0);
  ::close(writeFd);
  ::close(readFd);
  return got;
}

TEST(StandardOutput, ControlBytesNeverReachATerminal) {
  const std::string text = "Was:\tA\x1b[31mB\x07\x7f\xe9\r\n";
  EXPECT_EQ(WrittenThrough(true, text), "Was:\tA?[31mB??\xe9\r\n");
  EXPECT_EQ(WrittenThrough(false, text), text);  // redirected: byte for byte
}

std::string Shown(std::string_view text, bool utf8) {
  return ShownOnTerminal(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                         utf8);
}

// Every byte value alone: the controls of both sets become "?", in any locale; in UTF-8 a
// byte from 80h up cannot stand alone either.
TEST(StandardOutput, EveryByteValueOnATerminal) {
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    const std::string byte(1, static_cast<char>(value));
    const bool control = value < 0x20 || (value >= 0x7F && value <= 0x9F);
    const bool kept = !control || value == '\t' || value == '\r' || value == '\n';
    EXPECT_EQ(Shown(byte, false), kept ? byte : "?");
    EXPECT_EQ(Shown(byte, true), kept && value < 0x80 ? byte : "?");
  }
}

TEST(StandardOutput, Utf8ControlsAndIllFormedSequencesOnATerminal) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"\xc2\x9d"
       "0;PWNED\xc2\x9c",
       "?0;PWNED?"},                             // a window title by OSC ... ST
      {"\xc2\x80\xc2\x9f", "??"},                // the first and the last C1 control
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // no-break space, e acute
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},  // euro, a face
      {"\xc0\x80\xc1\xbf", "????"},                                      // overlong
      {"\xe0\x80\x80", "???"},                                           // overlong
      {"\xed\xa0\x80", "???"},                                           // a surrogate
      {"\xf4\x90\x80\x80", "????"},                                      // beyond U+10FFFF
      {"\xf5\xff\xfe", "???"},
      {"a\xe2\x82", "a??"},             // cut short at the end
      {"\xe2\x82\x1b[31m", "???[31m"},  // cut short by a control
      {"\xc2", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shown(c.text, true), c.shown);
  }
  // Outside UTF-8 a C1 control is the byte itself, and the bytes around it are characters.
  EXPECT_EQ(Shown("\xc2\x9d"
                  "0;PWNED\xc2\x9c",
                  false),
            "\xc2?0;PWNED\xc2?");
}

TEST_F(HostDos, BackslashesSeparateDirectories) {
  dir.Write("notes/todo.txt", "milk");
  EXPECT_EQ(OpenCode(dir.path().string() + "\\notes\\todo.txt"), 0);
  EXPECT_EQ(OpenCode(dir.path().string() + "\\notes\\..\\notes\\todo.txt"), 0);
  EXPECT_EQ(OpenCode(dir.path().string() + "\\notes\\todo.txt  "), 0);  // blanks after a name
}

TEST_F(HostDos, OpenFailuresGiveTheCodesDosGives) {
  dir.Write("notes.txt", "x");
  ASSERT_EQ(::mkdir(At("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
  const struct {
    std::string path;
    uint16_t code;
  } cases[] = {
      {At("missing.txt"), 2},
      {At("nodir/notes.txt"), 3},
      {At("notes.txt/inner"), 3},
      {At("folder"), 5},
      {At("pipe"), 5},  // would never end, and never blocks the open
      {"/dev/zero", 5},
      {"Q:\\NOTES.TXT", 15},  // the host has no drives
  };
  for (const auto& c : cases) EXPECT_EQ(OpenCode(c.path), c.code) << c.path;
}

// The program never opens the user's file for writing: a read/write open succeeds only on a
// file that may be written, and is then a read-only host descriptor.
TEST_F(HostDos, ReadWriteOpenIsRefusedForReadOnlyFiles) {
  const std::string writable = dir.Write("open.txt", "x");
  const std::string locked = dir.Write("locked.txt", "x");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_EQ(OpenCode(locked, kOpenReadWriteDenyWrite), 5);
  EXPECT_EQ(OpenCode(locked, kOpenReadOnly), 0);
  EXPECT_EQ(OpenCode(locked, kOpenReadOnlyDenyWrite), 0);  // the sharing mode changes nothing

  const DosReply opened = dos.Open(writable.c_str(), kOpenReadWriteDenyWrite);
  ASSERT_FALSE(opened.carry);
  EXPECT_EQ(HostAccessModes(writable), std::vector<int>{O_RDONLY});
  dos.Close(opened.ax);
}

TEST_F(HostDos, HandlesAreSmallNumbersReusedLowestFirst) {
  const std::string path = dir.Write("notes.txt", "x");
  const uint16_t first = dos.Open(path.c_str(), kOpenReadOnly).ax;
  const uint16_t second = dos.Open(path.c_str(), kOpenReadOnly).ax;
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  dos.Close(first);
  EXPECT_EQ(dos.Open(path.c_str(), kOpenReadOnly).ax, 5);

  for (uint16_t h = 0; h < PosixDos::kFirstFileHandle; ++h) {
    uint8_t byte;
    EXPECT_EQ(dos.Close(h).ax, 6) << h;
    EXPECT_EQ(dos.Read(h, &byte, 1).ax, 6) << h;
    EXPECT_EQ(dos.Seek(h, kSeekFromStart, 0).error, 6) << h;
  }

  int opened = 2;
  DosReply reply;
  while (!(reply = dos.Open(path.c_str(), kOpenReadOnly)).carry) ++opened;
  EXPECT_EQ(reply.ax, 4);
  EXPECT_EQ(opened, PosixDos::kLastFileHandle - PosixDos::kFirstFileHandle + 1);
}

TEST_F(HostDos, FindFirstFillsTheAreaFromTheHostEntry) {
  dir.Write("notes.txt", "hello");
  dir.Write(".profile", "x");
  const std::string locked = dir.Write("locked.txt", "x");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(At("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0644), 0);
  FindArea area{};
  dos.SetDiskTransferArea(&area);

  const uint16_t all = kAttrHidden | kAttrSystem | kAttrDirectory;
  const uint16_t files = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
  const struct {
    std::string path;
    uint16_t mask;
    uint16_t code;  // 0 when found
    uint8_t attribute;
  } cases[] = {
      {At("notes.txt"), files, 0, kAttrArchive},
      {At("locked.txt"), files, 0, kAttrArchive | kAttrReadOnly},
      {At(".profile"), files, 0, kAttrArchive | kAttrHidden},
      {At(".profile"), 0, 2, 0},
      {At("folder"), all, 0, kAttrDirectory},
      {At("folder"), files, 2, 0},
      {At("pipe"), all, 5, 0},
      {"/dev/null", all, 5, 0},
      {At("n?tes.txt"), files, 2, 0},  // names are taken literally
      {At("missing"), files, 2, 0},
      {At("nodir/missing"), files, 3, 0},
  };
  for (const auto& c : cases) {
    area.fill(0xEE);
    const DosReply reply = dos.FindFirst(c.path.c_str(), c.mask);
    EXPECT_EQ(reply.carry ? reply.ax : 0, c.code) << c.path;
    if (c.code == 0) {
      EXPECT_EQ(area[kFindAttribute], c.attribute) << c.path;
    }
  }

  ASSERT_FALSE(dos.FindFirst(At("notes.txt").c_str(), files).carry);
  EXPECT_EQ(area[kFindSize], 5);
  EXPECT_EQ(area[kFindSize + 1] | area[kFindSize + 2] | area[kFindSize + 3], 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(&area[kFindName]), "notes.txt");
}

// Files beyond 4 GiB: the find-first size saturates, while reads and seeks reach every byte.
TEST_F(HostDos, FilesBeyondFourGigabytes) {
  const std::string path = dir.Write("huge.log", "");
  constexpr off_t kFar = (off_t{5} << 30) + 3;
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    const bool sparse = ::pwrite(fd, "Z", 1, kFar) == 1;
    ::close(fd);
    if (!sparse) GTEST_SKIP() << "no sparse file of 5 GiB here";
  }
  FindArea area{};
  dos.SetDiskTransferArea(&area);
  ASSERT_FALSE(dos.FindFirst(path.c_str(), 0).carry);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(area[kFindSize + i], 0xFF);

  const uint16_t handle = dos.Open(path.c_str(), kOpenReadOnly).ax;
  EXPECT_EQ(dos.Seek(handle, kSeekFromEnd, 0).position, uint64_t(kFar) + 1);
  EXPECT_EQ(dos.Seek(handle, kSeekFromStart, kFar).position, uint64_t(kFar));
  uint8_t byte = 0;
  EXPECT_EQ(dos.Read(handle, &byte, 1).ax, 1);
  EXPECT_EQ(byte, 'Z');
  dos.Close(handle);
}

TEST(HostFailures, BecomeDosCodesOrCriticalErrors) {
  const struct {
    int hostError;
    bool critical;
    uint8_t code;
    uint16_t extended;
  } cases[] = {
      {ENOENT, false, 2, 2},     {ENOTDIR, false, 3, 3}, {EMFILE, false, 4, 4},
      {EACCES, false, 5, 5},     {EISDIR, false, 5, 5},  {EAGAIN, false, 5, 33},
      {EBADF, false, 6, 6},      {EIO, true, 11, 30},    {ENOMEDIUM, true, 2, 21},
      {ESTALE, true, 2, 21},     {ENXIO, true, 1, 20},   {EMEDIUMTYPE, true, 7, 26},
      {EOVERFLOW, true, 12, 31},
  };
  for (const auto& c : cases) {
    const HostFailure failure = DosFailureFor(c.hostError);
    EXPECT_EQ(failure.critical, c.critical) << c.hostError;
    EXPECT_EQ(failure.code, c.code) << c.hostError;
    EXPECT_EQ(failure.extended, c.extended) << c.hostError;
  }
}

class Recorder : public CriticalErrorHandler {
 public:
  uint8_t OnCriticalError(uint8_t code) override {
    codes.push_back(code);
    return 2;  // abort: the host never acts on it
  }
  std::vector<uint8_t> codes;
};

// A critical error reaches the installed handler; without one (the viewer engine reads outside
// any file operation) the call simply fails.
TEST(CriticalErrors, GoThroughTheHandlerOrSimplyFail) {
  test::TempDir dir;
  const std::string path = dir.Write("notes.txt", "abc");
  ScriptedDos dos("");
  const uint16_t handle = dos.Open(path.c_str(), kOpenReadOnly).ax;
  uint8_t bytes[3] = {};

  dos.FailNext(DosService::Read, 11);
  DosReply reply = dos.Read(handle, bytes, 3);
  EXPECT_TRUE(reply.carry);
  EXPECT_EQ(reply.ax, 30);
  EXPECT_EQ(dos.ExtendedError(), 30);

  Recorder recorder;
  dos.SetCriticalErrorVector(&recorder);
  dos.FailNext(DosService::Read, 2);
  EXPECT_TRUE(dos.Read(handle, bytes, 3).carry);
  EXPECT_EQ(recorder.codes, std::vector<uint8_t>{2});

  reply = dos.Read(handle, bytes, 3);  // the program goes on
  EXPECT_FALSE(reply.carry);
  EXPECT_EQ(reply.ax, 3);
}

}  // namespace
}  // namespace drk
