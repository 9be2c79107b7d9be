#include "settings/text_limits.h"

#include "data/ini.h"
#include "data/pass.h"
#include "platform/cp932.h"
#include "widgets/secret_edit.h"

#include <QLineEdit>

namespace palquin::settings {

bool fitsDataFile(const QString& text)
{
    const QByteArray bytes = platform::cp932::encode(text);
    // A character the code page lacks comes back as "?": the round trip shows it.
    return bytes.size() <= ini::kReadLimitBytes && platform::cp932::decode(bytes) == text;
}

bool fitsPass(const QString& pass) { return pass.toUtf8().size() <= pass::kMaxPassBytes; }

Cp932TextValidator::Cp932TextValidator(QObject* parent) : QValidator(parent) {}

QValidator::State Cp932TextValidator::validate(QString& input, int&) const
{
    return fitsDataFile(input) ? Acceptable : Invalid;
}

PassTextValidator::PassTextValidator(QObject* parent) : QValidator(parent) {}

QValidator::State PassTextValidator::validate(QString& input, int&) const
{
    return fitsPass(input) ? Acceptable : Invalid;
}

void limitToDataFile(QLineEdit* edit) { edit->setValidator(new Cp932TextValidator(edit)); }

void limitToPass(widgets::SecretLineEdit* edit) { edit->setValidator(new PassTextValidator(edit)); }

}  // namespace palquin::settings
