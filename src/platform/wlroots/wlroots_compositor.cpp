/*
 * Follows the compositor's windows and types Ctrl+V through two Wayland protocols. attach() binds
 * the globals, creates the keyboard and makes one round trip; window events then reach the static
 * listeners, which gather each window's properties in its Handle and publish them on done. Callers
 * know a window by its number, which activate() turns back into a proxy through Globals::handles.
 * Globals holds raw proxies, so forget() and the destructor have to release them by hand. A global
 * left null does not fail attach(): listsToplevels() or takesKeys() answers false instead.
 */
#include "platform/wlroots/wlroots_compositor.h"

#include "log/log.h"
#include "platform/wayland/connection.h"

#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace palquin::platform::wayland {

namespace {

// The versions this code knows; a compositor may offer newer ones.
constexpr uint32_t kToplevelManagerVersion = 3;
constexpr uint32_t kHandleDestroySince = 2;

// Milliseconds for the key events' timestamps: 5 s and 250000000 ns give 5000 + 250 = 5250. The
// sum is made in 64 bits and then cut to 32, so it wraps to 0 after about 49.7 days; only
// differences between values mean anything.
quint32 nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<quint32>(static_cast<quint64>(now.tv_sec) * 1000u
                                + static_cast<quint64>(now.tv_nsec) / 1000000u);
}

// The keymap our keyboard uploads, in the compositor's text form: a plain
// US layout, whatever the user's own, so the keys we send mean what we mean.
struct Keymap {
    std::string text;
    uint32_t controlMask = 0;
};

// Writes to `out` only on success, so a false return leaves it as it was. The text and the mask
// come from the same compiled keymap and have to stay a pair, since the mask's bit position is an
// index into that keymap.
bool makeKeymap(Keymap& out)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return false;
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    bool made = false;
    if (keymap) {
        const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (text && control != XKB_MOD_INVALID) {
            out.text = text;
            // The keymap gives the modifier's index, while the protocol wants a bit mask: index 2
            // becomes 1 << 2 = 4.
            out.controlMask = 1u << control;
            made = true;
        }
        // xkbcommon hands the string over to the caller, allocated with malloc; free() accepts the
        // null of a failed call.
        free(text);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return made;
}

}  // namespace

// One toplevel window of the list.
struct WlrootsCompositor::Handle {
    WlrootsCompositor* compositor = nullptr;
    zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
    quint32 number = 0;
    // Filled piecemeal by title(), appId() and state(), and passed on whole by done(). It is not
    // cleared in between, so a batch that changes only the title still carries the last appId and
    // activation.
    Toplevel pending;
};

struct WlrootsCompositor::Globals {
    wl_seat* seat = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevelManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    // Set when makeKeyboard() fails on the keymap or its file; nothing resets it, so takesKeys()
    // stays false from then on.
    bool keyboardFailed = false;
    uint32_t controlMask = 0;
    // Owns the handles. Each proxy's listener keeps a raw pointer to its Handle, which holds good
    // because the map stores pointers: the Handle itself does not move when entries come and go.
    std::map<quint32, std::unique_ptr<Handle>> handles;
};

namespace {

void destroyProxy(WlrootsCompositor::Handle& handle)
{
    if (!handle.proxy)
        return;
    if (zwlr_foreign_toplevel_handle_v1_get_version(handle.proxy) >= kHandleDestroySince)
        zwlr_foreign_toplevel_handle_v1_destroy(handle.proxy);
    else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(handle.proxy));
    // Makes a second call do nothing. Deleting a Handle does not release its proxy, so this
    // function has to run before the Handle goes.
    handle.proxy = nullptr;
}

}  // namespace

