#pragma once
// A platform for tests: it records what the windows asked of it and answers
// what the test scripted. The data file lives in a folder the test chooses.

#include "platform/secret/memory_keystore.h"
#include "platform/platform.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace palquin::platform {

class FakePlatform : public Platform {
public:
    FakePlatform();
    ~FakePlatform() override;

    // --- Scripted by the test ---
    QString folder;                        // the "executable's" folder
    WindowHandle foreground = 0;           // what foregroundWindow() answers
    WindowHandle underPointer = 0;         // what windowAt() answers
    QPoint pointer;                        // what pointerPosition() answers
    // What pointerOverOwnWindow() answers, as a Wayland session tells it
    // from enter and leave events; unset: whether underPointer is ours.
    std::optional<bool> pointerOverOwn;
    bool keepsWindowsOnTop = true;         // what keepsOnTop() answers
    QSet<WindowHandle> existingWindows;    // what isWindow() and bringToForeground() accept
    bool pasteSupported = true;
    // Whether a window brought forward becomes the foreground window.
    bool foregroundFollowsActivation = true;
    SoleCopyClaim soleCopy;                // what claimSoleCopy() answers
    // Each read of the clock advances it by this much, so busy waits end.
    quint32 tickStep = 1;

    // --- Recorded ---
    QList<WindowHandle> broughtForward;
    int pastesSent = 0;
    quint32 tickAtLastBring = 0;
    quint32 tickAtLastPaste = 0;
    QString clipboard;
    ClipboardKind clipboardKind = ClipboardKind::Plain;
    int clipboardClears = 0;
    QList<QPair<const QWidget*, bool>> topmostRequests;
    QList<QUrl> openedUrls;
    quint32 tick = 0;
    int sleptMs = 0;

    MemoryKeyStore keys;

    // --- Platform ---
    QString executableFolder() const override;
    WindowHandle foregroundWindow() override;
    bool bringToForeground(WindowHandle window) override;
    WindowHandle windowAt(const QPoint& screenPos) override;
    QPoint pointerPosition() override;
    bool pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows) override;
    bool isWindow(WindowHandle window) override;
    WindowHandle handleOf(const QWidget* widget) override;
    void setTopmost(QWidget* window, bool topmost) override;
    bool keepsOnTop() const override { return keepsWindowsOnTop; }
    bool canPaste() const override;
    bool sendPaste() override;
    void clearClipboard() override;
    void setClipboardText(const QString& text, ClipboardKind kind) override;
    QString clipboardText() override;
    void clearPassFromClipboard() override;
    quint32 tickCount() override;
    void sleepMs(int milliseconds) override;
    SoleCopyClaim claimSoleCopy() override;
    bool openUrl(const QUrl& url) override;
    KeyStore& keyStore() override;

private:
    QHash<const QWidget*, WindowHandle> handles_;
    WindowHandle nextHandle_ = 0x1000;
};

// Installs a FakePlatform as the current platform for the life of a test.
class ScopedFakePlatform {
public:
    ScopedFakePlatform();
    ~ScopedFakePlatform();
    FakePlatform* operator->() { return &fake_; }
    FakePlatform& operator*() { return fake_; }

private:
    FakePlatform fake_;
};

}  // namespace palquin::platform
