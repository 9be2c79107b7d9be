#include "platform/fake/fake_platform.h"

namespace palquin::platform {

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

QString FakePlatform::executableFolder() const { return folder; }

WindowHandle FakePlatform::foregroundWindow() { return foreground; }

bool FakePlatform::bringToForeground(WindowHandle window)
{
    if (window == 0 || !existingWindows.contains(window))
        return false;
    broughtForward.append(window);
    tickAtLastBring = tick;
    if (foregroundFollowsActivation)
        foreground = window;
    return true;
}

WindowHandle FakePlatform::windowAt(const QPoint&) { return underPointer; }

QPoint FakePlatform::pointerPosition() { return pointer; }

bool FakePlatform::pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows)
{
    return pointerOverOwn ? *pointerOverOwn : Platform::pointerOverOwnWindow(ownWindows);
}

bool FakePlatform::isWindow(WindowHandle window)
{
    return window != 0 && (existingWindows.contains(window) ||
                           std::find(handles_.cbegin(), handles_.cend(), window) != handles_.cend());
}

WindowHandle FakePlatform::handleOf(const QWidget* widget)
{
    if (!widget)
        return 0;
    auto it = handles_.find(widget);
    if (it == handles_.end())
        it = handles_.insert(widget, nextHandle_++);
    return *it;
}

void FakePlatform::setTopmost(QWidget* window, bool topmost)
{
    topmostRequests.append({window, topmost});
}

bool FakePlatform::canPaste() const { return pasteSupported; }

bool FakePlatform::sendPaste()
{
    if (!pasteSupported)
        return false;
    ++pastesSent;
    tickAtLastPaste = tick;
    return true;
}

void FakePlatform::clearClipboard()
{
    clipboard.clear();
    clipboardKind = ClipboardKind::Plain;
    ++clipboardClears;
}

void FakePlatform::setClipboardText(const QString& text, ClipboardKind kind)
{
    clipboard = text;
    clipboardKind = kind;
}

QString FakePlatform::clipboardText() { return clipboard; }

void FakePlatform::clearPassFromClipboard()
{
    if (clipboardKind == ClipboardKind::Secret)
        clearClipboard();
}

quint32 FakePlatform::tickCount()
{
    tick += tickStep;
    return tick;
}

void FakePlatform::sleepMs(int milliseconds)
{
    sleptMs += milliseconds;
    tick += quint32(milliseconds);
}

SoleCopyClaim FakePlatform::claimSoleCopy() { return soleCopy; }

bool FakePlatform::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return true;
}

KeyStore& FakePlatform::keyStore() { return keys; }

ScopedFakePlatform::ScopedFakePlatform() { setCurrent(&fake_); }

ScopedFakePlatform::~ScopedFakePlatform() { setCurrent(nullptr); }

}  // namespace palquin::platform