// The protocol's listeners, which reach into the compositor.
struct WlrootsListeners {
    using Handle = WlrootsCompositor::Handle;

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* proxy)
    {
        auto* compositor = static_cast<WlrootsCompositor*>(data);
        auto handle = std::make_unique<Handle>();
        handle->compositor = compositor;
        handle->proxy = proxy;
        handle->number = compositor->newNumber();
        // The listener has to be set inside this event: the window's title, state and done follow
        // on the new proxy, and events that find no listener are dropped.
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &handleListener, handle.get());
        // std::move is only a cast here; the number is read for the key before the assignment
        // empties `handle`.
        compositor->globals_->handles[handle->number] = std::move(handle);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
    {
        auto* compositor = static_cast<WlrootsCompositor*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        // Keeps the destructor from destroying the manager twice, and turns listsToplevels()
        // false, so activate() refuses even the handles still in the map.
        compositor->globals_->toplevelManager = nullptr;
    }

    static void title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
    {
        static_cast<Handle*>(data)->pending.title = QString::fromUtf8(title);
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
    {
        static_cast<Handle*>(data)->pending.appId = QString::fromUtf8(appId);
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    // Each event brings the full set of states, so activation is worked out afresh: a list without
    // the activated entry, or an empty one, clears it. The array's size is in bytes, so 8 bytes
    // hold two states.
    static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        bool activated = false;
        const auto* begin = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            activated = activated || begin[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        static_cast<Handle*>(data)->pending.activated = activated;
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* handle = static_cast<Handle*>(data);
        handle->compositor->change(handle->number, handle->pending);
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* handle = static_cast<Handle*>(data);
        handle->compositor->forget(handle);
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        title, appId, outputEnter, outputLeave, state, done, closed, parent};
};

bool WlrootsCompositor::offeredBy(const Connection& connection)
{
    return connection.offers(zwlr_foreign_toplevel_manager_v1_interface);
}

std::unique_ptr<WlrootsCompositor> WlrootsCompositor::attach(std::unique_ptr<Connection> connection)
{
    // Held by pointer from the start, because the listeners below are given its address; an early
    // return also releases through the destructor whatever was bound.
    std::unique_ptr<WlrootsCompositor> compositor(new WlrootsCompositor(std::move(connection)));
    Connection& c = *compositor->connection_;
    Globals& g = *compositor->globals_;
    g.seat = static_cast<wl_seat*>(c.bind(wl_seat_interface, 1));
    g.toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        c.bind(zwlr_foreign_toplevel_manager_v1_interface, kToplevelManagerVersion));
    g.keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        c.bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    if (g.toplevelManager)
        zwlr_foreign_toplevel_manager_v1_add_listener(
            g.toplevelManager, &WlrootsListeners::managerListener, compositor.get());
    // Has to come before the sync, so that the one round trip covers the keymap as well as the
    // window list. Its result is not needed here: takesKeys() tells afterwards.
    compositor->makeKeyboard();
    // The windows that are already open, and the keyboard's keymap taken.
    if (!c.sync(Connection::kFirstAnswerBoundMs)) {
        qCWarning(logWindow, "Wayland: the compositor's windows did not come");
        return nullptr;
    }
    if (!compositor->listsToplevels() || !compositor->takesKeys())
        qCWarning(logWindow, "Wayland: the compositor offers %s%s",
                  compositor->listsToplevels() ? "" : "no window list ",
                  compositor->takesKeys() ? "" : "no keys");
    c.readAsTheyCome();
    return compositor;
}

WlrootsCompositor::WlrootsCompositor(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), globals_(std::make_unique<Globals>())
{}

// The proxies go in the destructor's body, while connection_ is still alive; freeing Globals alone
// would release none of them.
WlrootsCompositor::~WlrootsCompositor()
{
    Globals& g = *globals_;
    for (auto& [number, handle] : g.handles)
        destroyProxy(*handle);
    g.handles.clear();
    if (g.keyboard)
        zwp_virtual_keyboard_v1_destroy(g.keyboard);
    if (g.keyboardManager)
        zwp_virtual_keyboard_manager_v1_destroy(g.keyboardManager);
    if (g.toplevelManager)
        zwlr_foreign_toplevel_manager_v1_destroy(g.toplevelManager);
    if (g.seat)
        wl_seat_destroy(g.seat);
}

bool WlrootsCompositor::listsToplevels() const
{
    // The seat is part of the condition because activate() has to name one in its request.
    return globals_->toplevelManager && globals_->seat && !connection_->failed();
}

bool WlrootsCompositor::takesKeys() const
{
    const Globals& g = *globals_;
    // Does not look at g.keyboard, since makeKeyboard() asks this before there is one; sendCtrlV()
    // checks the pointer itself.
    return g.keyboardManager && g.seat && !g.keyboardFailed && !connection_->failed();
}

