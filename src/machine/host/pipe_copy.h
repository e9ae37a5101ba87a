// What standard input sends when it is not a terminal (`command | drk`), kept for the viewer.
//
// The viewer seeks in its file and reads it again, which a pipe cannot do, so the host copies
// the pipe into a private temporary file as it arrives and the viewer reads that file through
// the same DOS calls as any other. The copy is made inside the host's waits, not by a thread or
// a child process: the terminal waits for the pipe and the keyboard together and takes in what
// the pipe has ready (see `source`), so the program keeps its one thread and a key never waits
// for the pipe, however slow or silent it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "machine/posix/posix_dos.h"

namespace drk {

class StandardInputCopy final : public KeptFile {
 public:
  // The copy is made in `directory` (/tmp when empty).
  explicit StandardInputCopy(std::string directory)
      : directory_(directory.empty() ? "/tmp" : std::move(directory)) {}
  ~StandardInputCopy();
  StandardInputCopy(const StandardInputCopy&) = delete;
  StandardInputCopy& operator=(const StandardInputCopy&) = delete;

  // The first look takes standard input over and begins the copy: the pipe moves to a
  // descriptor of the copy's own and the controlling terminal (/dev/tty) takes its place, so
  // that keys come in on standard input as in any other run. Standard input that is a terminal
  // sends nothing to keep ("file not found"); one that is a plain file is read where it is.
  uint16_t Look() override;
  uint64_t Size() const override;
  time_t Time() const override { return started_; }
  int OpenForReading(bool& ownPosition) override;
  void ReadTo(uint64_t end) override { furthestRead_ = std::max(furthestRead_, end); }

  // The copy has taken standard input over: this run views what it sends.
  bool begun() const { return begun_; }
  // The code of the failure that stopped the copy short (HostNotices::InputFailure), or 0.
  uint16_t failure() const { return failure_; }
  // The pipe has more to send, or may have: the copy has not met its end nor a failure.
  bool arriving() const { return source_ >= 0; }
  // The descriptor to wait on while the copy goes on; -1 before it begins, once it stopped, and
  // while it is as far ahead of its readers as it may be.
  int source() const { return Room() > 0 ? source_ : -1; }
  // Copies what the pipe has ready, without waiting for more, and at most so much at a time
  // that a key waiting meanwhile is never held up for long. True when the copy grew or ended.
  bool TakeIn();

  // How far the copy reads ahead of the furthest byte its readers have read. Beyond that it
  // reads no more, so that the writer waits, as it would for a viewer that reads on demand,
  // and a pipe that never ends does not fill the disk.
  static constexpr uint64_t kReadAhead = uint64_t{64} << 20;

 private:
  uint16_t Begin();
  void Copy(size_t limit);
  uint64_t Room() const {
    const uint64_t limit = furthestRead_ + kReadAhead;
    return size_ < limit ? limit - size_ : 0;
  }
  bool Keep(size_t count);
  void Stop(uint16_t failure);

  std::string directory_;
  bool begun_ = false;
  uint16_t refusal_ = 0;  // why there is nothing to keep, or 0
  int source_ = -1;       // the pipe, while the copy goes on
  int file_ = -1;         // the private temporary file, or standard input's own plain file
  bool inPlace_ = false;  // standard input is a plain file, read where it is
  uint64_t size_ = 0;     // bytes copied
  uint64_t furthestRead_ = 0;
  time_t started_ = 0;
  uint16_t failure_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace drk
