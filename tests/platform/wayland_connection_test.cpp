// The connection's round trips against a compositor that stops answering,
// as one stopped with SIGSTOP: each wait has its bound, and the window is
// not made to wait again until the compositor is back.

#include "platform/wayland/connection.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using palquin::platform::wayland::Connection;

namespace {

// A bare compositor (it answers round trips, offers no globals) on one end
// of a socket pair, served on a thread of its own while it answers.
class StallingCompositor {
public:
    StallingCompositor()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        display_ = wl_display_create();
        wl_client_create(display_, fds_[0]);
        serving_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!quit_) {
                if (answering_) {
                    wl_event_loop_dispatch(loop, 10);
                    wl_display_flush_clients(display_);
                } else {
                    paused_ = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        });
        // wl_display_connect takes a connected socket from here.
        setenv("WAYLAND_SOCKET", std::to_string(fds_[1]).c_str(), 1);
    }
    ~StallingCompositor()
    {
        quit_ = true;
        serving_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }

    // Returns once the compositor has taken the change.
    void answer(bool on)
    {
        paused_ = false;
        answering_ = on;
        while (!on && !paused_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    int fds_[2] = {-1, -1};
    wl_display* display_ = nullptr;
    std::atomic<bool> answering_{true};
    std::atomic<bool> paused_{false};
    std::atomic<bool> quit_{false};
    std::thread serving_;
};

qint64 msTaken(Connection& connection, bool& answered)
{
    QElapsedTimer took;
    took.start();
    answered = connection.sync(Connection::kAnswerBoundMs);
    return took.elapsed();
}

}  // namespace

TEST(WaylandConnection, ARoundTripGivesUpAtItsBoundAndWaitsNoMoreUntilTheCompositorIsBack)
{
    StallingCompositor compositor;
    std::unique_ptr<Connection> connection = Connection::open();
    ASSERT_TRUE(connection);
    bool answered = false;
    msTaken(*connection, answered);
    EXPECT_TRUE(answered);

    compositor.answer(false);
    const qint64 first = msTaken(*connection, answered);
    EXPECT_FALSE(answered);
    EXPECT_GE(first, Connection::kAnswerBoundMs - 5);
    EXPECT_LT(first, Connection::kAnswerBoundMs + 200);
    // Stalled: the next round trips fail at once.
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(msTaken(*connection, answered), 50);
        EXPECT_FALSE(answered);
    }
    EXPECT_FALSE(connection->failed());

    compositor.answer(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    msTaken(*connection, answered);
    EXPECT_TRUE(answered);
    connection.reset();
}

// What waits on an answer runs when it comes, never holds the caller, and is
// dropped when the answer comes too late or a later wait comes first.
TEST(WaylandConnection, WhatWaitsOnAnAnswerRunsOnlyWhenItComesInTime)
{
    StallingCompositor compositor;
    std::unique_ptr<Connection> connection = Connection::open();
    ASSERT_TRUE(connection);
    std::string ran;
    const auto readFor = [&](int ms) {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < ms) {
            connection->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    connection->whenAnswered([&] { ran += 'a'; });
    connection->whenAnswered([&] { ran += 'b'; });
    readFor(100);
    EXPECT_EQ(ran, "b");

    compositor.answer(false);
    QElapsedTimer took;
    took.start();
    connection->whenAnswered([&] { ran += 'c'; }, 50);
    EXPECT_LT(took.elapsed(), 50);
    readFor(100);
    compositor.answer(true);
    readFor(100);
    EXPECT_EQ(ran, "b");
    EXPECT_FALSE(connection->failed());
}
