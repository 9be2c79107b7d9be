#pragma once
// What the windows need of the desktop's window system: the window the user
// works in, bringing it forward, the paste keystroke, the pointer, and
// keeping and framing our own windows. One back-end per desktop family,
// chosen at start (desktop.h): x11/; on Wayland, wayland/ for our own
// windows, with the compositor's family for the others' (wlroots/, kde/,
// gnome/ through the program's GNOME Shell extension).

#include <QMargins>
#include <QPoint>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace palquin::platform {

// A top-level window of the window system; 0 is "no window".
using WindowHandle = quint32;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window the user is working in; 0 when none is known.
    virtual WindowHandle foregroundWindow() = 0;
    // From now on calls `changed`, from the event loop, whenever the
    // foreground window may have changed; an empty one stops it. False where
    // the window system does not tell: the caller then looks on a clock.
    virtual bool watchForeground(std::function<void()> changed);
    // Asks for `window` to come to the front with the input focus. False
    // when it is 0, gone, or the request failed; whether it came forward is
    // seen through foregroundWindow().
    virtual bool bringToForeground(WindowHandle window) = 0;
    // Whether keys typed now reach `window`: it holds the keyboard focus.
    // By default, whether it is the foreground window; a window system that
    // can tell the keyboard's holder apart from what the window manager
    // names active (X11) asks for the holder.
    virtual bool holdsKeyboard(WindowHandle window);

    // False where synthesised keystrokes cannot reach other programs (no
    // X11 session, or a Wayland compositor without the protocols for it);
    // copying still works there.
    virtual bool canPaste() const = 0;
    // What the user can do about it where canPaste() is false.
    enum class PasteRemedy {
        Unknown,  // nothing the program knows of
        EnableShellExtension,  // GNOME Shell without the program's extension running for it
    };
    virtual PasteRemedy pasteRemedy() const { return PasteRemedy::Unknown; }
    // Sends Ctrl+V to the foreground window: on X11 it returns once the
    // server has taken it; on Wayland it does not wait for the compositor
    // (on GNOME the shell typed it already, as it brought the target
    // forward). False when nothing was sent.
    virtual bool sendPaste() = 0;

    // The mouse pointer in screen pixels.
    virtual QPoint pointerPosition() = 0;
    // The top-level window under a point in screen pixels; the desktop's
    // window over the bare desktop; 0 for none.
    virtual WindowHandle windowAt(const QPoint& screenPos) = 0;
    // Whether the pointer is over one of the program's own windows, whose
    // handles are `ownWindows`. Where the window system can say what lies
    // under the pointer, one of them lies there; on Wayland, which cannot,
    // the answer comes from the pointer's enter and leave events.
    virtual bool pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows);

    // The handle by which the window system knows one of our widgets
    // (0 when it has none, as a widget not yet shown).
    virtual WindowHandle handleOf(const QWidget* widget) = 0;
    // Keeps a top-level window of ours above all others, or releases it.
    virtual void setTopmost(QWidget* window, bool topmost) = 0;
    // False where the window system keeps no window of a client above the
    // others (Wayland): setTopmost() then only marks the window.
    virtual bool keepsOnTop() const { return true; }
    // Puts a top-level window of ours, about to be shown or just shown, with
    // its frame's top left corner at a point in screen pixels. By default
    // nothing: the window system takes the place Qt gives the window (X11);
    // a Wayland compositor places a window itself unless it is asked.
    virtual void placeFrame(QWidget* window, const QPoint& topLeft);
    // The frame the window manager draws around a top-level window of ours,
    // in the widget's pixels; nullopt while it is not known. With `ask`, for
    // a window not yet shown: asks the window manager for the frame it will
    // draw, and waits a bounded moment for the answer. By default, the frame
    // Qt knows of a shown window.
    virtual std::optional<QMargins> windowFrame(const QWidget* window, bool ask);
    // From now on calls `changed`, from the event loop, whenever the frame
    // around `window` (a top-level window of ours) may have changed; one
    // window at a time, an empty `changed` stops it. False where the window
    // system does not tell: the caller then looks again at a moment of its
    // own choosing, or when Qt reports the window moved or resized.
    virtual bool watchFrame(const QWidget* window, std::function<void()> changed);

protected:
    // Puts Qt's stay-on-top flag on the window holding `window`, or takes it
    // off, without hiding it; returns that window (nullptr for none).
    static QWidget* setStaysOnTopFlag(QWidget* window, bool topmost);
};

}  // namespace palquin::platform
