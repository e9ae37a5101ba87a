/*
 * Takes one ten-byte temporary file through opening, moving, reading and closing, passing the
 * handle that Open left in ax to every later call.
 */
#include "machine/posix_dos.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace drk {
namespace {

TEST(PosixDosFiles, OpenReadSeekClose) {
  test::TempDir dir;
  const std::string path = dir.Write("notes.txt", "0123456789");
  PosixDos dos("");
  const DosReply opened = dos.Open(path.c_str(), kOpenReadOnly);
  ASSERT_FALSE(opened.carry);
  EXPECT_EQ(opened.ax, PosixDos::kFirstFileHandle);

  uint8_t bytes[16] = {};
  const DosSeekReply moved = dos.Seek(opened.ax, kSeekFromStart, 4);
  ASSERT_FALSE(moved.carry);
  EXPECT_EQ(moved.position, 4u);
  // Six bytes remain after position 4, so ax comes back as 6, less than the 16 asked for, and
  // bounds the string.
  const DosReply read = dos.Read(opened.ax, bytes, sizeof bytes);
  ASSERT_FALSE(read.carry);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), read.ax), "456789");
  EXPECT_EQ(dos.Seek(opened.ax, kSeekFromEnd, 0).position, 10u);

  EXPECT_FALSE(dos.Close(opened.ax).carry);
  // On failure ax carries a DOS error code instead of a count: 6 is an invalid handle.
  EXPECT_EQ(dos.Close(opened.ax).ax, 6);
  EXPECT_EQ(dos.Read(opened.ax, bytes, 1).ax, 6);
}

}  // namespace
}  // namespace drk
