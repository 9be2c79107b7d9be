// The GNOME back-end against a stand-in for the program's Shell extension
// (shell_standin.py) on a private session bus: what it lists, when it asks,
// and a paste that counts as typed only when the shell typed it.

#include "platform/gnome/gnome_compositor.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using palquin::platform::wayland::GnomeCompositor;

namespace {

struct OwnWindow {
    quint32 number;
    QString title;
};

// The begin and end calls make the two fields one D-Bus struct. Without them the number and the
// title would go out as two separate values.
QDBusArgument& operator<<(QDBusArgument& argument, const OwnWindow& window)
{
    argument.beginStructure();
    argument << window.number << window.title;
    argument.endStructure();
    return argument;
}

// The tests only send windows, but qDBusRegisterMetaType needs the reading operator as well as the
// writing one.
const QDBusArgument& operator>>(const QDBusArgument& argument, OwnWindow& window)
{
    argument.beginStructure();
    argument >> window.number >> window.title;
    argument.endStructure();
    return argument;
}

}  // namespace

// The macro specialises a Qt template and must stand at global scope, so the anonymous namespace
// closes before it and opens again after.
Q_DECLARE_METATYPE(OwnWindow)

namespace {

// The numbers must differ from each other and from 0, which activated() gives while no window is
// in front. Expected log lines such as "Paste 3" and "MoveFrame 7 10 -20" spell them out, so
// change both together.
constexpr quint32 kEditor = 3;
constexpr quint32 kBrowser = 5;
constexpr quint32 kOurs = 7;

bool nameOwned()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
    ask << QStringLiteral("org.palquin.Shell");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
    return !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
}

class GnomeShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both types are needed: script() sends a list, and Qt writes its elements with
        // OwnWindow's operator.
        qDBusRegisterMetaType<OwnWindow>();
        qDBusRegisterMetaType<QList<OwnWindow>>();
        QGuiApplication::setDesktopFileName(QStringLiteral("palquin"));
    }
    void TearDown() override
    {
        // The compositor goes while its peer is still on the bus. Running this twice does no harm,
        // which the paste test relies on.
        compositor.reset();
        standin.kill();
        standin.waitForFinished(5000);
        // Waits up to 2 s (100 times 20 ms) for the bus to drop the name; otherwise the next
        // startStandin() could take the old owner for the new one.
        for (int i = 0; i < 100 && nameOwned(); ++i)
            QTest::qWait(20);
    }

    void startStandin(const QStringList& arguments = {})
    {
        standin.start(QStringLiteral(PALQUIN_SHELL_STANDIN), arguments);
        ASSERT_TRUE(standin.waitForStarted(5000));
        // A started process is not yet on the bus, so this waits up to 5 s more for its name.
        for (int i = 0; i < 250 && !nameOwned(); ++i)
            QTest::qWait(20);
        ASSERT_TRUE(nameOwned());
    }

    void control(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            "org.palquin.Shell", "/org/palquin/Shell", "org.palquin.TestShell", method);
        message.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    void script(quint32 recent, const QList<OwnWindow>& own, bool typed = true)
    {
        control("Script", {recent, QVariant::fromValue(own), typed});
    }

    QStringList calls()
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.palquin.Shell", "/org/palquin/Shell",
                                           "org.palquin.TestShell", "Calls"),
            QDBus::Block, 2000);
        return reply.arguments().value(0).toStringList();
    }

    // Waits, running the event loop, until `done` or 2 s have passed.
    template <typename Done>
    bool waitFor(Done done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
            QTest::qWait(10);
        // Asked once more, so that a condition met during the last wait still counts.
        return done();
    }

    // Declared before the compositor, so it is destroyed after it.
    QProcess standin;
    std::unique_ptr<GnomeCompositor> compositor;
};

// Owning the name is enough for offered(). With --deny the name is there but the program is
// refused, and attach() must then give null.
TEST_F(GnomeShell, NotThereOrNotAnsweringTheProgramMeansNoBackEnd)
{
    EXPECT_FALSE(GnomeCompositor::offered());
    startStandin({"--deny"});
    EXPECT_TRUE(GnomeCompositor::offered());
    EXPECT_EQ(GnomeCompositor::attach(), nullptr);
}

