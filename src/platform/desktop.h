#pragma once
// The program's services in a desktop session: the window system, chosen at
// start by what the session offers, and the services every desktop gives
// the same way.

#include "platform/platform.h"

#include <memory>

namespace palquin::platform {

namespace wayland {
class Compositor;
}

// Natively on Wayland where Qt runs there, by the compositor's family;
// else X11 (XWayland too). Call once the QApplication exists.
std::unique_ptr<WindowSystem> createWindowSystem();
// A Wayland compositor's own services, by the family its globals show, or
// GNOME Shell's through the program's extension when its name is on the
// session bus; nullptr when none of them is there.
std::unique_ptr<wayland::Compositor> connectCompositor();

class Desktop {
public:
    // Call once the QApplication exists.
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const Services& services() const { return services_; }

private:
    std::unique_ptr<WindowSystem> windows_;
    SystemClipboard clipboard_;
    SystemClock clock_;
    SystemBrowser browser_;
    ExecutableFolder folder_;
    std::unique_ptr<KeyStore> keys_;
    Services services_;
};

}  // namespace palquin::platform
