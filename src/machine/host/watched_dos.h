// DOS on the host's files that tells the file watch which files are open, so that the host's
// waits end when one of them changes.
#pragma once

#include <string>
#include <utility>

#include "machine/host/file_watch.h"
#include "machine/posix/posix_dos.h"

namespace drk {

class WatchedDos final : public PosixDos {
 public:
  // `utf8Terminal` as for PosixDos; standard output is descriptor 1.
  WatchedDos(std::string commandTail, FileWatch& watch, bool utf8Terminal)
      : PosixDos(std::move(commandTail), 1, utf8Terminal), watch_(watch) {}

  DosReply Open(const char* path, uint8_t access) override {
    const DosReply reply = PosixDos::Open(path, access);
    if (!reply.carry) watch_.Add(reply.ax, HostFd(reply.ax));
    return reply;
  }
  DosReply Close(uint16_t handle) override {
    watch_.Remove(handle);
    return PosixDos::Close(handle);
  }

 private:
  FileWatch& watch_;
};

}  // namespace drk
