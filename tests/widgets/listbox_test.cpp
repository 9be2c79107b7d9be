// The list box as the windows fill it: a list filled afresh shows its first
// item, and one holding more than it shows says so with a scroll bar that
// stands apart from its items.

#include "widgets/listbox.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using palquin::widgets::ListBox;

namespace {

QStringList names(const char* prefix, int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return list;
}

// How far, on average over its pixels, a picture lies from one colour: the
// largest of the red, green and blue differences, 0 to 255.
double distanceFrom(const QImage& picture, const QColor& colour)
{
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            sum += std::max({std::abs(c.red() - colour.red()), std::abs(c.green() - colour.green()),
                             std::abs(c.blue() - colour.blue())});
        }
    }
    return sum / (picture.width() * picture.height());
}

class ListBoxView : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 300);
        list = new ListBox(&window);
        // Room for about six items.
        list->setGeometry(10, 10, 120, 110);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The row at the list's top edge, as drawn.
    int topRow() const { return list->indexAt(QPoint(4, 4)).row(); }
    void settle() const { QTest::qWait(20); }  // the view lays items out late

    QWidget window;
    ListBox* list = nullptr;
};

}  // namespace

TEST_F(ListBoxView, FilledAfreshItShowsItsFirstItem)
{
    list->addItemTexts(names("a", 15));
    settle();
    list->verticalScrollBar()->setValue(7);
    ASSERT_EQ(topRow(), 7);
    struct Case {
        const char* name;
        int count;
    };
    for (const Case& c :
         {Case{"as many", 15}, Case{"more", 40}, Case{"fewer, still scrolling", 9}}) {
        SCOPED_TRACE(c.name);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->clearItems();
        list->addItemTexts(names("b", c.count));
        settle();
        EXPECT_EQ(topRow(), 0);
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    }
}

TEST_F(ListBoxView, AScrollBarShowsWhenTheItemsOverflow)
{
    struct Case {
        const char* name;
        int count;
        bool overflows;
    };
    const Case cases[] = {{"none", 0, false},
                          {"a few", 3, false},
                          {"fifteen", 15, true},
                          {"one again", 1, false},
                          {"a thousand", 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->clearItems();
        list->addItemTexts(names("e", c.count));
        settle();
        QScrollBar* bar = list->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.overflows);
        if (!c.overflows)
            continue;
        // Drawn apart from the items, not as a white strip beside them.
        const QColor base = list->palette().color(QPalette::Base);
        EXPECT_GT(distanceFrom(bar->grab().toImage(), base), 40);
    }
}
