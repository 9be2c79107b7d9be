/*
 * Picks the window system for the session and gathers it with the other services into one table of
 * pointers. Qt's platform name decides between Wayland and X11. On Wayland the compositor is then
 * probed family by family, and the first one offered is attached. A null compositor still gives a
 * Wayland window system, along with the remedy for pasting that suits the desktop.
 */
#include "platform/desktop.h"

#include "log/log.h"
#include "platform/gnome/gnome_compositor.h"
#include "platform/kde/kde_compositor.h"
#include "platform/secret/keystore.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/wayland_window_system.h"
#include "platform/wlroots/wlroots_compositor.h"
#include "platform/x11/x11_window_system.h"

#include <QGuiApplication>

#include <algorithm>

namespace palquin::platform {

namespace {

// XDG_CURRENT_DESKTOP is a list, such as "ubuntu:GNOME".
bool onGnome()
{
    const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    // A whole entry has to match, in upper or lower case: "ubuntu:GNOME" splits in two and its
    // second entry matches. With the variable unset, none does.
    return std::any_of(desktops.begin(), desktops.end(), [](const QByteArray& name) {
        return name.compare("GNOME", Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

std::unique_ptr<WindowSystem> createWindowSystem()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return std::make_unique<WaylandWindowSystem>(
            connectCompositor(),
            onGnome() ? WindowSystem::PasteRemedy::EnableShellExtension
                      : WindowSystem::PasteRemedy::Unknown);
    }
    return createX11WindowSystem();
}

std::unique_ptr<wayland::Compositor> connectCompositor()
{
    auto connection = wayland::Connection::open();
    // Without a connection the GNOME extension is not asked either.
    if (!connection)
        return nullptr;
    // One list is enough; a compositor offering both would list each window twice.
    if (wayland::WlrootsCompositor::offeredBy(*connection))
        return wayland::WlrootsCompositor::attach(std::move(connection));
    if (wayland::KdeCompositor::offeredBy(*connection))
        return wayland::KdeCompositor::attach(std::move(connection));
    // GNOME offers no such global: its Shell does, through the program's
    // extension, when it runs.
    if (wayland::GnomeCompositor::offered())
        return wayland::GnomeCompositor::attach();
    // Reached only when no family was offered. What attach() returns is final, even the nullptr
    // GnomeCompositor gives after its own warning.
    qCWarning(logWindow, "Wayland: the compositor offers no window list");
    if (onGnome())
        qCWarning(logWindow,
                  "GNOME Shell: the program's extension is not running, so the program copies "
                  "but cannot paste (palquin --install-desktop, then log in again)");
    return nullptr;
}

Desktop::Desktop() : windows_(createWindowSystem()), keys_(createKeychainKeyStore())
{
    // These pointers reach into this object's own members, so the table must not be used after the
    // Desktop is gone.
    services_.windows = windows_.get();
    services_.clipboard = &clipboard_;
    services_.clock = &clock_;
    services_.browser = &browser_;
    services_.programFolder = &folder_;
    services_.keyStore = keys_.get();
}

Desktop::~Desktop() = default;

}  // namespace palquin::platform
