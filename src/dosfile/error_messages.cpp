/*
 * Finds the message for an error number by searching a constant table, with one fallback text for
 * numbers it lacks. DosErrorText copies the result and a closing NUL into a 79-byte buffer, so no
 * text here may exceed 78 characters.
 */
#include "dosfile/error_messages.h"

#include <array>

namespace drk {

namespace {

struct ErrorMessageEntry {
  uint8_t number;
  std::string_view text;
};

// Numbers stay below 127: an entry for 127 would also answer for every number folded onto it.
constexpr std::array<ErrorMessageEntry, 32> kErrorMessageTable{{
    {7, "Out of memory"},          {14, "Out of string space"},
    {25, "Device fault"},          {27, "Out of paper"},
    {52, "Bad file number"},       {53, "File not found"},
    {57, "Device I/O error"},      {58, "File already exists"},
    {61, "Disk is full"},          {62, "Input past end"},
    {64, "Bad filename"},          {67, "Directory is full"},
    {68, "Device unavailable"},    {70, "Write protect violation"},
    {71, "Drive not ready"},       {72, "Disk media error"},
    {73, "Network not installed"}, {74, "Rename across disks"},
    {75, "Access denied"},         {76, "Path not found"},
    {77, "Invalid drive spec"},    {78, "Too many handles"},
    {79, "Bad FAT image"},         {80, "Invalid time data"},
    {81, "Invalid date data"},     {82, "Invalid parameter"},
    {83, "Buffer too small"},      {84, "Current directory renamed"},
    {85, "Locking conflict"},      {86, "Sharing conflict"},
    {87, "Read-only conflict"},    {100, "Insufficient number of elements"},
}};

constexpr std::string_view kDefaultMessage = "Undefined error";

}  // namespace

std::string_view ErrorMessage(int16_t number) {
  // The cast makes negative numbers large: -1 becomes 65535, then 127, which has no entry and so
  // yields kDefaultMessage.
  uint16_t key = static_cast<uint16_t>(number);
  if (key >= 128) key = 127;
  for (const ErrorMessageEntry& entry : kErrorMessageTable) {
    if (entry.number == key) return entry.text;
  }
  return kDefaultMessage;
}

}  // namespace drk
