#pragma once
// A check box valued as the data file stores it: 0 clear, 1 checked,
// 2 greyed. Code may set any of the three; the user's click toggles between
// clear and checked. Every change of the value runs the click handling.

#include <QCheckBox>

namespace palquin::widgets {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);

    int value() const;
    // False (and nothing changed) for a number that is not a state.
    bool setValue(int value);

signals:
    void clicked_();

protected:
    void nextCheckState() override;
};

}  // namespace palquin::widgets
