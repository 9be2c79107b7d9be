#include "settings/web_page.h"

namespace palquin::settings {

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl webPageAddress()
{
    const QUrl url(QStringLiteral(PALQUIN_WEB_URL), QUrl::StrictMode);
    return isWebPage(url) ? url : QUrl();
}

}  // namespace palquin::settings
