#pragma once
// The main window's place and size: the twips asked for, given to the window
// whatever frame the window manager draws and whenever it tells of it; the
// least size; and the texts of them that the close writes back.

#include "data/settings_table.h"

#include <QMargins>
#include <QRect>
#include <QString>

#include <cmath>
#include <functional>
#include <optional>

class QWidget;

namespace palquin::mainwindow {

class Placement {
public:
    // `window` is the main window, which owns this. `hidden` says whether it
    // is shrunk to its strip, whose frame is not the sizable window's;
    // `sized` lays it out once a width or height has been asked for.
    Placement(QWidget* window, std::function<bool()> hidden, std::function<void()> sized);

    // --- Start-up
    // The sizable window's frame from the window manager; with `ask`, for a
    // window not yet shown (platform::Platform::windowFrame).
    void learnFrame(bool ask);
    // Reads the stored place and size, gives them to the window and keeps it
    // on a screen. The setting missing or damaged, where it stopped; else null.
    const layout::StoredSetting* loadStored();
    // The window's first show, not back from minimised: just before it is
    // mapped, and just after.
    void showing();
    void shown();

    // The window's place and size in twips; width and height are the outer
    // size, frame included. A width or height set lays the window out.
    float leftTwips() const;
    float topTwips() const;
    float widthTwips() const;
    float heightTwips() const;
    void setLeftTwips(float twips);
    void setTopTwips(float twips);
    void setWidthTwips(float twips);
    void setHeightTwips(float twips);

    // The least size of the sizable window, held against the user's drags.
    void holdLeastSize();
    // The least outer width, in pixels, of a window with a caption.
    int leastCaptionedWidth() const;
    // The client area, in pixels, the window has or is about to be given.
    QRect clientPixels() const;

    // --- The strip
    // Before the window shrinks to its strip: what it has now becomes the
    // saved place and size. Back from the strip: it gets that size again.
    void keepBeforeHiding();
    void giveSizeBeforeHiding();
    // Whether the window manager has framed the strip otherwise than the
    // sizable window (openbox drops its handle): a change it makes once.
    bool stripFramed() const;
    // The outer height, in pixels, of the window as it is now.
    int outerHeightNow() const;

    // --- Exit
    // The close's writes of the place and size, within its action.
    void writeStored(const layout::CloseState& state) const;

private:
    QMargins frame() const;
    QRect outerPixels() const;
    QRect askedClient() const;
    void give(const QRect& client);
    void giveAskedGeometry();
    void applyWhenFramed(int attempt);
    void keepOnScreen();
    // A place or size as the close writes it: the saved text while the
    // window still has what that text gave it, else `twips` as text.
    QString placeOrSizeText(const QString& saved, float twips) const;

    QWidget* window_;
    std::function<bool()> hidden_;
    std::function<void()> sized_;
    // The place and size as stored, kept as text while the window keeps
    // what they gave it, so that the close writes back what it read.
    QString savedLeft_, savedTop_, savedWidth_, savedHeight_;
    float askedLeft_ = NAN, askedTop_ = NAN, askedWidth_ = NAN, askedHeight_ = NAN;
    // The frame around the sizable window, once the window manager has said.
    std::optional<QMargins> sizableFrame_;
    // A place or outer size asked for before the frame was known: applied
    // again once it is, so the frame neither adds to the size nor shifts
    // the place.
    bool framePending_ = false;
};

}  // namespace palquin::mainwindow
