#pragma once
// The paste into the target window, in steps on timers so that the event
// loop runs on between them: the target is asked forward; a fixed moment
// lets it take the activation; it is looked at every few milliseconds until
// it holds the keyboard, or the bound passes and nothing is typed; then
// Ctrl+V goes. A paste never reaches a window the user did not choose.

#include "platform/window_system.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace palquin::mainwindow {

class Paste : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,  // no paste under way
        Settling,  // the target was asked forward; the fixed moment runs
        Confirming,  // waiting for the target to hold the keyboard
    };

    // The moment after the activation request, "more than 10 ms", before the
    // target is first looked at.
    static constexpr int kActivationWaitMs = 10;
    // How long the target has to take the keyboard before the paste is dropped.
    static constexpr int kConfirmBoundMs = 500;
    static constexpr int kConfirmPollMs = 10;

    explicit Paste(QObject* parent = nullptr);

    // Pastes into `target`. A paste still under way gives way to this one:
    // the later gesture wins, as the clipboard holds what it copied, and its
    // target is asked forward again.
    void start(platform::WindowHandle target);
    // Drops a paste under way; nothing is typed.
    void cancel();
    // The window system told of a change of the foreground window: a paste
    // waiting for its target looks now, not at its next tick.
    void foregroundChanged();
    State state() const { return state_; }

signals:
    // A paste ended: `typed` when Ctrl+V went to the target.
    void finished(bool typed);

private:
    void settled();
    void check();
    void end(bool typed);

    State state_ = State::Idle;
    platform::WindowHandle target_ = 0;
    QTimer timer_;
    QElapsedTimer since_;
};

}  // namespace palquin::mainwindow
