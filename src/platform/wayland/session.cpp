/*
 * Connects to the Wayland compositor, keeps a list of the toplevel windows it reports, activates
 * one of them and types Ctrl+V into it. connect() binds the globals and attaches the listeners
 * over two round trips, then lets a socket notifier drive update(). The events of either protocol,
 * wlroots or Plasma, gather in a Handle's pending state, and done() publishes that to toplevels_
 * and emits toplevelsChanged. A window has the same number in the handles and in toplevels_, and
 * forget() removes it from both. Keys go through a virtual keyboard made at the first paste, or
 * through Plasma's fake input where none can be made.
 */
#include "platform/wayland/session.h"

#include "log/log.h"

#include "fake-input-client.h"
#include "plasma-window-management-client.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QSocketNotifier>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace palquin::platform::wayland {

namespace {

// The versions this code knows; a compositor may offer newer ones.
constexpr uint32_t kToplevelManagerVersion = 3;
constexpr uint32_t kHandleDestroySince = 2;
// Later versions announce windows by another event (window_with_uuid).
constexpr uint32_t kPlasmaWindowsVersion = 12;
constexpr uint32_t kPlasmaWindowDestroySince = 4;
constexpr uint32_t kFakeInputKeysSince = 4;
// Serves as a bit to test in the flags of a state event, and as both the mask and the value when
// activation is requested.
constexpr uint32_t kPlasmaActive = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;

// A listener for an event of no interest.
template <typename... Args>
void ignore(void*, Args...)
{
}

// Milliseconds of the monotonic clock, for key events: 5 s and 250000000 ns give 5250. The
// narrowing to 32 bits makes it wrap after about 49.7 days, so it is good for differences between
// close events, not as an absolute time.
quint32 nowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<quint32>(static_cast<quint64>(now.tv_sec) * 1000u +
                                static_cast<quint64>(now.tv_nsec) / 1000000u);
}

// The keymap our keyboard uploads, in the compositor's text form: a plain
// US layout, whatever the user's own, so the keys we send mean what we mean.
struct Keymap {
    std::string text;
    uint32_t controlMask = 0;
};

// Compiles the layout with xkbcommon and fills `out` only on success, so both fields are set
// together or left as they were. A keymap without a Control modifier counts as a failure, since
// Ctrl+V could not be expressed with it.
bool makeKeymap(Keymap& out)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return false;
    const xkb_rule_names names {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    bool made = false;
    if (keymap) {
        const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (text && control != XKB_MOD_INVALID) {
            out.text = text;
            // xkbcommon gives the modifier's index, while the protocol wants a bit mask: index 2
            // becomes mask 4.
            out.controlMask = 1u << control;
            made = true;
        }
        // xkbcommon hands over the string as the caller's to free. It has been copied into `out`
        // by now, and free() accepts the null of a failed conversion.
        free(text);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return made;
}

}  // namespace

// One toplevel window, as either compositor family knows it.
struct Session::Handle {
    // Needed because the listeners receive only the Handle as their data. Its address must stay
    // the same while its proxy lives, which is why the handles map holds it by unique_ptr.
    Session* session = nullptr;
    zwlr_foreign_toplevel_handle_v1* proxy = nullptr;  // wlroots
    org_kde_plasma_window* window = nullptr;           // KDE Plasma
    bool announced = false;  // Plasma: its first state has come
    quint32 number = 0;
    // Gathers what the events say until done() copies it out. It is not cleared then, so a later
    // event that changes only the title keeps the application id and the activation.
    Toplevel pending;
};

// The protocol objects bound for the session, null where the compositor offers none, and the
// handles of the windows. The registry listener gets this struct as its data, while the managers'
// listeners get the Session.
struct Session::Globals {
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevelManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    org_kde_plasma_window_management* plasmaWindows = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
    // Set when the keyboard cannot be made and not cleared again: takesKeys() then counts on fake
    // input alone, and a missing keyboard is not tried for anew at each paste.
    bool keyboardFailed = false;
    uint32_t controlMask = 0;
    std::map<quint32, std::unique_ptr<Handle>> handles;
};

