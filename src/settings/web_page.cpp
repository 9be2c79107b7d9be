/*
 * Parses the built-in address strictly, so Qt mends no mistakes before platform::isWebPage judges
 * it.
 */
#include "settings/web_page.h"

#include "platform/platform.h"

namespace palquin::settings {

QUrl webPageAddress()
{
    const QUrl url(QStringLiteral(PALQUIN_WEB_URL), QUrl::StrictMode);
    return platform::isWebPage(url) ? url : QUrl();
}

}  // namespace palquin::settings
