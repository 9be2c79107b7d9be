#include "platform/x11/x11_window_system.h"

#include "platform/x11/server.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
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

// What Qt's own events tell: the time of the user's last button or key, for
// the activation the gesture asks for, and the changes of the active window
// hint and of a window's frame, handed on.
class X11WindowSystem::Events : public QAbstractNativeEventFilter {
public:
    explicit Events(const x11::Server& server) : server_(server)
    {
        qApp->installNativeEventFilter(this);
    }
    ~Events() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    unsigned long userTime = 0;
    std::function<void()> activeChanged;
    QPointer<const QWidget> frameWindow;
    std::function<void()> frameChanged;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        if (const unsigned long time = x11::Server::userTimeOf(message))
            userTime = time;
        // Queued: the reader asks the server again, which it may not do in
        // the middle of Qt's reading of events.
        else if (activeChanged && server_.isActiveWindowChange(message))
            QMetaObject::invokeMethod(qApp, activeChanged, Qt::QueuedConnection);
        // The window asked of each time: Qt gives the window a new X11
        // window when its stay-on-top flag changes.
        else if (const x11::XWindow changed = frameChanged ? server_.frameChangeOf(message) : 0;
                 changed && frameWindow && changed == nativeWindowOf(frameWindow))
            QMetaObject::invokeMethod(qApp, frameChanged, Qt::QueuedConnection);
        return false;
    }

private:
    const x11::Server& server_;
};

X11WindowSystem::X11WindowSystem() : server_(x11::Server::forQtDisplay())
{
    if (server_ && qApp)
        events_ = std::make_unique<Events>(*server_);
}

X11WindowSystem::~X11WindowSystem() = default;

WindowHandle X11WindowSystem::foregroundWindow()
{
    return server_ ? static_cast<WindowHandle>(server_->activeWindow()) : 0;
}

bool X11WindowSystem::watchForeground(std::function<void()> changed)
{
    if (!events_)
        return false;
    events_->activeChanged = nullptr;
    if (!changed || !server_->watchActiveWindow())
        return false;
    events_->activeChanged = std::move(changed);
    return true;
}

bool X11WindowSystem::bringToForeground(WindowHandle window)
{
    return server_ && window && server_->activate(window, events_ ? events_->userTime : 0);
}

bool X11WindowSystem::holdsKeyboard(WindowHandle window)
{
    return server_ && window && server_->focusWithin(window);
}

WindowHandle X11WindowSystem::windowAt(const QPoint& screenPos)
{
    return server_ ? static_cast<WindowHandle>(server_->windowAt(toNative(screenPos))) : 0;
}

QPoint X11WindowSystem::pointerPosition()
{
    return server_ ? toGlobal(server_->pointer()) : QPoint();
}

WindowHandle X11WindowSystem::handleOf(const QWidget* widget)
{
    if (!server_ || !widget)
        return 0;
    return static_cast<WindowHandle>(nativeWindowOf(widget));
}

void X11WindowSystem::setTopmost(QWidget* window, bool topmost)
{
    QWidget* top = setStaysOnTopFlag(window, topmost);
    if (top && server_)
        server_->keepAbove(nativeWindowOf(top), topmost);
}

std::optional<QMargins> X11WindowSystem::windowFrame(const QWidget* window, bool ask)
{
    // A window manager answers within a few milliseconds; one that does not
    // leaves the frame to be learnt once the window is shown.
    constexpr int kFrameAnswerMs = 250;
    if (!server_)
        return WindowSystem::windowFrame(window, ask);
    const WId native = window ? nativeWindowOf(window) : 0;
    if (!native)
        return std::nullopt;
    const auto extents = server_->frameExtents(native, ask ? kFrameAnswerMs : 0);
    if (!extents)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatioF();
    auto scaled = [ratio](long pixels) { return qRound(qreal(pixels) / ratio); };
    return QMargins(scaled(extents->left), scaled(extents->top), scaled(extents->right),
                    scaled(extents->bottom));
}

bool X11WindowSystem::watchFrame(const QWidget* window, std::function<void()> changed)
{
    if (!events_)
        return false;
    const bool watching = window && changed && server_->publishesFrames();
    events_->frameWindow = watching ? window : nullptr;
    events_->frameChanged = watching ? std::move(changed) : std::function<void()>();
    return watching;
}

bool X11WindowSystem::canPaste() const { return server_ && server_->canSendKeys(); }

bool X11WindowSystem::sendPaste() { return server_ && server_->sendCtrlV(); }

std::unique_ptr<WindowSystem> createX11WindowSystem()
{
    return std::make_unique<X11WindowSystem>();
}

}  // namespace palquin::platform
