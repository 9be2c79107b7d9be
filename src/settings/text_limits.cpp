#include "settings/text_limits.h"

#include "data/ini.h"
#include "data/pass.h"
#include "profile/cp932.h"
#include "widgets/secret_edit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolTip>
#include <QWindow>

namespace palquin::settings {

namespace {

const QString kTooLong = QStringLiteral("長すぎるため入力できません");
const QString kNotStorable = QStringLiteral("「%1」は保存できない文字のため入力できません");
const QString kLineBreak = QStringLiteral("改行は入力できません");
const QString kBreakDropped = QStringLiteral("末尾の改行を取り除きました");
// How long after a word its box's window getting the focus says it again.
constexpr int kSayAgainMs = 1000;

// Stored as that character: it reads back as typed, or it is one Windows
// writes under another code point (a wave dash typed on Linux), stored there.
bool isStoredWhole(QStringView character)
{
    return profile::cp932::decode(profile::cp932::encode(character)) == character
        || (character.size() == 1 && profile::cp932::isStorable(character.front().unicode()));
}

// What no box takes, whatever it stores.
QString refusalForOneLine(QStringView text)
{
    if (text.contains(u'\r') || text.contains(u'\n'))
        return kLineBreak;
    if (text.contains(QChar(u'\0')))
        return kNotStorable.arg(QStringLiteral("NUL"));
    return {};
}

// How many characters of a line break (CR LF, LF or CR) end `text` at `at`.
qsizetype breakEndingAt(QStringView text, qsizetype at)
{
    if (at < 1 || at > text.size())
        return 0;
    if (text.at(at - 1) == u'\n')
        return at >= 2 && text.at(at - 2) == u'\r' ? 2 : 1;
    return text.at(at - 1) == u'\r' ? 1 : 0;
}

// A box of either kind: a Pass box's own setValidator has it check the
// Pass, where its line edit's would check the masks.
template <class Box>
void limit(Box* edit, TextLimit::Reason reason)
{
    edit->setValidator(new TextLimit(reason, edit));
}

}  // namespace

QString refusalForDataFile(const QString& text)
{
    if (QString refusal = refusalForOneLine(text); !refusal.isEmpty())
        return refusal;
    // Name the first character the code page lacks, whole even when it
    // takes two UTF-16 units.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, n);
        if (!isStoredWhole(character))
            return kNotStorable.arg(character.toString());
        i += n;
    }
    if (profile::cp932::encode(text).size() > ini::kReadLimitBytes)
        return kTooLong;
    return {};
}

QString refusalForPass(const QString& pass)
{
    if (QString refusal = refusalForOneLine(pass); !refusal.isEmpty())
        return refusal;
    return pass.toUtf8().size() > pass::kMaxPassBytes ? kTooLong : QString();
}

TextLimit::TextLimit(Reason reason, QLineEdit* box) : QValidator(box), reason_(reason), box_(box)
{
    box->installEventFilter(this);
    connect(box, &QLineEdit::inputRejected, this, [this] { say(lastRefusal_); });
    // Qt takes every tooltip down when a window gets the focus, and on X11
    // the box's window gets it back a moment after a menu closed: the word
    // of the menu's Paste would be gone before it could be read.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now && now == box_->window()->windowHandle() && box_->hasFocus()
            && !sayAgainUntil_.hasExpired())
            say(said_);
    });
}

QValidator::State TextLimit::validate(QString& input, int& pos) const
{
    // Both kinds of box validate an edit with the cursor just after what
    // came in. The break is taken out in place: a refused text is thrown
    // away as it is, and a Pass is not copied once more.
    const qsizetype ending = breakEndingAt(input, pos);
    input.remove(pos - ending, ending);
    const QString refusal = reason_(input);
    if (!refusal.isEmpty()) {
        lastRefusal_ = refusal;
        return Invalid;
    }
    if (ending > 0) {
        pos -= int(ending);
        say(kBreakDropped);
    }
    return Acceptable;
}

void TextLimit::say(const QString& word) const
{
    said_ = word;
    sayAgainUntil_.setRemainingTime(kSayAgainMs);
    // Qt leaves a tooltip showing the same text as it is, also while it is on
    // its way out, unless the point lies outside the rectangle given: so a
    // word said again as the key before takes it down (a refused key after a
    // refused key) stays up.
    QToolTip::showText(box_->mapToGlobal(QPoint(0, box_->height())), word, box_, box_->rect());
}

bool TextLimit::eventFilter(QObject* watched, QEvent* event)
{
    // Qt takes a tooltip away at a key only on macOS.
    if (event->type() == QEvent::KeyPress) {
        sayAgainUntil_ = QDeadlineTimer();
        if (QToolTip::isVisible() && QToolTip::text() == said_)
            QToolTip::hideText();
    }
    return QValidator::eventFilter(watched, event);
}

void limitToDataFile(QLineEdit* edit) { limit(edit, &refusalForDataFile); }

void limitToPass(widgets::SecretLineEdit* edit) { limit(edit, &refusalForPass); }

}  // namespace palquin::settings
