/*
 * Keeps the clipboard, clock and browser as plain fields that a test sets and reads, without
 * touching the real desktop.
 */
#include "platform/fake/fake_services.h"

namespace palquin::platform {

FakeServices::FakeServices() = default;
FakeServices::~FakeServices() = default;

void FakeServices::clear()
{
    clipboard.clear();
    clipboardKind = ClipboardKind::Plain;
    ++clipboardClears;
}

void FakeServices::setText(const QString& text, ClipboardKind kind)
{
    clipboard = text;
    clipboardKind = kind;
}

QString FakeServices::text() { return clipboard; }

void FakeServices::clearPass()
{
    // Goes through clear(), so it counts in clipboardClears; plain text stays and counts nothing.
    if (clipboardKind == ClipboardKind::Secret)
        clear();
}

quint32 FakeServices::tickCount()
{
    // Steps before answering: from tick 0 with tickStep 1, the first read gives 1.
    tick += tickStep;
    return tick;
}

bool FakeServices::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return true;
}

QString FakeServices::path() const { return folder; }

SoleCopyClaim FakeServices::claimSoleCopy() { return soleCopy; }

}  // namespace palquin::platform
