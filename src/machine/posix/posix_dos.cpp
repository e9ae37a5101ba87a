#include "machine/posix/posix_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

#include "machine/unicode.h"

namespace drk {

namespace {

// DOS error codes the host gives besides those of every DOS layer (machine.h).
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kLockViolation = 33;

// Critical-error codes.
constexpr uint8_t kDriveNotReady = 2;
constexpr uint8_t kDataError = 4;
constexpr uint8_t kMediaUnknown = 7;
constexpr uint8_t kUnitUnknown = 1;
constexpr uint8_t kReadFault = 11;
constexpr uint8_t kGeneralFailure = 12;

// DOS reports a critical error that was answered with "ignore" or "fail" as error 19 plus the
// critical-error code (19 write-protected ... 31 general failure), and as 83 beyond those.
uint16_t CriticalReplyCode(uint8_t code) {
  return code <= 12 ? 19 + code : 83;
}

// DOS ignores the blanks after a name ("TODO.TXT " names TODO.TXT); the command line leaves
// the blank that stood before the next field's slash in the file name.
std::string HostPath(const char* dosName) {
  std::string path(dosName);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool HasDrivePrefix(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string LastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name that does not exist: 2 when the directory that would hold it is there, 3 when it is
// not. The host has no drives, so a name that begins with a drive letter and a colon and is not
// a host name either is an invalid drive.
uint16_t MissingNameCode(const std::string& path) {
  if (HasDrivePrefix(path)) {
    const std::string first = path.substr(0, path.find('/'));
    struct stat st;
    if (::lstat(first.c_str(), &st) != 0) return kDosInvalidDrive;
  }
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  if (slash == std::string::npos) return kDosFileNotFound;  // in the current directory
  parent.resize(slash == 0 ? 1 : slash);
  return IsDirectory(parent) ? kDosFileNotFound : kDosPathNotFound;
}

// The DOS attribute byte of a host entry: directory for a directory, archive for a file,
// read-only when no write permission bit is set at all, hidden for a name beginning with a dot.
uint8_t DosAttributes(const struct stat& st, const std::string& name) {
  uint8_t attr = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
  return attr;
}

bool IsViewable(const struct stat& st) {
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

void PutWord(FindArea& area, size_t at, uint16_t value) {
  area[at] = static_cast<uint8_t>(value);
  area[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A size beyond what 32 bits hold reads as the largest size they hold, never as a small one.
void PutSize(FindArea& area, uint64_t size) {
  const uint32_t size32 = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  PutWord(area, kFindSize, static_cast<uint16_t>(size32));
  PutWord(area, kFindSize + 2, static_cast<uint16_t>(size32 >> 16));
}

// DOS keeps local time from 1980 to 2107 in two-second steps; times outside are clamped to the
// nearest end of that range.
void PutDosStamp(FindArea& area, time_t mtime) {
  struct tm t {};
  if (::localtime_r(&mtime, &t) == nullptr || t.tm_year < 80) {
    t = {};
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
  } else if (t.tm_year > 207) {
    t = {};
    t.tm_year = 207;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
  }
  const int seconds = std::min(t.tm_sec, 59);
  PutWord(area, kFindTime,
          static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (seconds / 2)));
  PutWord(area, kFindDate,
          static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday));
}

bool IsControl(uint8_t byte) {
  return (byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 0x7F ||
         (byte >= 0x80 && byte <= 0x9F);
}

}  // namespace

std::string ShownOnTerminal(std::span<const uint8_t> bytes, bool utf8) {
  std::string shown;
  shown.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const uint8_t byte = bytes[at];
    if (!utf8 || byte < 0x80) {
      shown += IsControl(byte) ? '?' : static_cast<char>(byte);
      ++at;
      continue;
    }
    // C2 80 to C2 9F encode the C1 controls: one "?" for the two bytes.
    const bool c1 =
        byte == 0xC2 && at + 1 < bytes.size() && bytes[at + 1] <= 0x9F && bytes[at + 1] >= 0x80;
    const Utf8Char c = DecodeUtf8(bytes.data() + at, bytes.size() - at);
    if (c1 || !c.wellFormed) {
      shown += '?';
      at += c1 ? 2 : 1;
      continue;
    }
    shown.append(reinterpret_cast<const char*>(bytes.data() + at), static_cast<size_t>(c.length));
    at += static_cast<size_t>(c.length);
  }
  return shown;
}

HostFailure DosFailureFor(int hostError) {
  switch (hostError) {
    case ENOENT:
      return {false, kDosFileNotFound, kDosFileNotFound};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return {false, kDosPathNotFound, kDosPathNotFound};
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return {false, kDosAccessDenied, kDosAccessDenied};
    case EAGAIN:  // a mandatory lock held by another program
      return {false, kDosAccessDenied, kLockViolation};
    case EMFILE:
    case ENFILE:
      return {false, kDosTooManyOpenFiles, kDosTooManyOpenFiles};
    case EBADF:
      return {false, kDosInvalidHandle, kDosInvalidHandle};
    case EINVAL:
      return {false, kDosInvalidFunction, kDosInvalidFunction};
    case EIO:
      return {true, kReadFault, CriticalReplyCode(kReadFault)};
    case EBADMSG:
      return {true, kDataError, CriticalReplyCode(kDataError)};
    case ENOMEDIUM:
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOTCONN:
    case ENOLINK:
    case ECOMM:
      return {true, kDriveNotReady, CriticalReplyCode(kDriveNotReady)};
    case EMEDIUMTYPE:
      return {true, kMediaUnknown, CriticalReplyCode(kMediaUnknown)};
    case ENXIO:
    case ENODEV:
      return {true, kUnitUnknown, CriticalReplyCode(kUnitUnknown)};
    default:  // anything else the storage says is a general failure, never a wrong success
      return {true, kGeneralFailure, CriticalReplyCode(kGeneralFailure)};
  }
}

PosixDos::PosixDos(std::string commandTail, int stdoutFd, bool utf8Terminal)
    : tail_(std::move(commandTail)),
      stdoutFd_(stdoutFd),
      stdoutIsTerminal_(stdoutFd >= 0 && ::isatty(stdoutFd) == 1),
      stderrIsTerminal_(::isatty(STDERR_FILENO) == 1),
      utf8Terminal_(utf8Terminal) {
  if (tail_.size() > 127) tail_.resize(127);
}

PosixDos::~PosixDos() {
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

std::string PosixDos::CommandTail() {
  return tail_;
}

// On a terminal, a control in the text (the usage text shows the command line as it was
// typed) would act on the terminal instead of showing; it is written as "?". Output that is
// redirected keeps every byte. The count written is that of the bytes asked for.
DosReply PosixDos::Write(uint16_t handle, std::span<const uint8_t> bytes) {
  if (handle != 1 && handle != 2) return Refuse(kDosInvalidHandle, kDosInvalidHandle);
  const int fd = handle == 1 ? stdoutFd_ : STDERR_FILENO;
  const bool terminal = handle == 1 ? stdoutIsTerminal_ : stderrIsTerminal_;
  const std::string shown =
      terminal ? ShownOnTerminal(bytes, utf8Terminal_)
               : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t done = 0;
  while (done < shown.size()) {
    const ssize_t n = ::write(fd, shown.data() + done, shown.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Refuse(kWriteFault, kWriteFault);
    done += static_cast<size_t>(n);
  }
  return {false, static_cast<uint16_t>(bytes.size())};
}

void PosixDos::SetDiskTransferArea(FindArea* area) {
  dta_ = area;
}
CriticalErrorHandler* PosixDos::GetCriticalErrorVector() {
  return criticalHandler_;
}
void PosixDos::SetCriticalErrorVector(CriticalErrorHandler* handler) {
  criticalHandler_ = handler;
}
uint8_t PosixDos::MajorVersion() {
  return 6;
}
uint16_t PosixDos::ExtendedError() {
  return extendedError_;
}

DosReply PosixDos::RaiseCriticalError(uint8_t code, uint16_t extended) {
  extendedError_ = extended;
  // Whatever the handler answers, the service fails: the host never retries behind the
  // program's back and never aborts it. Without a handler the call simply fails.
  if (criticalHandler_ != nullptr) criticalHandler_->OnCriticalError(code);
  return {true, CriticalReplyCode(code)};
}

DosReply PosixDos::Refuse(uint16_t code, uint16_t extended) {
  extendedError_ = extended;
  return {true, code};
}

void PosixDos::GiveWay() const {
  if (interrupted_) interrupted_();
}

std::optional<DosReply> PosixDos::LookUp(const std::string& host, struct stat& st) {
  if (host.empty()) return Refuse(kDosFileNotFound, kDosFileNotFound);
  int found;
  while ((found = ::stat(host.c_str(), &st)) != 0 && errno == EINTR) GiveWay();
  if (found == 0) return std::nullopt;
  const int err = errno;
  if (err == ENOENT) {
    const uint16_t code = MissingNameCode(host);
    return Refuse(code, code);
  }
  return Fail(DosFailureFor(err));
}

DosReply PosixDos::Fail(const HostFailure& failure) {
  if (failure.critical) return RaiseCriticalError(failure.code, failure.extended);
  return Refuse(failure.code, failure.extended);
}

bool PosixDos::Given(const char* dosName) const {
  return givenFile_ && std::string_view(dosName) == kGivenFileName;
}

std::string PosixDos::HostPathOf(const char* dosName) const {
  return Given(dosName) ? *givenFile_ : HostPath(dosName);
}

int PosixDos::HostFd(uint16_t handle) const {
  if (handle < kFirstFileHandle) return -1;
  const size_t index = handle - kFirstFileHandle;
  return index < fds_.size() ? fds_[index] : -1;
}

// The user's file is opened for reading only, whatever the access code asks. The sharing mode
// (20h deny-write, ...) needs no host counterpart: nothing here ever writes. An access that
// includes writing (22h, read/write with deny-write) is refused as DOS refuses it for a file
// with the read-only attribute, so the program sees the same outcome without the file ever
// being opened for writing. Directories are refused as DOS refuses them; devices, FIFOs and
// sockets are refused with "access denied" too, because reading one would never end.
//
// An open with a sharing mode (deny-write and the like) shares the file that a handle opened
// by the same name holds: it reaches the very file that handle reads, even when the name has
// since been given to another file (renamed away, a new one made), as DOS, which lets nobody
// replace a file while it is open, never saw otherwise. So a second reader that shares the file
// (the search) reads what the first one (the window) shows. An open in compatibility mode
// (access 00h) takes the name as it now stands: that is how the holder itself reaches the file
// that replaced its own.
DosReply PosixDos::Open(const char* path, uint8_t access) {
  const uint8_t mode = access & 0x07;
  if (mode > 2) return Refuse(kDosInvalidAccessCode, kDosInvalidAccessCode);
  const std::string host = HostPathOf(path);
  if (!Given(path) && host == kStandardInputName) return OpenStandardInput();
  if (std::find(fds_.begin(), fds_.end(), -1) == fds_.end() &&
      fds_.size() > kLastFileHandle - kFirstFileHandle) {
    return Refuse(kDosTooManyOpenFiles, kDosTooManyOpenFiles);
  }
  struct stat st;
  constexpr uint8_t kSharingModeBits = 0x70;
  bool ownPosition = true;
  const int same = (access & kSharingModeBits) != 0 ? ReopenOpenFile(host, ownPosition) : -1;
  if (same >= 0) {
    if (mode != 0 && ::fstat(same, &st) == 0 &&
        (DosAttributes(st, LastComponent(host)) & kAttrReadOnly) != 0) {
      ::close(same);
      return Refuse(kDosAccessDenied, kDosAccessDenied);
    }
    return Adopt(same, ownPosition, host);
  }
  if (const std::optional<DosReply> failed = LookUp(host, st)) return *failed;
  if (!S_ISREG(st.st_mode)) return Refuse(kDosAccessDenied, kDosAccessDenied);
  if (mode != 0 && (DosAttributes(st, LastComponent(host)) & kAttrReadOnly) != 0) {
    return Refuse(kDosAccessDenied, kDosAccessDenied);
  }

  // Non-blocking so that a FIFO swapped in after the check cannot hang the open.
  int fd;
  while ((fd = ::open(host.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
    GiveWay();
  }
  if (fd < 0) return Fail(DosFailureFor(errno));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refuse(kDosAccessDenied, kDosAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Files are mostly read front to back (End, PgDn, a search): a larger read-ahead. A hint
  // only; its failure changes nothing.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return Adopt(fd, true, host);
}

// Through the descriptor's own name under /proc, which leads to the open file whatever has
// become of its name, with a file position of its own. Without /proc, a duplicate of the
// descriptor: the two then share one file position, which neither remembers.
int PosixDos::ReopenOpenFile(const std::string& host, bool& ownPosition) {
  for (size_t i = 0; i < fds_.size(); ++i) {
    if (fds_[i] < 0 || names_[i] != host) continue;
    const std::string own = "/proc/self/fd/" + std::to_string(fds_[i]);
    int fd;
    while ((fd = ::open(own.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == EINTR) {
      GiveWay();
    }
    ownPosition = fd >= 0;
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    fd = ::fcntl(fds_[i], F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
      positions_[i] = kPositionShared;
      return fd;
    }
  }
  return -1;
}

DosReply PosixDos::Adopt(int fd, bool ownPosition, std::string name) {
  auto slot = std::find(fds_.begin(), fds_.end(), -1);
  if (slot == fds_.end()) {
    if (fds_.size() > kLastFileHandle - kFirstFileHandle) {
      ::close(fd);
      return Refuse(kDosTooManyOpenFiles, kDosTooManyOpenFiles);
    }
    slot = fds_.insert(fds_.end(), -1);
  }
  *slot = fd;
  names_.resize(fds_.size());
  names_[slot - fds_.begin()] = std::move(name);
  positions_.resize(fds_.size());
  positions_[slot - fds_.begin()] = ownPosition ? 0 : kPositionShared;
  kept_.resize(fds_.size());
  kept_[slot - fds_.begin()] = false;
  return {false, static_cast<uint16_t>(kFirstFileHandle + (slot - fds_.begin()))};
}

// What standard input sends is read only, whatever the access code asks, like the user's files;
// every open has a file position of its own.
DosReply PosixDos::OpenStandardInput() {
  if (standardInput_ == nullptr) return Refuse(kDosFileNotFound, kDosFileNotFound);
  if (const uint16_t code = standardInput_->Look()) return Refuse(code, code);
  bool ownPosition = true;
  const int fd = standardInput_->OpenForReading(ownPosition);
  if (fd < 0) return Fail(DosFailureFor(errno));
  const DosReply reply = Adopt(fd, ownPosition);
  if (!reply.carry) kept_[reply.ax - kFirstFileHandle] = true;
  return reply;
}

void PosixDos::Remember(uint16_t handle, int64_t position) {
  int64_t& remembered = positions_[handle - kFirstFileHandle];
  if (remembered != kPositionShared) remembered = position;
}

// A plain file, found by every mask, of the size that has arrived and dated when the keeping
// began.
DosReply PosixDos::FindStandardInput() {
  if (standardInput_ == nullptr) return Refuse(kDosFileNotFound, kDosFileNotFound);
  if (const uint16_t code = standardInput_->Look()) return Refuse(code, code);
  if (dta_ == nullptr) return {false, 0};
  FindArea& area = *dta_;
  area.fill(0);
  area[kFindAttribute] = kAttrArchive;
  PutDosStamp(area, standardInput_->Time());
  PutSize(area, standardInput_->Size());
  std::memcpy(&area[kFindName], kStandardInputName, sizeof kStandardInputName - 1);
  return {false, 0};
}

// The standard handles 0 to 2 are the host's descriptors 0 to 2: a terminal is the console, any
// other device is a device, and a pipe or a file reads as a file on drive C. File handles are
// files on drive C.
DosReply PosixDos::DeviceInformation(uint16_t handle) {
  constexpr uint16_t kFileOnDriveC = 2;
  int fd = HostFd(handle);
  if (handle <= 2) fd = handle;
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return Refuse(kDosInvalidHandle, kDosInvalidHandle);
  if (!S_ISCHR(st.st_mode)) return {false, kFileOnDriveC};
  if (::isatty(fd) != 1 || (handle == 1 && !stdoutIsConsole_)) return {false, kDeviceIsDevice};
  return {false, kDeviceIsDevice | kDeviceConsoleInput | kDeviceConsoleOutput};
}

// The standard handles are never closed or moved here.
DosReply PosixDos::Close(uint16_t handle) {
  const int fd = HostFd(handle);
  if (fd < 0) return Refuse(kDosInvalidHandle, kDosInvalidHandle);
  fds_[handle - kFirstFileHandle] = -1;
  while (!fds_.empty() && fds_.back() < 0) fds_.pop_back();
  names_.resize(fds_.size());
  positions_.resize(fds_.size());
  kept_.resize(fds_.size());
  if (::close(fd) != 0 && errno != EINTR) return Fail(DosFailureFor(errno));
  return {false, 0};
}

// Standard input read where it stands, as a program whose input is redirected reads it: what
// has come, up to `count` bytes, without waiting for more once something came. Only a run that
// passes its input through (its output not a terminal) reads it so; a viewer run keeps it
// instead (KeepStandardInput) and takes its keys from the terminal.
DosReply PosixDos::ReadStandardInput(uint8_t* buffer, uint16_t count) {
  if (!standardInputReadable_) return Refuse(kDosInvalidHandle, kDosInvalidHandle);
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, count);
    if (n >= 0) return {false, static_cast<uint16_t>(n)};
    if (errno != EINTR) return Fail(DosFailureFor(errno));
  }
}

DosReply PosixDos::Read(uint16_t handle, uint8_t* buffer, uint16_t count) {
  if (handle == 0) return ReadStandardInput(buffer, count);
  const int fd = HostFd(handle);
  if (fd < 0) return Refuse(kDosInvalidHandle, kDosInvalidHandle);
  const int64_t position = positions_[handle - kFirstFileHandle];
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) {
      GiveWay();
      continue;
    }
    if (n < 0) {
      Remember(handle, kPositionUnknown);
      return Fail(DosFailureFor(errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (position >= 0) Remember(handle, position + static_cast<int64_t>(done));
  if (kept_[handle - kFirstFileHandle]) {
    // The kept file's copy reads ahead of its readers by a bounded amount: it is told how far
    // they have come.
    const int64_t end = position >= 0 ? position + static_cast<int64_t>(done)
                                      : static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR));
    if (end >= 0) standardInput_->ReadTo(static_cast<uint64_t>(end));
  }
  return {false, static_cast<uint16_t>(done)};
}

DosSeekReply PosixDos::Seek(uint16_t handle, uint8_t method, int64_t offset) {
  const int fd = HostFd(handle);
  DosReply failed;
  if (fd < 0) {
    failed = Refuse(kDosInvalidHandle, kDosInvalidHandle);
  } else if (method > kSeekFromEnd) {
    failed = Refuse(kDosInvalidFunction, kDosInvalidFunction);
  } else if (method == kSeekFromStart && offset >= 0 &&
             offset == positions_[handle - kFirstFileHandle]) {
    // The engine moves the pointer before every read, mostly to where the last read left
    // it: that costs no call to the host.
    return {false, 0, static_cast<uint64_t>(offset)};
  } else {
    const int whence = method == kSeekFromStart     ? SEEK_SET
                       : method == kSeekFromCurrent ? SEEK_CUR
                                                    : SEEK_END;
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    Remember(handle, at >= 0 ? at : kPositionUnknown);
    if (at >= 0) return {false, 0, static_cast<uint64_t>(at)};
    failed = Fail(DosFailureFor(errno));
  }
  return {true, failed.ax, 0};
}

// The name is taken literally: ? and * are ordinary characters of host names, and the open
// that follows a find-first must reach the very file the find-first reported. Hidden, system
// and directory entries are found only when the mask asks for them, as DOS does.
DosReply PosixDos::FindFirst(const char* path, uint16_t attributeMask) {
  const std::string host = HostPathOf(path);
  if (!Given(path) && host == kStandardInputName) return FindStandardInput();
  struct stat st;
  if (const std::optional<DosReply> failed = LookUp(host, st)) return *failed;
  if (!IsViewable(st)) return Refuse(kDosAccessDenied, kDosAccessDenied);
  const std::string name = LastComponent(host);
  const uint8_t attr = DosAttributes(st, name);
  if ((attr & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~attributeMask) != 0) {
    return Refuse(kDosFileNotFound, kDosFileNotFound);
  }
  if (dta_ == nullptr) return {false, 0};

  FindArea& area = *dta_;
  area.fill(0);
  area[kFindAttribute] = attr;
  PutDosStamp(area, st.st_mtime);
  PutSize(area, static_cast<uint64_t>(st.st_size));
  std::memcpy(&area[kFindName], name.data(), std::min<size_t>(name.size(), 12));
  return {false, 0};
}

}  // namespace drk
