/*
 * Carries out the platform calls that need neither X11 nor Wayland, mostly as short steps over Qt.
 * Text set as secret carries an extra format, and clearPassFromClipboard() looks for that same
 * format to decide what to take off. The key store is the only state kept here between calls.
 */
#include "platform/desktop_platform.h"

#include "platform/secret/keystore.h"
#include "platform/sole_copy.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <time.h>

namespace palquin::platform {

namespace {

// Clipboard history managers leave an entry with this type out of their list.
constexpr char kPasswordHintType[] = "x-kde-passwordManagerHint";

}  // namespace

DesktopPlatform::DesktopPlatform() = default;

DesktopPlatform::~DesktopPlatform() = default;

QWidget* DesktopPlatform::setStaysOnTopFlag(QWidget* window, bool topmost)
{
    if (!window)
        return nullptr;
    // The flag counts only on a top-level window, so a child widget is traded for the window that
    // holds it.
    QWidget* top = window->window();
    Qt::WindowFlags flags = top->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (flags != top->windowFlags()) {
        // QWidget::setWindowFlags would hide a shown window; the QWindow takes
        // the flag in place, and puts the state on the window whenever it is
        // mapped again.
        top->overrideWindowFlags(flags);
        // A widget not yet created natively has no QWindow; the flags stored above then serve when
        // it is.
        if (QWindow* handle = top->windowHandle())
            handle->setFlags(flags);
    }
    return top;
}

QString DesktopPlatform::executableFolder() const
{
    return QCoreApplication::applicationDirPath();
}

void DesktopPlatform::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

void DesktopPlatform::setClipboardText(const QString& text, ClipboardKind kind)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (kind == ClipboardKind::Secret)
        data->setData(QLatin1String(kPasswordHintType), QByteArrayLiteral("secret"));
    // The clipboard owns the data from here on, so it is not deleted.
    QGuiApplication::clipboard()->setMimeData(data);
}

QString DesktopPlatform::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void DesktopPlatform::clearPassFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    // The format alone would not do, as another program's password may carry it too; that one is
    // left in place.
    if (clipboard->ownsClipboard() && data && data->hasFormat(QLatin1String(kPasswordHintType)))
        clipboard->clear();
}

quint32 DesktopPlatform::tickCount()
{
    // For example, 5 s and 250000000 ns give 5 * 1000 + 250 = 5250.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Wraps like a 32-bit millisecond counter; callers compare differences.
    return static_cast<quint32>(static_cast<quint64>(now.tv_sec) * 1000u +
                                static_cast<quint64>(now.tv_nsec) / 1000000u);
}

void DesktopPlatform::sleepMs(int milliseconds)
{
    // A negative wait cast to unsigned long would become a huge one, so it returns at once, like
    // zero. The sleep blocks the calling thread, and its event loop with it.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

SoleCopyClaim DesktopPlatform::claimSoleCopy()
{
    // The full name is needed: a bare claimSoleCopy would find this method, which takes no
    // argument, and not compile.
    return palquin::platform::claimSoleCopy(executableFolder());
}

bool DesktopPlatform::openUrl(const QUrl& url)
{
    if (!isWebPage(url))
        return false;
    return QDesktopServices::openUrl(url);
}

KeyStore& DesktopPlatform::keyStore()
{
    // Later calls get the same store, so the reference holds as long as this object does.
    if (!keyStore_)
        keyStore_ = createKeychainKeyStore();
    return *keyStore_;
}

}  // namespace palquin::platform
