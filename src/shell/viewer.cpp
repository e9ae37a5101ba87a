#include "shell/viewer.h"

namespace drk {

void RunViewer(Machine&, Screen&, const ViewerArguments&) {}

}  // namespace drk
