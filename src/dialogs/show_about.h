// The About screen: the product's name as a logo, and from it the installation page or the
// page about the people who build it.
#pragma once

#include <string_view>

#include "dialogs/dialog_context.h"

namespace drk {

// Draws the first page over the file window and waits for a key or click: F5, a left click on
// the "Press F5" line or any click on the "F5-About Dorsik" label (but its first column) opens
// the installation page, a left click on columns 34 to 45 of the notice line the biography
// page; anything else closes the screen, as does any key or click on either further page. The
// boxes stay until the window is drawn again. `noticeLine` is the program's notice line, at
// most 60 characters.
void ShowAbout(const DialogContext& ui, std::string_view noticeLine);

}  // namespace drk
