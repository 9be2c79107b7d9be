#pragma once
// Window-system procedures of the main window.

namespace palquin::widgets {
class ListBox;
}

namespace palquin::mWinAPI {

// Selects the item of `list` under the mouse pointer without running the
// list's click handling. Over no item nothing changes; above or below the
// list, it scrolls by one item.
void SelectItemUnderCursor(widgets::ListBox* list);

}  // namespace palquin::mWinAPI
