#pragma once
// Every service the windows need from the system, behind one interface.
// The windows reach the window system, the clipboard, the keyring and the
// browser only through here; the data file goes through data/ini.h, which
// uses the profile-file engine of profile/profile.h.

#include <QMargins>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <QVector>
#include <QtGlobal>

#include <optional>

class QWidget;

namespace palquin::platform {

class KeyStore;

// A top-level window of the window system; 0 is "no window".
using WindowHandle = quint32;

enum class ClipboardKind {
    Plain,   // an ID or other text
    Secret,  // a Pass: marked so that clipboard history managers skip it
};

// What a start is told when it claims the right to run.
struct SoleCopyClaim {
    enum Outcome {
        Claimed,          // this copy runs (also when the folder takes no lock at all)
        AnotherCopyRuns,  // a running copy of the same folder holds the claim
        // Another user may write `place` (the program's folder or one it is
        // in): they could take the claim away and let two copies run.
        FolderOpenToOthers,
        // The lock file at `place` is not the plain file of the user's own
        // that a claim makes: a link, a pipe, a folder, another user's file.
        LockNotOurs,
    };
    Outcome outcome = Claimed;
    QString place;  // the folder or file to put right
};

class Platform {
public:
    virtual ~Platform() = default;

    // The folder of the running executable, without a trailing separator.
    virtual QString executableFolder() const = 0;

    // --- Window system ---------------------------------------------------
    // The window the user is working in; 0 when none is known.
    virtual WindowHandle foregroundWindow() = 0;
    // Asks for `window` to come to the front with the input focus. False
    // when it is 0, gone, or the request failed; whether it came forward is
    // seen through foregroundWindow().
    virtual bool bringToForeground(WindowHandle window) = 0;
    // The top-level window under a point in screen pixels; the desktop's
    // window over the bare desktop; 0 for none.
    virtual WindowHandle windowAt(const QPoint& screenPos) = 0;
    // The mouse pointer in screen pixels.
    virtual QPoint pointerPosition() = 0;
    // Whether the pointer is over one of the program's own windows, whose
    // handles are `ownWindows`. Where the window system can say what lies
    // under the pointer, one of them lies there; on Wayland, which cannot,
    // the answer comes from the pointer's enter and leave events.
    virtual bool pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows);
    virtual bool isWindow(WindowHandle window) = 0;
    // The handle by which the window system knows one of our widgets
    // (0 when it has none, as a widget not yet shown).
    virtual WindowHandle handleOf(const QWidget* widget) = 0;
    // Keeps a top-level window of ours above all others, or releases it.
    virtual void setTopmost(QWidget* window, bool topmost) = 0;
    // False where the window system keeps no window of a client above the
    // others (Wayland): setTopmost() then only marks the window.
    virtual bool keepsOnTop() const { return true; }
    // The frame the window manager draws around a top-level window of ours,
    // in the widget's pixels; nullopt while it is not known. With `ask`, for
    // a window not yet shown: asks the window manager for the frame it will
    // draw, and waits a bounded moment for the answer. By default, the frame
    // Qt knows of a shown window.
    virtual std::optional<QMargins> windowFrame(const QWidget* window, bool ask);

    // --- Keystrokes ------------------------------------------------------
    // False where synthesised keystrokes cannot reach other programs (no
    // X11 session, or a Wayland compositor without the protocols for it);
    // copying still works there.
    virtual bool canPaste() const = 0;
    // Sends Ctrl+V to the foreground window and returns once the window
    // system has taken it. False when nothing was sent.
    virtual bool sendPaste() = 0;

    // --- Clipboard -------------------------------------------------------
    virtual void clearClipboard() = 0;
    virtual void setClipboardText(const QString& text, ClipboardKind kind) = 0;
    virtual QString clipboardText() = 0;
    // At the program's end: a Pass it put on the clipboard and still owns is
    // taken off, so that no clipboard manager takes it over at exit.
    virtual void clearPassFromClipboard() = 0;

    // --- Clock -----------------------------------------------------------
    // Milliseconds on a monotonic counter.
    virtual quint32 tickCount() = 0;
    virtual void sleepMs(int milliseconds) = 0;

    // --- Running copy ----------------------------------------------------
    // Claims the right to run for the program's folder. The claim ends with
    // the process, however it ends.
    virtual SoleCopyClaim claimSoleCopy() = 0;

    // --- Browser ---------------------------------------------------------
    // Opens an http or https address in the user's default browser.
    virtual bool openUrl(const QUrl& url) = 0;

    // --- Secrets ---------------------------------------------------------
    // The per-user key that protects a stored Pass.
    virtual KeyStore& keyStore() = 0;
};

// The platform of this process: the session's in the program, a fake in tests.
Platform& current();
void setCurrent(Platform* platform);

// Only an http or https address with a host is a web page; anything else
// handed to the desktop's opener could start a program or open a file.
bool isWebPage(const QUrl& url);

}  // namespace palquin::platform
