#include "platform/desktop.h"

#include "log/log.h"
#include "platform/kde/kde_compositor.h"
#include "platform/secret/keystore.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/wayland_window_system.h"
#include "platform/wlroots/wlroots_compositor.h"
#include "platform/x11/x11_window_system.h"

#include <QGuiApplication>

namespace palquin::platform {

std::unique_ptr<WindowSystem> createWindowSystem()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandWindowSystem>(connectCompositor());
    return createX11WindowSystem();
}

std::unique_ptr<wayland::Compositor> connectCompositor()
{
    auto connection = wayland::Connection::open();
    if (!connection)
        return nullptr;
    // One list is enough; a compositor offering both would list each window twice.
    if (wayland::WlrootsCompositor::offeredBy(*connection))
        return wayland::WlrootsCompositor::attach(std::move(connection));
    if (wayland::KdeCompositor::offeredBy(*connection))
        return wayland::KdeCompositor::attach(std::move(connection));
    // GNOME offers no such global: its list and keys, through its Shell, are
    // a family of their own to try here.
    qCWarning(logWindow, "Wayland: the compositor offers no window list");
    return nullptr;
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
