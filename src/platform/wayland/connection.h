#pragma once
// A connection of our own to the Wayland compositor (Qt 6.4 does not share
// its own), for the protocols Qt's does not speak: the globals offered,
// reading the compositor's events without waiting, and round trips. Each
// compositor family binds the globals it knows (wlroots/, kde/). Wayland's
// headers stay out of here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
struct wl_callback;
struct wl_display;
struct wl_interface;
struct wl_registry;

namespace palquin::platform::wayland {

class Connection {
public:
    // Connects to the compositor of $WAYLAND_DISPLAY and learns the globals
    // it offers; nullptr when none answers.
    static std::unique_ptr<Connection> open();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    wl_display* display() const { return display_; }
    // Whether the compositor offers a global of the interface, at `least`.
    bool offers(const wl_interface& interface, uint32_t least = 1) const;
    // Binds the first global of the interface at the lower of its version
    // and `version`; nullptr when none is offered at `least`.
    void* bind(const wl_interface& interface, uint32_t version, uint32_t least = 1);

    // Whether the connection has failed; nothing is sent or read then.
    bool failed() const;
    // Reads what the compositor has sent so far, without waiting.
    void update();
    // Sends the requests queued, without waiting: what a full socket does not
    // take yet goes later. False when the connection failed.
    bool flush();
    // Returns once the compositor has handled every request sent before;
    // false when it has not within the bound. A compositor that let one
    // bound pass is not waited for again until it has answered that one:
    // each call returns false at once meanwhile, and the window goes on.
    // Only the start waits so, before any window: later answers are awaited
    // from the event loop (whenAnswered).
    bool sync(int boundMs);
    // A compositor under load answers within a few milliseconds, KWin as it
    // starts within a second or two.
    static constexpr int kAnswerBoundMs = 1000;
    static constexpr int kFirstAnswerBoundMs = 5000;
    // Runs `then` from the event loop once the compositor has handled every
    // request sent before, without waiting here: not at all when the answer
    // comes after `boundMs` (what it was for is past), nor when a later call
    // comes first (the later wins). Needs readAsTheyCome().
    void whenAnswered(std::function<void()> then, int boundMs = kAnswerBoundMs);
    // From here on, the compositor's events are read as they come, from the
    // event loop.
    void readAsTheyCome();

private:
    explicit Connection(wl_display* display);
    // Reads the compositor's events until `answered` or the deadline.
    void readUntil(const bool& answered, int boundMs);

    struct Global {
        uint32_t name;
        std::string interface;
        uint32_t version;
    };
    const Global* find(const wl_interface& interface) const;

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The round trip still unanswered when its bound passed, and whether its
    // answer has come since.
    struct Pending;
    std::unique_ptr<Pending> unanswered_;
    // The round trip whose answer runs something, and what.
    struct Deferred;
    std::unique_ptr<Deferred> deferred_;

    friend struct RegistryListener;
};

}  // namespace palquin::platform::wayland
