/*
 * Speaks to the Wayland compositor over a connection of its own: it collects the globals offered,
 * binds them on request, and moves events from the socket to their listeners. open() asks for the
 * registry and then waits for one bounded round trip, which brings the globals that find(),
 * offers() and bind() search. Reading goes through update(), which does not wait, or readUntil(),
 * which waits up to a deadline. The sync() round trips wait in place, while whenAnswered() leaves
 * its answer to the event loop, so it needs the notifier that readAsTheyCome() sets up.
 */
#include "platform/wayland/connection.h"

#include "log/log.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace palquin::platform::wayland {

struct RegistryListener {
    static void global(void* data, wl_registry*, uint32_t name, const char* interface,
                       uint32_t version)
    {
        // The interface name is copied into a std::string, since libwayland's event text lasts
        // only for the duration of this call.
        static_cast<Connection*>(data)->globals_.push_back({name, interface, version});
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}

    static constexpr wl_registry_listener listener{global, globalRemove};
};

// One round trip: the compositor's answer to a wl_display.sync.
struct Connection::Pending {
    wl_callback* callback = nullptr;
    bool answered = false;

    // The listener is given this object's address, so a Pending may be neither copied nor moved;
    // it is held by unique_ptr, whose own moves leave the address as it is.
    explicit Pending(wl_display* display) : callback(wl_display_sync(display))
    {
        wl_callback_add_listener(callback, &listener, this);
    }
    ~Pending() { wl_callback_destroy(callback); }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    static void done(void* data, wl_callback*, uint32_t)
    {
        static_cast<Pending*>(data)->answered = true;
    }
    static constexpr wl_callback_listener listener{done};
};

// A round trip whose answer runs `then`, if it comes in time.
struct Connection::Deferred {
    Connection* connection;
    wl_callback* callback;
    std::function<void()> then;
    int boundMs;
    QElapsedTimer since;

    Deferred(Connection* c, std::function<void()> t, int bound)
        : connection(c), callback(wl_display_sync(c->display_)), then(std::move(t)), boundMs(bound)
    {
        since.start();
        wl_callback_add_listener(callback, &listener, this);
    }
    ~Deferred() { wl_callback_destroy(callback); }
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;

    static void done(void* data, wl_callback*, uint32_t)
    {
        auto* deferred = static_cast<Deferred*>(data);
        const qint64 took = deferred->since.elapsed();
        const int bound = deferred->boundMs;
        // Taken out before the reset below destroys the object holding it. With deferred_ already
        // empty, `then` may itself call whenAnswered() and start a new round trip.
        const std::function<void()> then = std::move(deferred->then);
        deferred->connection->deferred_.reset();  // deletes `deferred`
        // With a bound of 1000 ms, an answer after exactly 1000 ms still runs `then`; one after
        // 1001 ms is only logged.
        if (took > bound) {
            qCWarning(logWindow, "Wayland: the compositor answered after %lld ms, past %d ms",
                      static_cast<long long>(took), bound);
            return;
        }
        then();
    }
    static constexpr wl_callback_listener listener{done};
};

std::unique_ptr<Connection> Connection::open()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        qCWarning(logWindow, "Wayland: no connection to the compositor: %s", strerror(errno));
        return nullptr;
    }
    std::unique_ptr<Connection> connection(new Connection(display));
    connection->registry_ = wl_display_get_registry(display);
    // The compositor handles requests in order, so the globals asked for here arrive ahead of the
    // answer to the sync that follows.
    wl_registry_add_listener(connection->registry_, &RegistryListener::listener, connection.get());
    if (!connection->sync(kFirstAnswerBoundMs)) {
        qCWarning(logWindow, "Wayland: the compositor's globals did not come");
        return nullptr;
    }
    return connection;
}

Connection::Connection(wl_display* display) : display_(display) {}

