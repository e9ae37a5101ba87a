/*
 * Holds the DOS state a program can set or read back and sends its standard output to a host
 * descriptor. A reply carries an error code when its carry flag is set and the call's result
 * otherwise.
 */
#include "machine/posix_dos.h"

#include <unistd.h>

#include <utility>

namespace drk {

PosixDos::PosixDos(std::string commandTail, int stdoutFd)
    : tail_(std::move(commandTail)), stdoutFd_(stdoutFd) {
  if (tail_.size() > 127) tail_.resize(127);
}

PosixDos::~PosixDos() = default;

std::string PosixDos::CommandTail() { return tail_; }

DosReply PosixDos::Write(uint16_t handle, std::span<const uint8_t> bytes) {
  // Handle 1, standard output, is the one handle accepted; another gets DOS error 6, invalid
  // handle.
  if (handle != 1) return {true, 6};
  size_t done = 0;
  // write may take fewer bytes than asked, so each round resumes after those already written: if
  // 60 of 100 go first, the next round offers 40.
  while (done < bytes.size()) {
    const ssize_t n = ::write(stdoutFd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return {true, 29};
    done += static_cast<size_t>(n);
  }
  return {false, static_cast<uint16_t>(done)};
}

void PosixDos::SetDiskTransferArea(FindArea* area) { dta_ = area; }
CriticalErrorHandler* PosixDos::GetCriticalErrorVector() { return criticalHandler_; }
void PosixDos::SetCriticalErrorVector(CriticalErrorHandler* handler) { criticalHandler_ = handler; }
uint8_t PosixDos::MajorVersion() { return 6; }

// The file calls are completed with the DOS file services.
DosReply PosixDos::Open(const char*, uint8_t) { return {true, 1}; }
DosReply PosixDos::Close(uint16_t) { return {true, 6}; }
DosReply PosixDos::Read(uint16_t, uint8_t*, uint16_t) { return {true, 6}; }
DosSeekReply PosixDos::Seek(uint16_t, uint8_t, int64_t) { return {true, 6, 0}; }
DosReply PosixDos::FindFirst(const char*, uint16_t) { return {true, 2}; }
uint16_t PosixDos::ExtendedError() { return 0; }

}  // namespace drk
