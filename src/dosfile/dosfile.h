// DOS file services: file operations that record their failures as an error number instead of
// failing, with a critical-error handler of their own so that a failing disk never prompts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace drk {

struct FileStampRecord {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint32_t size = 0;
  uint16_t attribute = 0;
};

// The error number of a code handed to the error capture: a DOS error code (0 to 18) or one
// of the file services' own conditions (19 to 32); larger codes read as 33.
int16_t DosErrorNumber(uint16_t code);

class DosFiles {
 public:
  explicit DosFiles(Dos& dos);
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;
  ~DosFiles();

  // Opens an existing file for reading, denying others the right to write it meanwhile: a file
  // with the read-only attribute opens too.
  void FileOpen(std::string_view name, int16_t& handle);
  // The viewer engine's open: for reading, sharing the file with every other program. A refusal
  // is recorded like any other failure, so that the user is told why the file cannot be shown.
  void FileOpenReadOnly(std::string_view name, int16_t& handle);
  void FileClose(int16_t handle);
  // File positions and sizes are 64 bits wide, so that files beyond 4 GiB are searched whole.
  void FileSeek(int16_t handle, int64_t position);
  void FileRead(int16_t handle, std::string& buffer);
  int64_t FileSize(int16_t handle);
  void FileStamp(std::string_view name, FileStampRecord& record);
  int16_t FileExists(std::string_view name);

  int16_t DosErrorFlag() const { return dosErrorCode_ != 0 ? -1 : 0; }
  int16_t DosErrorCode() const { return dosErrorCode_; }
  // The message for an error number. The text lives in the name buffer.
  std::string DosErrorText(int16_t number);

  // The file name of the last operation, NUL-terminated.
  const char* DosNameBuffer() const { return dosNameBuffer_.data(); }

 private:
  class Handler;  // the int 24h entry; it hands over to CriticalErrorHandler below
  class Operation;
  struct ExtendedErrorReport {
    bool conflict = false;  // a sharing or a lock violation
    uint16_t code = 0;      // 31 or 30 for a conflict, else the extended error unchanged
  };

  void BeginDosOperation();
  void EndDosOperation();
  // Issues one DOS service. Empty when a critical error came up during it: the operation is
  // then abandoned at its failure exit, and the number the handler recorded stands.
  template <typename Service>
  auto DosCall(Service service) -> std::optional<decltype(service())>;
  uint8_t CriticalErrorHandler(uint8_t code);
  ExtendedErrorReport QueryExtendedError();
  void RecordDosError(uint16_t code);
  // Moves the file pointer (a DOS seek) and gives the new position; empty when the move failed,
  // its DOS error then recorded.
  std::optional<uint64_t> MoveFilePointer(uint16_t handle, uint8_t method, int64_t offset);
  void OpenWithAccess(std::string_view name, uint8_t access, int16_t& handle);
  // Copies the name into the name buffer; refuses an empty name or one over 78 characters.
  bool PrepareName(std::string_view name);

  Dos& dos_;
  int16_t dosErrorCode_ = 0;
  std::array<char, 79> dosNameBuffer_{};
  std::unique_ptr<Handler> handler_;
  bool criticalError_ = false;
  uint8_t majorVersion_ = 0;
  drk::CriticalErrorHandler* savedVector_ = nullptr;
  FindArea findArea_{};
};

}  // namespace drk
