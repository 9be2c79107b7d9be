// The floor of the paste figures: what a paste needs and nothing more. A
// bare Qt window; a press in it puts a text on the clipboard, asks for the
// window that was active before it to be activated, waits the paste's own
// 10 ms, and types Ctrl+V. It does not wait to see the window activated,
// reads no data file and opens no keyring. On Wayland it asks the
// compositor and types on a virtual keyboard; on X11 it asks the window
// manager and types through XTest, by the program's own X11 calls.

#include "platform/desktop.h"
#include "platform/wayland/compositor.h"
#include "platform/window_system.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

using palquin::platform::WindowHandle;
using palquin::platform::WindowSystem;
using palquin::platform::wayland::Compositor;

namespace {

// The paste's own wait after the activation, spun: a timer would add its
// own lateness to the floor.
void waitTheActivation()
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() <= 10) {
    }
}

class Floor : public QWidget {
public:
    std::function<void()> paste;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("floor"));
        paste();
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("paste_floor"));
    Floor window;
    window.setWindowTitle(QStringLiteral("paste floor"));
    window.resize(200, 300);

    std::unique_ptr<Compositor> compositor;
    std::unique_ptr<WindowSystem> windows;
    quint32 target = 0;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        compositor = palquin::platform::connectCompositor();
        if (!compositor || !compositor->listsToplevels() || !compositor->takesKeys()) {
            std::fprintf(stderr, "paste_floor: the compositor lists no windows or takes no keys\n");
            return 1;
        }
        QObject::connect(compositor.get(), &Compositor::toplevelsChanged, &window, [&] {
            const quint32 active = compositor->activated();
            const auto it = compositor->toplevels().find(active);
            if (it != compositor->toplevels().end()
                && it->second.appId != QLatin1String("paste_floor"))
                target = active;
        });
        window.paste = [&] {
            if (!compositor->activate(target))
                return;
            waitTheActivation();
            compositor->sendCtrlV();
        };
    } else {
        windows = palquin::platform::createWindowSystem();
        if (!windows->canPaste()) {
            std::fprintf(stderr, "paste_floor: the X server takes no keys\n");
            return 1;
        }
        const auto learn = [&] {
            const WindowHandle active = windows->foregroundWindow();
            if (active && active != windows->handleOf(&window))
                target = active;
        };
        windows->watchForeground(learn);
        window.paste = [&] {
            if (!windows->bringToForeground(target))
                return;
            waitTheActivation();
            windows->sendPaste();
        };
    }
    window.show();
    return app.exec();
}
