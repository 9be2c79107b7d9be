// The floor of the paste figures: what a paste needs and nothing more. A
// bare Qt window; a press in it puts a text on the clipboard, asks for the
// window that was active before it to be activated, waits the paste's own
// 10 ms, and types Ctrl+V. It does not wait to see the window activated,
// reads no data file and opens no keyring. On Wayland it asks the
// compositor and types on a virtual keyboard; on X11 it asks the window
// manager and types through XTest, by the program's own X11 calls. On
// GNOME Shell it makes the program's calls on the program's extension: a
// double-click's press (as the program's gesture: a window's focusing
// press keeps Mutter's focus against an activation asked at once) sends
// Paste for that window, and the shell types once it has the focus, so
// nothing waits here.

#include "platform/desktop.h"
#include "platform/gnome/gnome_compositor.h"
#include "platform/wayland/compositor.h"
#include "platform/window_system.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

using palquin::platform::WindowHandle;
using palquin::platform::WindowSystem;
using palquin::platform::wayland::Compositor;
using palquin::platform::wayland::GnomeCompositor;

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
    bool onDoubleClick = false;  // the second press pastes, not the first

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        if (!onDoubleClick)
            pasteNow();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (onDoubleClick)
            pasteNow();
    }

private:
    void pasteNow()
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
        const bool shellTypes = dynamic_cast<GnomeCompositor*>(compositor.get()) != nullptr;
        window.onDoubleClick = shellTypes;
        window.paste = [&, shellTypes] {
            // Mutter takes the clipboard only from the window with the
            // keyboard: Qt's request goes out before the shell moves it.
            if (shellTypes)
                if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
                    emit dispatcher->aboutToBlock();
            if (!compositor->activate(target) || shellTypes)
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
