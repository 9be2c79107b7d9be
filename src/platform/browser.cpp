/*
 * Hands an address to the desktop's opener only once the web page check has passed; a refused one
 * returns false before the opener is reached.
 */
#include "platform/browser.h"

#include <QDesktopServices>

namespace palquin::platform {

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool SystemBrowser::openUrl(const QUrl& url)
{
    if (!isWebPage(url))
        return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace palquin::platform
