#include "settings/text_limits.h"

#include "data/ini.h"
#include "data/pass.h"
#include "profile/cp932.h"
#include "widgets/secret_edit.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolTip>

namespace palquin::settings {

namespace {

const QString kTooLong = QStringLiteral("長すぎるため入力できません");
const QString kNotStorable = QStringLiteral("「%1」は保存できない文字のため入力できません");

bool readsBack(QStringView text)
{
    return profile::cp932::decode(profile::cp932::encode(text)) == text;
}

// A box of either kind: a Pass box's own setValidator has it check the
// Pass, where its line edit's would check the masks.
template <class Box>
void limit(Box* edit, TextLimit::Reason reason)
{
    auto* validator = new TextLimit(reason, edit);
    edit->setValidator(validator);
    edit->installEventFilter(validator);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator] {
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                           validator->lastRefusal(), edit);
    });
}

}  // namespace

QString refusalForDataFile(const QString& text)
{
    if (!readsBack(text)) {
        // Name the first character the code page lacks, whole even when it
        // takes two UTF-16 units.
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QStringView character = QStringView(text).mid(i, n);
            if (!readsBack(character))
                return kNotStorable.arg(character.toString());
            i += n;
        }
    }
    if (profile::cp932::encode(text).size() > ini::kReadLimitBytes)
        return kTooLong;
    return {};
}

QString refusalForPass(const QString& pass)
{
    return pass.toUtf8().size() > pass::kMaxPassBytes ? kTooLong : QString();
}

bool fitsDataFile(const QString& text) { return refusalForDataFile(text).isEmpty(); }

bool fitsPass(const QString& pass) { return refusalForPass(pass).isEmpty(); }

TextLimit::TextLimit(Reason reason, QObject* parent) : QValidator(parent), reason_(reason) {}

QValidator::State TextLimit::validate(QString& input, int&) const
{
    const QString refusal = reason_(input);
    if (refusal.isEmpty())
        return Acceptable;
    lastRefusal_ = refusal;
    return Invalid;
}

bool TextLimit::eventFilter(QObject* watched, QEvent* event)
{
    // Qt takes a tooltip away at a key only on macOS.
    if (event->type() == QEvent::KeyPress && QToolTip::isVisible() &&
        QToolTip::text() == lastRefusal_)
        QToolTip::hideText();
    return QValidator::eventFilter(watched, event);
}

void limitToDataFile(QLineEdit* edit) { limit(edit, &refusalForDataFile); }

void limitToPass(widgets::SecretLineEdit* edit) { limit(edit, &refusalForPass); }

}  // namespace palquin::settings
