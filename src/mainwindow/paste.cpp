#include "mainwindow/paste.h"

#include "log/log.h"
#include "platform/platform.h"

namespace palquin::mainwindow {

Paste::Paste(QObject* parent) : QObject(parent)
{
    // A coarse timer may fire up to 5 % early or late: the moment after the
    // activation would be cut short, or every look delayed.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Settling)
            settled();
        else if (state_ == State::Confirming)
            check();
    });
}

void Paste::start(platform::WindowHandle target)
{
    timer_.stop();
    state_ = State::Idle;
    target_ = target;
    if (!platform::windows().bringToForeground(target)) {
        qCWarning(logWindow, "no paste: window 0x%x not brought forward", target);
        end(false);
        return;
    }
    state_ = State::Settling;
    since_.start();
    timer_.start(kActivationWaitMs + 1);
}

void Paste::cancel()
{
    timer_.stop();
    state_ = State::Idle;
}

void Paste::foregroundChanged()
{
    if (state_ == State::Confirming)
        check();
}

void Paste::settled()
{
    // A timer may still come a little early: the moment is a floor.
    const qint64 left = kActivationWaitMs + 1 - since_.elapsed();
    if (left > 0) {
        timer_.start(int(left));
        return;
    }
    state_ = State::Confirming;
    since_.start();
    check();
}

void Paste::check()
{
    platform::WindowSystem& system = platform::windows();
    if (system.holdsKeyboard(target_)) {
        const bool sent = system.sendPaste();
        if (!sent)
            qCWarning(logWindow, "the paste keystroke could not be sent");
        end(sent);
        return;
    }
    if (since_.elapsed() >= kConfirmBoundMs) {
        qCWarning(logWindow, "no paste: window 0x%x not holding the keyboard in time", target_);
        end(false);
        return;
    }
    timer_.start(kConfirmPollMs);
}

void Paste::end(bool typed)
{
    state_ = State::Idle;
    emit finished(typed);
}

}  // namespace palquin::mainwindow
