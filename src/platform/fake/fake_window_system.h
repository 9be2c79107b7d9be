#pragma once
// A window system for tests: it records what the windows asked of it and
// answers what the test scripted.

#include "platform/window_system.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

#include <optional>

namespace palquin::platform {

class FakeWindowSystem : public WindowSystem {
public:
    FakeWindowSystem();
    ~FakeWindowSystem() override;

    // --- Scripted by the test ---
    WindowHandle foreground = 0;  // what foregroundWindow() answers
    WindowHandle underPointer = 0;  // what windowAt() answers
    QPoint pointer;  // what pointerPosition() answers
    // What pointerOverOwnWindow() answers, as a Wayland session tells it
    // from enter and leave events; unset: whether underPointer is ours.
    std::optional<bool> pointerOverOwn;
    bool keepsWindowsOnTop = true;  // what keepsOnTop() answers
    // Whether watchForeground() takes the watch; then tellForeground() runs it.
    bool tellsForegroundChanges = false;
    QSet<WindowHandle> existingWindows;  // what bringToForeground() accepts
    bool pasteSupported = true;
    PasteRemedy remedy = PasteRemedy::Unknown;  // what pasteRemedy() answers
    // Whether a window brought forward becomes the foreground window.
    bool foregroundFollowsActivation = true;
    // The window that holds the keyboard, when it is not the foreground one
    // (a window manager naming active a window that never takes the focus).
    std::optional<WindowHandle> keyboardHolder;

    // Sets the foreground window and, when watched, tells of the change.
    void tellForeground(WindowHandle window);

    // What windowFrame() answers for a shown window; unset: the frame Qt
    // knows of it.
    std::optional<QMargins> frame;
    // Whether watchFrame() takes the watch; then tellFrame() runs it.
    bool tellsFrameChanges = false;
    // Sets the frame and, when watched, tells of the change.
    void tellFrame(const QMargins& margins);

    // --- Recorded ---
    QList<WindowHandle> broughtForward;
    int pastesSent = 0;
    // Milliseconds on a monotonic clock, as the paste's timers run.
    qint64 msAtLastBring = 0;
    qint64 msAtLastPaste = 0;
    QList<QPair<const QWidget*, bool>> topmostRequests;
    int frameReads = 0;  // calls of windowFrame()

    // --- WindowSystem ---
    WindowHandle foregroundWindow() override;
    bool watchForeground(std::function<void()> changed) override;
    bool bringToForeground(WindowHandle window) override;
    bool holdsKeyboard(WindowHandle window) override;
    bool canPaste() const override;
    PasteRemedy pasteRemedy() const override { return remedy; }
    bool sendPaste() override;
    QPoint pointerPosition() override;
    WindowHandle windowAt(const QPoint& screenPos) override;
    bool pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows) override;
    WindowHandle handleOf(const QWidget* widget) override;
    void setTopmost(QWidget* window, bool topmost) override;
    bool keepsOnTop() const override { return keepsWindowsOnTop; }
    std::optional<QMargins> windowFrame(const QWidget* window, bool ask) override;
    bool watchFrame(const QWidget* window, std::function<void()> changed) override;

private:
    QElapsedTimer clock_;
    std::function<void()> foregroundChanged_;
    std::function<void()> frameChanged_;
    QHash<const QWidget*, WindowHandle> handles_;
    WindowHandle nextHandle_ = 0x1000;
};

}  // namespace palquin::platform