// The protocol's listeners, which reach into the session.
struct Callbacks {
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version)
    {
        auto* g = static_cast<Session::Globals*>(data);
        // The first seat announced is the one used for activation and for the keyboard; further
        // seats are passed over.
        if (!std::strcmp(interface, wl_seat_interface.name) && !g->seat) {
            g->seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (!std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name)) {
            // Bound at the lower of the two versions: offered at 5 it is bound at 3, offered at 2
            // at 2. Asking for more than is offered is a protocol error, which ends the
            // connection.
            g->toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                 std::min(version, kToplevelManagerVersion)));
        } else if (!std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name)) {
            g->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (!std::strcmp(interface, org_kde_plasma_window_management_interface.name)) {
            g->plasmaWindows = static_cast<org_kde_plasma_window_management*>(
                wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface,
                                 std::min(version, kPlasmaWindowsVersion)));
        } else if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) &&
                   version >= kFakeInputKeysSince) {
            // The condition above has made sure of this version; a fake input offered at 3 is left
            // unbound, and takesKeys() does not count it.
            g->fakeInput = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
                registry, name, &org_kde_kwin_fake_input_interface, kFakeInputKeysSince));
        }
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* proxy)
    {
        // Only the handle is made here. The window enters toplevels_ with its first done event, so
        // the published list does not show one that still lacks its title or application id.
        auto* session = static_cast<Session*>(data);
        auto handle = std::make_unique<Session::Handle>();
        handle->session = session;
        handle->proxy = proxy;
        handle->number = session->nextNumber_++;
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &handleListener, handle.get());
        session->globals_->handles[handle->number] = std::move(handle);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
    {
        auto* session = static_cast<Session*>(data);
        // The manager sends nothing after this event. The pointer is cleared so that the
        // destructor does not destroy it a second time and listsToplevels() stops counting on it.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        session->globals_->toplevelManager = nullptr;
    }

    static void title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
    {
        static_cast<Session::Handle*>(data)->pending.title = QString::fromUtf8(title);
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
    {
        static_cast<Session::Handle*>(data)->pending.appId = QString::fromUtf8(appId);
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        // Each event carries the full set of states, so a window is activated only if this array
        // says so. The array's size is in bytes: 8 bytes hold two states.
        bool activated = false;
        const auto* begin = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            activated = activated || begin[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        static_cast<Session::Handle*>(data)->pending.activated = activated;
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        // The entry is replaced as a whole, and only then is the signal emitted, so slots see the
        // title, application id and activation of one moment together. Plasma's listeners come
        // here too, with a null proxy, which is not looked at.
        handle->session->toplevels_[handle->number] = handle->pending;
        emit handle->session->toplevelsChanged();
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        // This deletes the handle, so nothing may use it afterwards.
        handle->session->forget(handle);
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    // KDE Plasma: a window is announced by its number, then asked for.
    static void plasmaWindow(void* data, org_kde_plasma_window_management* manager, uint32_t id)
    {
        // Plasma's own id serves only to ask for the window object. From there on the session's
        // number identifies it, drawn from the same counter as for wlroots windows.
        auto* session = static_cast<Session*>(data);
        auto handle = std::make_unique<Session::Handle>();
        handle->session = session;
        handle->window = org_kde_plasma_window_management_get_window(manager, id);
        handle->number = session->nextNumber_++;
        org_kde_plasma_window_add_listener(handle->window, &plasmaWindowListener, handle.get());
        session->globals_->handles[handle->number] = std::move(handle);
    }
    // Plasma sends each change alone; after the first state, each one counts.
    static void plasmaChanged(Session::Handle* handle)
    {
        // Until the initial state has come, the events only fill `pending`. A new window's title,
        // application id and flags thus lead to one entry and one signal; a title that changes
        // later is published at once.
        if (handle->announced)
            done(handle, nullptr);
    }
    static void plasmaTitle(void* data, org_kde_plasma_window*, const char* title)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        handle->pending.title = QString::fromUtf8(title);
        plasmaChanged(handle);
    }
    static void plasmaAppId(void* data, org_kde_plasma_window*, const char* appId)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        handle->pending.appId = QString::fromUtf8(appId);
        plasmaChanged(handle);
    }
    static void plasmaState(void* data, org_kde_plasma_window*, uint32_t flags)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        handle->pending.activated = (flags & kPlasmaActive) != 0;
        plasmaChanged(handle);
    }
    static void plasmaInitialState(void* data, org_kde_plasma_window*)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        // Set before publishing, so that every later change of this window passes plasmaChanged().
        handle->announced = true;
        done(handle, nullptr);
    }
    static void plasmaUnmapped(void* data, org_kde_plasma_window*)
    {
        auto* handle = static_cast<Session::Handle*>(data);
        handle->session->forget(handle);
    }

    static constexpr wl_registry_listener registryListener {global, globalRemove};
    // The entries are matched to the protocol's events by position, so their order must not
    // change. Events of no interest still need a function: libwayland aborts the program when an
    // event reaches an empty entry.
    static constexpr org_kde_plasma_window_management_listener plasmaManagerListener {
        ignore<org_kde_plasma_window_management*, uint32_t>, plasmaWindow,
        ignore<org_kde_plasma_window_management*, wl_array*>,
        ignore<org_kde_plasma_window_management*, const char*>,
        ignore<org_kde_plasma_window_management*, uint32_t, const char*>};
    static constexpr org_kde_plasma_window_listener plasmaWindowListener {
        plasmaTitle,
        plasmaAppId,
        plasmaState,
        ignore<org_kde_plasma_window*, int32_t>,
        ignore<org_kde_plasma_window*, const char*>,
        plasmaUnmapped,
        plasmaInitialState,
        ignore<org_kde_plasma_window*, org_kde_plasma_window*>,
        ignore<org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t>,
        ignore<org_kde_plasma_window*>,
        ignore<org_kde_plasma_window*, uint32_t>,
        ignore<org_kde_plasma_window*, const char*>,
        ignore<org_kde_plasma_window*, const char*>,
        ignore<org_kde_plasma_window*, const char*, const char*>,
        ignore<org_kde_plasma_window*, const char*>,
        ignore<org_kde_plasma_window*, const char*>,
        ignore<org_kde_plasma_window*, const char*>};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener {toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener {
        title, appId, outputEnter, outputLeave, state, done, closed, parent};
};

