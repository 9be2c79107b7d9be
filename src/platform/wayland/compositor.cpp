#include "platform/wayland/compositor.h"

namespace palquin::platform::wayland {

quint32 Compositor::activated() const
{
    for (const auto& [number, toplevel] : toplevels_) {
        if (toplevel.activated)
            return number;
    }
    return 0;
}

bool Compositor::keepAbove(quint32, bool) { return false; }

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
