#pragma once
// The about window `ver`: the name, the version and the credit over the
// program's artwork. A click anywhere on it closes it, and so do Escape and
// Return.

#include <QWidget>

class QLabel;

namespace palquin::about {

class WrapLabel;

class ver : public QWidget {
    Q_OBJECT
public:
    explicit ver(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Label2_Click();
    void Picture1_Click();

    WrapLabel* Label1_ = nullptr;
    QLabel* Label2_ = nullptr;
    QWidget* Picture1_ = nullptr;
    // The control the left button went down on: a click is a press and a
    // release on the same control.
    QWidget* pressed_ = nullptr;
};

// What the other windows call. There is at most one about window.

// Shows the window, modeless; one already open is brought to the front.
void open();
// Whether the window is open and visible.
bool isVisible();
// Closes the window; nothing when none is open.
void close();

}  // namespace palquin::about
