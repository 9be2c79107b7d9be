#pragma once
// The session's clipboard.

#include <QString>

namespace palquin::platform {

enum class ClipboardKind {
    Plain,  // an ID or other text
    Secret,  // a Pass: marked so that clipboard history managers skip it
};

class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual void clear() = 0;
    virtual void setText(const QString& text, ClipboardKind kind) = 0;
    virtual QString text() = 0;
    // At the program's end: a Pass it put on the clipboard and still owns is
    // taken off, so that no clipboard manager takes it over at exit.
    virtual void clearPass() = 0;
};

// The clipboard through Qt, whatever the window system.
class SystemClipboard final : public Clipboard {
public:
    void clear() override;
    void setText(const QString& text, ClipboardKind kind) override;
    QString text() override;
    void clearPass() override;
};

}  // namespace palquin::platform
