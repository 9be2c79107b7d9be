#pragma once
// The X server as the X11 window system asks it: the active window,
// activation, the window under a point, stacking state and synthesised keys. Positions here
// are X11 pixels of the root window; the caller converts from Qt's.
//
// Xlib's headers stay out of here: their macros (None, Bool, KeyPress, ...)
// collide with Qt's names.

#include <QPoint>

#include <memory>
#include <optional>

struct _XDisplay;
struct xcb_connection_t;

namespace palquin::platform::x11 {

using XWindow = unsigned long;  // Xlib's Window

class ServerClock;

class Server {
public:
    // The display Qt itself runs on; nullptr when Qt's platform is not X11.
    static std::unique_ptr<Server> forQtDisplay();

    // `connection` is the display's own XCB connection, when there is one:
    // reading the active window then takes one round trip instead of six.
    explicit Server(_XDisplay* display, xcb_connection_t* connection = nullptr);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The client window (the one Qt and other toolkits create) that has the
    // focus; 0 when none.
    XWindow activeWindow();
    // Has the server tell this client of each change of the root's active
    // window hint. False, and nothing asked, when no window manager keeps it.
    bool watchActiveWindow();
    // Whether an event of Qt's XCB connection is such a change.
    bool isActiveWindowChange(const void* xcbEvent) const;
    // Whether a window manager publishes the frames it draws, so that a
    // change of one is heard of.
    bool publishesFrames();
    // The window whose published frame an event of Qt's XCB connection
    // changes (Qt has the server report property changes of its windows);
    // 0 for any other event.
    XWindow frameChangeOf(const void* xcbEvent) const;
    // The server time of a button or key event of Qt's XCB connection; 0 for
    // any other event.
    static unsigned long userTimeOf(const void* xcbEvent);
    // Asks for `window` to be activated, for the user's gesture at the
    // server time `userTime` (0: the time now, read on a second connection).
    // False when it is gone or the request failed; whether the window
    // manager complies is seen later, through activeWindow().
    bool activate(XWindow window, unsigned long userTime = 0);
    // Whether the input focus is on `window` or on a window inside it.
    bool focusWithin(XWindow window);
    // The client window of the top-level window under a point; the root
    // window over the bare desktop; 0 when the display fails.
    XWindow windowAt(QPoint rootPos);
    QPoint pointer();
    // Puts a top-level window into or out of the window manager's "above"
    // layer; without a window manager that keeps it, only raises it.
    void keepAbove(XWindow window, bool above);

    // The frame the window manager has published for a client window, in
    // X11 pixels; nullopt while there is none. With `waitMs` > 0 and none
    // published yet, asks the window manager for it (it answers for a
    // window not yet mapped too) and waits up to that long.
    struct FrameExtents {
        long left, right, top, bottom;
    };
    std::optional<FrameExtents> frameExtents(XWindow window, int waitMs);

    bool canSendKeys() const { return hasXTest_; }
    // Releases every modifier key still down, then types Ctrl+V, and returns
    // once the server has processed the events.
    bool sendCtrlV();

private:
    bool wmSupports(unsigned long atom);
    std::optional<XWindow> activeWindowFromWm();
    bool hasWmState(XWindow window);
    XWindow clientBelow(XWindow topLevel, int depth = 0);
    XWindow topLevelOf(XWindow window);
    unsigned char keycodeOf(unsigned long keysym);

    _XDisplay* display_;
    xcb_connection_t* connection_ = nullptr;
    XWindow root_;
    XWindow lastWmCheck_ = 0;  // the window manager's check window, as last seen
    bool hasXTest_ = false;
    std::unique_ptr<ServerClock> clock_;
    struct Atoms;
    std::unique_ptr<Atoms> atoms_;
};

}  // namespace palquin::platform::x11
