// What a screen reader is told of each window: every control has a role and
// a name, and no two controls of a window are told alike (name and
// description), so that a user who hears them can tell them apart. The
// end-to-end check (tests/e2e/accessibility_e2e.sh) reads the same over the
// accessibility bus.

#include "about/ver.h"
#include "mainwindow/mainform.h"
#include "settings/Jsettei.h"
#include "support/datafile.h"

#include <QAccessible>
#include <QApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using palquin::testing::DataFolder;

namespace {

struct Told {
    QAccessible::Role role;
    QString name, description, object;
};

// The window's controls as a screen reader reads them; the items of a list
// are its data, not controls.
void readControls(QAccessibleInterface* parent, QList<Told>& out)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (!child || child->role() == QAccessible::ListItem)
            continue;
        out.append({child->role(), child->text(QAccessible::Name),
                    child->text(QAccessible::Description),
                    child->object() ? child->object()->objectName() : QString()});
        readControls(child, out);
    }
}

}  // namespace

TEST(AccessibleNames, EveryControlOfEachWindowIsToldApart)
{
    DataFolder data;
    data.write({"[settei]", "jidou=0", "user=2", "user1=web", "user2=bank", "syoki=0", "left=1500",
                "top=1500", "Width=4500", "Height=4500", "temae=0", "[date1]", "kazu=1",
                "date0=mail", "date0U=taro", "date0P=pw", "date1=shop", "date1U=hana",
                "date1P=pw2"});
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
        {"about window",
         [] {
             palquin::about::open();
             for (QWidget* w : QApplication::topLevelWidgets()) {
                 if (qobject_cast<palquin::about::ver*>(w) && w->isVisible())
                     return w;
             }
             return static_cast<QWidget*>(nullptr);
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window);
        QWidget* window = w.open();
        ASSERT_NE(window, nullptr);
        window->show();
        QList<Told> told;
        readControls(QAccessible::queryAccessibleInterface(window), told);
        EXPECT_GE(told.size(), 3);
        QSet<QString> heard;
        for (const Told& t : told) {
            const std::string what = t.object.toStdString() + " \"" + t.name.toStdString()
                + "\" / \"" + t.description.toStdString() + "\"";
            EXPECT_NE(t.role, QAccessible::NoRole) << what;
            EXPECT_FALSE(t.name.trimmed().isEmpty()) << what << " has no name";
            EXPECT_FALSE(heard.contains(t.name + QChar(0) + t.description))
                << what << " is told as another control is";
            heard.insert(t.name + QChar(0) + t.description);
        }
        window->close();
        delete window;
    }
}