Connection::~Connection()
{
    // Everything that uses the display goes before it is disconnected. Left to the members' own
    // destruction, which runs after this body, the callbacks would be destroyed on a freed display
    // and the notifier would watch a closed descriptor.
    notifier_.reset();
    deferred_.reset();
    unanswered_.reset();
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

const Connection::Global* Connection::find(const wl_interface& interface) const
{
    const auto it = std::find_if(globals_.begin(), globals_.end(), [&](const Global& global) {
        return global.interface == interface.name;
    });
    // Points into globals_, so it holds only until another global is announced and the vector
    // grows.
    return it == globals_.end() ? nullptr : &*it;
}

bool Connection::offers(const wl_interface& interface, uint32_t least) const
{
    const Global* global = find(interface);
    return global && global->version >= least;
}

void* Connection::bind(const wl_interface& interface, uint32_t version, uint32_t least)
{
    const Global* global = find(interface);
    if (!global || global->version < least)
        return nullptr;
    // With `version` 3, a global offered at 5 is bound at 3 and one offered at 2 is bound at 2.
    return wl_registry_bind(registry_, global->name, &interface,
                            std::min(global->version, version));
}

bool Connection::failed() const { return wl_display_get_error(display_) != 0; }

void Connection::update()
{
    if (const int error = wl_display_get_error(display_)) {
        // Disabling the notifier also marks the failure as logged: a broken socket stays readable
        // and would otherwise wake the event loop again and again.
        if (notifier_ && notifier_->isEnabled()) {
            qCWarning(logWindow, "Wayland: the connection failed: %s", strerror(error));
            notifier_->setEnabled(false);
        }
        return;
    }
    // libwayland refuses to prepare a read while events are still queued, so these are dispatched
    // first. Once prepared, the read must be either carried out or cancelled, as both branches of
    // the poll below do.
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0)
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    wl_display_dispatch_pending(display_);
}

bool Connection::flush()
{
    // EAGAIN means that the socket is full: the rest stays queued in libwayland and goes with a
    // later flush, such as the one in update().
    return wl_display_flush(display_) >= 0 || (errno == EAGAIN && !failed());
}

void Connection::readUntil(const bool& answered, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    while (!answered && !failed()) {
        while (wl_display_prepare_read(display_) != 0)
            wl_display_dispatch_pending(display_);
        // The dispatching just above may have brought the answer. Polling now could wait out the
        // whole bound for events that need not come.
        if (answered) {
            wl_display_cancel_read(display_);
            break;
        }
        wl_display_flush(display_);
        pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
        // A bound of 0 makes this a single look at the socket, which is how sync() checks on an
        // old round trip.
        const int polled = poll(&ready, 1, int(deadline.remainingTime()));
        if (polled > 0)
            wl_display_read_events(display_);
        else
            wl_display_cancel_read(display_);
        wl_display_dispatch_pending(display_);
        if (polled == 0 || (polled < 0 && errno != EINTR) || deadline.hasExpired())
            break;
    }
}

bool Connection::sync(int boundMs)
{
    if (failed())
        return false;
    if (unanswered_) {
        readUntil(unanswered_->answered, 0);
        if (!unanswered_->answered)
            return false;
        qCInfo(logWindow, "Wayland: the compositor answers again");
        unanswered_.reset();
    }
    auto pending = std::make_unique<Pending>(display_);
    readUntil(pending->answered, boundMs);
    if (pending->answered)
        return true;
    if (!failed()) {
        qCWarning(logWindow, "Wayland: the compositor did not answer within %d ms", boundMs);
        // Kept, not dropped, so that its listener can still note the late answer; the next sync()
        // looks there before it sends another.
        unanswered_ = std::move(pending);
    }
    return false;
}

void Connection::whenAnswered(std::function<void()> then, int boundMs)
{
    if (failed())
        return;
    // The new round trip replaces the earlier one, whose destructor destroys its callback, so the
    // earlier `then` does not run.
    deferred_ = std::make_unique<Deferred>(this, std::move(then), boundMs);
    flush();
}

void Connection::readAsTheyCome()
{
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { update(); });
}

}  // namespace palquin::platform::wayland
