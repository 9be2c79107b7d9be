#include "widgets/look.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QTranslator>

namespace palquin::widgets {

namespace {
QSet<QString>& noticesShown()
{
    static QSet<QString> shown;
    return shown;
}

// A notice placed over the middle of the window it belongs to (or of the
// screen, for one that belongs to none), whatever the dialog's own placing
// and the window manager would do with it.
class Notice : public QMessageBox {
public:
    Notice(const QString& text, QWidget* owner)
        : QMessageBox(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, owner)
    {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);  // sizes the box
        // Before the window is mapped, so it appears where it belongs.
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        QRect over;
        if (owner && owner->isVisible())
            over = owner->frameGeometry();
        else if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
            over = screen->availableGeometry();
        if (over.isEmpty())
            return;
        QRect box(QPoint(), frameGeometry().size());
        box.moveCenter(over.center());
        move(box.topLeft());
    }
};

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

bool loadToolkitTranslation()
{
    static QPointer<QTranslator> translator;
    if (translator)
        return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

void showNotice(QWidget* parent, const QString& text)
{
    Notice box(text, parent);
    box.exec();
}

namespace {

void showLater(QWidget* parent, const QString& text, bool activate)
{
    QPointer<QWidget> owner(parent);
    // A notice belongs to its window: one closed before the notice comes up
    // takes it along, instead of leaving a box behind that no window owns.
    QObject* context = parent ? static_cast<QObject*>(parent) : QCoreApplication::instance();
    QTimer::singleShot(0, context, [owner, text, activate] {
        auto* box = new Notice(text, owner.data());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        box->setModal(false);
        box->show();
    });
}

}  // namespace

void showNoticeLater(QWidget* parent, const QString& text) { showLater(parent, text, true); }

void showNoticeOnce(QWidget* parent, const QString& text)
{
    if (!noticesShown().contains(text)) {
        noticesShown().insert(text);
        showLater(parent, text, false);
    }
}

void forgetNoticesShown() { noticesShown().clear(); }

}  // namespace palquin::widgets
