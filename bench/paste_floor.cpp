// The floor of the paste figure on Wayland: what a paste needs and nothing
// more. A bare Qt window; a press in it puts a text on the clipboard, asks
// the compositor to activate the window that was active before it, waits the
// paste's own 10 ms, and types Ctrl+V on a virtual keyboard. It does not wait
// to see the window activated, reads no data file and opens no keyring.

#include "platform/desktop.h"
#include "platform/wayland/compositor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

using palquin::platform::wayland::Compositor;

namespace {

class Floor : public QWidget {
public:
    explicit Floor(Compositor& compositor) : compositor_(compositor)
    {
        connect(&compositor_, &Compositor::toplevelsChanged, this, [this] {
            const quint32 active = compositor_.activated();
            const auto it = compositor_.toplevels().find(active);
            if (it != compositor_.toplevels().end()
                && it->second.appId != QLatin1String("paste_floor"))
                target_ = active;
        });
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("floor"));
        if (!compositor_.activate(target_))
            return;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() <= 10) {
        }
        compositor_.sendCtrlV();
    }

private:
    Compositor& compositor_;
    quint32 target_ = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("paste_floor"));
    std::unique_ptr<Compositor> compositor = palquin::platform::connectCompositor();
    if (!compositor || !compositor->listsToplevels() || !compositor->takesKeys()) {
        std::fprintf(stderr, "paste_floor: the compositor lists no windows or takes no keys\n");
        return 1;
    }
    Floor window(*compositor);
    window.setWindowTitle(QStringLiteral("paste floor"));
    window.resize(200, 300);
    window.show();
    return app.exec();
}
