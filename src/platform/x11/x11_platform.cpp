#include "platform/x11/x11_platform.h"

#include "platform/keystore.h"
#include "platform/sole_copy.h"
#include "platform/system_platform.h"
#include "platform/x11/window_system.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <time.h>

namespace palquin::platform {

namespace {

// Clipboard history managers leave an entry with this type out of their list.
constexpr char kPasswordHintType[] = "x-kde-passwordManagerHint";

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

SystemPlatform::SystemPlatform() : x11_(x11::WindowSystem::forQtDisplay()) {}

SystemPlatform::~SystemPlatform() = default;

QString SystemPlatform::executableFolder() const
{
    return QCoreApplication::applicationDirPath();
}

WindowHandle SystemPlatform::foregroundWindow()
{
    return x11_ ? static_cast<WindowHandle>(x11_->activeWindow()) : 0;
}

bool SystemPlatform::bringToForeground(WindowHandle window)
{
    return x11_ && window && x11_->activate(window);
}

WindowHandle SystemPlatform::windowAt(const QPoint& screenPos)
{
    return x11_ ? static_cast<WindowHandle>(x11_->windowAt(toNative(screenPos))) : 0;
}

QPoint SystemPlatform::pointerPosition()
{
    return x11_ ? toGlobal(x11_->pointer()) : QPoint();
}

bool SystemPlatform::isWindow(WindowHandle window)
{
    return x11_ && x11_->exists(window);
}

WindowHandle SystemPlatform::handleOf(const QWidget* widget)
{
    if (!x11_ || !widget)
        return 0;
    return static_cast<WindowHandle>(nativeWindowOf(widget));
}

void SystemPlatform::setTopmost(QWidget* window, bool topmost)
{
    if (!window)
        return;
    QWidget* top = window->window();
    Qt::WindowFlags flags = top->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (flags != top->windowFlags()) {
        // QWidget::setWindowFlags would hide a shown window; the QWindow takes
        // the flag in place, and puts the state on the window whenever it is
        // mapped again.
        top->overrideWindowFlags(flags);
        if (QWindow* handle = top->windowHandle())
            handle->setFlags(flags);
    }
    if (x11_)
        x11_->keepAbove(nativeWindowOf(top), topmost);
}

std::optional<QMargins> SystemPlatform::windowFrame(const QWidget* window, bool ask)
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

bool SystemPlatform::canPaste() const
{
    return x11_ && x11_->canSendKeys();
}

bool SystemPlatform::sendPaste()
{
    return x11_ && x11_->sendCtrlV();
}

void SystemPlatform::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

void SystemPlatform::setClipboardText(const QString& text, ClipboardKind kind)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (kind == ClipboardKind::Secret)
        data->setData(QLatin1String(kPasswordHintType), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
}

QString SystemPlatform::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void SystemPlatform::clearPassFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (clipboard->ownsClipboard() && data && data->hasFormat(QLatin1String(kPasswordHintType)))
        clipboard->clear();
}

quint32 SystemPlatform::tickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps like a 32-bit millisecond counter; callers compare differences.
    return static_cast<quint32>(static_cast<quint64>(now.tv_sec) * 1000u +
                                static_cast<quint64>(now.tv_nsec) / 1000000u);
}

void SystemPlatform::sleepMs(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

bool SystemPlatform::claimSoleCopy()
{
    return palquin::platform::claimSoleCopy(executableFolder());
}

bool SystemPlatform::openUrl(const QUrl& url)
{
    if (!isWebPage(url))
        return false;
    return QDesktopServices::openUrl(url);
}

KeyStore& SystemPlatform::keyStore()
{
    if (!keyStore_)
        keyStore_ = createKeychainKeyStore();
    return *keyStore_;
}

std::unique_ptr<Platform> createSystemPlatform()
{
    return std::make_unique<SystemPlatform>();
}

}  // namespace palquin::platform
