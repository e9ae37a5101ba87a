// The viewer run: start-up, the main screen and the main loop, until the user leaves.
#pragma once

#include "machine/machine.h"
#include "screen/video.h"
#include "shell/command_line.h"

namespace drk {

// How a viewer run ended: the user left, or the run showed an error that stopped it (a DOS
// error, a file that could not be opened for viewing) and left after a key.
enum class ViewerEnd { kLeft, kError };

ViewerEnd RunViewer(Machine& machine, Screen& screen, const ViewerArguments& args);

}  // namespace drk
