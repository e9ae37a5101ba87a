// `command | drk` as a user meets it: what a pipe sends, viewed in a real pseudo-terminal with
// the keys coming from the controlling terminal, and the private copy the viewer keeps of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::PtySession;

// The pipe that becomes drk's standard input; the test holds its write end.
class InputPipe {
 public:
  InputPipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~InputPipe() {
    CloseRead();
    CloseWrite();
  }
  int reader() const { return read_; }
  // Once drk holds the read end, the test lets go of its own.
  void CloseRead() { Close(read_); }
  // The end of what the pipe sends.
  void CloseWrite() { Close(write_); }
  // False once nobody reads the pipe any more.
  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(write_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int read_ = -1;
  int write_ = -1;
};

// Lines "line 0000001 xxx...x" of 100 bytes each, numbered from `first`.
std::string PaddedLines(int first, int count) {
  std::string text;
  text.reserve(static_cast<size_t>(count) * 100);
  char line[101];
  for (int i = first; i < first + count; ++i) {
    const int n = std::snprintf(line, sizeof line, "line %07d ", i);
    text.append(line, static_cast<size_t>(n));
    text.append(99 - static_cast<size_t>(n), 'x');
    text += '\n';
  }
  return text;
}

std::string Today() {
  const time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", &t);
  return text;
}

// What the program keeps open in a directory: the link's target, the file's mode and size.
struct OpenFile {
  std::string target;
  mode_t mode = 0;
  uint64_t size = 0;
};
std::vector<OpenFile> OpenFilesIn(pid_t pid, const std::string& dir) {
  std::vector<OpenFile> found;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    struct stat st;
    if (error || !target.starts_with(dir + "/") || stat(entry.path().c_str(), &st) != 0) continue;
    found.push_back({target, st.st_mode, static_cast<uint64_t>(st.st_size)});
  }
  return found;
}

class PipeE2e : public ::testing::Test {
 protected:
  PipeE2e() {
    std::signal(SIGPIPE, SIG_IGN);  // a write to a pipe drk has let go of fails instead
    std::filesystem::create_directory(tmp_);
    env_.push_back({"TMPDIR", tmp_.c_str()});
  }

  void Idle(PtySession& session, int ms) {
    session.WaitFor([] { return false; }, ms);
  }
  // The size of the copy the program keeps of standard input.
  uint64_t CopySize(pid_t pid) {
    uint64_t size = 0;
    for (const OpenFile& file : OpenFilesIn(pid, tmp_)) size = std::max(size, file.size);
    return size;
  }
  // Row 23 (0-based 22) holds the file line and the counters.
  std::string FileLine(PtySession& s) { return s.Row(22); }
  void LeaveWithEsc(PtySession& session) {
    session.Send("\x1b");
    ASSERT_TRUE(session.WaitForRow(7, "Do You Want To Exit Dorsik?")) << session.Picture();
    session.WaitFor([] { return false; }, 200);  // the dialog's wait empties the keyboard first
    session.Send("y");
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  void LeaveByTheLabel(PtySession& session) {
    session.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // a press on "Esc-Exit"
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(session);
  }

  test::TempDir dir_;
  const std::string tmp_ = (dir_.path() / "tmp").string();
  std::vector<test::Env> env_ = test::kXterm;
};

// A file named while standard input is a pipe: the file is viewed, the pipe is left unread and
// the keys come from the controlling terminal, for drk and dorsik alike.
TEST_F(PipeE2e, AFileNamedWhileStandardInputIsAPipeTakesItsKeysFromTheTerminal) {
  const std::string file = dir_.Write("named.txt", test::NumberedLines(40));
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{DRK_PROGRAM, test::DosField(file)},
        std::vector<std::string>{DORSIK_PROGRAM, file}}) {
    SCOPED_TRACE(argv[0]);
    InputPipe pipe;
    ASSERT_TRUE(pipe.Write("not the file\n"));
    PtySession session(env_, argv, pipe.reader());
    pipe.CloseRead();
    ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Picture();
    session.Send("\x1b[6~");  // PgDn
    ASSERT_TRUE(session.WaitForRow(3, "║line 18 ")) << session.Picture();
    LeaveByTheLabel(session);
  }
}

