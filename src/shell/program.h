// Program entry: one run of DRK on a machine.
#pragma once

#include "machine/machine.h"

namespace drk {

// Reads the command tail once, writes the usage or the version text or runs the viewer, and
// returns the code the program ends with (always 0).
int RunProgram(Machine& machine);

}  // namespace drk
