#pragma once
// What the text boxes accept, so that nothing typed is changed or cut on its
// way to the data file.

#include <QValidator>

class QLineEdit;

namespace palquin::widgets {
class SecretLineEdit;
}

namespace palquin::settings {

// Text stored as code page 932: only characters that code page has (any
// other would be stored as "?"), and no more bytes than a read gives back.
class Cp932TextValidator : public QValidator {
public:
    explicit Cp932TextValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

// A Pass, stored sealed: any characters, up to the longest Pass that sealing takes.
class PassTextValidator : public QValidator {
public:
    explicit PassTextValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

// Whether the text would read back from the data file as it is.
bool fitsDataFile(const QString& text);
bool fitsPass(const QString& pass);

void limitToDataFile(QLineEdit* edit);
void limitToPass(widgets::SecretLineEdit* edit);

}  // namespace palquin::settings
