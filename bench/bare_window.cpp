// bare_window [--poll] WIDTH HEIGHT [X Y]: a plain Qt Widgets window of that
// client size, and nothing else. The floor of the program's start-up, idle
// load and memory: what Qt alone costs for one window on the same display.
//
// With --poll it also reads the root window's _NET_ACTIVE_WINDOW five times a
// second, one request and its reply each time: the least that watching the
// foreground window by a 200 ms timer, as the main window does, can cost.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    const bool poll = args.size() > 1 && args.at(1) == QLatin1String("--poll");
    if (poll)
        args.removeAt(1);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(args.value(1, QStringLiteral("300")).toInt(),
                  args.value(2, QStringLiteral("400")).toInt());
    if (args.size() > 4)
        window.move(args.at(3).toInt(), args.at(4).toInt());
    window.show();

    QTimer timer;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (poll && x11 && x11->connection()) {
        xcb_connection_t* c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t active = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(atom);
        QObject::connect(&timer, &QTimer::timeout, [c, root, active] {
            free(xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr));
        });
        timer.start(200);
    }
    return app.exec();
}
