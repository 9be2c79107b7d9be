#pragma once
// The compositor services behind the Wayland platform, on a connection of
// our own (Qt 6.4 does not share its own): the toplevel windows of every
// program with their state, activating one of them, and keys. The wlroots
// compositors give them through their foreign-toplevel list and a virtual
// keyboard; KDE Plasma, to a program its desktop file authorises, through
// its window management and fake input. Wayland's headers stay out of here.

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>

class QSocketNotifier;
struct wl_display;

namespace palquin::platform::wayland {

// What the compositor reports of one toplevel window, as of its last "done".
struct Toplevel {
    QString appId;
    QString title;
    bool activated = false;
};

class Session : public QObject {
    Q_OBJECT
public:
    // Connects to the compositor of $WAYLAND_DISPLAY; nullptr when none answers.
    static std::unique_ptr<Session> connect();
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Whether the compositor lists toplevel windows and can activate them,
    // and whether it takes keys from a virtual keyboard.
    bool listsToplevels() const;
    bool takesKeys() const;

    // Reads what the compositor has sent so far, without waiting.
    void update();
    // Returns once the compositor has handled every request sent before.
    bool sync();
    // Every toplevel window on screen, by the number this session gave it
    // (numbers are never reused).
    const std::map<quint32, Toplevel>& toplevels() const { return toplevels_; }
    // The number of the activated toplevel window; 0 when none is.
    quint32 activated() const;

    // Asks for a toplevel window to be activated for our seat. False when it
    // is gone or the compositor cannot; whether it was is seen in activated().
    bool activate(quint32 toplevel);
    // Types Ctrl+V on a virtual keyboard of our own, no other modifier held,
    // and returns once the compositor has taken the keys.
    bool sendCtrlV();

    struct Globals;
    struct Handle;

signals:
    // A toplevel window appeared, changed or closed.
    void toplevelsChanged();

private:
    explicit Session(wl_display* display);
    bool makeKeyboard();
    bool fakeCtrlV();
    void forget(Handle* handle);
    static void destroyProxy(Handle& handle);

    wl_display* display_;
    std::unique_ptr<Globals> globals_;
    std::map<quint32, Toplevel> toplevels_;
    quint32 nextNumber_ = 1;
    QSocketNotifier* notifier_ = nullptr;

    friend struct Callbacks;
};

}  // namespace palquin::platform::wayland
