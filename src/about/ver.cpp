/*
 * Shows the about window and closes it on a click, Escape, Return or Enter. One window at most is
 * held in current(): open() raises it or creates it, and closeEvent clears the pointer at once,
 * before Qt deletes the widget. The labels and the icon box are child widgets over the painted
 * background; eventFilter watches two of them and turns a left press and release into Label2_Click
 * or Picture1_Click, both of which close the window.
 */
#include "about/ver.h"

#include "about/artwork.h"
#include "about/ver_design.h"
#include "about/wraplabel.h"
#include "widgets/twips.h"
#include "widgets/look.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace palquin::about {

namespace D = design;

namespace {

using widgets::toPixels;

// The open about window; cleared when it closes, though Qt deletes it later.
QPointer<ver>& current()
{
    static QPointer<ver> window;
    return window;
}

// The icon box: the icon at its top left, over the system's window colour,
// drawn at the screen's own pixel ratio.
class IconBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        programIcon().paint(&painter, QRect(0, 0, 32, 32));
    }
};

}  // namespace

ver::ver(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // On X11 a tool window is a utility window transient for the program,
    // which taskbars leave out.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(D::kTitle);
    setFixedSize(toPixels(D::kClientWidth), toPixels(D::kClientHeight));

    // Back to front, so each lies above the one before.
    Label1_ = new WrapLabel(D::kLabel1Text, this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    QFont face = widgets::gothicFont(D::kLabel1PointSize);
    face.setBold(true);
    Label1_->setFont(face);
    widgets::placeTwips(Label1_, D::kLabel1);

    Label2_ = new QLabel(this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    widgets::placeTwips(Label2_, D::kLabel2);
    // Neither a QLabel nor a plain QWidget has a clicked signal, so eventFilter has to build
    // clicks from the mouse events.
    Label2_->installEventFilter(this);

    Picture1_ = new IconBox(this);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    widgets::placeTwips(Picture1_, D::kPicture1);
    Picture1_->installEventFilter(this);

    // What a screen reader says of the two that have no text of their own.
    Label2_->setAccessibleName(D::kLabel2Name);
    Label2_->setAccessibleDescription(D::kLabel2Description);
    Picture1_->setAccessibleName(D::kPicture1Name);

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        // The size is fixed above and the window has no frame, so geometry() is already its whole
        // extent before it is shown.
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ver::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAboutBackground(painter);
}

bool ver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Label2_ && watched != Picture1_)
        return QWidget::eventFilter(watched, event);
    auto* control = static_cast<QWidget*>(watched);
    switch (event->type()) {
        // Qt sends the second press of a double click as MouseButtonDblClick; without that case
        // its release would find pressed_ null.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                pressed_ = control;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return true;
            // Qt sends the release to the control that took the press, wherever the pointer is by
            // then, so the rect test is what rejects a drag off it.
            const bool click =
                pressed_ == control && control->rect().contains(mouse->position().toPoint());
            pressed_ = nullptr;
            if (click) {
                if (control == Label2_)
                    Label2_Click();
                else
                    Picture1_Click();
            }
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void ver::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            close();
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void ver::closeEvent(QCloseEvent* event)
{
    // Deletion comes later, so without this an open() in between would raise the closed window
    // instead of making a new one.
    if (current() == this)
        current().clear();
    QWidget::closeEvent(event);
}

// Inside the class, close() is QWidget::close, not the free function of this namespace.
void ver::Label2_Click() { close(); }

void ver::Picture1_Click() { close(); }

void open()
{
    QPointer<ver>& window = current();
    if (window) {
        window->raise();
        window->activateWindow();
        return;
    }
    // No parent owns the window; WA_DeleteOnClose frees it.
    window = new ver;
    window->show();
    window->activateWindow();
}

bool isVisible() { return current() && current()->isVisible(); }

void close()
{
    if (current())
        current()->close();
}

}  // namespace palquin::about
