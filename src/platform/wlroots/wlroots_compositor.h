#pragma once
// The wlroots family of compositors (sway, Hyprland, labwc, Wayfire, ...):
// the toplevel windows through its foreign-toplevel list, the keys through
// a virtual keyboard of our own.

#include "platform/wayland/compositor.h"

#include <map>
#include <memory>

namespace palquin::platform::wayland {

class Connection;

class WlrootsCompositor final : public Compositor {
public:
    // Whether the connection's compositor offers this family's window list.
    static bool offeredBy(const Connection& connection);
    // Binds the family's globals and reads the windows already open; nullptr
    // when the connection fails.
    static std::unique_ptr<WlrootsCompositor> attach(std::unique_ptr<Connection> connection);
    ~WlrootsCompositor() override;

    bool listsToplevels() const override;
    bool takesKeys() const override;
    void update() override;
    void whenCaughtUp(std::function<void()> then) override;
    bool activate(quint32 toplevel) override;
    bool sendCtrlV() override;

    struct Globals;
    struct Handle;

private:
    explicit WlrootsCompositor(std::unique_ptr<Connection> connection);
    bool makeKeyboard();
    void forget(Handle* handle);

    std::unique_ptr<Connection> connection_;  // first: it outlives every proxy
    std::unique_ptr<Globals> globals_;

    friend struct WlrootsListeners;
};

}  // namespace palquin::platform::wayland
