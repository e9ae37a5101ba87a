// The viewer run: start-up, the main screen and the main loop, until the user leaves.
#pragma once

#include "machine/machine.h"
#include "screen/video.h"
#include "shell/command_line.h"

namespace drk {

void RunViewer(Machine& machine, Screen& screen, const ViewerArguments& args);

}  // namespace drk
