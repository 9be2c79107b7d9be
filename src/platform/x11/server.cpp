#include "platform/x11/server.h"

#include "log/log.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

// After Qt: Xlib defines macros that Qt's headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace palquin::platform::x11 {

namespace {

// Frames are shallow (a frame, at most a wrapper, then the client); the bound
// keeps a search through another program's deep window tree short.
constexpr int kMaxSearchDepth = 4;
// A window tree deeper than this is not walked up any further.
constexpr int kMaxAncestors = 64;

constexpr long kSourcePager = 2;  // EWMH source indication: acting for the user
constexpr long kSourceApplication = 1;
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;

// Xlib's default error handler ends the process, and any window id we hold
// may belong to a window that has just closed. While a trap is alive, errors
// are recorded instead. Xlib sends the requests of Qt's display as checked
// ones, so their errors arrive here and not in Qt's event queue.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        XSync(display_, False);  // earlier errors belong to the handler before us
        errorCode_ = 0;
        previous_ = XSetErrorHandler(&ErrorTrap::record);
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed()
    {
        XSync(display_, False);
        return errorCode_ != 0;
    }

private:
    static int record(Display* display, XErrorEvent* error)
    {
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);  // local: no request
        qCWarning(logWindow, "X error %s on request %d.%d, resource 0x%lx (trapped)", text,
                  error->request_code, error->minor_code, error->resourceid);
        errorCode_ = error->error_code;
        return 0;
    }

    static inline int errorCode_ = 0;
    Display* display_;
    XErrorHandler previous_;
};

// Up to `max` items of a 32-bit property; empty when it is absent, of another
// type, or the window is gone.
std::vector<unsigned long> readProperty(Display* display, XWindow window, Atom property, Atom type,
                                        long max)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, property, 0, max, False, type, &actualType, &format,
                           &count, &remaining, &data)
            == Success
        && data && actualType == type && format == 32) {
        // Format 32 comes back as an array of long, whatever long's size.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

// The same as readProperty, from a reply to a request already sent.
std::vector<unsigned long> propertyReply(xcb_connection_t* connection,
                                         xcb_get_property_cookie_t cookie, Atom type)
{
    xcb_generic_error_t* error = nullptr;  // a gone window: no value
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
    std::vector<unsigned long> items;
    if (reply && reply->type == type && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        items.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    std::free(error);
    return items;
}

XClientMessageEvent clientMessage(XWindow window, Atom type, std::initializer_list<long> data)
{
    XClientMessageEvent message{};
    message.type = ClientMessage;
    message.window = window;
    message.message_type = type;
    message.format = 32;
    int i = 0;
    for (long value : data)
        message.data.l[i++] = value;
    return message;
}

}  // namespace

// The X server's current time, for requests that window managers judge by
// their timestamp. Reading it means changing a property and waiting for the
// notification; Qt owns the event queue of its own display, so this uses a
// quiet connection of its own.
class ServerClock {
public:
    explicit ServerClock(const char* displayName) : display_(XOpenDisplay(displayName))
    {
        if (!display_) {
            qCWarning(logWindow, "no second connection to %s: requests carry no time", displayName);
            return;
        }
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        attributes.override_redirect = True;
        probe_ =
            XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, CopyFromParent,
                          InputOnly, CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
        property_ = XInternAtom(display_, "_PALQUIN_TIMESTAMP", False);
    }
    ~ServerClock()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    // CurrentTime when the time cannot be read.
    Time now()
    {
        if (!display_)
            return CurrentTime;
        XChangeProperty(display_, probe_, property_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
        XSync(display_, False);  // the notification precedes the sync's reply
        Time time = CurrentTime;
        XEvent event;
        while (XCheckTypedWindowEvent(display_, probe_, PropertyNotify, &event))
            time = event.xproperty.time;
        return time;
    }

private:
    Display* display_;
    Window probe_ = None;
    Atom property_ = None;
};

struct Server::Atoms {
    Atom netSupported;
    Atom netSupportingWmCheck;
    Atom netActiveWindow;
    Atom netWmState;
    Atom netWmStateAbove;
    Atom wmState;
    Atom netFrameExtents;
    Atom netRequestFrameExtents;
};

std::unique_ptr<Server> Server::forQtDisplay()
{
    // Qt's offscreen platform has the X11 interface too, without a display.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return nullptr;
    return std::make_unique<Server>(x11->display(), x11->connection());
}

Server::Server(Display* display, xcb_connection_t* connection)
    : display_(display),
      connection_(connection),
      root_(DefaultRootWindow(display)),
      atoms_(std::make_unique<Atoms>())
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
    if (!hasXTest_)
        qCWarning(logWindow, "the X server has no XTest extension: no paste can be sent");

    char* names[] = {
        const_cast<char*>("_NET_SUPPORTED"),      const_cast<char*>("_NET_SUPPORTING_WM_CHECK"),
        const_cast<char*>("_NET_ACTIVE_WINDOW"),  const_cast<char*>("_NET_WM_STATE"),
        const_cast<char*>("_NET_WM_STATE_ABOVE"), const_cast<char*>("WM_STATE"),
        const_cast<char*>("_NET_FRAME_EXTENTS"),  const_cast<char*>("_NET_REQUEST_FRAME_EXTENTS"),
    };
    Atom atoms[std::size(names)];
    XInternAtoms(display_, names, std::size(names), False, atoms);
    *atoms_ = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7]};
}

