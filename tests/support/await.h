#pragma once
// Waiting for an asynchronous answer in a test: the event loop runs until it
// comes or the bound passes (a guard against hangs, not a speed goal).

#include "data/pass.h"
#include "platform/secret/keystore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>
#include <optional>

namespace palquin::testing {

inline constexpr int kAnswerBoundMs = 60000;

// Runs the event loop until `done()` holds or the bound passes; returns done().
inline bool runUntil(const std::function<bool()>& done, int boundMs = kAnswerBoundMs)
{
    QDeadlineTimer deadline(boundMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Starts a call that answers with a T through a callback, and waits for it.
template <typename T, typename Start>
std::optional<T> awaitAnswer(Start start, int boundMs = kAnswerBoundMs)
{
    auto answer = std::make_shared<std::optional<T>>();
    start([answer](T value) { answer->emplace(std::move(value)); });
    runUntil([&] { return answer->has_value(); }, boundMs);
    return std::move(*answer);
}

inline platform::KeyResult readKeyNow(platform::KeyStore& store)
{
    auto r = awaitAnswer<platform::KeyResult>([&](auto done) { store.readKey(done); });
    return r ? std::move(*r) : platform::KeyResult{};
}

inline platform::KeyResult createKeyNow(platform::KeyStore& store)
{
    auto r = awaitAnswer<platform::KeyResult>([&](auto done) { store.createKey(done); });
    return r ? std::move(*r) : platform::KeyResult{};
}

// The Pass sealed for `entry`, as a window would have it once the seal ends.
inline pass::Protected protectNow(const QString& text, const pass::Entry& entry)
{
    auto r = awaitAnswer<pass::Protected>([&](auto done) { pass::ProtectPass(text, entry, done); });
    return r ? *r : pass::Protected{std::nullopt, pass::Problem::ProtectNoAnswer};
}

// As a new run of the program: the key read again; true when one is held.
inline bool reloadKey()
{
    pass::ForgetKey();
    pass::StartKeyRead();
    runUntil([] { return !pass::KeyPending(); });
    return pass::KeyHeld();
}

}  // namespace palquin::testing
