/*
 * Checks the wording looked up for error numbers in two ways. A table compares the plain lookup
 * with literal texts, including numbers that fall back to the default text. Then a DosFiles object
 * over a scripted DOS records a real error, and text lookups through that object must leave the
 * record as it was.
 */
#include "dosfile/error_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dosfile/dosfile.h"
#include "machine/scripted/scripted_dos.h"

namespace drk {
namespace {

TEST(ErrorMessages, EveryNumberHasItsText) {
  const struct {
    int16_t number;
    const char* text;
  } cases[] = {
      {7, "Out of memory"},
      {14, "Out of string space"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file number"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk is full"},
      {62, "Input past end"},
      {64, "Bad filename"},
      {67, "Directory is full"},
      {68, "Device unavailable"},
      {70, "Write protect violation"},
      {71, "Drive not ready"},
      {72, "Disk media error"},
      {73, "Network not installed"},
      {74, "Rename across disks"},
      {75, "Access denied"},
      {76, "Path not found"},
      {77, "Invalid drive spec"},
      {78, "Too many handles"},
      {79, "Bad FAT image"},
      {80, "Invalid time data"},
      {81, "Invalid date data"},
      {82, "Invalid parameter"},
      {83, "Buffer too small"},
      {84, "Current directory renamed"},
      {85, "Locking conflict"},
      {86, "Sharing conflict"},
      {87, "Read-only conflict"},
      {100, "Insufficient number of elements"},
      // no message of their own; 128 and up, negative numbers too, read as 127
      {0, "Undefined error"},
      {1, "Undefined error"},
      {99, "Undefined error"},
      {127, "Undefined error"},
      {128, "Undefined error"},
      {228, "Undefined error"},  // 100 + 128 must not find 100
      {1000, "Undefined error"},
      {-1, "Undefined error"},
      {-100, "Undefined error"},
  };
  // A mismatch doesn't stop the loop, so one run reports every wrong row, each with its number.
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.number), c.text) << c.number;
}

// DosErrorText builds its text in the name buffer and leaves the recorded number alone.
TEST(ErrorMessages, DosErrorTextUsesTheNameBuffer) {
  ScriptedDos dos("");
  DosFiles files(dos);
  // The directory is missing, not just the file, so this records 76; the checks below need an
  // error on record.
  files.FileExists("/no/such/dir/file");
  ASSERT_EQ(files.DosErrorCode(), 76);
  // 100 differs from the recorded 76 on purpose: if the lookup stored its argument, the code read
  // back below would be 100.
  const std::string text = files.DosErrorText(100);
  EXPECT_EQ(text, "Insufficient number of elements");
  EXPECT_STREQ(files.DosNameBuffer(), text.c_str());
  EXPECT_EQ(files.DosErrorCode(), 76);
  EXPECT_EQ(files.DosErrorText(files.DosErrorCode()), "Path not found");
}

}  // namespace
}  // namespace drk