Server::~Server() = default;

// Callers hold an ErrorTrap.
bool Server::wmSupports(unsigned long atom)
{
    const auto check = readProperty(display_, root_, atoms_->netSupportingWmCheck, XA_WINDOW, 1);
    if (check.empty() || check[0] == None)
        return false;
    // A window manager that has exited leaves the root's properties behind;
    // its check window, which names itself, goes with it.
    const auto self = readProperty(display_, check[0], atoms_->netSupportingWmCheck, XA_WINDOW, 1);
    if (self.empty() || self[0] != check[0])
        return false;
    const auto supported = readProperty(display_, root_, atoms_->netSupported, XA_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
}

// The window manager marks every client window it manages with WM_STATE.
bool Server::hasWmState(XWindow window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display_, window, atoms_->wmState, 0, 0, False,
                                         AnyPropertyType, &type, &format, &count, &remaining, &data)
        == Success;
    if (data)
        XFree(data);
    return read && type != None;
}

// The client window inside a window manager's frame; 0 when there is none
// (no window manager, or a window it does not manage).
XWindow Server::clientBelow(XWindow topLevel, int depth)
{
    if (hasWmState(topLevel))
        return topLevel;
    if (depth >= kMaxSearchDepth)
        return 0;
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, topLevel, &rootReturn, &parent, &children, &count))
        return 0;
    XWindow found = 0;
    for (unsigned int i = count; i-- > 0 && !found;)  // topmost first
        found = clientBelow(children[i], depth + 1);
    if (children)
        XFree(children);
    return found;
}

// The client window holding `window`, or the child of the root holding it
// when nothing carries WM_STATE; 0 for the root itself or a gone window.
XWindow Server::topLevelOf(XWindow window)
{
    for (int i = 0; i < kMaxAncestors && window && window != root_; ++i) {
        if (hasWmState(window))
            return window;
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root_) {
            const XWindow client = clientBelow(window);
            return client ? client : window;
        }
        window = parent;
    }
    return 0;
}

// What activeWindow reads while a window manager keeps _NET_ACTIVE_WINDOW, in
// the same order, but sent at once: the main window asks five times a second.
// The check window's own mark is asked of the check window seen last time,
// and everything again when the root names another. Nothing when this does
// not show a window manager that keeps the hint: the caller then reads it all
// as before. Errors come back with the replies, so no trap is needed.
std::optional<XWindow> Server::activeWindowFromWm()
{
    xcb_connection_t* c = connection_;
    const auto ask = [&](XWindow window, Atom property, Atom type, uint32_t max) {
        return xcb_get_property(c, 0, xcb_window_t(window), xcb_atom_t(property), xcb_atom_t(type),
                                0, max);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const XWindow guess = lastWmCheck_;
        const auto check = ask(root_, atoms_->netSupportingWmCheck, XA_WINDOW, 1);
        std::optional<xcb_get_property_cookie_t> self;
        if (guess)
            self = ask(guess, atoms_->netSupportingWmCheck, XA_WINDOW, 1);
        const auto supported = ask(root_, atoms_->netSupported, XA_ATOM, 4096);
        const auto active = ask(root_, atoms_->netActiveWindow, XA_WINDOW, 1);
        const auto checkItems = propertyReply(c, check, XA_WINDOW);
        const auto selfItems =
            self ? propertyReply(c, *self, XA_WINDOW) : std::vector<unsigned long>();
        const auto supportedItems = propertyReply(c, supported, XA_ATOM);
        const auto activeItems = propertyReply(c, active, XA_WINDOW);
        if (checkItems.empty() || checkItems[0] == 0) {
            lastWmCheck_ = 0;
            return std::nullopt;
        }
        if (checkItems[0] != guess) {
            lastWmCheck_ = checkItems[0];
            continue;
        }
        if (selfItems.empty() || selfItems[0] != guess
            || std::find(supportedItems.begin(), supportedItems.end(), atoms_->netActiveWindow)
                == supportedItems.end())
            return std::nullopt;
        return activeItems.empty() ? 0 : activeItems[0];
    }
    return std::nullopt;
}

