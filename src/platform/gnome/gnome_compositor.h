#pragma once
// GNOME Shell: the windows and keys through the program's own Shell
// extension, on the session bus as org.palquin.Shell, which answers only
// the program installed with it. It names the window used most recently
// that is not ours, and ours by their titles, and tells when either may
// have changed; it pastes as one request, activating the window and typing
// Ctrl+V once Mutter has given it the focus.
//
// So the list here holds our windows and that one other window, reported
// activated: the window the user was working in before ours. While a paste
// into it is under way it is not: it becomes so again when the shell has
// typed into it, and sendCtrlV() tells whether it did.
//
// Every call on the bus has a bound; only attach() waits for an answer.

#include "platform/wayland/compositor.h"

#include <QPoint>

#include <map>
#include <memory>
#include <set>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace palquin::platform::wayland {

class GnomeCompositor final : public Compositor {
    Q_OBJECT
public:
    // Whether the extension has its name on the session bus.
    static bool offered();
    // Reads the window to paste into; nullptr when the extension does not
    // answer the program (another program's install, or none named).
    static std::unique_ptr<GnomeCompositor> attach();
    ~GnomeCompositor() override;

    bool listsToplevels() const override { return present_; }
    bool takesKeys() const override { return present_; }
    // The replies come as events of the event loop: nothing to read or wait for.
    void update() override {}
    // The shell takes our calls in order: nothing to catch up on.
    void whenCaughtUp(std::function<void()> then) override;
    bool activate(quint32 toplevel) override;
    bool sendCtrlV() override;
    bool keepsAbove() const override { return present_; }
    bool keepAbove(quint32 toplevel, bool above) override;
    bool moveFrame(quint32 toplevel, const QPoint& topLeft) override;

private Q_SLOTS:
    void windowsChanged() { refresh(); }

private:
    GnomeCompositor();
    // Asks the extension for the windows again; a change told meanwhile
    // asks once more when the answers are in.
    void refresh();
    void refreshed(quint32 recent, const std::map<quint32, QString>& own);
    void forgetAll();
    void setActivated(quint32 toplevel, bool activated);
    quint64 caughtUpCalls_ = 0;

    QDBusServiceWatcher* watcher_;
    bool present_ = true;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    std::set<quint32> own_;  // the listed windows that are ours
    quint32 pasting_ = 0;  // the window a paste is under way into
    bool typed_ = false;  // the last paste's Ctrl+V went
    std::map<quint32, bool> aboveAsked_;  // keep-above requests under way
};

}  // namespace palquin::platform::wayland