void WlrootsCompositor::update() { connection_->update(); }

void WlrootsCompositor::whenCaughtUp(std::function<void()> then)
{
    connection_->whenAnswered(std::move(then));
}

bool WlrootsCompositor::activate(quint32 toplevel)
{
    // A window is in handles from its first event but is published only at done(), so both lookups
    // are needed; an unknown or closed number gives false.
    if (!listsToplevels() || !toplevels().count(toplevel))
        return false;
    const auto it = globals_->handles.find(toplevel);
    if (it == globals_->handles.end())
        return false;
    zwlr_foreign_toplevel_handle_v1_activate(it->second->proxy, globals_->seat);
    // The request waits in the client's buffer until flushed. True means that the flush succeeded,
    // not that the window came forward.
    return wl_display_flush(connection_->display()) >= 0;
}

void WlrootsCompositor::forget(Handle* handle)
{
    // Copied first, because erasing the map entry deletes `handle`, and remove() still needs the
    // number afterwards.
    const quint32 number = handle->number;
    auto it = globals_->handles.find(number);
    if (it != globals_->handles.end()) {
        destroyProxy(*handle);
        globals_->handles.erase(it);  // deletes the handle
    }
    remove(number);
}

// Made at start and kept. A compositor delivers keys through a keyboard
// only once its keymap is known, which the start's round trip sees to. And
// on a seat with no keyboard of its own (a headless session) ours is the
// first: each client takes its keyboard only once told the seat has one,
// and keys sent before that are lost, as a first paste made at once would be.
bool WlrootsCompositor::makeKeyboard()
{
    Globals& g = *globals_;
    if (!takesKeys())
        return false;
    Keymap keymap;
    if (!makeKeymap(keymap)) {
        qCWarning(logWindow, "Wayland: no keymap for the virtual keyboard");
        g.keyboardFailed = true;
        return false;
    }
    const int fd = memfd_create("palquin-keymap", MFD_CLOEXEC);
    // A text of 100 bytes is sent as 101. The same size goes to write() and to the keymap request,
    // and a shorter write counts as failure.
    const size_t size = keymap.text.size() + 1;  // the compositor reads the closing NUL too
    if (fd < 0) {
        qCWarning(logWindow, "Wayland: no file for the keymap: %s", strerror(errno));
        g.keyboardFailed = true;
        return false;
    }
    if (write(fd, keymap.text.c_str(), size) != static_cast<ssize_t>(size)) {
        qCWarning(logWindow, "Wayland: the keymap could not be written: %s", strerror(errno));
        close(fd);
        g.keyboardFailed = true;
        return false;
    }
    g.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboardManager, g.seat);
    // The keymap has to be the keyboard's first request: the protocol treats a key or modifier
    // sent before it as an error.
    zwp_virtual_keyboard_v1_keymap(g.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(size));
    // libwayland duplicates the descriptor when it queues the request, so ours can be closed
    // before anything is flushed.
    close(fd);
    g.controlMask = keymap.controlMask;
    return true;
}

bool WlrootsCompositor::sendCtrlV()
{
    zwp_virtual_keyboard_v1* keyboard = globals_->keyboard;
    if (!keyboard || !takesKeys())
        return false;
    const uint32_t control = globals_->controlMask;
    const uint32_t time = nowMs();
    constexpr uint32_t down = WL_KEYBOARD_KEY_STATE_PRESSED;
    constexpr uint32_t up = WL_KEYBOARD_KEY_STATE_RELEASED;
    // The target sees our keyboard's modifiers, not the user's: none but
    // Control, so a held Shift cannot make the keystroke Ctrl+Shift+V.
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_LEFTCTRL, down);
    // The compositor takes the modifiers from this request, not from the Control key press, so it
    // has to precede V. The mask goes in the first, depressed, place; latched, locked and group
    // stay 0.
    zwp_virtual_keyboard_v1_modifiers(keyboard, control, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_V, down);
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_V, up);
    // Control is released only after V, and the zero mask that follows keeps it from applying to
    // later keys.
    zwp_virtual_keyboard_v1_key(keyboard, time, KEY_LEFTCTRL, up);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    return connection_->flush();
}

}  // namespace palquin::platform::wayland
