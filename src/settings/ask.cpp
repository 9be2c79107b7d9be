#include "settings/ask.h"

#include <QPushButton>

namespace palquin::settings {

bool askOkCancel(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::Icon icon, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // The genre deletion's text names this button by its Japanese caption.
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace palquin::settings
