#pragma once
// The project's web page, opened by "最新版をゲット".

#include <QUrl>

namespace palquin::settings {

// Only an http or https address with a host is a web page; anything else
// handed to the desktop's opener could start a program or open a file.
bool isWebPage(const QUrl& url);

// The address the program was built with (PALQUIN_WEB_URL), or an empty one
// when it is no web page.
QUrl webPageAddress();

}  // namespace palquin::settings
