// Program entry: one run of DRK, or of dorsik, on a machine.
#pragma once

#include "machine/machine.h"
#include "shell/pager_command_line.h"

namespace drk {

// Reads the command tail once, writes the usage or the version text or runs the viewer, and
// returns the code the program ends with (always 0).
int RunProgram(Machine& machine);

// Whether standard handle `handle` is the console: its device information has the device bit
// and `bit` (kDeviceConsoleInput or kDeviceConsoleOutput). A handle DOS cannot tell about
// counts as the console.
bool IsConsole(Dos& dos, uint16_t handle, uint16_t bit);

// One run of dorsik, the viewer with the command line, paths and exit status of a Unix pager,
// for a command line already read. The file a command names must be reachable as
// kGivenFileName. Writes the help, the version or a usage error, copies the file (or standard
// input) to standard output when that is not the console, or runs the viewer. Returns the exit
// status: 0 for a normal end, 1 when the file cannot be opened or the viewer ended on an error,
// 2 for a wrong command line.
int RunPager(Machine& machine, const PagerCommand& command);

}  // namespace drk
