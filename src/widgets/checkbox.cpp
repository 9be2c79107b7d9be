/*
 * Maps the three check states to 0, 1 and 2, and passes each change of state, by click or through
 * setValue, on to clicked_.
 */
#include "widgets/checkbox.h"

namespace palquin::widgets {

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::stateChanged, this, &CheckBox::clicked_);
}

int CheckBox::value() const
{
    switch (checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

bool CheckBox::setValue(int value)
{
    switch (value) {
        case 0:
            setCheckState(Qt::Unchecked);
            return true;
        case 1:
            setCheckState(Qt::Checked);
            return true;
        case 2:
            setCheckState(Qt::PartiallyChecked);
            return true;
        default:
            return false;
    }
}

// Setting 2 makes the box tristate, and Qt's own cycle would then include partial; here 2 goes to
// 1, then 0.
void CheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

}  // namespace palquin::widgets
