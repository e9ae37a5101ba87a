// DOS file services on POSIX files: the DOS calls of the machine layer as both sides of it
// provide them for the host's real files.
#pragma once

#include <string>

#include "machine/machine.h"

namespace drk {

class PosixDos : public Dos {
 public:
  // `commandTail` is what DOS would pass after the program name; it is cut to 127 bytes.
  // Standard output is written to `stdoutFd`.
  explicit PosixDos(std::string commandTail, int stdoutFd = 1);
  ~PosixDos() override;

  std::string CommandTail() override;
  DosReply Write(uint16_t handle, std::span<const uint8_t> bytes) override;
  void SetDiskTransferArea(FindArea* area) override;
  CriticalErrorHandler* GetCriticalErrorVector() override;
  void SetCriticalErrorVector(CriticalErrorHandler* handler) override;
  uint8_t MajorVersion() override;
  DosReply Open(const char* path, uint8_t access) override;
  DosReply Close(uint16_t handle) override;
  DosReply Read(uint16_t handle, uint8_t* buffer, uint16_t count) override;
  DosSeekReply Seek(uint16_t handle, uint8_t method, int64_t offset) override;
  DosReply FindFirst(const char* path, uint16_t attributeMask) override;
  uint16_t ExtendedError() override;

 private:
  std::string tail_;
  int stdoutFd_;
  FindArea* dta_ = nullptr;
  CriticalErrorHandler* criticalHandler_ = nullptr;
};

}  // namespace drk