XWindow Server::activeWindow()
{
    if (connection_) {
        if (const std::optional<XWindow> active = activeWindowFromWm())
            return *active;
    }
    ErrorTrap trap(display_);
    if (wmSupports(atoms_->netActiveWindow)) {
        const auto active = readProperty(display_, root_, atoms_->netActiveWindow, XA_WINDOW, 1);
        return active.empty() ? 0 : active[0];
    }
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display_, &focus, &revertTo);
    if (focus == None || focus == PointerRoot)
        return 0;
    const XWindow window = topLevelOf(focus);
    return trap.failed() ? 0 : window;
}

bool Server::watchActiveWindow()
{
    if (!wmSupports(atoms_->netActiveWindow))
        return false;
    ErrorTrap trap(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, root_, &attributes))
        return false;
    // One mask per client and window: Qt's own choice on the root stays.
    XSelectInput(display_, root_, attributes.your_event_mask | PropertyChangeMask);
    return !trap.failed();
}

bool Server::isActiveWindowChange(const void* xcbEvent) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(xcbEvent);
    return change->window == root_ && change->atom == atoms_->netActiveWindow;
}

bool Server::publishesFrames()
{
    ErrorTrap trap(display_);
    return wmSupports(atoms_->netFrameExtents) && !trap.failed();
}

XWindow Server::frameChangeOf(const void* xcbEvent) const
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return 0;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(xcbEvent);
    return change->atom == atoms_->netFrameExtents ? change->window : 0;
}

unsigned long Server::userTimeOf(const void* xcbEvent)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
    switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
            // The four share one layout.
            return static_cast<const xcb_button_press_event_t*>(xcbEvent)->time;
        default:
            return 0;
    }
}

bool Server::focusWithin(XWindow window)
{
    ErrorTrap trap(display_);
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display_, &focus, &revertTo);
    for (int i = 0; i < kMaxAncestors && focus != None && focus != PointerRoot; ++i) {
        if (focus == window)
            return !trap.failed();
        if (focus == root_)
            return false;
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, focus, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        focus = parent;
    }
    return false;
}

bool Server::activate(XWindow window, unsigned long userTime)
{
    if (!window)
        return false;
    ErrorTrap trap(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) || trap.failed())
        return false;

    // Whether a window manager keeps the active window, and which it is: in
    // one exchange where Qt's XCB connection is there.
    std::optional<XWindow> active;
    if (connection_) {
        active = activeWindowFromWm();
    } else if (wmSupports(atoms_->netActiveWindow)) {
        const auto read = readProperty(display_, root_, atoms_->netActiveWindow, XA_WINDOW, 1);
        active = read.empty() ? 0 : read[0];
    }
    if (active) {
        Time time = userTime;
        if (time == CurrentTime) {
            if (!clock_)
                clock_ = std::make_unique<ServerClock>(DisplayString(display_));
            time = clock_->now();
        }
        XClientMessageEvent message =
            clientMessage(window, atoms_->netActiveWindow,
                          {kSourcePager, static_cast<long>(time), static_cast<long>(*active)});
        const Status sent =
            XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       reinterpret_cast<XEvent*>(&message));
        return sent && !trap.failed();
    }

    // No window manager to ask: stack and focus the window ourselves. The focus
    // can only go to a window on screen.
    if (attributes.map_state != IsViewable) {
        qCWarning(logWindow, "window 0x%lx is not on screen: it cannot take the focus", window);
        return false;
    }
    Window top = window;
    for (int i = 0; i < kMaxAncestors; ++i) {
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, top, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root_ || parent == None)
            break;
        top = parent;
    }
    XRaiseWindow(display_, top);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    return !trap.failed();
}

XWindow Server::windowAt(QPoint rootPos)
{
    ErrorTrap trap(display_);
    int x = 0, y = 0;
    Window top = None;
    if (!XTranslateCoordinates(display_, root_, root_, rootPos.x(), rootPos.y(), &x, &y, &top))
        return 0;
    // Over no window the pointer is on the desktop, which here is the root
    // window itself: a window of its own, as the desktop is elsewhere.
    if (top == None)
        return trap.failed() ? 0 : root_;
    // Follow the point down into the frame; a point on the frame's title bar
    // leaves it among the decorations, where the frame's one client is the
    // answer.
    Window window = top;
    for (int depth = 0; depth < kMaxSearchDepth && window != None; ++depth) {
        if (hasWmState(window))
            return trap.failed() ? 0 : window;
        Window child = None;
        if (!XTranslateCoordinates(display_, root_, window, rootPos.x(), rootPos.y(), &x, &y,
                                   &child))
            break;
        window = child;
    }
    const XWindow client = clientBelow(top);
    if (trap.failed())
        return 0;
    return client ? client : top;
}

