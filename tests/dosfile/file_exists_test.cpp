/*
 * Checks that a lookup returns -1 for a file that exists and 0 otherwise, with an error recorded
 * for a missing directory but not for a missing file.
 */
#include <gtest/gtest.h>

#include "dosfile/dosfile.h"
#include "machine/scripted/scripted_dos.h"
#include "support/temp_dir.h"

namespace drk {
namespace {

TEST(FileExists, FindsFilesAndRecordsOnlyRealFailures) {
  test::TempDir dir;
  const std::string path = dir.Write("notes.txt", "x");
  ScriptedDos dos("");
  DosFiles files(dos);
  EXPECT_EQ(files.FileExists(path), -1);
  EXPECT_STREQ(files.DosNameBuffer(), path.c_str());
  EXPECT_EQ(files.FileExists(path + ".missing"), 0);
  // Has to come before the next lookup, which does record an error.
  EXPECT_EQ(files.DosErrorFlag(), 0);
  EXPECT_EQ(files.FileExists((dir.path() / "nodir" / "x").string()), 0);
  EXPECT_EQ(files.DosErrorCode(), 76);
}

}  // namespace
}  // namespace drk
