#include "machine/host/pipe_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "machine/host/terminal_tty.h"

namespace drk {
namespace {

// Codes as the file services map their own conditions (HostNotices::InputFailure).
constexpr uint16_t kDiskFull = 21;
constexpr uint16_t kAnythingElse = 33;

constexpr size_t kBufferSize = 64 * 1024;
// At most this much is copied between two looks at the keyboard: a millisecond or so.
constexpr size_t kTakeInLimit = 1024 * 1024;
// The first look waits this long for the first buffer of the viewer (or the end of the pipe),
// so that the screen does not open empty on a command that has only just started; a silent
// command costs this one wait, and never another.
constexpr int kFirstLookMs = 250;
constexpr uint64_t kFirstLookBytes = 32768;

uint16_t FailureCode(int hostError) {
  if (hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG) return kDiskFull;
  const HostFailure failure = DosFailureFor(hostError);
  return failure.critical ? kAnythingElse : failure.code;
}

// An unnamed file where the file system offers one; otherwise a named one, removed at once.
// Either way nothing is left behind however the run ends.
int CreatePrivateFile(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = dir + "/drk-stdin-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

StandardInputCopy::~StandardInputCopy() {
  if (source_ >= 0) ::close(source_);
  if (file_ >= 0) ::close(file_);
}

uint16_t StandardInputCopy::Look() {
  if (!begun_) refusal_ = Begin();
  if (refusal_ == 0) TakeIn();
  return refusal_;
}

uint16_t StandardInputCopy::Begin() {
  begun_ = true;
  started_ = std::time(nullptr);
  struct stat st;
  if (::fstat(STDIN_FILENO, &st) != 0) return kDosInvalidHandle;
  if (::isatty(STDIN_FILENO) == 1) return kDosFileNotFound;
  const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (input < 0) return FailureCode(errno);
  TerminalTty::TerminalOnStandardInput();
  if (S_ISREG(st.st_mode)) {
    file_ = input;
    inPlace_ = true;
    return 0;
  }
  file_ = CreatePrivateFile(directory_);
  if (file_ < 0) {
    const int error = errno;
    ::close(input);
    return error == ENOENT || error == ENOTDIR ? kDosPathNotFound : FailureCode(error);
  }
  source_ = input;
  buffer_ = std::make_unique<char[]>(kBufferSize);
  const int64_t until = TerminalTty::NowMs() + kFirstLookMs;
  for (int64_t now = TerminalTty::NowMs(); source_ >= 0 && size_ < kFirstLookBytes && now < until;
       now = TerminalTty::NowMs()) {
    if (TerminalTty::WaitReadable(source_, static_cast<int>(until - now)) > 0) {
      Copy(kFirstLookBytes - size_);
    }
  }
  return 0;
}

uint64_t StandardInputCopy::Size() const {
  if (!inPlace_) return size_;
  struct stat st;
  return ::fstat(file_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// A fresh open of the file gives every reader a file position of its own; where /proc is not
// mounted, a duplicate shares one.
int StandardInputCopy::OpenForReading(bool& ownPosition) {
  if (file_ < 0) {
    errno = EBADF;
    return -1;
  }
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", file_);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  ownPosition = fd >= 0;
  return fd >= 0 ? fd : ::fcntl(file_, F_DUPFD_CLOEXEC, 0);
}

bool StandardInputCopy::TakeIn() {
  if (source_ < 0) return false;
  const uint64_t before = size_;
  Copy(static_cast<size_t>(std::min<uint64_t>(kTakeInLimit, Room())));
  return size_ != before || source_ < 0;
}

// Reads only what poll says is there, so that no read waits, and leaves the pipe's own mode
// (which the writer's side may share) alone.
void StandardInputCopy::Copy(size_t limit) {
  for (size_t done = 0; source_ >= 0 && done < limit;) {
    const int ready = TerminalTty::WaitReadable(source_, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = ::read(source_, buffer_.get(), std::min(kBufferSize, limit - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;
      Stop(FailureCode(errno));
      return;
    }
    if (n == 0) {
      Stop(0);  // the end of the pipe
      return;
    }
    if (!Keep(static_cast<size_t>(n))) return;
    done += static_cast<size_t>(n);
  }
}

// Writes what was read at the end of the file. A write that fails (a full disk) stops the
// copy: the file keeps every byte written before.
bool StandardInputCopy::Keep(size_t count) {
  for (size_t done = 0; done < count;) {
    const ssize_t n =
        ::pwrite(file_, buffer_.get() + done, count - done, static_cast<off_t>(size_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Stop(n < 0 ? FailureCode(errno) : kDiskFull);
      return false;
    }
    done += static_cast<size_t>(n);
    size_ += static_cast<uint64_t>(n);
  }
  return true;
}

void StandardInputCopy::Stop(uint16_t failure) {
  ::close(source_);
  source_ = -1;
  failure_ = failure;
  buffer_.reset();
}

}  // namespace drk