TEST_F(PipeE2e, PipedLinesShowWithTheirSourceSizeAndTheTimeOfTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> tail;
    std::string text;
    std::string title;
  };
  const Case cases[] = {
      {"CR LF lines, no command line", {}, "first line\r\nsecond line\r\nlast line\r\n", "Dorsik"},
      {"Unix lines, a title after /-",
       {"/-", "/Build log"},
       "first line\nsecond line\nlast line\n",
       "Build log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputPipe pipe;
    ASSERT_TRUE(pipe.Write(c.text));
    pipe.CloseWrite();
    const std::string before = Today();
    std::vector<std::string> argv = {DRK_PROGRAM};
    argv.insert(argv.end(), c.tail.begin(), c.tail.end());
    PtySession session(env_, argv, pipe.reader());
    pipe.CloseRead();

    // A line after a lone LF starts where the last one ended, as on a teletype.
    ASSERT_TRUE(session.WaitForRow(3, "║first line ")) << session.Row(3);
    EXPECT_TRUE(session.WaitForRow(4, "second line ")) << session.Row(4);
    EXPECT_TRUE(session.WaitForRow(5, "last line ")) << session.Row(5);
    EXPECT_NE(session.Row(1).find(c.title), std::string::npos) << session.Row(1);
    ASSERT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
    const std::string line = FileLine(session);
    EXPECT_TRUE(line.starts_with("(STDIN) ")) << line;
    EXPECT_EQ(line.substr(37, 3), std::to_string(c.text.size()) + " ") << line;
    const std::string date = line.substr(44, 8);
    EXPECT_TRUE(date == before || date == Today()) << line;
    LeaveByTheLabel(session);
  }
}

TEST_F(PipeE2e, AnEmptyPipeIsAnEmptyFile) {
  InputPipe pipe;
  pipe.CloseWrite();
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  ASSERT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
  EXPECT_TRUE(FileLine(session).starts_with("(STDIN)                              0 "))
      << FileLine(session);
  EXPECT_EQ(session.Row(3), "║" + std::string(78, ' ') + "║");
  LeaveByTheLabel(session);
}

// A file redirected to standard input needs no copy: it is read where it is.
TEST_F(PipeE2e, AFileOnStandardInputIsReadWhereItIs) {
  const std::string path = dir_.Write("notes.txt", PaddedLines(1, 1000));
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  PtySession session(env_, {DRK_PROGRAM}, file);
  close(file);
  ASSERT_TRUE(session.WaitForRow(3, "║line 0000001 ")) << session.Row(3);
  // The frame comes top to bottom: the file line may still be on its way.
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << FileLine(session);
  EXPECT_TRUE(FileLine(session).starts_with("(STDIN)                              100000 "))
      << FileLine(session);
  EXPECT_TRUE(OpenFilesIn(session.pid(), tmp_).empty());
  session.Send("\x1b[F");  // End
  EXPECT_TRUE(session.WaitForRow(18, "║line 0001000 ")) << session.Row(18);
  LeaveByTheLabel(session);
}

