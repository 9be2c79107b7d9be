#include "widgets/secret_edit.h"

#include "platform/secret/seal.h"
#include "widgets/look.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace palquin::widgets {

namespace {

// Where each character the user sees starts in `text`, and its end.
QList<int> boundaries(const QString& text)
{
    QList<int> at{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        at.append(next);
    return at;
}

// The first character boundary at or after a place in the text.
int characterAtOrAfter(const QList<int>& bounds, int offset)
{
    return int(std::lower_bound(bounds.begin(), bounds.end(), offset) - bounds.begin());
}

const QString kLengthText = QStringLiteral("%1 文字");

// A key that types its text, as the line edit itself would take it.
bool typesText(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

bool onlyMasks(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == kMaskChar; });
}

QAccessible::UpdateHandler& passedOnTo()
{
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

// Every accessibility event of the program passes here on its way to the
// clients.
void screenPassBoxes(QAccessibleEvent* event)
{
    if (tellsPassText(event))
        return;
    if (QAccessible::UpdateHandler next = passedOnTo()) {
        next(event);
        return;
    }
    // Without a handler in the way, the toolkit tells the clients itself.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(screenPassBoxes);
}

}  // namespace

bool tellsPassText(QAccessibleEvent* event)
{
    if (!qobject_cast<const SecretLineEdit*>(event->object()))
        return false;
    switch (event->type()) {
        case QAccessible::TextInserted:
            return !onlyMasks(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
        case QAccessible::TextRemoved:
            return !onlyMasks(static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved());
        case QAccessible::TextUpdated: {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            return !onlyMasks(update->textInserted()) || !onlyMasks(update->textRemoved());
        }
        default:
            return false;
    }
}

SecretLineEdit::SecretLineEdit(QWidget* parent) : QLineEdit(parent)
{
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(screenPassBoxes);
    if (before != screenPassBoxes)
        passedOnTo() = before;
    // The masks are kept out of the clipboard, the selection and drags too.
    QLineEdit::setEchoMode(QLineEdit::Password);
    setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(kMaskChar.unicode()));
    connect(this, &QLineEdit::textChanged, this, &SecretLineEdit::followLineEdit);
    setAccessibleDescription(kLengthText.arg(0));
}

SecretLineEdit::~SecretLineEdit() { platform::seal::wipe(secret_); }

void SecretLineEdit::setText(const QString& text)
{
    takeSecret(text);
    QScopedValueRollback<bool> guard(updating_, true);
    QLineEdit::setText(masked(secret_));
}

void SecretLineEdit::clear() { setText(QString()); }

void SecretLineEdit::insert(const QString& text)
{
    if (isReadOnly())
        return;
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : from;
    replace(from, to, text, true);
}

void SecretLineEdit::paste()
{
    const QString clip = QGuiApplication::clipboard()->text();
    if (!clip.isEmpty() || hasSelectedText())
        insert(clip);
}

bool SecretLineEdit::replace(int from, int to, const QString& typed, bool editMasks)
{
    const QList<int> before = boundaries(secret_);
    const int count = int(before.size()) - 1;
    from = std::clamp(from, 0, count);
    to = std::clamp(to, from, count);
    QString next = secret_;
    next.replace(before[from], before[to] - before[from], typed);
    int end = before[from] + int(typed.size());
    // As the line edit's own validation: an edit is refused only when it
    // would spoil a Pass that was fine, so one from an older file that is
    // already too long can still be shortened.
    if (validator_ && validator_->validate(next, end) == QValidator::Invalid && acceptable()) {
        platform::seal::wipe(next);
        emit inputRejected();
        return false;
    }
    const QList<int> after = boundaries(next);
    const int nextCount = int(after.size()) - 1;
    const int cursor = characterAtOrAfter(after, end);
    takeSecret(std::move(next));
    if (!editMasks)
        return true;

    // The line edit's own editing turns the masks of the range into those of
    // the new text, so a client hears of masks coming and going where the
    // cursor is. Typed marks can join characters, leaving fewer masks than
    // the range had: then the masks are set anew.
    QScopedValueRollback<bool> guard(updating_, true);
    const int added = nextCount - (count - (to - from));
    if (added >= 0) {
        if (to > from)
            setSelection(from, to - from);
        else
            setCursorPosition(from);
        QLineEdit::insert(QString(added, kMaskChar));
    } else {
        QLineEdit::setText(QString(nextCount, kMaskChar));
    }
    setCursorPosition(cursor);
    return true;
}

bool SecretLineEdit::acceptable() const
{
    QString probe = secret_;
    int at = int(probe.size());
    const bool fine = validator_->validate(probe, at) != QValidator::Invalid;
    platform::seal::wipe(probe);
    return fine;
}

void SecretLineEdit::takeSecret(QString secret)
{
    // The Pass shown before is gone from memory once another is shown.
    platform::seal::wipe(secret_);
    secret_ = std::move(secret);
    // What a screen reader says of the box besides its name: the toolkit
    // gives it no text of a password box, so this is how it learns the length.
    setAccessibleDescription(kLengthText.arg(visibleLength(secret_)));
}

// The line edit removed masks by its own editing (backspace, delete, cut,
// a word or the line deleted, undo): it leaves the cursor where they were.
// Text it took by a way not caught here is taken as typed at its place.
void SecretLineEdit::followLineEdit()
{
    if (updating_)
        return;
    const QString shown = QLineEdit::text();
    int first = -1;
    int last = -1;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i) != kMaskChar) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const QString came = first < 0 ? QString() : shown.mid(first, last - first + 1);
    const int at = first < 0 ? cursorPosition() : first;
    const int removed = visibleLength(secret_) - (int(shown.size()) - int(came.size()));
    const bool followed = removed >= 0 && replace(at, at + removed, came, false);
    const int count = visibleLength(secret_);
    // A removal can join the characters on its two sides into one.
    if (followed && first < 0 && count == shown.size())
        return;
    // Masks for what came in, or back as they were: not here and now, as the
    // line edit is still in the middle of its edit.
    const int cursor = followed ? std::min(at + visibleLength(came), count) : count;
    QTimer::singleShot(0, this, [this, cursor] {
        QScopedValueRollback<bool> guard(updating_, true);
        QLineEdit::setText(masked(secret_));
        setCursorPosition(cursor);
    });
}

void SecretLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && (event->matches(QKeySequence::Paste) || typesText(*event))) {
        if (event->matches(QKeySequence::Paste))
            paste();
        else
            insert(event->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SecretLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // What is being composed is never shown: only what is committed counts.
    if (!event->commitString().isEmpty())
        insert(event->commitString());
    event->accept();
}

void SecretLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
        deselect();
        insert(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SecretLineEdit::dropEvent(QDropEvent* event)
{
    const QString dropped = event->mimeData()->text();
    // The line edit's own leave puts its cursor back as it was before the drag.
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave);
    if (dropped.isEmpty() || isReadOnly()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    insert(dropped);
    event->acceptProposedAction();
}

void SecretLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        // The line edit's own paste would hand it the Pass: known by its text.
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, &SecretLineEdit::paste);
        }
    }
    menu->popup(event->globalPos());
}

}  // namespace palquin::widgets
