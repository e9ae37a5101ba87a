/*
 * Puts faults set by a test in front of the POSIX file calls. A call on a file looks first for a
 * fault pending for its service, then for one bound to an access code, and reaches the file only
 * when neither applies. Raising a fault uses it up, so the same call made again goes through. The
 * access code is remembered per handle from a successful open to a successful close, because the
 * calls in between carry the handle alone.
 */
#include "machine/scripted/scripted_dos.h"

#include <algorithm>
#include <utility>

namespace drk {

ScriptedDos::ScriptedDos(std::string commandTail) : PosixDos(std::move(commandTail), -1) {}

DosReply ScriptedDos::Write(uint16_t handle, std::span<const uint8_t> bytes) {
  // Other handles fail with code 6, even one that Open has given out.
  if (handle != 1 && handle != 2) return {true, 6};
  (handle == 1 ? output : errors).append(bytes.begin(), bytes.end());
  return {false, static_cast<uint16_t>(bytes.size())};
}

// Each service has one slot, so a second fault set before the first is taken replaces it. Without
// `extended`, code 2 reports 21 and code 11 reports 30.
void ScriptedDos::FailNext(DosService service, uint8_t code, std::optional<uint16_t> extended) {
  // DOS reports a critical error as extended error 19 plus its code.
  Pending(service) = Fault{code, extended.value_or(static_cast<uint16_t>(19 + code))};
}

void ScriptedDos::FailNextOf(uint8_t access, DosService service, uint8_t code) {
  // There is one slot for all services and access codes; a new fault replaces a waiting one even
  // if that was for another service.
  accessFault_ = AccessFault{access, service, Fault{code, static_cast<uint16_t>(19 + code)}};
}

void ScriptedDos::RefuseNextOpen(uint16_t extended) {
  openRefusal_ = extended;
}
void ScriptedDos::ShortenNextRead(uint16_t bytes) {
  readLimit_ = bytes;
}

std::optional<ScriptedDos::Fault>& ScriptedDos::Pending(DosService service) {
  // The enumerator is the index, so `faults_` must have as many slots as DosService has values.
  return faults_[static_cast<size_t>(service)];
}

std::optional<DosReply> ScriptedDos::TakeFault(DosService service) {
  std::optional<Fault>& pending = Pending(service);
  if (!pending) return std::nullopt;
  const Fault fault = *pending;
  // Cleared before the error is raised, so that a DOS call made by the handler doesn't meet the
  // same fault again.
  pending.reset();
  ++criticalErrors;
  return RaiseCriticalError(fault.code, fault.extended);
}

std::optional<DosReply> ScriptedDos::TakeFaultOf(DosService service,
                                                 std::optional<uint8_t> access) {
  // A handle with no recorded access code gives an empty optional, which matches no fault. A call
  // that doesn't match leaves the fault waiting.
  if (!accessFault_ || accessFault_->service != service || access != accessFault_->access) {
    return std::nullopt;
  }
  const Fault fault = accessFault_->fault;
  accessFault_.reset();
  ++criticalErrors;
  return RaiseCriticalError(fault.code, fault.extended);
}

std::optional<uint8_t> ScriptedDos::AccessOf(uint16_t handle) const {
  const auto it = handleAccess_.find(handle);
  if (it == handleAccess_.end()) return std::nullopt;
  return it->second;
}

DosReply ScriptedDos::Open(const char* path, uint8_t access) {
  openAccess.push_back(access);
  if (auto fault = TakeFault(DosService::Open)) return *fault;
  if (auto fault = TakeFaultOf(DosService::Open, access)) return *fault;
  // A fault raised above returns first and leaves the refusal for a later open. A refusal doesn't
  // count in `criticalErrors`.
  if (openRefusal_) {
    const uint16_t extended = *openRefusal_;
    openRefusal_.reset();
    return Refuse(5, extended);
  }
  const DosReply reply = PosixDos::Open(path, access);
  if (!reply.carry) handleAccess_[reply.ax] = access;
  return reply;
}

DosReply ScriptedDos::Close(uint16_t handle) {
  if (auto fault = TakeFault(DosService::Close)) return *fault;
  if (auto fault = TakeFaultOf(DosService::Close, AccessOf(handle))) return *fault;
  const DosReply reply = PosixDos::Close(handle);
  // A close that failed keeps the access code, so a fault bound to it can still meet this handle.
  if (!reply.carry) handleAccess_.erase(handle);
  return reply;
}

DosReply ScriptedDos::Read(uint16_t handle, uint8_t* buffer, uint16_t count) {
  if (auto fault = TakeFault(DosService::Read)) return *fault;
  if (auto fault = TakeFaultOf(DosService::Read, AccessOf(handle))) return *fault;
  // The limit is used up by this read even if `count` is already smaller, and it holds for
  // standard input too.
  if (readLimit_) {
    count = std::min(count, *readLimit_);
    readLimit_.reset();
  }
  if (handle == 0) {
    const size_t n = std::min<size_t>(count, standardInput.size());
    std::copy_n(standardInput.begin(), n, buffer);
    standardInput.erase(0, n);
    return {false, static_cast<uint16_t>(n)};
  }
  const DosReply reply = PosixDos::Read(handle, buffer, count);
  if (!reply.carry) bytesRead += reply.ax;
  return reply;
}

DosSeekReply ScriptedDos::Seek(uint16_t handle, uint8_t method, int64_t offset) {
  if (auto fault = TakeFault(DosService::Seek)) return {true, fault->ax, 0};
  if (auto fault = TakeFaultOf(DosService::Seek, AccessOf(handle))) return {true, fault->ax, 0};
  return PosixDos::Seek(handle, method, offset);
}

DosReply ScriptedDos::DeviceInformation(uint16_t handle) {
  if (handle > 1) return PosixDos::DeviceInformation(handle);
  constexpr uint16_t kConsole = kDeviceIsDevice | kDeviceConsoleInput | kDeviceConsoleOutput;
  constexpr uint16_t kFileOnDriveC = 2;
  return {false, (handle == 0 ? consoleInput : consoleOutput) ? kConsole : kFileOnDriveC};
}

DosReply ScriptedDos::FindFirst(const char* path, uint16_t attributeMask) {
  if (auto fault = TakeFault(DosService::FindFirst)) return *fault;
  return PosixDos::FindFirst(path, attributeMask);
}

}  // namespace drk
