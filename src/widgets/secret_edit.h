#pragma once
// The box that shows and takes a Pass.
//
// The line edit underneath only ever holds mask characters, one for each
// character the user sees; the Pass itself is kept aside here. Whatever reads
// the line edit (accessibility clients, input methods, styles, its own
// events) can have only the masks and how many there are. Every way text
// comes in (typing, pasting, dropping, an input method) is taken here before
// the line edit sees it; deletions are done by the line edit on the masks
// and followed here.

#include <QLineEdit>
#include <QString>

class QAccessibleEvent;
class QValidator;

namespace palquin::widgets {

// Whether an accessibility event would give its clients text of a Pass box
// other than masks. Such events are held back: text that reached a box's
// line edit through a QLineEdit pointer, which the masks cannot stop, still
// reaches no client.
bool tellsPassText(QAccessibleEvent* event);

class SecretLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SecretLineEdit(QWidget* parent = nullptr);
    ~SecretLineEdit() override;

    // The Pass. These hide QLineEdit's own: through a QLineEdit pointer,
    // text() gives the masks, which are as long as the Pass is, so a test
    // for an empty box means the same either way. Text set or inserted
    // through a QLineEdit pointer is taken as the Pass too, but it has
    // reached the line edit first (and its signals): a Pass is given only
    // through these.
    QString text() const { return secret_; }
    void setText(const QString& text);
    void clear();
    // As typed at the cursor, over the selection.
    void insert(const QString& text);
    void paste();

    // Checks the Pass as an edit would leave it; an edit it refuses is not
    // made, and inputRejected() is emitted. As with a line edit's validator,
    // what it leaves of the Pass and the cursor is what the box takes.
    void setValidator(const QValidator* validator) { validator_ = validator; }
    const QValidator* validator() const { return validator_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Replaces the characters from..to (as the user sees them) with `typed`
    // and, with editMasks, the masks likewise, leaving the cursor after it;
    // false when the validator refuses.
    bool replace(int from, int to, const QString& typed, bool editMasks);
    bool acceptable() const;
    void takeSecret(QString secret);
    void followLineEdit();

    QString secret_;
    const QValidator* validator_ = nullptr;
    bool updating_ = false;
};

}  // namespace palquin::widgets
