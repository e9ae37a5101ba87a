// A log that another program writes while drk shows it, as a user meets it in a real
// pseudo-terminal: what shows by itself while the end is in the window and what never moves,
// End following the end, and the file cut short or rotated under its name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

using test::ExpectRestored;
using test::PtySession;

// A change shows as soon as the file's watch tells of it; the deadline only bounds a run that
// never shows it, with room for a sanitized build on a loaded machine.
constexpr int kShowsWithinMs = 10'000;

// Lines "line 1" to "line N" from `first` on, each ending in CR LF.
std::string Lines(int first, int last, const std::string& word = "line") {
  std::string text;
  for (int i = first; i <= last; ++i) text += word + " " + std::to_string(i) + "\r\n";
  return text;
}

class FollowE2e : public ::testing::Test {
 protected:
  void Append(const std::string& text) {
    std::ofstream(path_, std::ios::app | std::ios::binary) << text;
  }
  // The window's rows are screen rows 4 to 20 (0-based 3 to 19).
  static bool RowShows(PtySession& s, int row, const std::string& text) {
    return s.Row(row).starts_with("║" + text + " ");
  }
  bool ShowsSoon(PtySession& s, int row, const std::string& text) {
    return s.WaitFor([&] { return RowShows(s, row, text); }, kShowsWithinMs);
  }
  // The window's rows do not change for half a second.
  static bool WindowStaysStill(PtySession& s) {
    auto window = [&] {
      std::string rows;
      for (int row = 3; row <= 19; ++row) rows += s.Row(row) + "\n";
      return rows;
    };
    const std::string before = window();
    s.WaitFor([] { return false; }, 500);
    return window() == before;
  }
  // The file's size on the file line (columns 38 to 43) comes to read `size`.
  static bool ShowsSize(PtySession& s, const std::string& size) {
    return s.WaitFor(
        [&] { return s.Row(22).substr(37, 7) == size + std::string(7 - size.size(), ' '); });
  }
  void Leave(PtySession& s) {
    s.Send("\x1b[<0;3;25M\x1b[<0;3;25m");  // a press on "Esc-Exit"
    const int status = s.WaitExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(s);
  }

  test::TempDir dir_;
  const std::string path_ = dir_.Write("app.log", Lines(1, 3));
};

TEST_F(FollowE2e, NewLinesShowByThemselvesWhileTheEndIsShownAndTheSizeFollows) {
  PtySession session(test::kXterm, {DRK_PROGRAM, test::DosField(path_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: *END*")) << session.Row(22);
  EXPECT_TRUE(ShowsSize(session, "24")) << session.Row(22);
  Append(Lines(4, 5));
  EXPECT_TRUE(ShowsSoon(session, 7, "line 5")) << session.Picture();
  EXPECT_TRUE(RowShows(session, 3, "line 1")) << session.Row(3);
  EXPECT_TRUE(ShowsSize(session, "40")) << session.Row(22);
  EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << session.Row(22);

  // Once the window is full the end has left it: more text moves nothing.
  Append(Lines(6, 30));
  EXPECT_TRUE(ShowsSoon(session, 19, "line 17")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  Append(Lines(31, 40));
  EXPECT_TRUE(WindowStaysStill(session)) << session.Picture();
  EXPECT_TRUE(RowShows(session, 3, "line 1")) << session.Row(3);
  EXPECT_TRUE(ShowsSize(session, "351")) << session.Row(22);
  Leave(session);
}

// End follows the end as the file grows; Up stops following, End follows again.
TEST_F(FollowE2e, EndFollowsUntilUpMovesAway) {
  Append(Lines(4, 100));
  PtySession session(test::kXterm, {DRK_PROGRAM, test::DosField(path_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  Append(Lines(101, 102));                                    // the start is shown: nothing moves
  EXPECT_TRUE(ShowsSize(session, "912")) << session.Row(22);  // the size does
  EXPECT_TRUE(RowShows(session, 3, "line 1")) << session.Row(3);

  session.Send("\x1b[F");  // End
  ASSERT_TRUE(ShowsSoon(session, 18, "line 102")) << session.Picture();
  for (int i = 103; i <= 106; ++i) {
    Append(Lines(i, i));
    EXPECT_TRUE(ShowsSoon(session, 18, "line " + std::to_string(i))) << session.Picture();
    EXPECT_TRUE(session.WaitForRow(22, "L: *END*")) << session.Row(22);
  }

  session.Send("\x1b[A");  // Up
  ASSERT_TRUE(ShowsSoon(session, 19, "line 106")) << session.Picture();
  Append(Lines(107, 108));
  EXPECT_TRUE(WindowStaysStill(session)) << session.Picture();
  EXPECT_TRUE(RowShows(session, 3, "line 90")) << session.Row(3);

  session.Send("\x1b[F");  // End again
  ASSERT_TRUE(ShowsSoon(session, 18, "line 108")) << session.Picture();
  Append(Lines(109, 109));
  EXPECT_TRUE(ShowsSoon(session, 18, "line 109")) << session.Picture();
  Leave(session);
}

TEST_F(FollowE2e, CutShortOrRotatedWhileTheEndIsShown) {
  Append(Lines(4, 100));
  PtySession session(test::kXterm, {DRK_PROGRAM, test::DosField(path_)});
  session.Send("\x1b[F");  // End
  ASSERT_TRUE(ShowsSoon(session, 18, "line 100")) << session.Picture();

  std::filesystem::resize_file(path_, Lines(1, 40).size());
  EXPECT_TRUE(ShowsSoon(session, 18, "line 40")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(23, "File Was Truncated - Its New End Is Shown"))
      << session.Row(23);

  // Log rotation: renamed away, a new file under the name, the old one written a last time.
  std::filesystem::rename(path_, path_ + ".1");
  std::ofstream(path_, std::ios::binary) << Lines(1, 2, "fresh");
  std::ofstream(path_ + ".1", std::ios::app | std::ios::binary) << Lines(41, 42);
  EXPECT_TRUE(ShowsSoon(session, 4, "fresh 2")) << session.Picture();
  EXPECT_TRUE(session.WaitForRow(23, "File Was Replaced - The New File Is Shown"))
      << session.Row(23);
  Append(Lines(3, 4, "fresh"));
  EXPECT_TRUE(ShowsSoon(session, 6, "fresh 4")) << session.Picture();
  Leave(session);
}

// A file written afresh in place while its start is shown: nothing moves by itself, and Home
// reads the new start.
TEST_F(FollowE2e, HomeReadsTheStartAgainAfterTheFileChanged) {
  Append(Lines(4, 40));
  PtySession session(test::kXterm, {DRK_PROGRAM, test::DosField(path_)});
  ASSERT_TRUE(session.WaitForRow(22, "L: 00001")) << session.Row(22);
  std::ofstream(path_, std::ios::binary) << Lines(1, 60, "edited");
  EXPECT_TRUE(WindowStaysStill(session)) << session.Picture();
  EXPECT_TRUE(RowShows(session, 3, "line 1")) << session.Row(3);
  session.Send("\x1b[H");  // Home
  EXPECT_TRUE(ShowsSoon(session, 3, "edited 1")) << session.Picture();
  EXPECT_TRUE(RowShows(session, 19, "edited 17")) << session.Row(19);
  Leave(session);
}

}  // namespace
}  // namespace drk
