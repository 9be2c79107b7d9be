/*
 * Answers questions about windows from fields the test sets, and records the requests made of it.
 * The foreground field ties the calls together: bringToForeground() and tellForeground() write it,
 * foregroundWindow() and holdsKeyboard() read it. Change callbacks run only from the two tell
 * methods, within the call, and only when a watch was taken.
 */
#include "platform/fake/fake_window_system.h"

#include <QWidget>

namespace palquin::platform {

FakeWindowSystem::FakeWindowSystem() { clock_.start(); }

FakeWindowSystem::~FakeWindowSystem() = default;

WindowHandle FakeWindowSystem::foregroundWindow() { return foreground; }

bool FakeWindowSystem::watchForeground(std::function<void()> changed)
{
    // A refused watch stores an empty function, which also drops the callback held before.
    foregroundChanged_ = tellsForegroundChanges ? std::move(changed) : std::function<void()>();
    return bool(foregroundChanged_);
}

void FakeWindowSystem::tellForeground(WindowHandle window)
{
    // Set before the callback runs, so that a callback asking for the foreground window gets the
    // new one.
    foreground = window;
    if (foregroundChanged_)
        foregroundChanged_();
}

bool FakeWindowSystem::bringToForeground(WindowHandle window)
{
    if (window == 0 || !existingWindows.contains(window))
        return false;
    broughtForward.append(window);
    msAtLastBring = clock_.elapsed();
    // The watcher is not told of this change; a test that wants the callback run uses
    // tellForeground().
    if (foregroundFollowsActivation)
        foreground = window;
    return true;
}

bool FakeWindowSystem::holdsKeyboard(WindowHandle window)
{
    // A set keyboardHolder wins: with foreground 5 and keyboardHolder 7, only window 7 holds the
    // keyboard.
    return window != 0 && keyboardHolder.value_or(foreground) == window;
}

bool FakeWindowSystem::canPaste() const { return pasteSupported; }

bool FakeWindowSystem::sendPaste()
{
    if (!pasteSupported)
        return false;
    ++pastesSent;
    msAtLastPaste = clock_.elapsed();
    return true;
}

QPoint FakeWindowSystem::pointerPosition() { return pointer; }

WindowHandle FakeWindowSystem::windowAt(const QPoint&) { return underPointer; }

bool FakeWindowSystem::pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows)
{
    return pointerOverOwn ? *pointerOverOwn : WindowSystem::pointerOverOwnWindow(ownWindows);
}

WindowHandle FakeWindowSystem::handleOf(const QWidget* widget)
{
    if (!widget)
        return 0;
    auto it = handles_.find(widget);
    // Numbers go out in the order of first asking: the first widget gets 0x1000, the next 0x1001,
    // and a later call for either finds the same number again.
    if (it == handles_.end())
        it = handles_.insert(widget, nextHandle_++);
    return *it;
}

void FakeWindowSystem::setTopmost(QWidget* window, bool topmost)
{
    topmostRequests.append({window, topmost});
}

std::optional<QMargins> FakeWindowSystem::windowFrame(const QWidget* window, bool ask)
{
    // Counted before the test below, so a read that falls back to the base class counts too.
    ++frameReads;
    if (frame && window && window->isVisible())
        return frame;
    return WindowSystem::windowFrame(window, ask);
}

bool FakeWindowSystem::watchFrame(const QWidget* window, std::function<void()> changed)
{
    // There is one slot for all windows: a new watch replaces the last one, and a null window ends
    // it.
    frameChanged_ = tellsFrameChanges && window ? std::move(changed) : std::function<void()>();
    return bool(frameChanged_);
}

void FakeWindowSystem::tellFrame(const QMargins& margins)
{
    frame = margins;
    if (frameChanged_)
        frameChanged_();
}

}  // namespace palquin::platform
