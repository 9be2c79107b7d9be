#include "platform/desktop.h"

#include "platform/secret/keystore.h"
#include "platform/wayland/session.h"
#include "platform/wayland/wayland_window_system.h"
#include "platform/x11/x11_window_system.h"

#include <QGuiApplication>

namespace palquin::platform {

std::unique_ptr<WindowSystem> createWindowSystem()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandWindowSystem>(wayland::Session::connect());
    return createX11WindowSystem();
}

Desktop::Desktop() : windows_(createWindowSystem()), keys_(createKeychainKeyStore())
{
    services_.windows = windows_.get();
    services_.clipboard = &clipboard_;
    services_.clock = &clock_;
    services_.browser = &browser_;
    services_.programFolder = &folder_;
    services_.keyStore = keys_.get();
}

Desktop::~Desktop() = default;

}  // namespace palquin::platform
