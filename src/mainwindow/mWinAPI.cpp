#include "mainwindow/mWinAPI.h"

#include "platform/platform.h"
#include "widgets/listbox.h"

#include <QScrollBar>

namespace palquin::mWinAPI {

namespace {

// A drag held above or below the list scrolls it at this pace, not at the
// pace of the mouse events, so the user can stop at the item they want.
constexpr quint32 kScrollPeriodMs = 200;

// The item under a screen point; -1 over no item. Above or below the list it
// scrolls one item, at most once a scroll period.
int itemFromPoint(widgets::ListBox* list, const QPoint& screenPos)
{
    static quint32 lastScroll = 0;
    const QPoint p = list->mapFromGlobal(screenPos);
    const QRect area = list->viewport()->geometry();
    if (p.x() < area.left() || p.x() > area.right())
        return -1;
    if (p.y() < area.top() || p.y() > area.bottom()) {
        const quint32 now = platform::clock().tickCount();
        if (now - lastScroll >= kScrollPeriodMs) {
            lastScroll = now;
            QScrollBar* bar = list->verticalScrollBar();
            bar->setValue(bar->value() + (p.y() < area.top() ? -1 : 1) * bar->singleStep());
        }
        return -1;
    }
    return list->itemAt(p);
}

}  // namespace

void SelectItemUnderCursor(widgets::ListBox* list)
{
    if (!list)
        return;
    const int pos = itemFromPoint(list, platform::windows().pointerPosition());
    if (pos >= 0)
        list->setCursel(pos);
}

}  // namespace palquin::mWinAPI
