#pragma once
// The window system of an X11 session (XWayland too): Xlib on Qt's own
// display.

#include "platform/window_system.h"

#include <memory>

namespace palquin::platform {

namespace x11 {
class Server;
}

class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem();
    ~X11WindowSystem() override;

    WindowHandle foregroundWindow() override;
    // From the root's PropertyNotify events, where the window manager keeps
    // the active window hint.
    bool watchForeground(std::function<void()> changed) override;
    bool bringToForeground(WindowHandle window) override;
    // The server's input focus, not the window manager's word: a window
    // manager may name active a window that never takes the focus.
    bool holdsKeyboard(WindowHandle window) override;
    bool canPaste() const override;
    bool sendPaste() override;
    // Positions are Qt's global coordinates, those QWidget::mapToGlobal and
    // mapFromGlobal use; with a scale factor of 1 they are the X11 pixels.
    QPoint pointerPosition() override;
    WindowHandle windowAt(const QPoint& screenPos) override;
    WindowHandle handleOf(const QWidget* widget) override;
    void setTopmost(QWidget* window, bool topmost) override;
    // From the window manager's own record, never from where Qt guesses the
    // frame to be: a frame not yet sized would give a frame larger than the
    // window, or of negative size.
    std::optional<QMargins> windowFrame(const QWidget* window, bool ask) override;
    // From the window's PropertyNotify events of the frame the window
    // manager publishes; false where it publishes none.
    bool watchFrame(const QWidget* window, std::function<void()> changed) override;

private:
    std::unique_ptr<x11::Server> server_;  // null without an X11 session
    class Events;
    std::unique_ptr<Events> events_;
};

// The window system of a process whose Qt runs on X11. Call once the
// QApplication exists. Where Qt does not run on X11 (its offscreen platform,
// Wayland without XWayland) every call answers 0 or false and canPaste() is
// false.
std::unique_ptr<WindowSystem> createX11WindowSystem();

}  // namespace palquin::platform
