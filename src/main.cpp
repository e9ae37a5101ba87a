// Program entry on the host: the command tail is the arguments joined by single blanks, and
// the environment is read here, once, for what it says about the terminal and where temporary
// files go.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

std::string_view ProgramName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// dorsik: the arguments as they are, the file reachable by its path as given, and the exit
// status of a Unix pager.
int PagerMain(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  drk::PagerCommand command = drk::ParsePagerCommandLine(arguments);
  // A named pipe is viewed as standard input is, through the same private copy, under its name.
  if (command.run == drk::PagerRun::kView && command.path &&
      drk::HostMachine::PutNamedPipeOnStandardInput(*command.path)) {
    command.standardInputName = std::move(command.path);
    command.path.reset();
  }
  try {
    drk::HostMachine machine("", ReadTerminalEnvironment(), Variable("TMPDIR"));
    machine.UsePagerConventions(command.path);
    return drk::RunPager(machine, command);
  } catch (const drk::TerminalUnavailable& e) {
    std::fprintf(stderr, "dorsik: %s\n", e.what());
    return 1;
  } catch (const drk::RunEndedAtTerminal&) {
    return 0;
  }
}

}  // namespace

// One program under two names: started as dorsik it is the pager, under any other name drk.
int main(int argc, char** argv) {
  if (argc > 0 && ProgramName(argv[0]) == "dorsik") return PagerMain(argc, argv);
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
