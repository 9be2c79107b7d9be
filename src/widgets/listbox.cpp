#include "widgets/listbox.h"

#include "widgets/look.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace palquin::widgets {

namespace {
struct Quiet {
    explicit Quiet(int& depth) : depth_(depth) { ++depth_; }
    ~Quiet() { --depth_; }
    int& depth_;
};
}  // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every item is one line in the list's font, and nothing scrolls
    // sideways: the view need not lay out a thousand texts to place one.
    setUniformItemSizes(true);
    // The toolkit's own look draws the bar nearly white beside the white
    // items, so that a list that scrolls reads as one that does not.
    setColour(verticalScrollBar(), QPalette::Button, kScrollBarGrey);
    // After the selection, not the current row: a click makes the row current
    // first and selects it after, and the handling reads the selection.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { userChangedRow(); });
}

void ListBox::setClickHandler(std::function<void()> handler) { clickHandler_ = std::move(handler); }

int ListBox::listIndex() const
{
    const int row = currentRow();
    return (row >= 0 && item(row) && item(row)->isSelected()) ? row : -1;
}

int ListBox::listCount() const { return count(); }

bool ListBox::select(int pos)
{
    if (pos < -1 || pos >= count())
        return false;
    {
        Quiet quiet(quiet_);
        if (pos == -1) {
            setCurrentRow(-1);
            clearSelection();
            return true;
        }
        setCurrentRow(pos, QItemSelectionModel::ClearAndSelect);
    }
    if (clickHandler_)
        clickHandler_();
    return true;
}

void ListBox::setCursel(int pos)
{
    if (pos < -1 || pos >= count())
        return;
    Quiet quiet(quiet_);
    if (pos == -1) {
        setCurrentRow(-1);
        clearSelection();
    } else {
        setCurrentRow(pos, QItemSelectionModel::ClearAndSelect);
    }
}

void ListBox::addItemText(const QString& text)
{
    Quiet quiet(quiet_);
    addItem(text);
}

void ListBox::addItemTexts(const QStringList& texts)
{
    Quiet quiet(quiet_);
    addItems(texts);
}

void ListBox::insertItemText(int pos, const QString& text)
{
    Quiet quiet(quiet_);
    insertItem(pos, text);
}

void ListBox::removeItemAt(int pos)
{
    Quiet quiet(quiet_);
    delete takeItem(pos);
}

void ListBox::clearItems()
{
    Quiet quiet(quiet_);
    clear();
    // The view lays the items out later: without this, the items filled in
    // next keep the scroll position of those cleared.
    scrollToTop();
}

QString ListBox::itemText(int pos) const
{
    const QListWidgetItem* it = item(pos);
    return it ? it->text() : QString();
}

void ListBox::setItemText(int pos, const QString& text)
{
    if (QListWidgetItem* it = item(pos))
        it->setText(text);
}

void ListBox::setMouseHandlers(MouseHandler press, MouseHandler move, MouseHandler release,
                               MouseHandler doubleClick)
{
    onPress_ = std::move(press);
    onMove_ = std::move(move);
    onRelease_ = std::move(release);
    onDoubleClick_ = std::move(doubleClick);
}

int ListBox::itemAt(const QPoint& point) const
{
    const QPoint inViewport = viewport()->mapFrom(this, point);
    if (!viewport()->rect().contains(inViewport))
        return -1;
    const QModelIndex index = indexAt(inViewport);
    return index.isValid() ? index.row() : -1;
}

namespace {

int buttonValue(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
        | (buttons & Qt::MiddleButton ? 4 : 0);
}

}  // namespace

// Only the left button selects, and only on an item: a press elsewhere, or
// with another button, leaves the selection as it was.
void ListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        QListWidget::mousePressEvent(event);
    else
        event->accept();
    if (onPress_)
        onPress_(buttonValue(event->button()));
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        QListWidget::mouseMoveEvent(event);
    if (onMove_)
        onMove_(buttonValue(event->buttons()));
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListWidget::mouseReleaseEvent(event);
    if (onRelease_)
        onRelease_(buttonValue(event->button()));
}

// The second press of a double-click: the left one selects as a press does.
void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        QListWidget::mousePressEvent(event);
    if (onDoubleClick_)
        onDoubleClick_(buttonValue(event->button()));
}

void ListBox::setKeyChoiceHandler(std::function<void()> handler)
{
    onKeyChoice_ = std::move(handler);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const int before = listIndex();
    QListWidget::keyPressEvent(event);
    if (onKeyChoice_ && listIndex() >= 0 && listIndex() != before)
        onKeyChoice_();
}

// A list box here never loses its selection to the user: Ctrl+click on the
// selected item would otherwise leave a current row with nothing selected.
QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const
{
    QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
        return index.isValid() ? QItemSelectionModel::ClearAndSelect
                               : QItemSelectionModel::NoUpdate;
    return flags;
}

void ListBox::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first item current when an empty selection gets the focus;
    // a list box here keeps nothing selected until the user chooses.
    const int before = currentRow();
    {
        Quiet quiet(quiet_);
        QListWidget::focusInEvent(event);
        if (before == -1 && currentRow() != -1)
            setCurrentRow(-1);
    }
}

void ListBox::userChangedRow()
{
    if (quiet_ > 0 || !clickHandler_ || listIndex() < 0)
        return;
    clickHandler_();
}

}  // namespace palquin::widgets
