#pragma once
// The services beside the window system, for tests: the clipboard, the
// clock, the browser and the program's folder record what was asked and
// answer what the test scripted; the key store is one in memory.

#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/secret/memory_keystore.h"

#include <QList>

namespace palquin::platform {

class FakeServices : public Clipboard, public Clock, public Browser, public ProgramFolder {
public:
    FakeServices();
    ~FakeServices() override;

    // --- Scripted by the test ---
    QString folder;  // the "executable's" folder
    SoleCopyClaim soleCopy;  // what claimSoleCopy() answers
    // Each read of the clock advances it by this much, so busy waits end.
    quint32 tickStep = 1;

    // --- Recorded ---
    QString clipboard;
    ClipboardKind clipboardKind = ClipboardKind::Plain;
    int clipboardClears = 0;
    QList<QUrl> openedUrls;
    quint32 tick = 0;

    MemoryKeyStore keys;

    // --- Clipboard ---
    void clear() override;
    void setText(const QString& text, ClipboardKind kind) override;
    QString text() override;
    void clearPass() override;
    // --- Clock ---
    quint32 tickCount() override;
    // --- Browser ---
    bool openUrl(const QUrl& url) override;
    // --- ProgramFolder ---
    QString path() const override;
    SoleCopyClaim claimSoleCopy() override;
};

}  // namespace palquin::platform
