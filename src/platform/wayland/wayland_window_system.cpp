#include "platform/wayland/wayland_window_system.h"

#include "log/log.h"
#include "platform/wayland/compositor.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace palquin::platform {

namespace {

// A window we fixed in size until the compositor has mapped it gets its own
// limits back at the latest this long after its first frame went out.
constexpr int kFloatFallbackMs = 1000;

}  // namespace

// Follows the pointer into and out of our windows, and floats our top-level
// windows on a tiling compositor.
//
// A tiling compositor (sway, for one) floats a window whose least and
// greatest size are equal when it maps it, and leaves it floating: so each
// main window goes on screen fixed at its own size, and gets its own limits
// back once the compositor lists it. The map is the window's first frame,
// which on a loaded machine comes long after the show: the fallback for a
// compositor that lists nothing counts from that frame, so the limits never
// go out ahead of it.
class WaylandWindowSystem::Watch : public QObject {
public:
    explicit Watch(const WaylandWindowSystem& windows) : windows_(windows)
    {
        qApp->installEventFilter(this);
    }
    ~Watch() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    bool pointerOver() const { return under_ && under_->isVisible(); }

    // Our windows the compositor now lists get their own limits back. Qt may
    // add the program's name to a title; a window closing may still be listed.
    void releaseListed()
    {
        for (qsizetype i = fixed_.size(); i-- > 0;) {
            QWidget* widget = fixed_[i];
            if (!widget || windows_.ownListed(widget->windowTitle())) {
                release(widget);
                fixed_.removeAt(i);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::Enter:
                if (auto* window = qobject_cast<QWindow*>(watched))
                    under_ = window;
                break;
            case QEvent::Leave:
                if (auto* window = qobject_cast<QWindow*>(watched); window && window == under_)
                    under_ = nullptr;
                break;
            case QEvent::Show:
                if (auto* widget = qobject_cast<QWidget*>(watched))
                    fixUntilListed(widget);
                break;
            case QEvent::Expose:
                // Qt draws and sends the first frame as it handles this.
                if (auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed())
                    releaseAfterFirstFrame(window);
                break;
            default:
                break;
        }
        return false;
    }

private:
    void fixUntilListed(QWidget* widget)
    {
        // Only a window of its own, the first time: dialogs and message
        // boxes, which have a parent, float anyway.
        if (!widget->isWindow() || widget->parentWidget() || widget->windowType() != Qt::Window
            || widget->property(kFloated).toBool())
            return;
        QWindow* window = widget->windowHandle();
        if (!window)
            return;
        widget->setProperty(kFloated, true);
        window->setMinimumSize(widget->size());
        window->setMaximumSize(widget->size());
        fixed_.append(widget);
    }

    void releaseAfterFirstFrame(const QWindow* window)
    {
        for (const QPointer<QWidget>& held : std::as_const(fixed_)) {
            QWidget* widget = held.data();
            if (!widget || widget->windowHandle() != window || widget->property(kFramed).toBool())
                continue;
            widget->setProperty(kFramed, true);
            QTimer::singleShot(kFloatFallbackMs, this, [this, widget] {
                // Still listed is still there: a widget gone is null in the list.
                if (fixed_.removeAll(widget) > 0)
                    release(widget);
            });
        }
    }

    static void release(QWidget* widget)
    {
        if (!widget || !widget->windowHandle())
            return;
        widget->windowHandle()->setMinimumSize(widget->minimumSize());
        widget->windowHandle()->setMaximumSize(widget->maximumSize());
    }

    static constexpr char kFloated[] = "palquinFloated";
    static constexpr char kFramed[] = "palquinFramed";
    const WaylandWindowSystem& windows_;
    QPointer<QWindow> under_;
    QList<QPointer<QWidget>> fixed_;
};

WaylandWindowSystem::WaylandWindowSystem(std::unique_ptr<wayland::Compositor> compositor,
                                         PasteRemedy remedy)
    : compositor_(std::move(compositor)),
      watch_(std::make_unique<Watch>(*this)),
      ownAppId_(wayland::applicationId()),
      remedy_(remedy)
{
    if (compositor_) {
        QObject::connect(compositor_.get(), &wayland::Compositor::toplevelsChanged, watch_.get(),
                         [this] {
                             watch_->releaseListed();
                             keepAsWished();
                             placeAsWished();
                         });
        // Queued: the reports come in the middle of reading the connection,
        // which the reader of the foreground window reads again.
        QObject::connect(
            compositor_.get(), &wayland::Compositor::toplevelsChanged, watch_.get(),
            [this] {
                if (foregroundChanged_)
                    foregroundChanged_();
            },
            Qt::QueuedConnection);
    }
}

WaylandWindowSystem::~WaylandWindowSystem() = default;

bool WaylandWindowSystem::isOwn(quint32 toplevel) const
{
    const auto it = compositor_->toplevels().find(toplevel);
    return it != compositor_->toplevels().end() && it->second.appId == ownAppId_;
}

bool WaylandWindowSystem::ownListed(const QString& title) const { return ownListedAs(title) != 0; }

// Qt may add the program's name to a title.
quint32 WaylandWindowSystem::ownListedAs(const QString& title) const
{
    if (!compositor_)
        return 0;
    for (const auto& [number, toplevel] : compositor_->toplevels()) {
        if (toplevel.appId == ownAppId_ && toplevel.title.startsWith(title))
            return number;
    }
    return 0;
}

WindowHandle WaylandWindowSystem::foregroundWindow()
{
    if (!compositor_)
        return 0;
    compositor_->update();
    const quint32 active = compositor_->activated();
    if (!active)
        return 0;
    return isOwn(active) ? kOwnWindow : active;
}

bool WaylandWindowSystem::watchForeground(std::function<void()> changed)
{
    const bool tells = compositor_ && compositor_->listsToplevels();
    foregroundChanged_ = tells ? std::move(changed) : std::function<void()>();
    return tells && foregroundChanged_;
}

bool WaylandWindowSystem::bringToForeground(WindowHandle window)
{
    if (!compositor_ || !window || window == kOwnWindow || isOwn(window))
        return false;
    // The clipboard was set through Qt's own connection a moment ago, and Qt
    // sends its requests only when its event loop is about to wait. A
    // compositor that takes the clipboard only from the window with the
    // keyboard (KWin) must read it before the activation moves the keyboard
    // away: so Qt's requests go out first (it flushes them on the
    // dispatcher's aboutToBlock), and a round trip here lets the compositor
    // read them before our activation. The round trip is not waited for: a
    // compositor that stopped answering must not hold the window.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        emit dispatcher->aboutToBlock();
    if (!compositor_->toplevels().count(window))
        return false;
    compositor_->whenCaughtUp([this, window] {
        if (!compositor_->activate(window))
            qCWarning(logWindow, "Wayland: window 0x%x not brought forward", window);
    });
    return true;
}

WindowHandle WaylandWindowSystem::windowAt(const QPoint&) { return 0; }

QPoint WaylandWindowSystem::pointerPosition() { return QCursor::pos(); }

bool WaylandWindowSystem::pointerOverOwnWindow(const QVector<WindowHandle>&)
{
    return watch_->pointerOver();
}

WindowHandle WaylandWindowSystem::handleOf(const QWidget* widget)
{
    if (!widget)
        return 0;
    const QWindow* window = widget->window()->windowHandle();
    return window && window->handle() ? kOwnWindow : 0;
}

void WaylandWindowSystem::setTopmost(QWidget* window, bool topmost)
{
    QWidget* top = setStaysOnTopFlag(window, topmost);
    if (!top || !keepsOnTop())
        return;
    aboveWishes_.removeIf([top](const auto& wish) { return !wish.first || wish.first == top; });
    aboveWishes_.append({top, topmost});
    keepAsWished();
}

bool WaylandWindowSystem::keepsOnTop() const { return compositor_ && compositor_->keepsAbove(); }

// A window is known to the compositor by its application id and title only;
// Qt may add the program's name to a title.
void WaylandWindowSystem::keepAsWished()
{
    for (const auto& [widget, above] : std::as_const(aboveWishes_)) {
        if (!widget)
            continue;
        const QString title = widget->windowTitle();
        for (const auto& [number, toplevel] : compositor_->toplevels()) {
            if (toplevel.appId == ownAppId_ && toplevel.title.startsWith(title)
                && toplevel.keptAbove != above)
                compositor_->keepAbove(number, above);
        }
    }
}

void WaylandWindowSystem::placeFrame(QWidget* window, const QPoint& topLeft)
{
    if (!window || !compositor_)
        return;
    QWidget* top = window->window();
    placeWishes_.removeIf([top](const auto& wish) { return !wish.first || wish.first == top; });
    placeWishes_.append({top, topLeft});
    placeAsWished();
}

void WaylandWindowSystem::placeAsWished()
{
    for (qsizetype i = placeWishes_.size(); i-- > 0;) {
        const auto& [widget, topLeft] = placeWishes_[i];
        const quint32 number = widget ? ownListedAs(widget->windowTitle()) : 0;
        if (!widget || (number && compositor_->moveFrame(number, topLeft)))
            placeWishes_.removeAt(i);
    }
}

bool WaylandWindowSystem::canPaste() const
{
    return compositor_ && compositor_->listsToplevels() && compositor_->takesKeys();
}

bool WaylandWindowSystem::sendPaste() { return canPaste() && compositor_->sendCtrlV(); }

}  // namespace palquin::platform
