#pragma once
// The platform on X11: window calls through Xlib on Qt's own display, the
// clipboard and the browser through Qt, the key through the keyring.

#include "platform/platform.h"

#include <memory>

namespace palquin::platform {

namespace x11 {
class WindowSystem;
}

class SystemPlatform final : public Platform {
public:
    SystemPlatform();
    ~SystemPlatform() override;

    QString executableFolder() const override;

    WindowHandle foregroundWindow() override;
    bool bringToForeground(WindowHandle window) override;
    // Positions are Qt's global coordinates, those QWidget::mapToGlobal and
    // mapFromGlobal use; with a scale factor of 1 they are the X11 pixels.
    WindowHandle windowAt(const QPoint& screenPos) override;
    QPoint pointerPosition() override;
    bool isWindow(WindowHandle window) override;
    WindowHandle handleOf(const QWidget* widget) override;
    void setTopmost(QWidget* window, bool topmost) override;
    // From the window manager's own record, never from where Qt guesses the
    // frame to be: a frame not yet sized would give a frame larger than the
    // window, or of negative size.
    std::optional<QMargins> windowFrame(const QWidget* window, bool ask) override;

    bool canPaste() const override;
    bool sendPaste() override;

    void clearClipboard() override;
    void setClipboardText(const QString& text, ClipboardKind kind) override;
    QString clipboardText() override;
    void clearPassFromClipboard() override;

    quint32 tickCount() override;
    void sleepMs(int milliseconds) override;

    bool claimSoleCopy() override;
    bool openUrl(const QUrl& url) override;
    KeyStore& keyStore() override;

private:
    std::unique_ptr<x11::WindowSystem> x11_;  // null without an X11 session
    std::unique_ptr<KeyStore> keyStore_;      // opened at its first use
};

}  // namespace palquin::platform
