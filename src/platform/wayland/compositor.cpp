/*
 * Keeps the shared record of toplevel windows: change() and remove() update the map first and emit
 * toplevelsChanged after, so a directly connected slot already reads the new state.
 */
#include "platform/wayland/compositor.h"

#include <QGuiApplication>

namespace palquin::platform::wayland {

QString applicationId()
{
    QString name = QGuiApplication::desktopFileName();
    // The suffix is eight characters long: "org.example.App.desktop" becomes "org.example.App".
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    return name;
}

quint32 Compositor::activated() const
{
    for (const auto& [number, toplevel] : toplevels_) {
        if (toplevel.activated)
            return number;
    }
    return 0;
}

bool Compositor::keepAbove(quint32, bool) { return false; }

bool Compositor::moveFrame(quint32, const QPoint&) { return false; }

void Compositor::change(quint32 number, const Toplevel& toplevel)
{
    toplevels_[number] = toplevel;
    emit toplevelsChanged();
}

void Compositor::remove(quint32 number)
{
    toplevels_.erase(number);
    emit toplevelsChanged();
}

}  // namespace palquin::platform::wayland
