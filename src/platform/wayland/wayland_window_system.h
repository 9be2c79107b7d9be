#pragma once
// The window system where Qt runs on Wayland. Where the compositor lists the
// toplevel windows and takes keys (compositor.h, by its family), the target
// is the window it reports activated, brought forward by asking the
// compositor, and Ctrl+V goes through keys of our own. Elsewhere the window
// calls answer 0 or false and canPaste() is false. Where the pointer is, no
// Wayland client may ask: pointerOverOwnWindow() follows the pointer's
// entering and leaving our windows.

#include "platform/window_system.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>

namespace palquin::platform {

namespace wayland {
class Compositor;
}

class WaylandWindowSystem final : public WindowSystem {
public:
    // Every window of ours is known by this one handle: the compositor tells
    // our windows apart from others by our application id only.
    static constexpr WindowHandle kOwnWindow = 0xffffffffu;

    // `compositor` may be null: no compositor services beyond Qt's own;
    // `remedy` says what would give them whenever the program cannot paste.
    explicit WaylandWindowSystem(std::unique_ptr<wayland::Compositor> compositor,
                                 PasteRemedy remedy = PasteRemedy::Unknown);
    ~WaylandWindowSystem() override;

    WindowHandle foregroundWindow() override;
    // From the compositor's reports of its windows' state.
    bool watchForeground(std::function<void()> changed) override;
    bool bringToForeground(WindowHandle window) override;
    bool canPaste() const override;
    PasteRemedy pasteRemedy() const override { return canPaste() ? PasteRemedy::Unknown : remedy_; }
    bool sendPaste() override;
    // The last place the pointer had over one of our windows, in the
    // coordinates QWidget::mapFromGlobal takes.
    QPoint pointerPosition() override;
    WindowHandle windowAt(const QPoint& screenPos) override;
    bool pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows) override;
    WindowHandle handleOf(const QWidget* widget) override;
    void setTopmost(QWidget* window, bool topmost) override;
    // Where the compositor keeps windows above on our asking (KWin); the
    // wish waits until the compositor lists the window.
    bool keepsOnTop() const override;
    // Where the compositor places windows on our asking (GNOME Shell); the
    // wish waits until the compositor lists the window, and is then given once.
    void placeFrame(QWidget* window, const QPoint& topLeft) override;

private:
    bool isOwn(quint32 toplevel) const;
    // Whether the compositor lists a window of ours whose title begins so.
    bool ownListed(const QString& title) const;
    // Asks the compositor to keep each of our listed windows above, or not,
    // as wished, where it is not yet.
    void keepAsWished();
    void placeAsWished();
    // The compositor's number of a listed window of ours; 0 when none is.
    quint32 ownListedAs(const QString& title) const;

    class Watch;
    std::unique_ptr<wayland::Compositor> compositor_;
    std::unique_ptr<Watch> watch_;
    QString ownAppId_;
    std::function<void()> foregroundChanged_;
    PasteRemedy remedy_;
    QList<QPair<QPointer<QWidget>, bool>> aboveWishes_;
    QList<QPair<QPointer<QWidget>, QPoint>> placeWishes_;
};

}  // namespace palquin::platform
