// The main window's place and size from start to close, at the scale this
// process runs at (QT_SCALE_FACTOR; CMake runs it at each scale a desktop
// offers): a window the user left alone writes back what it read.

#include "data/ini.h"
#include "mainwindow/mainform.h"
#include "support/await.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "widgets/checkbox.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using palquin::mainwindow::mainform;
using palquin::testing::control;
using palquin::testing::DataFolder;
using palquin::widgets::CheckBox;

namespace {

constexpr palquin::platform::WindowHandle kDesktop = 0x7777;

// Texts a rewrite would change: a needless decimal, a half pixel.
const QStringList kStored = {
    "[settei]",   "jidou=0",      "user=1",      "user1=web", "syoki=0", "left=1500",
    "top=1507.5", "Width=3600.0", "Height=3015", "temae=0",   "[date1]", "kazu=-1",
};

enum class Gesture {
    None,
    Moved,
    Resized,
    ResizedByAPixel,
    Hidden,  // closed as the strip
    HiddenAndBack,  // the strip touched, then closed
};

struct RoundTrip {
    const char* name;
    Gesture gesture;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class MainformGeometry : public ::testing::TestWithParam<RoundTrip> {
protected:
    void SetUp() override
    {
        data.write(kStored);
        form = std::make_unique<mainform>();
        ASSERT_TRUE(form->Form_Load());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(100);  // the frame learnt and allowed for
    }

    // What the window system reports, as it would report the user's drag
    // or its own rounding: the widget learns it from the window.
    void windowSystemGives(const QRect& client)
    {
        form->windowHandle()->setGeometry(client);
        ASSERT_TRUE(palquin::testing::runUntil([&] { return form->geometry() == client; }, 2000));
    }

    // Where the window now stands, in twips of its outer place and size.
    QStringList outerTwips() const
    {
        const QRect outer = form->frameGeometry();
        return {QString::number(outer.x() * 15), QString::number(outer.y() * 15),
                QString::number(outer.width() * 15), QString::number(outer.height() * 15)};
    }

    // left, top, Width and Height as the close wrote them.
    static std::string written()
    {
        QStringList values;
        for (const char* key : {"left", "top", "Width", "Height"})
            values << palquin::ini::ReadIni("settei", key);
        return values.join(' ').toStdString();
    }

    DataFolder data;
    std::unique_ptr<mainform> form;
};

}  // namespace

TEST_P(MainformGeometry, AWindowLeftAloneWritesBackWhatItRead)
{
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    ASSERT_DOUBLE_EQ(form->devicePixelRatioF(), scale) << "the scale did not take";
    const bool scaled = scale != 1.0;

    // At a scale a window manager converts the client area into its own
    // pixels and back, and answers a pixel off what was asked (openbox at
    // 1.5 gives the client a native pixel less, which is a whole one here);
    // at a scale of 1 it gives what was asked.
    if (scaled)
        windowSystemGives(form->geometry().adjusted(1, 0, 0, 1));

    const QRect client = form->geometry();
    bool moved = false, resized = false;
    switch (GetParam().gesture) {
        case Gesture::None:
            break;
        case Gesture::Moved:
            windowSystemGives(client.translated(40, 25));
            moved = true;
            break;
        case Gesture::Resized:
            windowSystemGives(client.adjusted(0, 0, 40, 30));
            resized = true;
            break;
        case Gesture::ResizedByAPixel:
            // Beyond what the rounding can do only at a scale of 1.
            windowSystemGives(client.adjusted(0, 0, 1, 0));
            resized = !scaled;
            break;
        case Gesture::Hidden:
        case Gesture::HiddenAndBack:
            control<CheckBox>(form, "jidou")->setCheckState(Qt::Checked);
            data->underPointer = kDesktop;
            ASSERT_TRUE(palquin::testing::runUntil([&] { return form->hidden(); }, 2000));
            if (GetParam().gesture == Gesture::HiddenAndBack) {
                data->underPointer = data->handleOf(form.get());
                QEvent enter(QEvent::Enter);
                QApplication::sendEvent(control<QLabel>(form, "Lab"), &enter);
                ASSERT_FALSE(form->hidden());
            }
            break;
    }
    const QStringList now = outerTwips();
    form->close();

    const QStringList stored = {"1500", "1507.5", "3600.0", "3015"};
    QStringList expected = stored;
    if (moved)
        expected = QStringList{now[0], now[1], stored[2], stored[3]};
    if (resized)
        expected = QStringList{stored[0], stored[1], now[2], now[3]};
    EXPECT_EQ(written(), expected.join(' ').toStdString()) << "scale " << scale;
}

INSTANTIATE_TEST_SUITE_P(Gestures, MainformGeometry,
                         ::testing::Values(RoundTrip{"leftAlone", Gesture::None},
                                           RoundTrip{"moved", Gesture::Moved},
                                           RoundTrip{"resized", Gesture::Resized},
                                           RoundTrip{"resizedByAPixel", Gesture::ResizedByAPixel},
                                           RoundTrip{"closedAsTheStrip", Gesture::Hidden},
                                           RoundTrip{"hiddenAndBack", Gesture::HiddenAndBack}),
                         [](const ::testing::TestParamInfo<RoundTrip>& c) {
                             return std::string(c.param.name);
                         });
