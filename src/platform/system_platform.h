#pragma once
// The platform of the running program: the desktop session Qt runs on.

#include "platform/platform.h"

#include <memory>

namespace palquin::platform {

// Call once the QApplication exists. Where Qt does not run on X11 (its
// offscreen platform, Wayland without XWayland) the window calls answer 0 or
// false and canPaste() is false; the clipboard, the clock and the rest work.
std::unique_ptr<Platform> createSystemPlatform();

}  // namespace palquin::platform
