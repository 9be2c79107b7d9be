/*
 * Tracks the windows Plasma announces, asks for changes to them and types Ctrl+V, all over one
 * Wayland connection. attach() binds the two globals, then syncs so that the windows already open
 * are known when it returns. After that, window events land in KdeListeners, which fills in the
 * window's Handle and passes it on through change(), or drops it through forget(). The map in
 * Globals owns the handles while the listeners hold raw pointers to them, so a proxy must go
 * before its handle does. Requests are flushed without waiting for the compositor to act on them.
 */
#include "platform/kde/kde_compositor.h"

#include "log/log.h"
#include "platform/wayland/connection.h"

#include "fake-input-client.h"
#include "plasma-window-management-client.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

namespace palquin::platform::wayland {

namespace {

// The versions this code knows; a compositor may offer newer ones.
// Later versions announce windows by another event (window_with_uuid).
constexpr uint32_t kPlasmaWindowsVersion = 12;
// The window's destroy request exists only from this version on; sending it to an older object
// would be a protocol error.
constexpr uint32_t kPlasmaWindowDestroySince = 4;
constexpr uint32_t kFakeInputKeysSince = 4;
constexpr uint32_t kPlasmaActive = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
constexpr uint32_t kPlasmaKeepAbove = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_KEEP_ABOVE;

// A listener for an event of no interest.
template <typename... Args>
void ignore(void*, Args...)
{}

}  // namespace

// One toplevel window, announced by its number, then asked for.
struct KdeCompositor::Handle {
    // Not owned: the compositor owns this handle through its Globals.
    KdeCompositor* compositor = nullptr;
    // Null once destroyProxy() has run.
    org_kde_plasma_window* window = nullptr;
    bool announced = false;  // its first state has come
    quint32 number = 0;
    // Gathers title, app id and state as they come one by one; change() is always given the whole
    // of it.
    Toplevel pending;
};

// Either global stays null when it could not be bound, and listsToplevels() or takesKeys() then
// answers false.
struct KdeCompositor::Globals {
    org_kde_plasma_window_management* plasmaWindows = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
    std::map<quint32, std::unique_ptr<Handle>> handles;
};

namespace {

// Tells the compositor where the version allows it, otherwise frees only the client's side.
// Clearing the pointer makes a second call harmless.
void destroyProxy(KdeCompositor::Handle& handle)
{
    if (!handle.window)
        return;
    if (org_kde_plasma_window_get_version(handle.window) >= kPlasmaWindowDestroySince)
        org_kde_plasma_window_destroy(handle.window);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(handle.window));
    handle.window = nullptr;
}

}  // namespace

// The protocol's listeners, which reach into the compositor.
struct KdeListeners {
    using Handle = KdeCompositor::Handle;

    static void window(void* data, org_kde_plasma_window_management* manager, uint32_t id)
    {
        auto* compositor = static_cast<KdeCompositor*>(data);
        auto handle = std::make_unique<Handle>();
        handle->compositor = compositor;
        handle->window = org_kde_plasma_window_management_get_window(manager, id);
        handle->number = compositor->newNumber();
        // The listener keeps the bare address of the handle. Moving the unique_ptr into the map
        // does not move the handle itself, so that address stays good until the entry is erased.
        org_kde_plasma_window_add_listener(handle->window, &windowListener, handle.get());
        compositor->globals_->handles[handle->number] = std::move(handle);
    }
    // Plasma sends each change alone; after the first state, each one counts.
    static void changed(Handle* handle)
    {
        // A title, app id and state that come before the initial state cause no call;
        // initialState() then reports all three at once. A new title after that is reported by
        // itself, with the other fields as last known.
        if (handle->announced)
            handle->compositor->change(handle->number, handle->pending);
    }
    static void title(void* data, org_kde_plasma_window*, const char* title)
    {
        auto* handle = static_cast<Handle*>(data);
        handle->pending.title = QString::fromUtf8(title);
        changed(handle);
    }
    static void appId(void* data, org_kde_plasma_window*, const char* appId)
    {
        auto* handle = static_cast<Handle*>(data);
        handle->pending.appId = QString::fromUtf8(appId);
        changed(handle);
    }
    static void state(void* data, org_kde_plasma_window*, uint32_t flags)
    {
        auto* handle = static_cast<Handle*>(data);
        // The flags carry the window's whole state, so both fields are set anew each time: flags
        // with only the keep-above bit also clear activated.
        handle->pending.activated = (flags & kPlasmaActive) != 0;
        handle->pending.keptAbove = (flags & kPlasmaKeepAbove) != 0;
        changed(handle);
    }
    static void initialState(void* data, org_kde_plasma_window*)
    {
        auto* handle = static_cast<Handle*>(data);
        handle->announced = true;
        changed(handle);
    }
    static void unmapped(void* data, org_kde_plasma_window*)
    {
        // forget() deletes the handle, so nothing here may touch it afterwards.
        auto* handle = static_cast<Handle*>(data);
        handle->compositor->forget(handle);
    }

