#pragma once
// KDE Plasma (KWin): the toplevel windows through Plasma's window
// management, the keys through its fake input. KWin offers both only to a
// program that a desktop file authorises by its executable's path.

#include "platform/wayland/compositor.h"

#include <map>
#include <memory>

namespace palquin::platform::wayland {

class Connection;

class KdeCompositor final : public Compositor {
public:
    // Whether the connection's compositor offers this family's window list.
    static bool offeredBy(const Connection& connection);
    // Binds the family's globals and reads the windows already open; nullptr
    // when the connection fails.
    static std::unique_ptr<KdeCompositor> attach(std::unique_ptr<Connection> connection);
    ~KdeCompositor() override;

    bool listsToplevels() const override;
    bool takesKeys() const override;
    void update() override;
    void whenCaughtUp(std::function<void()> then) override;
    bool activate(quint32 toplevel) override;
    bool sendCtrlV() override;
    // Through the window's keep-above state in Plasma's window management.
    bool keepsAbove() const override { return listsToplevels(); }
    bool keepAbove(quint32 toplevel, bool above) override;

    struct Globals;
    struct Handle;

private:
    explicit KdeCompositor(std::unique_ptr<Connection> connection);
    void forget(Handle* handle);

    std::unique_ptr<Connection> connection_;  // first: it outlives every proxy
    std::unique_ptr<Globals> globals_;

    friend struct KdeListeners;
};

}  // namespace palquin::platform::wayland
