// DOS file services on POSIX files: the DOS calls of the machine layer as both sides of it
// provide them for the host's real files.
//
// DOS names reach the host with every backslash turned into a slash and the blanks after the
// name dropped, and are otherwise taken literally. Host failures come back as the codes DOS
// gives for the same situation; a failing device (an I/O error, a vanished medium) goes through the
// installed critical-error handler the way DOS raises int 24h, and the call then fails. The user's
// file is only ever opened for reading; devices, FIFOs and sockets are never presented as files.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace drk {

// What DOS makes of one host failure (an errno value).
struct HostFailure {
  bool critical = false;  // raised through int 24h; `code` is then the critical-error code
  uint8_t code = 0;       // DOS error code, or the critical-error code
  uint16_t extended = 0;  // what function 59h reports afterwards
};
HostFailure DosFailureFor(int hostError);

// `bytes` as they may reach a terminal: every byte the terminal could take as a control (00h to
// 1Fh but for tab, CR and LF, 7Fh, 80h to 9Fh) becomes "?". On a terminal that decodes UTF-8,
// an encoded C1 control becomes one "?" and every byte of an ill-formed sequence one "?" each;
// well-formed characters pass.
std::string ShownOnTerminal(std::span<const uint8_t> bytes, bool utf8);

// A file that the host keeps for the run apart from every directory: what standard input sends,
// kept as it arrives. Find-first and open of kStandardInputName reach it through this.
class KeptFile {
 public:
  // Takes in what has arrived. 0 when the file is there (its size and time are then current),
  // otherwise the DOS error code that says why not.
  virtual uint16_t Look() = 0;
  virtual uint64_t Size() const = 0;
  // The time the file stands for.
  virtual time_t Time() const = 0;
  // A new descriptor of the file, open for reading; -1 with errno set when there is none.
  // `ownPosition` tells whether its file position is its own or shared with every other
  // descriptor this gave.
  virtual int OpenForReading(bool& ownPosition) = 0;
  // A read of a descriptor it gave has ended at file position `end`.
  virtual void ReadTo(uint64_t end) = 0;

 protected:
  ~KeptFile() = default;
};

class PosixDos : public Dos {
 public:
  // `commandTail` is what DOS would pass after the program name; it is cut to 127 bytes.
  // Standard output (handle 1) is written to `stdoutFd`, standard error (handle 2) to the
  // host's own; `utf8Terminal` tells whether a terminal there decodes UTF-8.
  explicit PosixDos(std::string commandTail, int stdoutFd = 1, bool utf8Terminal = false);
  ~PosixDos() override;
  PosixDos(const PosixDos&) = delete;
  PosixDos& operator=(const PosixDos&) = delete;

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
  DosReply DeviceInformation(uint16_t handle) override;

  // What the host does when a signal interrupts a file operation that was waiting (a stalled
  // network or FUSE file): `act` acts on the signals recorded, as the terminal's loop does, so
  // that a termination ends the run and the suspend key suspends it; the operation then goes
  // on. Without it an interrupted operation simply goes on.
  void WhenInterrupted(std::function<void()> act) { interrupted_ = std::move(act); }

  // Where kStandardInputName leads; without a kept file the name is found nowhere.
  void KeepStandardInput(KeptFile* file) { standardInput_ = file; }
  // Where kGivenFileName leads: `hostPath` exactly as given. Without it the name is an
  // ordinary DOS name.
  void NameGivenFile(std::string hostPath) { givenFile_ = std::move(hostPath); }
  // Lets reads of handle 0 take what standard input sends, for a run that passes it through to
  // standard output; otherwise handle 0 is refused like the other standard handles.
  void LetStandardInputBeRead() { standardInputReadable_ = true; }
  // Standard output (handle 1) reads as a device that is not the console, for a run on a
  // terminal that cannot show the screen: a pager then passes its text through.
  void TellStandardOutputIsNoConsole() { stdoutIsConsole_ = false; }

  // Handles 0 to 4 are the standard DOS handles; files get 5 and up, the lowest free first.
  static constexpr uint16_t kFirstFileHandle = 5;
  static constexpr uint16_t kLastFileHandle = 254;

 protected:
  // The service fails with a critical error: the installed handler (if any) is told `code`
  // while function 59h reports `extended`; the reply is the one DOS gives after "ignore".
  DosReply RaiseCriticalError(uint8_t code, uint16_t extended);
  // The service fails with DOS error `code`; function 59h reports `extended`.
  DosReply Refuse(uint16_t code, uint16_t extended);
  DosReply Fail(const HostFailure& failure);
  // Looks a host name up into `st`; the reply to give when it cannot be found or examined.
  std::optional<DosReply> LookUp(const std::string& host, struct stat& st);
  // The host descriptor of a file handle, or -1.
  int HostFd(uint16_t handle) const;

 private:
  // Gives a host descriptor open for reading the lowest free file handle. The file position
  // of one that shares it with other descriptors is never remembered: they move it too.
  DosReply Adopt(int fd, bool ownPosition = true, std::string name = {});
  // A new descriptor of the file that an open handle of `host` reads, or -1 with none open.
  // `ownPosition` tells whether its file position is its own.
  int ReopenOpenFile(const std::string& host, bool& ownPosition);
  // Where the host file pointer of a handle now stands, when it is known and its own.
  void Remember(uint16_t handle, int64_t position);
  void GiveWay() const;
  DosReply FindStandardInput();
  DosReply ReadStandardInput(uint8_t* buffer, uint16_t count);
  // Whether a DOS name is kGivenFileName while a given file is named, and the host path a DOS
  // name leads to.
  bool Given(const char* dosName) const;
  std::string HostPathOf(const char* dosName) const;
  DosReply OpenStandardInput();

  std::string tail_;
  int stdoutFd_;
  bool stdoutIsTerminal_;
  bool stderrIsTerminal_;
  bool utf8Terminal_;
  FindArea* dta_ = nullptr;
  CriticalErrorHandler* criticalHandler_ = nullptr;
  uint16_t extendedError_ = 0;
  std::vector<int> fds_;            // host descriptor of handle kFirstFileHandle + i, -1 when free
  std::vector<std::string> names_;  // the host name each descriptor was opened by
  std::vector<bool> kept_;          // the handle reads the kept file of standard input
  KeptFile* standardInput_ = nullptr;
  std::optional<std::string> givenFile_;
  bool standardInputReadable_ = false;
  bool stdoutIsConsole_ = true;  // handle 1 is the console when it is a terminal
  std::function<void()> interrupted_;
  // The host file offset of each descriptor, as far as this object has moved it.
  static constexpr int64_t kPositionUnknown = -1;
  static constexpr int64_t kPositionShared = -2;  // never known: other descriptors move it
  std::vector<int64_t> positions_;
};

}  // namespace drk
