#pragma once
// The services every desktop session gives the same way, whatever its window
// system: the program's folder, the clipboard through Qt, the clock, the
// sole-copy claim, the browser and the keyring. The X11 and Wayland platforms
// add the window calls.

#include "platform/platform.h"

#include <memory>

namespace palquin::platform {

class DesktopPlatform : public Platform {
public:
    DesktopPlatform();
    ~DesktopPlatform() override;

    QString executableFolder() const override;

    void clearClipboard() override;
    void setClipboardText(const QString& text, ClipboardKind kind) override;
    QString clipboardText() override;
    void clearPassFromClipboard() override;

    quint32 tickCount() override;
    void sleepMs(int milliseconds) override;

    SoleCopyClaim claimSoleCopy() override;
    bool openUrl(const QUrl& url) override;
    KeyStore& keyStore() override;

protected:
    // Puts Qt's stay-on-top flag on the window holding `window`, or takes it
    // off, without hiding it; returns that window (nullptr for none).
    static QWidget* setStaysOnTopFlag(QWidget* window, bool topmost);

private:
    std::unique_ptr<KeyStore> keyStore_;  // opened at its first use
};

}  // namespace palquin::platform
