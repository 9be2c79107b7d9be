#include "platform/platform.h"

#include <QWidget>
#include <QWindow>

namespace palquin::platform {

namespace {
Platform* g_current = nullptr;
}

Platform& current()
{
    Q_ASSERT_X(g_current, "platform::current", "no platform has been set");
    return *g_current;
}

void setCurrent(Platform* platform) { g_current = platform; }

bool Platform::pointerOverOwnWindow(const QVector<WindowHandle>& ownWindows)
{
    return ownWindows.contains(windowAt(pointerPosition()));
}

std::optional<QMargins> Platform::windowFrame(const QWidget* window, bool)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || !handle->isVisible() || handle->frameMargins().isNull())
        return std::nullopt;
    return handle->frameMargins();
}

bool isWebPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace palquin::platform
