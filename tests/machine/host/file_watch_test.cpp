// Word of changes to open files, on real files in a temporary directory: what wakes a wait and
// what does not.
#include "machine/host/file_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace drk {
namespace {

// True when a wait on the watch ends within a moment, with word about a watched file.
bool Wakes(FileWatch& watch) {
  pollfd in{watch.fd(), POLLIN, 0};
  if (::poll(&in, 1, 1000) <= 0) return false;
  return watch.TakeChanges();
}

bool Quiet(FileWatch& watch) {
  pollfd in{watch.fd(), POLLIN, 0};
  return ::poll(&in, 1, 100) == 0 || !watch.TakeChanges();
}

TEST(FileWatch, WritesCutsAndANewFileUnderTheNameWakeOtherFilesDoNot) {
  test::TempDir dir;
  const std::string path = dir.Write("app.log", "one\n");
  FileWatch watch;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(watch.fd(), -1);  // nothing watched yet: nothing to wait on
  watch.Add(7, fd);
  ASSERT_GE(watch.fd(), 0);
  EXPECT_TRUE(Quiet(watch));

  std::ofstream(path, std::ios::app) << "two\n";
  EXPECT_TRUE(Wakes(watch));
  std::filesystem::resize_file(path, 2);
  EXPECT_TRUE(Wakes(watch));
  dir.Write("other.log", "x");  // another name in the same directory
  EXPECT_TRUE(Quiet(watch));

  std::filesystem::rename(path, path + ".1");
  EXPECT_TRUE(Wakes(watch));
  dir.Write("app.log", "fresh\n");
  EXPECT_TRUE(Wakes(watch));
  std::ofstream(path + ".1", std::ios::app) << "late\n";  // the open file, renamed
  EXPECT_TRUE(Wakes(watch));

  watch.Remove(7);
  EXPECT_EQ(watch.fd(), -1);
  ::close(fd);
}

}  // namespace
}  // namespace drk
