#include "app/windows.h"

#include "about/artwork.h"
#include "data/pass.h"
#include "mainwindow/mainform.h"
#include "settings/Jsettei.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <utility>

namespace palquin::app {

namespace {

// Runs `then` once `window` has drawn its first frame, or after a while if
// it never draws (it may start minimized): what is not needed for that frame
// waits until it is on screen.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kAtTheLatestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After the paint and the flush that it is part of.
        if (event->type() == QEvent::Paint && watched == parent())
            QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    static constexpr int kAtTheLatestMs = 1000;

    void run()
    {
        if (!then_)
            return;
        parent()->removeEventFilter(this);
        const auto then = std::exchange(then_, nullptr);
        then();
        deleteLater();
    }

    std::function<void()> then_;
};

}  // namespace

void installWindowSwitch()
{
    mainwindow::mainform::setSettingsOpener([] { openSettingsWindow(); });
    settings::Jsettei::setMainWindowOpener([] { openMainWindow(); });
}

mainwindow::mainform* openMainWindow()
{
    auto* window = new mainwindow::mainform;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!window->Form_Load())
        return nullptr;
    window->show();
    // Both cost about as much as the first frame itself: the key read (after
    // a second copy has been turned away) and the icon, drawn at every size
    // the window system takes. A Pass chosen before the key comes waits.
    new AfterFirstFrame(window, [] {
        if (QApplication::windowIcon().isNull())
            QApplication::setWindowIcon(about::programIcon());
        pass::StartKeyRead();  // once a run
    });
    return window;
}

void openSettingsWindow()
{
    auto* window = new settings::Jsettei;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Form_Load();
    window->show();
}

}  // namespace palquin::app