    // Entries are matched to events by position, in the order of the protocol's header. Events of
    // no interest still need a function, since libwayland aborts the program on an event whose
    // entry is null.
    static constexpr org_kde_plasma_window_management_listener managerListener{
        ignore<org_kde_plasma_window_management*, uint32_t>, window,
        ignore<org_kde_plasma_window_management*, wl_array*>,
        ignore<org_kde_plasma_window_management*, const char*>,
        ignore<org_kde_plasma_window_management*, uint32_t, const char*>};
    static constexpr org_kde_plasma_window_listener windowListener{
        title,
        appId,
        state,
        ignore<org_kde_plasma_window*, int32_t>,
        ignore<org_kde_plasma_window*, const char*>,
        unmapped,
        initialState,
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
};

// Looks at the window list alone; without fake input the family still counts as offered, and
// attach() warns about the keys.
bool KdeCompositor::offeredBy(const Connection& connection)
{
    return connection.offers(org_kde_plasma_window_management_interface);
}

std::unique_ptr<KdeCompositor> KdeCompositor::attach(std::unique_ptr<Connection> connection)
{
    std::unique_ptr<KdeCompositor> compositor(new KdeCompositor(std::move(connection)));
    Connection& c = *compositor->connection_;
    Globals& g = *compositor->globals_;
    g.plasmaWindows = static_cast<org_kde_plasma_window_management*>(
        c.bind(org_kde_plasma_window_management_interface, kPlasmaWindowsVersion));
    g.fakeInput = static_cast<org_kde_kwin_fake_input*>(
        c.bind(org_kde_kwin_fake_input_interface, kFakeInputKeysSince, kFakeInputKeysSince));
    // The listener has to be in place before the sync below, or the announcements of the open
    // windows would be dispatched to nobody. It holds the compositor's own address, which stays
    // the same when the unique_ptr is returned.
    if (g.plasmaWindows)
        org_kde_plasma_window_management_add_listener(
            g.plasmaWindows, &KdeListeners::managerListener, compositor.get());
    // KWin ignores fake input from a client that has not authenticated, so this precedes any key.
    if (g.fakeInput)
        org_kde_kwin_fake_input_authenticate(g.fakeInput, "Palquin",
                                             "pastes an ID or a Pass into the chosen window");
    // The windows that are already open.
    if (!c.sync(Connection::kFirstAnswerBoundMs)) {
        qCWarning(logWindow, "Wayland: the compositor's windows did not come");
        return nullptr;
    }
    // A missing global is no failure: the compositor is still returned, and the calls that need
    // that global return false.
    if (!compositor->listsToplevels() || !compositor->takesKeys())
        qCWarning(logWindow,
                  "Wayland: the compositor offers %s, so the program copies but cannot paste "
                  "(KWin offers both to a program whose menu entry is installed: "
                  "palquin --install-desktop)",
                  !compositor->listsToplevels() && !compositor->takesKeys()
                      ? "neither a window list nor keys"
                      : compositor->listsToplevels() ? "no keys"
                                                     : "no window list");
    c.readAsTheyCome();
    return compositor;
}

KdeCompositor::KdeCompositor(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), globals_(std::make_unique<Globals>())
{}

// Proxies are released here, while connection_ is still alive: the windows first, then the manager
// they came from.
KdeCompositor::~KdeCompositor()
{
    Globals& g = *globals_;
    for (auto& [number, handle] : g.handles)
        destroyProxy(*handle);
    g.handles.clear();
    if (g.plasmaWindows)
        org_kde_plasma_window_management_destroy(g.plasmaWindows);
    if (g.fakeInput)
        org_kde_kwin_fake_input_destroy(g.fakeInput);
}

bool KdeCompositor::listsToplevels() const
{
    return globals_->plasmaWindows && !connection_->failed();
}

bool KdeCompositor::takesKeys() const { return globals_->fakeInput && !connection_->failed(); }

void KdeCompositor::update() { connection_->update(); }

void KdeCompositor::whenCaughtUp(std::function<void()> then)
{
    connection_->whenAnswered(std::move(then));
}

bool KdeCompositor::activate(quint32 toplevel)
{
    // The number must be in the reported list and have a handle; keepAbove() asks only for the
    // handle.
    if (!listsToplevels() || !toplevels().count(toplevel))
        return false;
    const auto it = globals_->handles.find(toplevel);
    if (it == globals_->handles.end())
        return false;
    // The first argument after the window is the mask of bits to change, the second their new
    // values, so the other states stay as they are.
    org_kde_plasma_window_set_state(it->second->window, kPlasmaActive, kPlasmaActive);
    // The flush returns the bytes sent or -1, so true means the request left, not that the window
    // has the focus.
    return wl_display_flush(connection_->display()) >= 0;
}

bool KdeCompositor::keepAbove(quint32 toplevel, bool above)
{
    const auto it = globals_->handles.find(toplevel);
    if (!listsToplevels() || it == globals_->handles.end())
        return false;
    org_kde_plasma_window_set_state(it->second->window, kPlasmaKeepAbove,
                                    above ? kPlasmaKeepAbove : 0);
    return wl_display_flush(connection_->display()) >= 0;
}

void KdeCompositor::forget(Handle* handle)
{
    // Copied first, because erasing the entry deletes the handle and remove() still needs the
    // number.
    const quint32 number = handle->number;
    auto it = globals_->handles.find(number);
    if (it != globals_->handles.end()) {
        destroyProxy(*handle);
        globals_->handles.erase(it);  // deletes the handle
    }
    remove(number);
}

// Fake input types on the compositor's own keyboard state.
bool KdeCompositor::sendCtrlV()
{
    // No target is named: the keys go to whichever window has the focus, so the activation must
    // have taken effect before this call.
    if (!takesKeys())
        return false;
    org_kde_kwin_fake_input* input = globals_->fakeInput;
    constexpr uint32_t down = WL_KEYBOARD_KEY_STATE_PRESSED;
    constexpr uint32_t up = WL_KEYBOARD_KEY_STATE_RELEASED;
    // Ctrl goes down before V and up after it, so that V is pressed and released with Ctrl held.
    // Both releases are needed, or the keys would stay down in the compositor's keyboard state.
    org_kde_kwin_fake_input_keyboard_key(input, KEY_LEFTCTRL, down);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_V, down);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_V, up);
    org_kde_kwin_fake_input_keyboard_key(input, KEY_LEFTCTRL, up);
    return connection_->flush();
}

}  // namespace palquin::platform::wayland
