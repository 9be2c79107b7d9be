#pragma once
// The confirmation boxes of the settings window: OK and Cancel, modal.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace palquin::settings {

// True when the user picked OK; closing the box or Esc count as Cancel.
bool askOkCancel(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon,
                 QMessageBox::StandardButton defaultButton);

}  // namespace palquin::settings
