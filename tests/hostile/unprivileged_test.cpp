// What a user without rights sees: where the tests run as root, the viewer runs as nobody, so
// that the permissions are the ones a normal user meets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "hostile/viewer_session.h"
#include "support/temp_dir.h"

namespace drk::test {
namespace {

// A directory on the path that the user may not pass through: the file in it cannot even be
// looked at, and the run says so and ends on a key. The same file in a directory open to all
// shows, so the message is the directory's doing.
TEST(Unprivileged, ADirectoryOnThePathThatCannotBeEnteredGivesAccessDenied) {
  TempDir dir;
  OpenToEveryone(dir.path().string());
  const std::string open = dir.Write("open/notes.txt", "the first line\r\n");
  const std::string locked = dir.Write("locked/notes.txt", "the first line\r\n");
  OpenToEveryone((dir.path() / "open").string());
  const std::string lockedDir = (dir.path() / "locked").string();
  // Root's own directory that nobody else may enter; a normal user shuts it to himself.
  ::chmod(lockedDir.c_str(), RunningAsRoot() ? 0700 : 0);

  const struct {
    std::string file;
    int row;
    const char* shows;
    const char* leave;
  } cases[] = {
      {open, 3, "║the first line", "\x1b[<0;3;25M\x1b[<0;3;25m"},  // a press on "Esc-Exit"
      {locked, 23, "Access denied - Press Any Key To Continue...", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    PtySession s(kXterm, UnprivilegedViewer({DosField(c.file)}));
    EXPECT_TRUE(s.WaitForRow(c.row, c.shows)) << ScreenText(s);
    s.Send(c.leave);
    const int status = s.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(s);
  }
  ::chmod(lockedDir.c_str(), 0700);
}

}  // namespace
}  // namespace drk::test