// Lines come one at a time over a few seconds: End shows what has come so far, keys are
// answered while the pipe is silent, and End again takes in what came since.
TEST_F(PipeE2e, ASlowWriterNeverHoldsUpAKeyAndEndShowsWhatHasArrived) {
  InputPipe pipe;
  auto line = [](int i) { return "line " + std::to_string(i) + "\r\n"; };
  ASSERT_TRUE(pipe.Write(line(1) + line(2) + line(3)));
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  ASSERT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);

  for (int i = 4; i <= 20; ++i) {
    ASSERT_TRUE(pipe.Write(line(i)));
    Idle(session, 60);
  }
  session.Send("\x1b[F");  // End, with the pipe still open
  ASSERT_TRUE(session.WaitForRow(18, "║line 20 ")) << session.Row(18);
  EXPECT_TRUE(session.Row(3).starts_with("║line 5 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);

  session.Send("\x1b[H");  // Home while the pipe is silent
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << FileLine(session);
  session.Send("\x1b[B");  // Down
  ASSERT_TRUE(session.WaitForRow(22, "L: 00002")) << FileLine(session);

  for (int i = 21; i <= 40; ++i) {
    ASSERT_TRUE(pipe.Write(line(i)));
    Idle(session, 30);
  }
  pipe.CloseWrite();
  session.Send("\x1b[F");
  ASSERT_TRUE(session.WaitForRow(18, "║line 40 ")) << session.Row(18);
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
  LeaveByTheLabel(session);
}

// A pipe that sends a line now and then: each shows by itself while the end is shown, and the
// file line's size follows what has come.
TEST_F(PipeE2e, ASlowPipeShowsEachLineByItself) {
  InputPipe pipe;
  ASSERT_TRUE(pipe.Write("line 1\r\n"));
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  for (int i = 2; i <= 5; ++i) {
    Idle(session, 300);  // long enough for the viewer to have gone to sleep
    ASSERT_TRUE(pipe.Write("line " + std::to_string(i) + "\r\n"));
    EXPECT_TRUE(session.WaitFor([&] {
      return session.Row(2 + i).starts_with("║line " + std::to_string(i) + " ");
    })) << session.Picture();
    EXPECT_TRUE(session.WaitFor([&] {
      return FileLine(session).substr(37, 3) == std::to_string(8 * i) + " ";
    })) << FileLine(session);
  }
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
  LeaveByTheLabel(session);
}

// A pipe that never ends: the copy stops 64 MiB ahead of what the view has read, so that the
// writer waits; keys are answered at once meanwhile; End shows the end of what has come and
// follows it, and the copy reads on.
TEST_F(PipeE2e, AnEndlessPipeIsCopiedOnlyAheadOfTheView) {
  InputPipe pipe;
  std::thread writer([&] {
    std::string ys;
    for (int i = 0; i < 32768; ++i) ys += "y\n";
    while (pipe.Write(ys)) {
    }
  });
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  ASSERT_TRUE(session.WaitForRow(3, "║y ")) << session.Row(3);
  constexpr uint64_t kMiB = 1 << 20;
  // The copy fills up to where it stops, then stays there while nothing is read.
  session.WaitFor([&] { return CopySize(session.pid()) >= 64 * kMiB; });
  Idle(session, 1000);
  const uint64_t held = CopySize(session.pid());
  EXPECT_GE(held, 64 * kMiB);
  EXPECT_LE(held, 65 * kMiB);

  session.Send("\x1b");  // Esc
  EXPECT_TRUE(session.WaitFor([&] {
    return session.Row(7).find("Do You Want To Exit Dorsik?") != std::string::npos;
  })) << session.Picture();
  session.WaitFor([] { return false; }, 200);  // the dialog's wait empties the keyboard first
  session.Send("n");
  session.Send("\x1b[F");  // End
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
  EXPECT_TRUE(session.Row(18).starts_with("║y ")) << session.Row(18);
  EXPECT_TRUE(session.WaitFor([&] { return CopySize(session.pid()) > 70 * kMiB; }))
      << CopySize(session.pid());
  LeaveByTheLabel(session);
  pipe.CloseWrite();
  writer.join();
}

// 200 MB through the pipe while the user pages: the copy reads ahead of the view by a bounded
// amount, End follows the end and so reads on until all has come, the way back leads to the
// first line, and the search finds a line far into it.
TEST_F(PipeE2e, TwoHundredMegabytesPageAndEndReachesTheLastLine) {
  constexpr int kLines = 2'000'000;  // of 100 bytes
  constexpr int kBlock = 10'000;
  InputPipe pipe;
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int first = 1; first <= kLines && pipe.Write(PaddedLines(first, kBlock));
         first += kBlock) {
    }
    pipe.CloseWrite();
    done = true;
  });
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  EXPECT_TRUE(session.WaitForRow(3, "║line 0000001 ")) << session.Row(3);
  session.Send("\x1b[6~");  // PgDn
  EXPECT_TRUE(session.WaitForRow(3, "║line 0000018 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00018")) << FileLine(session);

  session.Send("\x1b[F");  // End
  EXPECT_TRUE(session.WaitFor([&] { return done.load(); }, 100'000)) << "the copy stalled";
  writer.join();
  EXPECT_TRUE(
      session.WaitFor([&] { return session.Row(18).starts_with("║line 2000000 "); }, 60'000))
      << session.Row(18);
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
  session.Send("\x1b[A");  // Up
  EXPECT_TRUE(session.WaitForRow(3, "║line 1999984 ")) << session.Row(3);
  session.Send("\x1b[H");  // Home
  EXPECT_TRUE(session.WaitForRow(3, "║line 0000001 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00001")) << FileLine(session);

  // The search reads the same copy: a line far into it comes to the top.
  session.Send("\x1bOR");  // F3
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
  session.Send("LINE 1500000");
  ASSERT_TRUE(session.WaitForRow(5, "LINE 1500000")) << session.Row(5);
  session.Send("\r");
  EXPECT_TRUE(session.WaitFor([&] { return session.Row(3).starts_with("║line 1500000 "); }, 60'000))
      << session.Row(3);
  LeaveByTheLabel(session);
}

// A search of what is still arriving reads on through the pipe, past the 64 MiB the copy holds
// ahead of the view: a line at the end of 200 MB is found by the first search. On a pipe that
// never sends the text, Esc ends the search with no match and the viewer answers again.
TEST_F(PipeE2e, TheSearchReadsOnThroughThePipeAndEscStopsItOnAnEndlessOne) {
  {
    constexpr int kLines = 2'000'000;  // of 100 bytes
    constexpr int kBlock = 10'000;
    InputPipe pipe;
    std::thread writer([&] {
      for (int first = 1; first <= kLines && pipe.Write(PaddedLines(first, kBlock));
           first += kBlock) {
      }
      pipe.Write("NEEDLE HERE\n");
      pipe.CloseWrite();
    });
    PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
    pipe.CloseRead();
    ASSERT_TRUE(session.WaitForRow(3, "║line 0000001 ")) << session.Row(3);
    session.Send("\x1bOR");  // F3
    ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
    session.Send("needle");
    ASSERT_TRUE(session.WaitForRow(5, "needle")) << session.Row(5);
    session.Send("\r");
    EXPECT_TRUE(session.WaitFor([&] { return session.Row(3).starts_with("║NEEDLE HERE"); }, 60'000))
        << session.Picture();
    LeaveWithEsc(session);
    writer.join();
  }
  InputPipe pipe;
  std::thread writer([&] {
    std::string ys;
    for (int i = 0; i < 32768; ++i) ys += "y\n";
    while (pipe.Write(ys)) {
    }
  });
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  ASSERT_TRUE(session.WaitForRow(3, "║y ")) << session.Row(3);
  session.Send("\x1bOR");  // F3
  ASSERT_TRUE(session.WaitForRow(23, "Enter Your Search Spec")) << session.Row(23);
  session.Send("needle");
  ASSERT_TRUE(session.WaitForRow(5, "needle")) << session.Row(5);
  session.Send("\r");
  Idle(session, 1000);
  EXPECT_EQ(session.Row(5).find("No Match Found"), std::string::npos) << "the search ended";
  session.Send("\x1b");  // Esc
  EXPECT_TRUE(session.WaitForRow(5, "No Match Found")) << session.Picture();
  session.Send("x");
  EXPECT_TRUE(session.WaitForRow(5, "║y ")) << session.Picture();
  LeaveWithEsc(session);
  pipe.CloseWrite();
  writer.join();
}

// The copy lives in TMPDIR without a name, readable by the user alone, and nothing of it is
// left however the run ends.
TEST_F(PipeE2e, TheCopyIsPrivateAndGoneAfterEveryWayOut) {
  struct Case {
    const char* what;
    int signal;  // 0: the "Esc-Exit" label
  };
  const Case cases[] = {
      {"the Esc-Exit label", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"a crash", SIGSEGV}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputPipe pipe;
    ASSERT_TRUE(pipe.Write("piped text\n"));
    PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
    pipe.CloseRead();
    ASSERT_TRUE(session.WaitForRow(3, "║piped text ")) << session.Row(3);

    // The copy, and the viewer's own open of it.
    const std::vector<OpenFile> copies = OpenFilesIn(session.pid(), tmp_);
    ASSERT_FALSE(copies.empty());
    for (const OpenFile& copy : copies) {
      EXPECT_EQ(copy.target, copies[0].target);
      EXPECT_TRUE(copy.target.ends_with(" (deleted)")) << copy.target;
      EXPECT_EQ(copy.mode, S_IFREG | 0600);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));

    if (c.signal == 0) {
      LeaveByTheLabel(session);
    } else {
      kill(session.pid(), c.signal);
      const int status = session.WaitExit();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      ExpectRestored(session);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
  }
}

// With standard output redirected there is nothing to view on: an empty command line writes
// the usage text there, as at the console; a command line that names standard input says in one
// line on standard error why it cannot view it. Either way nothing is left in TMPDIR.
TEST_F(PipeE2e, WithoutATerminalTheUsageTextOrOneClearLineAndExitCodeZero) {
  const std::string out = (dir_.path() / "out").string();
  const std::string err = (dir_.path() / "err").string();
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  for (const char* arguments : {"", " '/-'"}) {
    SCOPED_TRACE(arguments);
    const std::string command = "printf 'piped text\\n' | TMPDIR='" + tmp_ + "' setsid " +
                                DRK_PROGRAM + arguments + " > '" + out + "' 2> '" + err + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    if (*arguments == '\0') {
      EXPECT_TRUE(read(out).starts_with("DRK.COM Requires A Command Line Argument!\r\n"));
      EXPECT_EQ(read(err), "");
    } else {
      EXPECT_EQ(read(out), "");
      EXPECT_EQ(read(err), "drk: standard output and /dev/tty must be a terminal\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
  }
}

TEST_F(PipeE2e, NoPlaceForTheCopyIsADosErrorAndAKeyEnds) {
  env_.back().value = "/nonexistent-drk-tmpdir";
  InputPipe pipe;
  ASSERT_TRUE(pipe.Write("piped text\n"));
  PtySession session(env_, {DRK_PROGRAM}, pipe.reader());
  pipe.CloseRead();
  ASSERT_TRUE(session.WaitForRow(23, "Path not found - Press Any Key To Continue..."))
      << session.Row(23);
  EXPECT_TRUE(FileLine(session).starts_with("(STDIN) ")) << FileLine(session);
  session.Send("x");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

// A file size limit stands in for a full disk: the copy stops, the view keeps what came
// before and row 24 says why.
TEST_F(PipeE2e, AFullDiskStopsTheCopyAndRowTwentyFourSaysWhy) {
  InputPipe pipe;
  std::thread writer([&] {
    for (int first = 1; first <= 100'000 && pipe.Write(PaddedLines(first, 1000)); first += 1000) {
    }
    pipe.CloseWrite();
  });
  // 1024 blocks of 512 bytes (dash) or 1 KiB (bash): far less than the 10 MB sent.
  PtySession session(env_,
                     {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\"", DRK_PROGRAM},
                     pipe.reader());
  pipe.CloseRead();
  EXPECT_TRUE(session.WaitForRow(3, "║line 0000001 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(23, "Disk is full - The Rest Of The Input Is Lost"))
      << session.Row(23);
  writer.join();           // the copy let go of the pipe
  session.Send("\x1b[F");  // End: what was kept
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << FileLine(session);
  EXPECT_TRUE(session.Row(3).starts_with("║line ")) << session.Row(3);
  EXPECT_TRUE(session.WaitFor([&] { return session.Row(23).starts_with("Disk is full"); }))
      << session.Row(23);
  LeaveByTheLabel(session);
}

}  // namespace
}  // namespace drk
