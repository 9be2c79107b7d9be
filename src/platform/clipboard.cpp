/*
 * Reads and writes Qt's clipboard; a secret text gets an extra format, which clearPass() later
 * looks for to tell a Pass from plain text.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace palquin::platform {

namespace {

// Clipboard history managers leave an entry with this type out of their list.
constexpr char kPasswordHintType[] = "x-kde-passwordManagerHint";

}  // namespace

void SystemClipboard::clear() { QGuiApplication::clipboard()->clear(); }

void SystemClipboard::setText(const QString& text, ClipboardKind kind)
{
    auto* data = new QMimeData;
    data->setText(text);
    if (kind == ClipboardKind::Secret)
        data->setData(QLatin1String(kPasswordHintType), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QString SystemClipboard::text() { return QGuiApplication::clipboard()->text(); }

void SystemClipboard::clearPass()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    // Text that another program has copied since stays, and so does a plain ID of ours.
    if (clipboard->ownsClipboard() && data && data->hasFormat(QLatin1String(kPasswordHintType)))
        clipboard->clear();
}

}  // namespace palquin::platform
