// Both windows' lists as a genre is chosen: the entry list shows the genre
// from its first entry, whatever the genre before was scrolled to, and a
// list that holds more than it shows has its scroll bar.

#include "mainwindow/mainform.h"
#include "settings/Jsettei.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "widgets/listbox.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::widgets::ListBox;

namespace {

// Fifteen genres; the first two of fifteen entries each, the third of two.
QStringList file()
{
    QStringList lines = {"[settei]", "jidou=0",    "user=15",     "syoki=0", "left=1500",
                         "top=1500", "Width=2900", "Height=2505", "temae=0"};
    for (int g = 1; g <= 15; ++g)
        lines << QStringLiteral("user%1=genre%1").arg(g);
    for (int g = 1; g <= 3; ++g) {
        const int n = g == 3 ? 2 : 15;
        lines << QStringLiteral("[date%1]").arg(g) << QStringLiteral("kazu=%1").arg(n - 1);
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("date%1=g%2e%1").arg(i).arg(g)
                  << QStringLiteral("date%1U=id").arg(i);
    }
    return lines;
}

int topRow(const ListBox* list) { return list->indexAt(QPoint(4, 4)).row(); }

}  // namespace

TEST(EntryLists, AGenreIsShownFromItsFirstEntryWithAScrollBarWhenItOverflows)
{
    DataFolder data;
    data.write(file());
    const struct {
        const char* window;
        std::function<QWidget*()> open;
    } windows[] = {
        {"main window",
         [] {
             auto* form = new palquin::mainwindow::mainform;
             form->Form_Load();
             return form;
         }},
        {"settings window",
         [] {
             auto* form = new palquin::settings::Jsettei;
             form->Form_Load();
             return form;
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        std::unique_ptr<QWidget> window(w.open());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* genres = control<ListBox>(window, "LName");
        auto* entries = control<ListBox>(window, "list");
        QTest::qWait(20);  // the views lay their items out late
        EXPECT_TRUE(genres->verticalScrollBar()->isVisible());
        EXPECT_EQ(topRow(genres), 0);

        // Each switch from the genre before, scrolled to its end.
        for (int genre : {1, 2, 0}) {
            SCOPED_TRACE(genre + 1);
            entries->verticalScrollBar()->setValue(entries->verticalScrollBar()->maximum());
            genres->select(genre);
            QTest::qWait(20);
            EXPECT_EQ(topRow(entries), 0);
            EXPECT_EQ(entries->verticalScrollBar()->isVisible(), genre != 2);
        }
    }
}