// Destroys whichever proxy the handle has and clears both pointers, so a second call does nothing.
// From the version named by the constant on, the compositor is told by a destroy request; below
// it, wl_proxy_destroy() only drops the object on this side.
void Session::destroyProxy(Handle& handle)
{
    if (handle.proxy) {
        if (zwlr_foreign_toplevel_handle_v1_get_version(handle.proxy) >= kHandleDestroySince)
            zwlr_foreign_toplevel_handle_v1_destroy(handle.proxy);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(handle.proxy));
    }
    if (handle.window) {
        if (org_kde_plasma_window_get_version(handle.window) >= kPlasmaWindowDestroySince)
            org_kde_plasma_window_destroy(handle.window);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(handle.window));
    }
    handle.proxy = nullptr;
    handle.window = nullptr;
}

std::unique_ptr<Session> Session::connect()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        qCWarning(logWindow, "Wayland: no connection to the compositor: %s", strerror(errno));
        return nullptr;
    }
    // The session owns the display from here on, so each early return below also destroys what was
    // bound and disconnects.
    std::unique_ptr<Session> session(new Session(display));
    Globals& g = *session->globals_;
    g.registry = wl_display_get_registry(display);
    // The binding happens inside this listener, while the first round trip dispatches the globals;
    // the pointers in `g` are not to be relied on before it returns.
    wl_registry_add_listener(g.registry, &Callbacks::registryListener, &g);
    // The first round trip brings the globals, the second the windows that
    // are already open.
    if (wl_display_roundtrip(display) < 0) {
        qCWarning(logWindow, "Wayland: the compositor's globals did not come");
        return nullptr;
    }
    // libwayland drops events of an object that has no listener, so the listeners must be attached
    // before the second round trip dispatches the open windows.
    if (g.toplevelManager)
        zwlr_foreign_toplevel_manager_v1_add_listener(g.toplevelManager,
                                                      &Callbacks::managerListener, session.get());
    // One list is enough; a compositor offering both would list each window twice.
    if (g.plasmaWindows && !g.toplevelManager)
        org_kde_plasma_window_management_add_listener(
            g.plasmaWindows, &Callbacks::plasmaManagerListener, session.get());
    // Sent here, ahead of any key event, as KWin takes fake input only from a client that has
    // introduced itself.
    if (g.fakeInput)
        org_kde_kwin_fake_input_authenticate(g.fakeInput, "Palquin",
                                             "pastes an ID or a Pass into the chosen window");
    if (wl_display_roundtrip(display) < 0) {
        qCWarning(logWindow, "Wayland: the compositor's windows did not come");
        return nullptr;
    }
    // Not a failure: the session is returned even so, and listsToplevels() and takesKeys() tell
    // which half of it works.
    if (!session->listsToplevels() || !session->takesKeys())
        qCWarning(logWindow,
                  "Wayland: the compositor offers %s, so the program copies but cannot paste "
                  "(KWin offers both to a program whose menu entry is installed: "
                  "palquin --install-desktop)",
                  !session->listsToplevels() && !session->takesKeys() ? "neither a window list nor keys"
                  : session->listsToplevels()                         ? "no keys"
                                                                      : "no window list");

    // Made last, since the round trips above do their own reading. The session is the notifier's
    // parent and also the context of the connection, so the captured pointer is not called once
    // the session is gone.
    session->notifier_ =
        new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, session.get());
    QObject::connect(session->notifier_, &QSocketNotifier::activated, session.get(),
                     [s = session.get()] { s->update(); });
    return session;
}