// The window to paste into is the other one the shell names, ours are
// listed by title, and the list is asked for again only when told.
TEST_F(GnomeShell, ListsTheWindowInUseAndOursAndFollowsWhatTheShellTells)
{
    startStandin();
    script(kEditor, {{kOurs, "Palquin"}});
    compositor = GnomeCompositor::attach();
    ASSERT_NE(compositor, nullptr);
    // The list arrives through the event loop after attach() returns: the editor and our own
    // window make two.
    ASSERT_TRUE(waitFor([&] { return compositor->toplevels().size() == 2; }));
    EXPECT_EQ(compositor->activated(), kEditor);
    EXPECT_EQ(compositor->toplevels().at(kOurs).appId, "palquin");
    EXPECT_EQ(compositor->toplevels().at(kOurs).title, "Palquin");
    EXPECT_FALSE(compositor->toplevels().at(kOurs).activated);
    EXPECT_NE(compositor->toplevels().at(kEditor).appId, "palquin");

    // The count must stay the same over 200 ms although the script has changed, which a compositor
    // that polled in that time would fail. Only "Tell" may bring the browser in.
    const qsizetype asked = calls().size();
    script(kBrowser, {{kOurs, "Palquin"}});
    QTest::qWait(200);
    EXPECT_EQ(calls().size(), asked) << "asked without being told";
    EXPECT_EQ(compositor->activated(), kEditor);
    control("Tell");
    ASSERT_TRUE(waitFor([&] { return compositor->activated() == kBrowser; }));
    // The shell names just one window besides ours, so the editor leaves the list when the browser
    // takes its place.
    EXPECT_EQ(compositor->toplevels().count(kEditor), 0u);
}

TEST_F(GnomeShell, APasteCountsAsTypedOnlyWhenTheShellTypedIt)
{
    for (const bool typed : {true, false}) {
        startStandin();
        script(kEditor, {{kOurs, "Palquin"}}, typed);
        compositor = GnomeCompositor::attach();
        ASSERT_NE(compositor, nullptr);
        ASSERT_TRUE(waitFor([&] { return compositor->toplevels().size() == 2; }));

        // Our own window and a number not in the list are both refused.
        EXPECT_FALSE(compositor->activate(kOurs));
        EXPECT_FALSE(compositor->activate(12345));
        ASSERT_TRUE(compositor->activate(kEditor));
        // Not the foreground until the shell has answered.
        EXPECT_EQ(compositor->activated(), 0u);
        EXPECT_FALSE(compositor->sendCtrlV());
        ASSERT_TRUE(waitFor([&] { return calls().contains("Paste 3"); }));
        // The log shows that the request arrived, not that its answer came back; this leaves time
        // for the answer.
        QTest::qWait(300);
        // The window counts as in front either way; only sendCtrlV() tells the cases apart. With
        // typed true it gives true, then false; with typed false it gives false both times.
        EXPECT_EQ(compositor->activated(), kEditor) << typed;
        EXPECT_EQ(compositor->sendCtrlV(), typed);
        EXPECT_FALSE(compositor->sendCtrlV()) << "one paste types once";
        TearDown();
    }
}

TEST_F(GnomeShell, KeepsAboveAndPlacesOnlyOurWindows)
{
    startStandin();
    script(kEditor, {{kOurs, "Palquin"}});
    compositor = GnomeCompositor::attach();
    ASSERT_NE(compositor, nullptr);
    ASSERT_TRUE(waitFor([&] { return compositor->toplevels().size() == 2; }));

    // Another program's window is refused on our side; the last check confirms that no "MakeAbove
    // 3" reached the shell.
    EXPECT_FALSE(compositor->keepAbove(kEditor, true));
    EXPECT_FALSE(compositor->moveFrame(kEditor, {1, 1}));
    ASSERT_TRUE(compositor->keepAbove(kOurs, true));
    ASSERT_TRUE(waitFor([&] { return compositor->toplevels().at(kOurs).keptAbove; }));
    // Kept so when the list is asked for again: the shell does not say.
    control("Tell");
    // Lets the new list arrive, so that the next check sees the flag carried over and not the old
    // entry.
    QTest::qWait(200);
    EXPECT_TRUE(compositor->toplevels().at(kOurs).keptAbove);
    ASSERT_TRUE(compositor->moveFrame(kOurs, {10, -20}));
    ASSERT_TRUE(waitFor([&] { return calls().contains("MoveFrame 7 10 -20"); }));
    EXPECT_TRUE(calls().contains("MakeAbove 7"));
    EXPECT_FALSE(calls().contains("MakeAbove 3"));
}

}  // namespace
