#pragma once
// A list box with the selection rules the windows are written against:
// - the user choosing an item, or select(pos) with pos >= 0 from code, runs
//   the click handling at once (nested in the code that selected);
// - select(-1), adding, inserting, removing and clearing items run none,
//   and neither does setCursel(), which only moves the selection.
// Filled afresh (cleared, then filled), a list shows its first item; one
// that holds more than it shows has a vertical scroll bar, drawn in the
// system's scroll bar grey.

#include <QListWidget>

#include <functional>

namespace palquin::widgets {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void setClickHandler(std::function<void()> handler);

    // Mouse events with the button value of the window system: for a press,
    // a release or a double-click the button that changed (1 left, 2 right,
    // 4 middle), for a move the sum of the buttons held. They run after the
    // list's own handling, so a left press has already selected its item.
    using MouseHandler = std::function<void(int button)>;
    void setMouseHandlers(MouseHandler press, MouseHandler move, MouseHandler release,
                          MouseHandler doubleClick);

    // Runs after a key of the list's own (an arrow, Home, End, a page key, a
    // letter that finds an item) has moved the selection to another item,
    // after the click handling: the keyboard's way to choose, beside the
    // mouse's.
    void setKeyChoiceHandler(std::function<void()> handler);

    // The item position under a point of the list's own coordinates, -1 for none.
    int itemAt(const QPoint& point) const;

    // The selected position, -1 for none.
    int listIndex() const;
    int listCount() const;
    // Selects pos and runs the click handling; -1 clears the selection
    // without it. False (and nothing done) for a position out of range.
    bool select(int pos);
    // Moves the selection without the click handling.
    void setCursel(int pos);

    void addItemText(const QString& text);
    // All at the end in one insertion: the view lays out once.
    void addItemTexts(const QStringList& texts);
    void insertItemText(int pos, const QString& text);
    void removeItemAt(int pos);
    void clearItems();
    QString itemText(int pos) const;
    void setItemText(int pos, const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void userChangedRow();

    std::function<void()> clickHandler_;
    MouseHandler onPress_, onMove_, onRelease_, onDoubleClick_;
    std::function<void()> onKeyChoice_;
    int quiet_ = 0;  // > 0 while code changes the list
};

}  // namespace palquin::widgets