Session::Session(wl_display* display) : display_(display), globals_(std::make_unique<Globals>()) {}

Session::~Session()
{
    // Goes first, while its descriptor is still open: wl_display_disconnect() closes it. The
    // proxies follow, and all of them must be destroyed before the display is freed.
    delete notifier_;
    Globals& g = *globals_;
    // Does not go through forget(), which would erase from the map during the loop and emit a
    // signal for each window while the session is being destroyed.
    for (auto& [number, handle] : g.handles)
        destroyProxy(*handle);
    g.handles.clear();
    if (g.keyboard)
        zwp_virtual_keyboard_v1_destroy(g.keyboard);
    if (g.keyboardManager)
        zwp_virtual_keyboard_manager_v1_destroy(g.keyboardManager);
    if (g.toplevelManager)
        zwlr_foreign_toplevel_manager_v1_destroy(g.toplevelManager);
    if (g.plasmaWindows)
        org_kde_plasma_window_management_destroy(g.plasmaWindows);
    if (g.fakeInput)
        org_kde_kwin_fake_input_destroy(g.fakeInput);
    if (g.seat)
        wl_seat_destroy(g.seat);
    if (g.registry)
        wl_registry_destroy(g.registry);
    // Disconnecting does not send what is still queued, so the destroy requests above are flushed
    // first.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

bool Session::listsToplevels() const
{
    const Globals& g = *globals_;
    // wlroots activates a window for a given seat, so its list counts only together with one;
    // Plasma's request names no seat.
    return ((g.toplevelManager && g.seat) || g.plasmaWindows) && !wl_display_get_error(display_);
}

bool Session::takesKeys() const
{
    const Globals& g = *globals_;
    // The virtual keyboard counts before it has been made: this can answer true up to the first
    // paste and false after it, if making the keyboard failed and there is no fake input.
    return ((g.keyboardManager && g.seat && !g.keyboardFailed) || g.fakeInput) &&
           !wl_display_get_error(display_);
}

void Session::update()
{
    if (const int error = wl_display_get_error(display_)) {
        // The enabled notifier doubles as the sign that the failure is not logged yet. Turning it
        // off also keeps a broken socket, which stays readable, from waking the event loop without
        // end.
        if (notifier_ && notifier_->isEnabled()) {
            qCWarning(logWindow, "Wayland: the connection failed: %s", strerror(error));
            notifier_->setEnabled(false);
        }
        return;
    }
    // A read can be prepared only while no event is queued, so the queued ones run their listeners
    // first. After that the read must be carried out or cancelled, as the two branches below do.
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    // The timeout of 0 makes this a look, not a wait. Without it wl_display_read_events() could
    // block the event loop when nothing has arrived.
    pollfd ready {wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0)
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    // Reading only queues the events; the listeners, and with them toplevelsChanged, run here.
    wl_display_dispatch_pending(display_);
}

bool Session::sync()
{
    // Waits for the compositor's answer and dispatches meanwhile, so windows may change and
    // toplevelsChanged may be emitted before this returns.
    return !wl_display_get_error(display_) && wl_display_roundtrip(display_) >= 0;
}

quint32 Session::activated() const
{
    // Looks at what done() has published, so an activation just asked for shows here only after
    // its events have been dispatched.
    for (const auto& [number, toplevel] : toplevels_) {
        if (toplevel.activated)
            return number;
    }
    return 0;
}

bool Session::activate(quint32 toplevel)
{
    // A window whose first state has not been published yet is refused too, although its handle
    // exists.
    if (!listsToplevels() || !toplevels_.count(toplevel))
        return false;
    const auto it = globals_->handles.find(toplevel);
    if (it == globals_->handles.end())
        return false;
    const Handle& handle = *it->second;
    // In Plasma's request the first value says which state bits to change and the second what to
    // set them to, so the window's other states stay as they are.
    if (handle.proxy && globals_->seat)
        zwlr_foreign_toplevel_handle_v1_activate(handle.proxy, globals_->seat);
    else if (handle.window)
        org_kde_plasma_window_set_state(handle.window, kPlasmaActive, kPlasmaActive);
    else
        return false;
    // True says that the request went out, not that the window was activated; the compositor's
    // later state event tells that.
    return wl_display_flush(display_) >= 0;
}

void Session::forget(Handle* handle)
{
    // Copied first, as the handle does not outlive the erase below.
    const quint32 number = handle->number;
    toplevels_.erase(number);
    auto it = globals_->handles.find(number);
    if (it != globals_->handles.end()) {
        // A Handle has no destructor that does this; erased without it, the proxy would stay alive
        // with a listener pointing at freed memory.
        destroyProxy(*handle);
        globals_->handles.erase(it);  // deletes the handle
    }
    // Comes after both removals, so a slot can neither find the window in the list nor activate
    // it.
    emit toplevelsChanged();
}

// Made at the first paste and kept: a compositor delivers keys through a
// keyboard only once its keymap is known, and it learns the keymap from a
// message of its own after the upload, hence the round trip.
bool Session::makeKeyboard()
{
    Globals& g = *globals_;
    if (g.keyboard)
        return true;
    if (!g.keyboardManager || !g.seat || g.keyboardFailed || wl_display_get_error(display_))
        return false;
    Keymap keymap;
    if (!makeKeymap(keymap)) {
        qCWarning(logWindow, "Wayland: no keymap for the virtual keyboard");
        g.keyboardFailed = true;
        return false;
    }
    const int fd = memfd_create("palquin-keymap", MFD_CLOEXEC);
    // A keymap text of 100 characters makes a size of 101, and this same size is both written to
    // the file and announced to the compositor.
    const size_t size = keymap.text.size() + 1;  // the compositor reads the closing NUL too
    if (fd < 0) {
        qCWarning(logWindow, "Wayland: no file for the keymap: %s", strerror(errno));
        g.keyboardFailed = true;
        return false;
    }
    // A short write counts as a failure as well: the compositor would be told a size that the file
    // does not have.
    if (write(fd, keymap.text.c_str(), size) != static_cast<ssize_t>(size)) {
        qCWarning(logWindow, "Wayland: the keymap could not be written: %s", strerror(errno));
        close(fd);
        g.keyboardFailed = true;
        return false;
    }
    g.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboardManager, g.seat);
    zwp_virtual_keyboard_v1_keymap(g.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    // libwayland duplicates a descriptor when the request is queued, so ours can be closed before
    // anything is sent.
    close(fd);
    g.controlMask = keymap.controlMask;
    if (wl_display_roundtrip(display_) < 0) {
        g.keyboardFailed = true;
        return false;
    }
    return true;
}

bool Session::sendCtrlV()
{
    // Reached also when the keyboard failed earlier, so on Plasma each paste goes through fake
    // input.
    if (!makeKeyboard())
        return fakeCtrlV();
    zwp_virtual_keyboard_v1* keyboard = globals_->keyboard;
    const uint32_t control = globals_->controlMask;
    // All four key events carry this one time; their order comes from the order of the requests.
    const uint32_t time = nowMs();
    constexpr uint32_t down = WL_KEYBOARD_KEY_STATE_PRESSED;
    constexpr uint32_t up = WL_KEYBOARD_KEY_STATE_RELEASED;
    // The target sees our keyboard's modifiers, not the user's: none but
    // Control, so a held Shift cannot make the keystroke Ctrl+Shift+V.
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_LEFTCTRL, down);
    // The virtual keyboard protocol takes the modifier state as a request of its own, apart from
    // the key events. It must stand before V goes down, or the target would read a plain "v".
    zwp_virtual_keyboard_v1_modifiers(keyboard, control, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_V, down);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_V, up);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_LEFTCTRL, up);
    // Clears Control again after its key is up; otherwise the keyboard, which is kept for later
    // pastes, would go on reporting it as held.
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    // True means that the compositor has handled the requests; whether the target pasted anything
    // cannot be seen from here.
    return wl_display_roundtrip(display_) >= 0;
}

// KDE Plasma's fake input types on the compositor's own keyboard state.
bool Session::fakeCtrlV()
{
    org_kde_kwin_fake_input* input = globals_->fakeInput;
    // Also the way out for a compositor that offers neither way of typing.
    if (!input)
        return false;
    constexpr uint32_t down = WL_KEYBOARD_KEY_STATE_PRESSED;
    constexpr uint32_t up = WL_KEYBOARD_KEY_STATE_RELEASED;
    // No modifier state is sent here: the compositor works it out from the Control key itself, so
    // that key must go down before V and come up after it.
    org_kde_kwin_fake_input_keyboard_key(input, KEY_LEFTCTRL, down);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_V, down);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_V, up);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_LEFTCTRL, up);
    return wl_display_roundtrip(display_) >= 0;
}

}  // namespace palquin::platform::wayland
