// dorsik as a Unix user meets it: real paths on the command line, the pager's keys, +N, its
// messages and exit statuses, and its output piped on, in a real pseudo-terminal or a shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::kXterm;
using test::PtySession;

class PagerE2e : public ::testing::Test {
 protected:
  // Row 23 (0-based 22) holds the file line and the counters.
  static std::string FileLine(PtySession& s) { return s.Row(22); }

  static void LeaveWithQ(PtySession& session) {
    session.Send("q");
    const int status = session.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(session);
  }

  // What `command` (run by the shell) writes to its standard output, and its exit status.
  static std::string Shell(const std::string& command, int& status) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    status = pclose(pipe);
    return out;
  }
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

  test::TempDir dir_;
};

TEST_F(PagerE2e, ARelativePathOpensAndQLeaves) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(DRK_SOURCE_DIR);
  PtySession session(kXterm, {DORSIK_PROGRAM, "samples/sample.txt"});
  std::filesystem::current_path(before);
  ASSERT_TRUE(session.WaitForRow(3, "║Welcome to Dorsik")) << session.Picture();
  EXPECT_TRUE(session.WaitFor([&] { return FileLine(session).starts_with("samples/sample.txt "); }))
      << FileLine(session);
  session.Send(" ");  // Space pages down
  ASSERT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);
  LeaveWithQ(session);
}

// Paths that DOS names could never be: long, with blanks, with bytes that are not UTF-8.
TEST_F(PagerE2e, AnyPathTheSystemTakes) {
  const std::string longDir = std::string(90, 'd') + " with blanks";
  std::filesystem::create_directories(dir_.path() / longDir / longDir);
  for (const std::string& name :
       {longDir + "/" + longDir + "/the notes.txt", std::string("caf\xe9 \xff\x80.txt")}) {
    const std::string path =
        dir_.Write(name, "first line of " + std::to_string(name.size()) + "\n");
    PtySession session(kXterm, {DORSIK_PROGRAM, path});
    ASSERT_TRUE(session.WaitForRow(3, "║first line of " + std::to_string(name.size())))
        << path.size() << session.Picture();
    if (path.size() > 200) {
      EXPECT_TRUE(session.WaitFor([&] {
        return FileLine(session).starts_with("→" + path.substr(path.size() - 35));
      })) << FileLine(session);
    }
    LeaveWithQ(session);
  }
}

TEST_F(PagerE2e, PlusNOpensAtThatLine) {
  const std::string file = dir_.Write("long.txt", test::NumberedLines(6000));
  PtySession session(kXterm, {DORSIK_PROGRAM, "+5000", file});
  ASSERT_TRUE(session.WaitForRow(3, "║line 5000 ")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(22, "L: 05000")) << session.Row(22);
  session.Send("j");
  ASSERT_TRUE(session.WaitForRow(3, "║line 5001 ")) << session.Picture();
  LeaveWithQ(session);
}

TEST_F(PagerE2e, AMissingFileIsNamedWithStatusOneAndTheTerminalUntouched) {
  const std::string missing = (dir_.path() / "gone.txt").string();
  PtySession session(kXterm, {DORSIK_PROGRAM, missing});
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(session.raw(), "dorsik: " + missing + ": No such file or directory\r\n");
  EXPECT_FALSE(session.altScreen);
}

TEST_F(PagerE2e, OutputThatIsNotATerminalGetsTheBytes) {
  int status = 0;
  EXPECT_EQ(Shell("printf 'a\\nb\\n' | " DORSIK_PROGRAM " | cat", status), "a\nb\n");
  EXPECT_EQ(status, 0);

  const std::string bytes = std::string("x\r\n\x1b[2J\xff\n", 8) + test::NumberedLines(5000);
  const std::string file = dir_.Write("data.txt", bytes);
  EXPECT_EQ(Shell(DORSIK_PROGRAM " " + Quoted(file) + " | cat", status), bytes);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Shell(DORSIK_PROGRAM " --bogus 2>&1", status),
            "dorsik: unknown option '--bogus'; try 'dorsik --help'\n");
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// A named pipe given as the file, made by the shell's process substitution or by mkfifo, is
// viewed as standard input is, under the name given; with the output redirected it passes
// through.
TEST_F(PagerE2e, ANamedPipeIsViewedAsStandardInputIs) {
  const std::string fifo = (dir_.path() / "the fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dorsik = DORSIK_PROGRAM;
  const struct {
    std::string command;
    std::string shown;  // in the file line
  } cases[] = {
      {"exec " + dorsik + " <(printf 'from a fifo\\n')", "/dev/fd/"},
      {"printf 'from a fifo\\n' > " + Quoted(fifo) + " & exec " + dorsik + " " + Quoted(fifo),
       "the fifo "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    PtySession session(kXterm, {"/bin/bash", "-c", c.command});
    ASSERT_TRUE(session.WaitForRow(3, "║from a fifo")) << session.Picture();
    // The file line may come after the window's text.
    EXPECT_TRUE(session.WaitForRow(22, c.shown)) << FileLine(session);
    LeaveWithQ(session);
  }
  int status = 0;
  EXPECT_EQ(Shell("bash -c '" + dorsik + " <(printf ab) | cat'", status), "ab");
  EXPECT_EQ(status, 0);
}

// A terminal that cannot show a full screen gets the text, as a redirected output does.
TEST_F(PagerE2e, ADumbTerminalGetsTheText) {
  const std::string file = dir_.Write("notes.txt", "a\nb\n");
  PtySession session({{"TERM", "dumb"}}, {DORSIK_PROGRAM, file});
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(session.raw(), "a\r\nb\r\n");  // the pty adds a CR before each LF
}

TEST_F(PagerE2e, StandardInputRedirectedOrPiped) {
  const std::string file = dir_.Write("in.txt", "from a redirect\n");
  const int redirected = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  {
    PtySession session(kXterm, {DORSIK_PROGRAM}, redirected);
    ASSERT_TRUE(session.WaitForRow(3, "║from a redirect")) << session.Picture();
    LeaveWithQ(session);
  }
  close(redirected);

  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  PtySession session(kXterm, {DORSIK_PROGRAM, "-"}, fds[0]);
  close(fds[0]);
  const std::string text = "from a pipe\n";
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  ASSERT_TRUE(session.WaitForRow(3, "║from a pipe")) << session.Picture();
  EXPECT_TRUE(session.WaitFor([&] { return FileLine(session).starts_with("(STDIN)"); }))
      << FileLine(session);
  LeaveWithQ(session);
}

}  // namespace
}  // namespace drk
