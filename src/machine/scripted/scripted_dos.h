// DOS for the scripted machine: the host's DOS on real files, with standard output captured
// for the test and faults the test can inject into the next call of a kind.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/posix/posix_dos.h"

namespace drk {

enum class DosService { Open, Close, Read, Seek, FindFirst };

class ScriptedDos : public PosixDos {
 public:
  explicit ScriptedDos(std::string commandTail);

  DosReply Write(uint16_t handle, std::span<const uint8_t> bytes) override;
  DosReply Open(const char* path, uint8_t access) override;
  DosReply Close(uint16_t handle) override;
  DosReply Read(uint16_t handle, uint8_t* buffer, uint16_t count) override;
  DosSeekReply Seek(uint16_t handle, uint8_t method, int64_t offset) override;
  DosReply FindFirst(const char* path, uint16_t attributeMask) override;
  uint8_t MajorVersion() override { return majorVersion; }
  // Standard input and output are the console unless the test says otherwise; the test's own
  // standard handles never show.
  DosReply DeviceInformation(uint16_t handle) override;

  // The next call of `service` meets critical error `code` (2 drive not ready, 11 read fault,
  // ...): the installed handler is called while function 59h reports `extended` (by default
  // what DOS reports for that critical error; 32 or 33 for a sharing or lock violation), and
  // the call fails without touching the file.
  void FailNext(DosService service, uint8_t code, std::optional<uint16_t> extended = {});
  // The same for the files opened with access code `access` alone: their next open, or the next
  // read, seek or close of a handle such an open gave. So a test can fail one reader of a file
  // that another reader keeps open with another access.
  void FailNextOf(uint8_t access, DosService service, uint8_t code);
  // The next open is refused with access denied while function 59h reports `extended`: 32 for
  // a sharing violation, 33 for a lock violation.
  void RefuseNextOpen(uint16_t extended);
  // The next read transfers at most `bytes` bytes.
  void ShortenNextRead(uint16_t bytes);

  std::string output;               // everything written to standard output
  std::string errors;               // everything written to standard error
  std::string standardInput;        // what a read of handle 0 gives, in reads of what is asked
  uint8_t majorVersion = 6;         // what function 30h reports
  int criticalErrors = 0;           // critical errors raised so far
  bool consoleInput = true;         // what function 44h reports for standard input
  bool consoleOutput = true;        // and for standard output
  std::vector<uint8_t> openAccess;  // the access code of every open asked for, in order
  uint64_t bytesRead = 0;           // every byte the reads have transferred

 private:
  struct Fault {
    uint8_t code = 0;
    uint16_t extended = 0;
  };
  std::optional<Fault>& Pending(DosService service);
  // Raises the pending critical error of `service`, if any.
  std::optional<DosReply> TakeFault(DosService service);
  // Raises the pending fault of FailNextOf for `service` on a file opened with `access`.
  std::optional<DosReply> TakeFaultOf(DosService service, std::optional<uint8_t> access);
  std::optional<uint8_t> AccessOf(uint16_t handle) const;

  std::array<std::optional<Fault>, 5> faults_;
  struct AccessFault {
    uint8_t access = 0;
    DosService service = DosService::Open;
    Fault fault;
  };
  std::optional<AccessFault> accessFault_;
  std::map<uint16_t, uint8_t> handleAccess_;  // the access code each open handle was opened with
  std::optional<uint16_t> openRefusal_;
  std::optional<uint16_t> readLimit_;
};

}  // namespace drk
