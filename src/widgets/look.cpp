#include "widgets/look.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace palquin::widgets {

namespace {
QSet<QString>& noticesShown()
{
    static QSet<QString> shown;
    return shown;
}
}  // namespace

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

int visibleLength(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString masked(const QString& pass) { return QString(visibleLength(pass), kMaskChar); }

QFont gothicFont(double pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
    font.setPointSizeF(pointSize);
    return font;
}

void showNotice(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void showNoticeLater(QWidget* parent, const QString& text)
{
    QPointer<QWidget> owner(parent);
    // A notice belongs to its window: one closed before the notice comes up
    // takes it along, instead of leaving a box behind that no window owns.
    QObject* context = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    QTimer::singleShot(0, context, [owner, text] {
        auto* box = new QMessageBox(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok,
                                    owner.data());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
}

void showNoticeOnce(QWidget* parent, const QString& text)
{
    if (!noticesShown().contains(text)) {
        noticesShown().insert(text);
        showNoticeLater(parent, text);
    }
}

void forgetNoticesShown() { noticesShown().clear(); }

}  // namespace palquin::widgets
