#pragma once
// The project's web page, opened by "最新版をゲット".

#include <QUrl>

namespace palquin::settings {

// The address the program was built with (PALQUIN_WEB_URL), or an empty one
// when it is no web page.
QUrl webPageAddress();

}  // namespace palquin::settings
