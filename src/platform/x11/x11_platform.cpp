#include "platform/x11/x11_platform.h"

#include "platform/x11/x11_platform.h"
#include "platform/x11/window_system.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace palquin::platform {

namespace {

// Qt keeps each screen's top-left corner in X11 pixels and divides the rest
// of the screen by its device pixel ratio; these undo and redo that, so that
// our positions agree with QWidget::mapToGlobal at any scale.
QPoint toNative(const QPoint& global)
{
    const QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return global;
    const QPointF origin = screen->geometry().topLeft();
    return (origin + (QPointF(global) - origin) * screen->devicePixelRatio()).toPoint();
}

QPoint toGlobal(const QPoint& native)
{
    const QScreen* found = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const QRectF nativeArea(geometry.topLeft(),
                                QSizeF(geometry.size()) * screen->devicePixelRatio());
        if (nativeArea.contains(native)) {
            found = screen;
            break;
        }
    }
    if (!found)
        return native;
    const QPointF origin = found->geometry().topLeft();
    return (origin + (QPointF(native) - origin) / found->devicePixelRatio()).toPoint();
}

// The X11 window of a widget's top-level window, 0 before it has one. Asked of
// the QWindow each time: Qt replaces the X11 window at the next show after a
// change of the stay-on-top flag, and QWidget's own id goes stale then.
WId nativeWindowOf(const QWidget* widget)
{
    const QWindow* window = widget->window()->windowHandle();
    // handle() is the platform window; winId() would create one.
    return window && window->handle() ? window->winId() : 0;
}

}  // namespace

X11Platform::X11Platform() : x11_(x11::WindowSystem::forQtDisplay()) {}

X11Platform::~X11Platform() = default;

WindowHandle X11Platform::foregroundWindow()
{
    return x11_ ? static_cast<WindowHandle>(x11_->activeWindow()) : 0;
}

bool X11Platform::bringToForeground(WindowHandle window)
{
    return x11_ && window && x11_->activate(window);
}

WindowHandle X11Platform::windowAt(const QPoint& screenPos)
{
    return x11_ ? static_cast<WindowHandle>(x11_->windowAt(toNative(screenPos))) : 0;
}

QPoint X11Platform::pointerPosition()
{
    return x11_ ? toGlobal(x11_->pointer()) : QPoint();
}

bool X11Platform::isWindow(WindowHandle window)
{
    return x11_ && x11_->exists(window);
}

WindowHandle X11Platform::handleOf(const QWidget* widget)
{
    if (!x11_ || !widget)
        return 0;
    return static_cast<WindowHandle>(nativeWindowOf(widget));
}

void X11Platform::setTopmost(QWidget* window, bool topmost)
{
    QWidget* top = setStaysOnTopFlag(window, topmost);
    if (top && x11_)
        x11_->keepAbove(nativeWindowOf(top), topmost);
}

std::optional<QMargins> X11Platform::windowFrame(const QWidget* window, bool ask)
{
    // A window manager answers within a few milliseconds; one that does not
    // leaves the frame to be learnt once the window is shown.
    constexpr int kFrameAnswerMs = 250;
    if (!x11_)
        return Platform::windowFrame(window, ask);
    const WId native = window ? nativeWindowOf(window) : 0;
    if (!native)
        return std::nullopt;
    const auto extents = x11_->frameExtents(native, ask ? kFrameAnswerMs : 0);
    if (!extents)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatioF();
    auto scaled = [ratio](long pixels) { return qRound(qreal(pixels) / ratio); };
    return QMargins(scaled(extents->left), scaled(extents->top), scaled(extents->right),
                    scaled(extents->bottom));
}

bool X11Platform::canPaste() const
{
    return x11_ && x11_->canSendKeys();
}

bool X11Platform::sendPaste()
{
    return x11_ && x11_->sendCtrlV();
}

std::unique_ptr<Platform> createX11Platform()
{
    return std::make_unique<X11Platform>();
}

}  // namespace palquin::platform
