// Program entry on the host: the command tail is the arguments joined by single blanks.
#include <cstdio>
#include <exception>
#include <string>

#include "machine/host/host_machine.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  try {
    drk::HostMachine machine(tail);
    return drk::RunProgram(machine);
  } catch (const drk::TerminalUnavailable& e) {
    std::fprintf(stderr, "drk: %s\n", e.what());
    return 0;
  }
}
