#pragma once
// What a Wayland compositor tells and does for us beyond Qt's own
// connection: the toplevel windows of every program with their state,
// activating one of them, and keys. Each family gives them its own way:
// wlroots/ through its foreign-toplevel list and a virtual keyboard, kde/
// (to a program its desktop file authorises) through Plasma's window
// management and fake input, gnome/ through the program's own extension of
// GNOME Shell.

#include <QObject>
#include <QPoint>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>

namespace palquin::platform::wayland {

// The application id Qt gives our windows on Wayland, by which the
// compositors list them.
QString applicationId();

// What the compositor reports of one toplevel window, as of its last change.
struct Toplevel {
    QString appId;
    QString title;
    bool activated = false;
    bool keptAbove = false;  // in the layer above the others
};

class Compositor : public QObject {
    Q_OBJECT
public:
    // Whether the compositor lists toplevel windows and can activate them,
    // and whether it takes our keys.
    virtual bool listsToplevels() const = 0;
    virtual bool takesKeys() const = 0;

    // Reads what the compositor has sent so far, without waiting.
    virtual void update() = 0;
    // Runs `then` from the event loop once the compositor has handled every
    // request sent before, of every client; the window does not wait for it.
    // Not at all when the compositor is too slow, or a later call comes first.
    virtual void whenCaughtUp(std::function<void()> then) = 0;
    // Every toplevel window on screen, by the number this session gave it
    // (numbers are never reused).
    const std::map<quint32, Toplevel>& toplevels() const { return toplevels_; }
    // The number of the activated toplevel window; 0 when none is.
    quint32 activated() const;

    // Asks for a toplevel window to be activated for our seat. False when it
    // is gone or the compositor cannot; whether it was is seen in activated().
    virtual bool activate(quint32 toplevel) = 0;
    // Types Ctrl+V, no other modifier held: the keys go at once, and the
    // window does not wait for the compositor to take them.
    virtual bool sendCtrlV() = 0;

    // Whether the compositor keeps a toplevel window above the others when
    // asked to; by default it does not.
    virtual bool keepsAbove() const { return false; }
    // Puts a toplevel window into the layer above the others, or out of it.
    // False when it is gone or the compositor cannot; whether it did is seen
    // in toplevels().
    virtual bool keepAbove(quint32 toplevel, bool above);
    // Puts the top left corner of a toplevel window of ours, frame included,
    // at a point in the compositor's logical pixels: a Wayland client cannot
    // place its own windows. False when it is gone or the compositor cannot
    // (by default).
    virtual bool moveFrame(quint32 toplevel, const QPoint& topLeft);

signals:
    // A toplevel window appeared, changed or closed.
    void toplevelsChanged();

protected:
    // The families' record of the list.
    quint32 newNumber() { return nextNumber_++; }
    void change(quint32 number, const Toplevel& toplevel);
    void remove(quint32 number);

private:
    std::map<quint32, Toplevel> toplevels_;
    quint32 nextNumber_ = 1;
};

}  // namespace palquin::platform::wayland