QPoint Server::pointer()
{
    ErrorTrap trap(display_);
    Window rootReturn = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &buttons);
    return {rootX, rootY};
}

void Server::keepAbove(XWindow window, bool above)
{
    if (!window)
        return;
    ErrorTrap trap(display_);
    if (wmSupports(atoms_->netWmState) && wmSupports(atoms_->netWmStateAbove)) {
        // A window not yet managed carries the state in its own property,
        // which Qt writes from the window's stay-on-top flag.
        if (!hasWmState(window))
            return;
        XClientMessageEvent message =
            clientMessage(window, atoms_->netWmState,
                          {above ? kStateAdd : kStateRemove,
                           static_cast<long>(atoms_->netWmStateAbove), 0, kSourceApplication});
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   reinterpret_cast<XEvent*>(&message));
        return;
    }
    if (above) {
        const XWindow top = topLevelOf(window);
        XRaiseWindow(display_, top ? top : window);
    }
}

std::optional<Server::FrameExtents> Server::frameExtents(XWindow window, int waitMs)
{
    if (!window)
        return std::nullopt;
    // The strip's sizes read the frame tens of times as the window shrinks:
    // one round trip each on Qt's XCB connection, where a gone window's
    // error comes back with the reply, instead of three behind a trap.
    if (waitMs <= 0 && connection_) {
        const auto v =
            propertyReply(connection_,
                          xcb_get_property(connection_, 0, xcb_window_t(window),
                                           xcb_atom_t(atoms_->netFrameExtents), XA_CARDINAL, 0, 4),
                          XA_CARDINAL);
        if (v.size() != 4)
            return std::nullopt;
        return FrameExtents{long(v[0]), long(v[1]), long(v[2]), long(v[3])};
    }
    ErrorTrap trap(display_);
    auto published = [&]() -> std::optional<FrameExtents> {
        const auto v = readProperty(display_, window, atoms_->netFrameExtents, XA_CARDINAL, 4);
        if (v.size() != 4)
            return std::nullopt;
        return FrameExtents{long(v[0]), long(v[1]), long(v[2]), long(v[3])};
    };
    std::optional<FrameExtents> extents = published();
    if (extents || waitMs <= 0 || !wmSupports(atoms_->netRequestFrameExtents))
        return extents;
    XClientMessageEvent message = clientMessage(window, atoms_->netRequestFrameExtents, {});
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
               reinterpret_cast<XEvent*>(&message));
    XFlush(display_);
    // Qt owns this display's event queue, so the answer is looked for, not
    // waited on: each look is one round trip.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!extents && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        extents = published();
    }
    if (!extents)
        qCWarning(logWindow, "no frame for window 0x%lx within %d ms: it is put right once framed",
                  window, waitMs);
    return extents;
}

// Read from the server each time: Qt takes the mapping notifications from
// Xlib's queue, so Xlib's own keysym tables would go stale when the user
// switches keyboard layouts.
unsigned char Server::keycodeOf(unsigned long keysym)
{
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display_, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minKeycode),
                                      maxKeycode - minKeycode + 1, &perKeycode);
    if (!map)
        return 0;
    unsigned char found = 0;
    // Column by column, so a key giving the symbol without Shift comes first.
    for (int column = 0; column < perKeycode && !found; ++column) {
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
            if (map[(keycode - minKeycode) * perKeycode + column] == keysym) {
                found = static_cast<unsigned char>(keycode);
                break;
            }
        }
    }
    XFree(map);
    return found;
}

bool Server::sendCtrlV()
{
    if (!hasXTest_)
        return false;
    ErrorTrap trap(display_);
    const unsigned char control = keycodeOf(XK_Control_L);
    const unsigned char v = keycodeOf(XK_v);
    if (!control || !v) {
        qCWarning(logWindow, "the keyboard map has no key for Control or V: no paste sent");
        return false;
    }

    // A modifier still held (the user's Shift, say) would turn the keystroke
    // into another one, such as Ctrl+Shift+V.
    char down[32] = {};
    XQueryKeymap(display_, down);
    if (XModifierKeymap* modifiers = XGetModifierMapping(display_)) {
        for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
            const unsigned int keycode = modifiers->modifiermap[i];
            char& byte = down[keycode / 8];
            const char bit = static_cast<char>(1 << (keycode % 8));
            if (keycode && (byte & bit)) {
                XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
                byte = static_cast<char>(byte & ~bit);
            }
        }
        XFreeModifiermap(modifiers);
    }

    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    XTestFakeKeyEvent(display_, v, True, CurrentTime);
    XTestFakeKeyEvent(display_, v, False, CurrentTime);
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    return !trap.failed();  // its sync returns once the server has taken the events
}

}  // namespace palquin::platform::x11
