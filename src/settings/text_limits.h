#pragma once
// What the text boxes accept, so that nothing typed is changed or cut on its
// way to the data file, and what a box says when it refuses something.

#include <QDeadlineTimer>
#include <QString>
#include <QValidator>

class QLineEdit;

namespace palquin::widgets {
class SecretLineEdit;
}

namespace palquin::settings {

// Why a text would not read back from the data file as it is, in the words
// the box says it with; empty when it would. Text is stored as code page
// 932: only characters that code page has (any other would be stored as
// "?"), no line break or NUL (a value is one line of the file, and the data
// layer refuses them), and no more bytes than a read gives back.
QString refusalForDataFile(const QString& text);
// A Pass, stored sealed: any characters but a line break or NUL (a Pass is
// typed into another window as one line), up to the longest Pass that
// sealing takes.
QString refusalForPass(const QString& pass);

// Refuses every text with a reason. One line break that ends what came in
// (a value copied from a terminal or a web page brings the one that ended
// its line) is dropped instead, when the rest fits. What it refuses or drops
// it says in a tooltip at its box, which the next key takes away unless the
// box refuses that one too, and which the window getting the focus back a
// moment later (as after a menu) does not.
class TextLimit : public QValidator {
public:
    using Reason = QString (*)(const QString&);
    TextLimit(Reason reason, QLineEdit* box);
    State validate(QString& input, int& pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void say(const QString& word) const;

    Reason reason_;
    QLineEdit* box_;
    mutable QString lastRefusal_;
    mutable QString said_;
    mutable QDeadlineTimer sayAgainUntil_;
};

// The box takes only what fits; what it refuses, typed, pasted, dropped or
// committed by an input method, it says why in a tooltip at the box.
void limitToDataFile(QLineEdit* edit);
void limitToPass(widgets::SecretLineEdit* edit);

}  // namespace palquin::settings
