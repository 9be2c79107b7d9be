#pragma once
// The message boxes the windows put up without waiting for an answer.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace palquin::testing {

// The texts of the message boxes on screen.
inline QStringList shownNotices()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            texts << box->text();
    }
    return texts;
}

inline void closeNotices()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(w))
            w->close();
    }
}

}  // namespace palquin::testing
