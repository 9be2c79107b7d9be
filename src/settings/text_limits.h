#pragma once
// What the text boxes accept, so that nothing typed is changed or cut on its
// way to the data file, and what a box says when it refuses something.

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
// "?"), and no more bytes than a read gives back.
QString refusalForDataFile(const QString& text);
// A Pass, stored sealed: any characters, up to the longest Pass that
// sealing takes.
QString refusalForPass(const QString& pass);

bool fitsDataFile(const QString& text);
bool fitsPass(const QString& pass);

// Refuses every text with a reason, and keeps the reason it last gave.
// Watching its box, it takes the word it said away at the next key.
class TextLimit : public QValidator {
public:
    using Reason = QString (*)(const QString&);
    TextLimit(Reason reason, QObject* parent);
    State validate(QString& input, int& pos) const override;
    const QString& lastRefusal() const { return lastRefusal_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Reason reason_;
    mutable QString lastRefusal_;
};

// The box takes only what fits; what it refuses, typed or pasted, it says
// why in a tooltip at the box, which the next key takes away.
void limitToDataFile(QLineEdit* edit);
void limitToPass(widgets::SecretLineEdit* edit);

}  // namespace palquin::settings
