// The host machine: the machine layer on the user's files and terminal.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "machine/host/file_watch.h"
#include "machine/host/terminal_caps.h"
#include "machine/host/terminal_exits.h"
#include "machine/host/watched_dos.h"
#include "machine/machine.h"
#include "machine/posix/posix_dos.h"
#include "machine/posix/read_ahead_dos.h"

namespace drk {

class StandardInputCopy;

class HostMachine : public Machine {
 public:
  // `environment` describes the user's terminal; it is only looked at once the viewer needs
  // the terminal. `temporaryDirectory` (TMPDIR; empty for /tmp) holds the copy of what standard
  // input sends.
  HostMachine(std::string commandTail, const TerminalEnvironment& environment,
              std::string temporaryDirectory);
  ~HostMachine() override;

  // The host's side of a run with a Unix pager's conventions: kGivenFileName leads to the path
  // the command line named (when it named one), byte for byte, standard input can be read as
  // handle 0, to pass it through, and a terminal that cannot show the screen is no console.
  void UsePagerConventions(const std::optional<std::string>& givenPath);
  // When `path` names a named pipe (mkfifo, or a shell's `<(command)`), opens it in place of
  // standard input, so that the run views or passes on what it sends as it does standard
  // input's. False, with nothing changed, for anything else or a pipe that cannot be opened.
  static bool PutNamedPipeOnStandardInput(const std::string& path);

  Dos& dos() override { return readAhead_; }
  VideoBios& video() override;
  KeyboardBios& keyboard() override;
  MouseDriver& mouse() override;
  HostNotices& notices() override;

 private:
  FileWatch watch_;  // the files open through DOS, so that a wait ends when one changes
  WatchedDos dos_;
  ReadAheadDos readAhead_{dos_};  // the user's files, small reads served from blocks read ahead
  std::unique_ptr<StandardInputCopy> input_;  // what standard input sends, once a run views it
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace drk
