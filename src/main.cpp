// Program entry on the host: the command tail is the arguments joined by single blanks, and
// the environment is read here, once, for what it says about the terminal and where temporary
// files go.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "machine/host/host_machine.h"
#include "shell/program.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

drk::TerminalEnvironment ReadTerminalEnvironment() {
  drk::TerminalEnvironment env;
  env.term = Variable("TERM");
  env.colorTerm = Variable("COLORTERM");
  env.lcAll = Variable("LC_ALL");
  env.lcCtype = Variable("LC_CTYPE");
  env.lang = Variable("LANG");
  env.sty = Variable("STY");
  env.tmux = Variable("TMUX");
  return env;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  try {
    drk::HostMachine machine(tail, ReadTerminalEnvironment(), Variable("TMPDIR"));
    return drk::RunProgram(machine);
  } catch (const drk::TerminalUnavailable& e) {
    std::fprintf(stderr, "drk: %s\n", e.what());
    return 0;
  } catch (const drk::RunEndedAtTerminal&) {
    return 0;
  }
}
