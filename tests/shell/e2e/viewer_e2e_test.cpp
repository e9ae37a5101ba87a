// The viewer as a user meets it: drk in a real pseudo-terminal, keys and mouse reports as a
// terminal sends them, and the screen as a terminal emulator shows it.
#include <gtest/gtest.h>

#include <string>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::kXterm;
using test::PtySession;

std::string DosName(std::string path) {
  for (char& ch : path) {
    if (ch == '/') ch = '\\';
  }
  return "/" + path;
}

class ViewerE2e : public ::testing::Test {
 protected:
  ViewerE2e() {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "escape \x1b[31mred\x1b[0m stays text\r\n";
    file_ = dir_.Write("notes.txt", text);
  }

  // Row 23 of the screen (0-based 22) holds the counters: "L: " at column 63.
  std::string LineCounter(PtySession& s) { return s.Row(22).substr(62, 8); }

  test::TempDir dir_;
  std::string file_;
};

TEST_F(ViewerE2e, PagesScrollsWithKeysAndMouseAndLeavesThroughTheLabel) {
  PtySession session(kXterm, {DRK_PROGRAM, DosName(file_)});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  EXPECT_TRUE(session.altScreen);
  EXPECT_TRUE(session.Row(0).starts_with("╔══")) << session.Row(0);
  EXPECT_NE(session.Row(1).find("Dorsik"), std::string::npos);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00001  C: 00000")) << session.Row(22);
  EXPECT_EQ(session.Colours(0, 0), "6/4");  // the frame: cyan on blue
  EXPECT_EQ(session.Colours(3, 1), "7/4");  // the file's text: light grey on blue

  session.Send("\x1b[6~");  // PgDn
  ASSERT_TRUE(session.WaitForRow(3, "║line 18 ")) << session.Row(3);
  EXPECT_TRUE(session.WaitForRow(22, "L: 00018")) << session.Row(22);

  session.Send("\x1b[F");  // End
  ASSERT_TRUE(session.WaitForRow(22, "L: *END*")) << session.Row(22);
  // The ESC byte of the file's last line is drawn as its glyph; nothing turned red.
  EXPECT_TRUE(session.WaitForRow(18, "║escape ←[31mred←[0m stays text")) << session.Row(18);

  session.Send("\x1b[H");  // Home
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);

  // The left button held on the frame's bottom scrolls down until it is released.
  session.Send("\x1b[<0;40;21M");
  ASSERT_TRUE(session.WaitForRow(22, "L: 0000")) << session.Row(22);
  ASSERT_TRUE(session.WaitFor([&] { return LineCounter(session) >= "L: 00003"; }))
      << session.Row(22);
  session.Send("\x1b[<0;40;21m");

  session.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // a press on "Esc-Exit"
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

TEST_F(ViewerE2e, MissingFileShowsTheDosErrorAndAKeyEnds) {
  PtySession session(kXterm, {DRK_PROGRAM, DosName((dir_.path() / "gone.txt").string())});
  ASSERT_TRUE(session.WaitForRow(23, "File not found - Press Any Key To Continue..."))
      << session.Row(23);
  EXPECT_NE(session.Row(22).find("0      00-00-00  00:00a"), std::string::npos) << session.Row(22);
  session.Send("x");
  const int status = session.WaitExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(session);
}

TEST_F(ViewerE2e, TerminationSignalRestoresTheTerminal) {
  PtySession session(kXterm, {DRK_PROGRAM, DosName(file_)});
  ASSERT_TRUE(session.WaitForRow(3, "║line 1 ")) << session.Row(3);
  kill(session.pid(), SIGTERM);
  session.WaitExit();
  ExpectRestored(session);
}

}  // namespace
}  // namespace drk
