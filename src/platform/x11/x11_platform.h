#pragma once
// The platform on X11: window calls through Xlib on Qt's own display, the
// rest as on every desktop.

#include "platform/desktop_platform.h"

#include <memory>

namespace palquin::platform {

namespace x11 {
class WindowSystem;
}

class X11Platform final : public DesktopPlatform {
public:
    X11Platform();
    ~X11Platform() override;

    WindowHandle foregroundWindow() override;
    bool bringToForeground(WindowHandle window) override;
    // Positions are Qt's global coordinates, those QWidget::mapToGlobal and
    // mapFromGlobal use; with a scale factor of 1 they are the X11 pixels.
    WindowHandle windowAt(const QPoint& screenPos) override;
    QPoint pointerPosition() override;
    bool isWindow(WindowHandle window) override;
    WindowHandle handleOf(const QWidget* widget) override;
    void setTopmost(QWidget* window, bool topmost) override;
    // From the window manager's own record, never from where Qt guesses the
    // frame to be: a frame not yet sized would give a frame larger than the
    // window, or of negative size.
    std::optional<QMargins> windowFrame(const QWidget* window, bool ask) override;

    bool canPaste() const override;
    bool sendPaste() override;

private:
    std::unique_ptr<x11::WindowSystem> x11_;  // null without an X11 session
};

// The platform of a process whose Qt runs on X11 (XWayland too). Call once
// the QApplication exists. Where Qt does not run on X11 (its offscreen
// platform, Wayland without XWayland) the window calls answer 0 or false and
// canPaste() is false; the clipboard, the clock and the rest work.
std::unique_ptr<Platform> createX11Platform();

}  // namespace palquin::platform
