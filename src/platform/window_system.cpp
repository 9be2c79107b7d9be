/*
 * Supplies the base class's defaults, which answer from the back-end's own foregroundWindow(),
 * windowAt() and pointerPosition() or, for frames and flags, from Qt's state of the widget.
 */
#include "platform/window_system.h"

#include <QWidget>
#include <QWindow>

namespace palquin::platform {

bool WindowSystem::pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows)
{
    return ownWindows.contains(windowAt(pointerPosition()));
}

bool WindowSystem::watchForeground(std::function<void()>) { return false; }

bool WindowSystem::holdsKeyboard(WindowHandle window)
{
    // Without the test for 0, a caller passing 0 would be told yes whenever no foreground window
    // is known, as 0 == 0.
    return window != 0 && foregroundWindow() == window;
}

std::optional<QMargins> WindowSystem::windowFrame(const QWidget* window, bool)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    // Margins of 0 on all four sides count as not known, so a window without a frame also gives
    // nullopt.
    if (!handle || !handle->isVisible() || handle->frameMargins().isNull())
        return std::nullopt;
    return handle->frameMargins();
}

bool WindowSystem::watchFrame(const QWidget*, std::function<void()>) { return false; }

void WindowSystem::placeFrame(QWidget*, const QPoint&) {}

QWidget* WindowSystem::setStaysOnTopFlag(QWidget* window, bool topmost)
{
    if (!window)
        return nullptr;
    QWidget* top = window->window();
    Qt::WindowFlags flags = top->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (flags != top->windowFlags()) {
        // QWidget::setWindowFlags would hide a shown window; the QWindow takes
        // the flag in place, and puts the state on the window whenever it is
        // mapped again.
        top->overrideWindowFlags(flags);
        // Before the native window exists there is no QWindow, and the widget's own flags carry
        // the change.
        if (QWindow* handle = top->windowHandle())
            handle->setFlags(flags);
    }
    return top;
}

}  // namespace palquin::platform
