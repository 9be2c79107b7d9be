// "設定" closes the main window, which writes its settings, and opens the
// settings window; closing that opens a main window loaded afresh.

#include "app/windows.h"
#include "data/ini.h"
#include "mainwindow/mainform.h"
#include "settings/Jsettei.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "widgets/listbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using palquin::mainwindow::mainform;
using palquin::settings::Jsettei;
using palquin::testing::click;
using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::widgets::ListBox;

namespace {

template <typename Window>
QList<Window*> openWindows()
{
    QList<Window*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Unlike a bare list of top-level widgets, this leaves out a window that is closed and
        // only waiting for its deletion.
        if (auto* window = qobject_cast<Window*>(w); window && window->isVisible())
            out << window;
    }
    return out;
}

void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(WindowSwitch, SettingsAndBackGiveAFreshMainWindow)
{
    DataFolder data;
    // kazu is the index of the last entry, so 0 means that the genre has one entry.
    data.write({"[settei]", "jidou=0", "user=1", "user1=ウェブ", "syoki=0", "left=1500", "top=1500",
                "Width=4500", "Height=4500", "temae=0", "[date1]", "kazu=0", "date0=メール",
                "date0U=taro", "date0P=pw"});
    palquin::app::installWindowSwitch();

    QPointer<mainform> first = palquin::app::openMainWindow();
    ASSERT_TRUE(first);
    // Without this the file would still hold the 0 written above, and reading 0 after the close
    // would prove nothing.
    palquin::ini::WriteIni("settei", "syoki", "-1");  // the close must write it again
    click(first, "Csettei");
    deleteClosedWindows();

    EXPECT_FALSE(first);  // closed, and gone with its close
    EXPECT_EQ(palquin::ini::ReadIni("settei", "syoki"), "0");
    EXPECT_EQ(openWindows<mainform>().size(), 0);
    const QList<Jsettei*> settings = openWindows<Jsettei>();
    ASSERT_EQ(settings.size(), 1);
    // There is only one genre, stored as syoki 0, so currentGenre() counts from one.
    EXPECT_EQ(settings[0]->currentGenre(), 1);

    // A genre added here is what the next main window lists.
    control<QLineEdit>(settings[0], "Ttuika")->setText("趣味");
    click(settings[0], "CLtuika");
    // Taken before the click, because the pointer in the settings list dangles once the window is
    // deleted.
    QPointer<Jsettei> closing = settings[0];
    click(settings[0], "Command1");
    deleteClosedWindows();

    EXPECT_FALSE(closing);
    EXPECT_EQ(openWindows<Jsettei>().size(), 0);
    const QList<mainform*> mains = openWindows<mainform>();
    ASSERT_EQ(mains.size(), 1);
    // The stored genre and the one just added: a count of 2 shows that this window read the file
    // after the settings window had changed it.
    EXPECT_EQ(control<ListBox>(mains[0], "LName")->listCount(), 2);
    EXPECT_EQ(control<ListBox>(mains[0], "LName")->itemText(1), "趣味");
    EXPECT_EQ(control<ListBox>(mains[0], "list")->itemText(0), "メール");

    mains[0]->close();
    deleteClosedWindows();
    // The opener is set on the class, not on one window, so it would outlast this test and still
    // be in place for later ones in the same process.
    palquin::settings::Jsettei::setMainWindowOpener(nullptr);
}
