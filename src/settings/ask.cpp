#include "settings/ask.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

namespace palquin::settings {

namespace {

// The window manager draws the title in its own font, bold as a rule, beside
// the icon and the title bar's buttons, and cuts off what does not fit; Qt
// sizes the box for its text alone. So the box is made wide enough for the
// title in the box's font made bold, with room for an icon and three buttons.
void fitTitle(QMessageBox& box)
{
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int room = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

bool askOkCancel(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon,
                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // The genre deletion's text names this button by its Japanese caption.
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::Cancel);
    fitTitle(box);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace palquin::settings
