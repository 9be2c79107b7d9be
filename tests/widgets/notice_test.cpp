// A notice comes up over the middle of the window it belongs to, wherever
// that window is, and over the middle of the screen when it belongs to none.

#include "widgets/look.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace palquin;

namespace {

// Takes the first visible message box among the top-level widgets, or null when there is none. A
// box that is closed but not yet deleted is hidden, so it is passed over.
QMessageBox* shownNotice()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

TEST(Notice, ComesUpCentredOnItsWindow)
{
    struct Case {
        const char* name;
        bool modal;
        bool owned;
        QRect owner;
    };
    const Case cases[] = {
        {"later, window near the corner", false, true, QRect(20, 30, 260, 200)},
        {"later, window far right", false, true, QRect(900, 500, 300, 260)},
        {"modal, window far right", true, true, QRect(900, 500, 300, 260)},
        {"later, no window", false, false, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.setGeometry(c.owner);
        if (c.owned)
            owner.show();
        QWidget* parent = c.owned ? &owner : nullptr;
        const QString text = QStringLiteral("キーリングがロックされています。");

        QRect seen;
        // Reads the frame before closing, and leaves `seen` null if no box is up. Closing also
        // lets a modal notice return to its caller.
        auto look = [&seen] {
            if (QMessageBox* box = shownNotice()) {
                seen = box->frameGeometry();
                box->close();
            }
        };
        if (c.modal) {
            // Queued before the call because a modal notice blocks: the timer fires in the
            // notice's own event loop, with the box on screen.
            QTimer::singleShot(0, look);
            widgets::showNotice(parent, text);
        } else {
            widgets::showNoticeLater(parent, text);
            QCoreApplication::processEvents();
            look();
        }
        // processEvents() leaves deferred deletions alone, so they are delivered here, while the
        // owner still exists and before the next case looks for a box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_FALSE(seen.isNull()) << "no notice came up";
        const QRect over =
            c.owned ? owner.frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
        // Allows for rounding of the centres: one pixel off both across and down passes, three
        // pixels in total fail.
        EXPECT_LE((seen.center() - over.center()).manhattanLength(), 2)
            << seen.x() << "," << seen.y() << " " << seen.width() << "x" << seen.height();
    }
}

// Qt's own texts are Japanese as the rest of the UI: a line edit's menu.
TEST(Look, QtsOwnTextsAreJapanese)
{
    // Must come before the menu is made, since its texts are looked up at that moment.
    ASSERT_TRUE(widgets::loadToolkitTranslation());
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    int actions = 0;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        ++actions;
        const QString text = action->text();
        // One character beyond ASCII is enough, as a translated label can still hold a Latin
        // mnemonic or shortcut.
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() > 0x7F;
        })) << text.toStdString();
    }
    EXPECT_GE(actions, 7);  // undo, redo, cut, copy, paste, delete, select all
}
