#pragma once
// The user's web browser.

#include <QUrl>

namespace palquin::platform {

// Only an http or https address with a host is a web page; anything else
// handed to the desktop's opener could start a program or open a file.
bool isWebPage(const QUrl& url);

class Browser {
public:
    virtual ~Browser() = default;

    // Opens an http or https address in the user's default browser.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The desktop's own opener, given web pages only.
class SystemBrowser final : public Browser {
public:
    bool openUrl(const QUrl& url) override;
};

}  // namespace palquin::platform
