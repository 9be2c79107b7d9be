#include "mainwindow/placement.h"

#include "data/layout.h"
#include "mainwindow/mainform_design.h"
#include "platform/platform.h"
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace palquin::mainwindow {

namespace L = layout;
namespace D = design;

namespace {

using widgets::toPixels;

// A size from a damaged file can run to millions of pixels, and the window
// system would allocate a backing store to match: like Windows, no window
// grows beyond the desktop.
QSize largestWindow(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return screen ? screen->virtualSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The twips last asked for, while the window still has the pixels they
// round to; otherwise the pixels as twips. So "1234.5" or "2900" read
// back as they were set, and the least size does not chase its own rounding.
float asTwips(float asked, int pixels)
{
    return (!std::isnan(asked) && toPixels(asked) == pixels)
        ? asked
        : float(pixels) * widgets::kTwipsPerPixel;
}

}  // namespace

Placement::Placement(QWidget* window, std::function<bool()> hidden, std::function<void()> sized)
    : window_(window), hidden_(std::move(hidden)), sized_(std::move(sized))
{}

// --- Start-up -------------------------------------------------------------

const L::StoredSetting* Placement::loadStored()
{
    savedLeft_ = L::storedText(L::kLeftSetting);
    savedWidth_ = L::storedText(L::kWidthSetting);
    savedHeight_ = L::storedText(L::kHeightSetting);
    savedTop_ = L::storedText(L::kTopSetting);

    const auto left = L::readTwips(L::kLeftSetting, savedLeft_);
    if (!left)
        return &L::kLeftSetting;
    setLeftTwips(*left);
    const auto top = L::readTwips(L::kTopSetting, savedTop_);
    if (!top)
        return &L::kTopSetting;
    setTopTwips(*top);
    const auto width = L::readTwips(L::kWidthSetting, savedWidth_);
    if (!width)
        return &L::kWidthSetting;
    setWidthTwips(*width);
    const auto height = L::readTwips(L::kHeightSetting, savedHeight_);
    if (!height)
        return &L::kHeightSetting;
    setHeightTwips(*height);
    keepOnScreen();
    return nullptr;
}

// The least size as size hints, which the window manager keeps while the
// user drags the border: the drag stops there instead of snapping back.
void Placement::holdLeastSize()
{
    const QMargins f = frame();
    window_->setMinimumSize(std::max(0, toPixels(D::kLeastWidth) - f.left() - f.right()),
                            std::max(0, toPixels(D::kLeastHeight) - f.top() - f.bottom()));
}

// --- Place and size -----------------------------------------------------------

// The window manager redraws its frame a while after the border style
// changes (the sizable frame has a grip the fixed one lacks) and tells Qt
// later still; sizes set meanwhile would take the strip's frame for the
// window's. So the sizable window's frame, once known, stands for it.
QMargins Placement::frame() const
{
    if (!hidden_() && sizableFrame_)
        return *sizableFrame_;
    return platform::windows()
        .windowFrame(window_, false)
        .value_or(sizableFrame_.value_or(QMargins()));
}

void Placement::learnFrame(bool ask)
{
    if (hidden_())
        return;
    if (const auto known = platform::windows().windowFrame(window_, ask))
        sizableFrame_ = known;
}

// What the window system lets a window with a caption be at least: on the
// desktop the layout was made for, wide enough for the strip's label.
int Placement::leastCaptionedWidth() const
{
    const QMargins f = frame();
    return toPixels(D::kLab.width()) + f.left() + f.right();
}

float Placement::leftTwips() const { return asTwips(askedLeft_, outerPixels().x()); }
float Placement::topTwips() const { return asTwips(askedTop_, outerPixels().y()); }
float Placement::widthTwips() const { return asTwips(askedWidth_, outerPixels().width()); }
float Placement::heightTwips() const { return asTwips(askedHeight_, outerPixels().height()); }

// Until the window is shown, nothing but the program sizes it, and Qt keeps
// what it was given in the widget alone, where a report from the window
// system (the window manager answering for the frame, say) can overwrite
// it with the native window's: so until then the window is what it was
// asked to be, and it is given all of that at once as it is shown. The same
// holds while a frame learnt only after the map is still to be allowed for.
QRect Placement::clientPixels() const
{
    return window_->isVisible() && !framePending_ ? window_->geometry() : askedClient();
}

QRect Placement::outerPixels() const { return clientPixels().marginsAdded(frame()); }

// The client area for the place and outer size last asked for, worked out
// from the frame known here: Qt's own frame-inclusive moves use a frame it
// learns late.
QRect Placement::askedClient() const
{
    const QMargins f = frame();
    const QSize largest = largestWindow(window_);
    QRect client = window_->geometry();
    if (!std::isnan(askedWidth_)) {
        const int outer = std::clamp(toPixels(askedWidth_), leastCaptionedWidth(),
                                     std::max(leastCaptionedWidth(), largest.width()));
        client.setWidth(std::max(1, outer - f.left() - f.right()));
    }
    if (!std::isnan(askedHeight_)) {
        const int outer = std::min(toPixels(askedHeight_), largest.height());
        client.setHeight(std::max(1, outer - f.top() - f.bottom()));
    }
    if (!std::isnan(askedLeft_))
        client.moveLeft(toPixels(askedLeft_) + f.left());
    if (!std::isnan(askedTop_))
        client.moveTop(toPixels(askedTop_) + f.top());
    return client;
}

void Placement::setLeftTwips(float twips)
{
    askedLeft_ = twips;
    framePending_ |= !sizableFrame_ && !window_->isVisible();
    QRect client = clientPixels();
    client.moveLeft(askedClient().left());
    give(client);
}

void Placement::setTopTwips(float twips)
{
    askedTop_ = twips;
    framePending_ |= !sizableFrame_ && !window_->isVisible();
    QRect client = clientPixels();
    client.moveTop(askedClient().top());
    give(client);
}

void Placement::setWidthTwips(float twips)
{
    askedWidth_ = twips;
    framePending_ |= !sizableFrame_ && !window_->isVisible();
    QRect client = clientPixels();
    client.setWidth(askedClient().width());
    give(client);
    sized_();
}

void Placement::setHeightTwips(float twips)
{
    askedHeight_ = twips;
    framePending_ |= !sizableFrame_ && !window_->isVisible();
    QRect client = clientPixels();
    client.setHeight(askedClient().height());
    give(client);
    sized_();
}

// A window fixed in size (the strip) goes from one fixed size to the other
// in one step: made sizable even for a moment, it would get the sizable
// window's frame back from the window manager, and lose it again later.
void Placement::give(const QRect& client)
{
    if (window_->minimumSize() == window_->maximumSize())
        window_->setFixedSize(client.size());
    window_->setGeometry(client);
}

void Placement::showing() { giveAskedGeometry(); }

void Placement::shown()
{
    if (!sizableFrame_ || framePending_)
        applyWhenFramed(0);
}

// In one request, so that no report of a size half given comes back.
void Placement::giveAskedGeometry()
{
    window_->setGeometry(askedClient());
    sized_();
    // Where the compositor, not the program, places windows (Wayland).
    if (!std::isnan(askedLeft_) && !std::isnan(askedTop_))
        platform::windows().placeFrame(window_, {toPixels(askedLeft_), toPixels(askedTop_)});
}

// A window manager that did not say beforehand which frame it draws frames
// the window a moment after it is mapped, and tells nobody; look until the
// frame is known, then give the place and size asked for again. Bounded,
// for a session without a window manager; generous, for a loaded machine.
void Placement::applyWhenFramed(int attempt)
{
    constexpr int kPollMs = 20;
    constexpr int kAttempts = 500;
    learnFrame(false);
    if (!sizableFrame_) {
        if (attempt < kAttempts)
            QTimer::singleShot(kPollMs, window_, [this, attempt] { applyWhenFramed(attempt + 1); });
        else
            framePending_ = false;
        return;
    }
    if (!hidden_())
        holdLeastSize();
    if (!framePending_)
        return;
    framePending_ = false;
    giveAskedGeometry();
}

// A stored place from a screen no longer there: when not even the title bar
// would be on a screen, the least move that puts the window wholly on the
// nearest one.
void Placement::keepOnScreen()
{
    const QRect outer = outerPixels();
    const QRect titleBar(outer.topLeft(), QSize(outer.width(), std::max(1, frame().top())));
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* nearest = nullptr;
    qint64 nearestDistance = 0;
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        if (area.intersects(titleBar))
            return;
        const qint64 dx = std::max({0, area.left() - outer.right(), outer.left() - area.right()});
        const qint64 dy = std::max({0, area.top() - outer.bottom(), outer.top() - area.bottom()});
        const qint64 distance = dx * dx + dy * dy;
        if (!nearest || distance < nearestDistance)
            nearest = screen, nearestDistance = distance;
    }
    if (!nearest)
        return;
    const QRect area = nearest->availableGeometry();
    // A window larger than the screen keeps its title bar on it.
    const int left =
        std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    setLeftTwips(float(left) * widgets::kTwipsPerPixel);
    setTopTwips(float(top) * widgets::kTwipsPerPixel);
}

// --- The strip ------------------------------------------------------------------

void Placement::keepBeforeHiding()
{
    learnFrame(false);  // the sizable window's, settled since it came back
    savedLeft_ = placeOrSizeText(savedLeft_, leftTwips());
    savedTop_ = placeOrSizeText(savedTop_, topTwips());
    savedWidth_ = placeOrSizeText(savedWidth_, widthTwips());
    savedHeight_ = placeOrSizeText(savedHeight_, heightTwips());
}

bool Placement::stripFramed() const
{
    const auto now = platform::windows().windowFrame(window_, false);
    return hidden_() && now && sizableFrame_ && *now != *sizableFrame_;
}

int Placement::outerHeightNow() const { return window_->geometry().marginsAdded(frame()).height(); }

void Placement::giveSizeBeforeHiding()
{
    if (const auto height = L::readTwips(L::kHeightSetting, savedHeight_))
        setHeightTwips(*height);
    if (const auto width = L::readTwips(L::kWidthSetting, savedWidth_))
        setWidthTwips(*width);
}

// --- Exit ---------------------------------------------------------------------

// The window system converts each place and size into its own pixels and
// back, and at a scale other than 1 a window left alone can come back a pixel
// off what it was given: a close that wrote that would shrink or shift the
// window a little at every start.
QString Placement::placeOrSizeText(const QString& saved, float twips) const
{
    constexpr float kFarTwips = 1e9f;  // within what a pixel count holds
    const auto given = L::parseTwips(saved);
    if (given && std::fabs(*given) < kFarTwips
        && std::abs(toPixels(*given) - toPixels(twips)) <= widgets::scalingSlack(window_))
        return saved;
    return L::twipsText(twips);
}

void Placement::writeStored(const L::CloseState& state) const
{
    L::writeStoredText(L::kLeftSetting, placeOrSizeText(savedLeft_, leftTwips()));
    L::writeStoredText(L::kTopSetting, placeOrSizeText(savedTop_, topTwips()));
    if (L::closeWritesWindowValue(L::kWidthSetting, state)) {
        L::writeStoredText(L::kWidthSetting, placeOrSizeText(savedWidth_, widthTwips()));
        L::writeStoredText(L::kHeightSetting, placeOrSizeText(savedHeight_, heightTwips()));
    } else {
        L::writeStoredText(L::kWidthSetting, savedWidth_);
        L::writeStoredText(L::kHeightSetting, savedHeight_);
    }
}

}  // namespace palquin::mainwindow
