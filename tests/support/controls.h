#pragma once
// The tests reach a window's controls by their object names, the names of
// docs/glossary.md ("LName", "view(1)", "Label2(3)"), so that the windows
// need no accessors of their own for them.

#include <QAbstractButton>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace palquin::testing {

// The control of `window` named `name`, of type T (qobject_cast checks it,
// so T needs its Q_OBJECT). A control that is missing or of another type ends
// the test with its name, instead of a crash later.
// `window` is anything that points to the window: a pointer, a unique_ptr, a
// QPointer.
template <typename T = QWidget, typename Window>
T* control(const Window& window, const char* name)
{
    const QObject& parent = *window;
    QObject* named = parent.findChild<QObject*>(QString::fromLatin1(name));
    if (!named)
        throw std::logic_error(std::string("no control named ") + name);
    T* found = qobject_cast<T*>(named);
    if (!found)
        throw std::logic_error(std::string("the control ") + name + " is a "
                               + named->metaObject()->className() + ", not a "
                               + T::staticMetaObject.className());
    return found;
}

// The controls named, in that order.
template <typename T = QWidget, typename Window>
QList<T*> controls(const Window& window, std::initializer_list<const char*> names)
{
    QList<T*> found;
    for (const char* name : names)
        found << control<T>(window, name);
    return found;
}

// Clicks the button named.
template <typename Window>
void click(const Window& window, const char* name)
{
    control<QAbstractButton>(window, name)->click();
}

// Where a design rectangle in twips lies on screen: 15 twips to a pixel,
// each side rounded to the nearest pixel.
inline QRect designPixels(const QRectF& twips)
{
    auto px = [](double t) { return int(std::lround(t / 15)); };
    return {px(twips.left()), px(twips.top()), px(twips.width()), px(twips.height())};
}

}  // namespace palquin::testing
