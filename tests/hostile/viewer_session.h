// The real drk program in a pseudo-terminal, started as a user without rights where the tests
// run as root, and what these tests look at on its screen and in /proc.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/host/pty_session.h"
#include "support/temp_dir.h"

namespace drk::test {

// Whether the tests run as root, who may read and write everything: the viewer then runs as
// nobody, so that it meets the permissions a normal user meets.
inline bool RunningAsRoot() {
  return ::geteuid() == 0;
}

// The command that runs drk with `args` as a user without rights (nobody, through setpriv)
// when the tests run as root, and as the tests' own user otherwise.
inline std::vector<std::string> UnprivilegedViewer(std::vector<std::string> args) {
  std::vector<std::string> argv;
  if (RunningAsRoot()) {
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  argv.push_back(DRK_PROGRAM);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Lets every user pass through `path` and read what is in it (a temporary directory is made
// for its owner alone).
inline void OpenToEveryone(const std::string& path) {
  ::chmod(path.c_str(), 0755);
}

// The resident set of a process in kB, from /proc; 0 when it is gone.
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The state letter of a process (R, S, T, Z for a process that has ended, ...).
inline char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << stat.rdbuf();
  const std::string s = text.str();
  const size_t end = s.rfind(')');
  return end == std::string::npos || end + 2 >= s.size() ? '?' : s[end + 2];
}

// The whole screen as text, one row a line.
inline std::string ScreenText(const PtySession& session) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += session.Row(row) + "\n";
  return text;
}

// The line counter on row 23 (0-based 22), "L: " and five characters. The row is UTF-8, so
// it is found by its label rather than by its column.
inline std::string LineCounter(const PtySession& session) {
  const std::string row = session.Row(22);
  const size_t at = row.rfind("L: ");
  return at == std::string::npos ? "" : row.substr(at, 8);
}

}  // namespace drk::test
