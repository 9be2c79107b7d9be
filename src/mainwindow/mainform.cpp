#include "mainwindow/mainform.h"

#include "about/artwork.h"
#include "about/ver.h"
#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"
#include "data/pass.h"
#include "mainwindow/mWinAPI.h"
#include "mainwindow/mainform_design.h"
#include "log/log.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"
#include "widgets/look.h"
#include "widgets/secret_edit.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>

namespace palquin::mainwindow {

using ini::ReadIni;
namespace L = layout;
namespace D = design;

namespace {

std::function<void()>& settingsOpener()
{
    static std::function<void()> opener;
    return opener;
}

using widgets::toPixels;

// What the user is told when this copy may not run.
QString refusedStart(const platform::SoleCopyClaim& claim)
{
    switch (claim.outcome) {
    case platform::SoleCopyClaim::FolderOpenToOthers:
        return D::kFolderOpenToOthers.arg(claim.place);
    case platform::SoleCopyClaim::LockNotOurs:
        return D::kLockNotOurs.arg(claim.place);
    default:
        return D::kAlreadyRunning;
    }
}

// A size from a damaged file can run to millions of pixels, and the window
// system would allocate a backing store to match: like Windows, no window
// grows beyond the desktop.
QSize largestWindow(const QWidget* window)
{
    const QScreen* screen = window->screen();
    return screen ? screen->virtualSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void setBackground(QWidget* widget, const QColor& colour, QPalette::ColorRole role)
{
    widgets::setColour(widget, role, colour);
    widget->setAutoFillBackground(true);
}

const QString kIdCopied = QStringLiteral("ＩＤコピー＞");
const QString kPassCopied = QStringLiteral("Passコピー＞");
// A Pass gesture while the key is still on its way copies and pastes nothing,
// and so does one on a Pass that could not be opened (the reason was told).
const QString kPassNotYet = QStringLiteral("Passコピーなし＞キーリングの鍵を待っています");
const QString kPassNotOpened = QStringLiteral("Passコピーなし＞この Pass は開けませんでした");

const QString kCannotPaste = QStringLiteral(
    "このデスクトップでは、ほかのプログラムへの貼り付けができません。コピーはできていますので、貼り付けは手で行ってください。");
const QString kNotKeptOnTop = QStringLiteral(
    "このデスクトップは窓を常に手前に置いておくことができません。「常に手前」の設定はそのまま保存されます。");

// The paste waits until the system's tick counter has moved on more than
// this, so the target has taken the activation before the keystroke comes.
constexpr quint32 kActivationWaitMs = 10;
// How long the target has to come to the front before the paste is dropped:
// a paste must never reach a window the user did not choose.
constexpr quint32 kForegroundConfirmMs = 500;
constexpr int kForegroundPollMs = 10;

// A paste of the Pass refused at its gesture, as the title says.
void logPassHeldBack(bool notOpened)
{
    qCWarning(logWindow, "no paste: %s",
              notOpened ? "the entry's Pass could not be opened"
                        : "the Pass waits for its key from the keyring");
}

int buttonValue(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

}  // namespace

mainform::mainform(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    buildControls();
    connect(&pass::keyEvents(), &pass::KeyEvents::keySettled, this, &mainform::keySettled);
}

mainform::~mainform() = default;

void mainform::setSettingsOpener(std::function<void()> opener)
{
    settingsOpener() = std::move(opener);
}


// Each control carries its name from docs/glossary.md as its object name,
// by which the tests find it.
void mainform::buildControls()
{
    setWindowTitle(D::kCaption);
    setFont(widgets::gothicFont(9));
    setBackground(this, D::kBackground, QPalette::Window);

    Fra_Settei_ = new QFrame(this);
    Fra_Settei_->setObjectName(QStringLiteral("Fra_Settei"));
    Fra_Settei_->setFrameShape(QFrame::NoFrame);
    widgets::placeTwips(Fra_Settei_, D::kFraSettei);

    temae_ = new widgets::CheckBox(D::kTemaeText, Fra_Settei_);
    temae_->setObjectName(QStringLiteral("temae"));
    widgets::placeTwips(temae_, D::kTemae);
    setBackground(temae_, D::kCheckBoxGrey, QPalette::Window);
    jidou_ = new widgets::CheckBox(D::kJidouText, Fra_Settei_);
    jidou_->setObjectName(QStringLiteral("jidou"));
    widgets::placeTwips(jidou_, D::kJidou);
    setBackground(jidou_, D::kCheckBoxGrey, QPalette::Window);
    Csettei_ = new QPushButton(D::kCsetteiText, Fra_Settei_);
    Csettei_->setObjectName(QStringLiteral("Csettei"));
    widgets::placeTwips(Csettei_, D::kCsettei);
    setBackground(Csettei_, D::kLightCyan, QPalette::Button);

    Label2_ = new QLabel(D::kLabelIdText, this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    widgets::placeTwips(Label2_, D::kLabelId);
    Label2_->adjustSize();
    view_[0] = new QLineEdit(this);
    view_[0]->setObjectName(QStringLiteral("view(0)"));
    view_[0]->setAccessibleName(D::kLabelIdText);
    widgets::placeTwips(view_[0], D::kViewId);
    Lab_Pass_ = new QLabel(D::kLabPassText, this);
    Lab_Pass_->setObjectName(QStringLiteral("Lab_Pass"));
    widgets::placeTwips(Lab_Pass_, D::kLabPass);
    Lab_Pass_->adjustSize();
    passView_ = new widgets::SecretLineEdit(this);
    passView_->setObjectName(QStringLiteral("view(1)"));
    passView_->setAccessibleName(D::kLabPassText);
    view_[1] = passView_;
    widgets::placeTwips(view_[1], D::kViewPass);
    for (QLineEdit* box : view_) {
        box->setFrame(true);
        setViewColour(box == view_[0] ? 0 : 1, D::kPaleYellow);
    }

    LName_ = new widgets::ListBox(this);
    LName_->setObjectName(QStringLiteral("LName"));
    widgets::placeTwips(LName_, D::kLName);
    LName_->setClickHandler([this] { LName_Click(); });
    list_ = new widgets::ListBox(this);
    list_->setObjectName(QStringLiteral("list"));
    widgets::placeTwips(list_, D::kList);
    list_->setFont(widgets::gothicFont(11.25));
    list_->setMouseHandlers([this](int b) { list_MouseDown(b); },
                            [this](int b) { list_MouseMove(b); },
                            [this](int b) { list_MouseUp(b); },
                            [this](int b) {
                                // A right double-click's second press counts as
                                // no press: its release pastes the Pass.
                                if (b == 1)
                                    list_DblClick();
                            });
    for (QLineEdit* box : view_) {
        box->setMouseTracking(true);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->installEventFilter(this);
    }

    Lab_ = new QLabel(D::kLabText, this);
    Lab_->setObjectName(QStringLiteral("Lab"));
    widgets::placeTwips(Lab_, D::kLab);
    setBackground(Lab_, D::kWhite, QPalette::Window);
    // The strip shows only the label's top; its text starts there.
    Lab_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Lab_->setEnabled(false);
    Lab_->hide();
    Lab_->setMouseTracking(true);
    Lab_->installEventFilter(this);

    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(D::kTargetTimerMs);
    connect(Timer_, &QTimer::timeout, this, &mainform::Timer_Timer);
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1_, &QTimer::timeout, this, &mainform::Timer1_Timer);

    connect(Csettei_, &QPushButton::clicked, this, &mainform::Csettei_Click);
    connect(temae_, &widgets::CheckBox::clicked_, this, &mainform::temae_Click);
    connect(jidou_, &widgets::CheckBox::clicked_, this, &mainform::jidou_Click);

    setTabOrder(temae_, jidou_);
    setTabOrder(jidou_, Csettei_);
    setTabOrder(Csettei_, view_[0]);
    setTabOrder(view_[0], view_[1]);
    setTabOrder(view_[1], LName_);
    setTabOrder(LName_, list_);

    resize(toPixels(D::kClientWidth), toPixels(D::kClientHeight));
}

void mainform::setViewColour(int n, const QColor& colour)
{
    widgets::setColour(view_[n], QPalette::Base, colour);
}

// --- Start-up -------------------------------------------------------------

bool mainform::Form_Load()
{
    const platform::SoleCopyClaim claim = platform::current().claimSoleCopy();
    if (claim.outcome != platform::SoleCopyClaim::Claimed) {
        widgets::showNotice(this, refusedStart(claim));
        soleCopy_ = false;
        close();
        return false;
    }
    soleCopy_ = true;
    // No other copy can be writing now: what a killed one left can go.
    ini::RemoveLeftTemporaries();
    rightPressed_ = false;

    // The window system must know the window before its handle goes into
    // the table of our own windows; it is shown only after the load.
    winId();
    // Asked before the window is shown, so that it maps at its stored place
    // and outer size instead of being put right once framed.
    learnFrame(true);
    buildOwnWindows();
    Timer1_->stop();
    Timer_->start();

    loadSettings();  // ends quietly at its first failing step
    holdLeastSize();
    return true;
}

void mainform::buildOwnWindows()
{
    // Every control in the window's order; those the window system knows as
    // windows give their handle, labels and timers leave their slot at 0.
    const QList<QObject*> controls = {Fra_Settei_, temae_, jidou_, Csettei_, Label2_,
                                      view_[0],    Lab_Pass_, view_[1], LName_, list_,
                                      Lab_,        Timer_,    Timer1_};
    const int n = int(controls.size());
    ownWindows_ = QVector<platform::WindowHandle>(n + 2, 0);
    int k = 1;
    for (QObject* control : controls) {
        auto* widget = qobject_cast<QWidget*>(control);
        if (widget && !qobject_cast<QLabel*>(widget))
            ownWindows_[k] = platform::current().handleOf(widget);
        ++k;
    }
    ownWindows_[k] = platform::current().handleOf(this);
    ownWindowLast_ = k;
}

bool mainform::loadSettings()
{
    // A first start, with no file yet, stops at the first key too.
    const auto stopAt = [this](const L::StoredSetting& setting) {
        if (shown_.exists)
            qCInfo(logFile, "date.ini has no usable %s: the window keeps its defaults from there on",
                   qPrintable(setting.key));
        else
            qCDebug(logFile, "no date.ini yet, as at a first start: the window starts with its defaults");
        return false;
    };
    currentGenre_ = 0;
    hidden_ = false;
    shown_ = ini::fileVersionNow();

    const auto jidou = L::readWhole(L::kJidouSetting, L::storedText(L::kJidouSetting)).value;
    if (!jidou || !jidou_->setValue(*jidou))
        return stopAt(L::kJidouSetting);

    // Missing or below none is no count: the genres stay unread, and the
    // close keeps the stored value instead of turning it into a count of 0.
    const auto user = L::readWhole(L::kUserSetting, L::storedText(L::kUserSetting)).value;
    if (!user)
        return stopAt(L::kUserSetting);
    LName_->addItemTexts(ini::ReadIniList(L::kSettei, L::genreNameKeys(*user)));
    genresRead_ = true;

    const auto syoki = L::readWhole(L::kSyokiSetting, L::storedText(L::kSyokiSetting)).value;
    if (!syoki)
        return stopAt(L::kSyokiSetting);
    int s = *syoki;
    if (s + 1 > LName_->listCount())
        s = 0;
    if (!LName_->select(s))
        return false;

    currentGenre_ = LName_->listIndex() + 1;

    savedLeft_ = L::storedText(L::kLeftSetting);
    savedWidth_ = L::storedText(L::kWidthSetting);
    savedHeight_ = L::storedText(L::kHeightSetting);
    savedTop_ = L::storedText(L::kTopSetting);
    const QString temae = L::storedText(L::kTemaeSetting);

    const auto left = L::readTwips(L::kLeftSetting, savedLeft_);
    if (!left)
        return stopAt(L::kLeftSetting);
    setLeftTwips(*left);
    const auto top = L::readTwips(L::kTopSetting, savedTop_);
    if (!top)
        return stopAt(L::kTopSetting);
    setTopTwips(*top);
    const auto width = L::readTwips(L::kWidthSetting, savedWidth_);
    if (!width)
        return stopAt(L::kWidthSetting);
    setWidthTwips(*width);
    const auto height = L::readTwips(L::kHeightSetting, savedHeight_);
    if (!height)
        return stopAt(L::kHeightSetting);
    setHeightTwips(*height);
    keepOnScreen();

    if (L::readChecked(L::kTemaeSetting, temae))
        temae_->setValue(1);
    return true;
}

// --- Browsing ---------------------------------------------------------------

void mainform::LName_Click()
{
    if (LName_->listIndex() + 1 == currentGenre_)
        return;
    list_->clearItems();
    currentGenre_ = LName_->listIndex() + 1;
    const QString section = L::genreSection(currentGenre_);
    // A damaged count lists nothing: this window only reads, so nothing is lost.
    const auto kazu = L::storedKazu(section).number;
    if (kazu)
        list_->addItemTexts(ini::ReadIniList(section, L::entryNameKeys(*kazu + 1)));
    view_[0]->clear();
    passView_->clear();
    setPassWaiting(QString());
    passNotOpened_ = false;
}

void mainform::ShowSelectedEntry()
{
    const QString section = L::genreSection(currentGenre_);
    const int i = list_->listIndex();
    shownId_ = ReadIni(section, L::entryIdKey(i));
    // The Pass opens only for the name and ID that the file holds beside it.
    showPass(ReadIni(section, L::entryPassKey(i)),
             {ReadIni(section, L::entryNameKey(i)), shownId_});
    view_[0]->setText(shownId_);
    platform::current().clearClipboard();
}

void mainform::showPass(const QString& stored, const pass::Entry& entry)
{
    const pass::Opened opened = pass::UnprotectPass(stored, entry);
    shownPass_ = opened.pass;
    const bool waiting = opened.problem == pass::Problem::OpenKeyPending;
    setPassWaiting(waiting ? stored : QString());
    waitingEntry_ = entry;
    passNotOpened_ = !waiting && opened.problem != pass::Problem::None;
    if (passNotOpened_)
        widgets::showNoticeOnce(this, pass::problemMessage(opened.problem));
    passView_->setText(shownPass_);
}

void mainform::setPassWaiting(const QString& stored)
{
    waitingPass_ = stored;
    passView_->setPlaceholderText(stored.isEmpty() ? QString() : widgets::kPassWaiting);
}

void mainform::keySettled()
{
    // The entry still shown gets its Pass; the clipboard keeps what the user
    // put there meanwhile.
    if (!waitingPass_.isEmpty())
        showPass(waitingPass_, waitingEntry_);
}

bool mainform::passHeldBack()
{
    if (waitingPass_.isEmpty() && !passNotOpened_)
        return false;
    platform::current().clearClipboard();
    setWindowTitle(passNotOpened_ ? kPassNotOpened : kPassNotYet);
    return true;
}

// --- Check boxes and timers -------------------------------------------------

void mainform::temae_Click()
{
    const bool onTop = temae_->value() == 1;
    platform::current().setTopmost(this, onTop);
    if (onTop && !platform::current().keepsOnTop())
        widgets::showNoticeOnce(this, kNotKeptOnTop);
}

void mainform::jidou_Click()
{
    switch (jidou_->value()) {
    case 1:
        autoHide_ = true;
        Timer1_->start(D::kAutoHideTestMs);
        break;
    case 0:
        Timer1_->stop();
        autoHide_ = false;
        break;
    default:  // greyed
        break;
    }
}

void mainform::Timer_Timer()
{
    const platform::WindowHandle h = platform::current().foregroundWindow();
    if (h == 0 || h == platform::current().handleOf(this))
        return;
    targetWindow_ = h;
}

void mainform::Csettei_Click()
{
    close();
    if (settingsOpener())
        settingsOpener()();
}

// --- Copying and pasting -----------------------------------------------------

void mainform::copyId(const QString& id)
{
    platform::current().clearClipboard();
    platform::current().setClipboardText(id, platform::ClipboardKind::Plain);
    setWindowTitle(kIdCopied + platform::current().clipboardText());
}

void mainform::copyPass(const QString& pass)
{
    if (passHeldBack())
        return;
    platform::current().clearClipboard();
    platform::current().setClipboardText(pass, platform::ClipboardKind::Secret);
    setWindowTitle(kPassCopied + widgets::masked(platform::current().clipboardText()));
}

void mainform::list_MouseDown(int button)
{
    if (button == 1) {
        if (list_->listIndex() < 0)
            return;
        setViewColour(0, D::kPink);
        ShowSelectedEntry();
        copyId(shownId_);
    } else if (button == 2) {
        mWinAPI::SelectItemUnderCursor(list_, 0);
        if (list_->listIndex() < 0)
            return;
        setViewColour(1, D::kPink);
        ShowSelectedEntry();
        copyPass(shownPass_);
        rightPressed_ = true;
    }
    pressIndex_ = list_->listIndex();
}

void mainform::list_MouseMove(int button)
{
    if (button == 2)
        mWinAPI::SelectItemUnderCursor(list_, 0);
    if (list_->listIndex() < 0)
        return;
    if (button == 1) {
        ShowSelectedEntry();
        copyId(shownId_);
    } else if (button == 2) {
        ShowSelectedEntry();
        copyPass(shownPass_);
    }
}

void mainform::list_MouseUp(int button)
{
    if (button == 2) {
        if (!rightPressed_ && list_->listIndex() == pressIndex_) {
            if (passHeldBack())
                logPassHeldBack(passNotOpened_);
            else
                PasteToTarget();
        }
        rightPressed_ = false;
    }
    setViewColour(0, D::kPaleYellow);
    setViewColour(1, D::kPaleYellow);
}

void mainform::list_DblClick() { PasteToTarget(); }

void mainform::view_Click(int n)
{
    if (n == 0)
        copyId(view_[0]->text());
    else
        copyPass(passView_->text());
}

void mainform::view_MouseMove(int n)
{
    view_[n]->setSelection(0, 65535);
    view_[n]->setFocus(Qt::MouseFocusReason);
}

void mainform::view_MouseUp(int n, int button)
{
    if (button != 2)
        return;
    if (n == 1 && passHeldBack())
        return logPassHeldBack(passNotOpened_);
    platform::current().clearClipboard();
    if (n == 1)
        platform::current().setClipboardText(passView_->text(), platform::ClipboardKind::Secret);
    else
        platform::current().setClipboardText(view_[0]->text(), platform::ClipboardKind::Plain);
    PasteToTarget();
}

void mainform::PasteToTarget()
{
    platform::Platform& system = platform::current();
    if (!system.canPaste()) {
        qCWarning(logWindow, "no paste: this desktop lets the program type into no other window");
        widgets::showNoticeOnce(this, kCannotPaste);
        return;
    }
    if (!system.bringToForeground(targetWindow_)) {
        if (targetWindow_ == 0)
            qCWarning(logWindow, "no paste: no other window was in front to paste into");
        else
            qCWarning(logWindow, "no paste: window 0x%x not brought forward", targetWindow_);
        return;
    }
    const quint32 start = system.tickCount();
    while (system.tickCount() - start <= kActivationWaitMs) {
    }
    if (!targetCameForward()) {
        qCWarning(logWindow, "no paste: window 0x%x not in front in time", targetWindow_);
        return;
    }
    if (!system.sendPaste())
        qCWarning(logWindow, "the paste keystroke could not be sent");
}

bool mainform::targetCameForward()
{
    platform::Platform& system = platform::current();
    const quint32 start = system.tickCount();
    for (;;) {
        if (system.foregroundWindow() == targetWindow_)
            return true;
        if (system.tickCount() - start > kForegroundConfirmMs)
            return false;
        system.sleepMs(kForegroundPollMs);
    }
}

bool mainform::eventFilter(QObject* watched, QEvent* event)
{
    for (int n = 0; n < 2; ++n) {
        if (watched != view_[n])
            continue;
        switch (event->type()) {
        case QEvent::MouseMove:
            view_MouseMove(n);
            return true;  // the whole text stays selected while the pointer moves
        case QEvent::MouseButtonRelease: {
            // Only here is the event known to be a mouse event.
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const bool inside = view_[n]->rect().contains(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && inside)
                view_Click(n);
            view_MouseUp(n, buttonValue(mouse->button()));
            break;
        }
        default:
            break;
        }
        return false;
    }
    // Entering the label is the pointer's first move over it.
    if (watched == Lab_ && hidden_ &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
        Lab_MouseMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Always on top and auto-hide ---------------------------------------------

void mainform::Timer1_Timer()
{
    // The window system gives the window a new handle when its stay-on-top
    // flag changes; the table holds the one it has now.
    if (ownWindowLast_ > 0)
        ownWindows_[ownWindowLast_] = platform::current().handleOf(this);
    if (platform::current().pointerOverOwnWindow(ownWindows_))
        return;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    learnFrame(false);  // the sizable window's, settled since it came back
    savedLeft_ = placeOrSizeText(savedLeft_, leftTwips());
    savedTop_ = placeOrSizeText(savedTop_, topTwips());
    savedWidth_ = placeOrSizeText(savedWidth_, widthTwips());
    savedHeight_ = placeOrSizeText(savedHeight_, heightTwips());
    EnterHiddenMode();
}

// Back from minimised, the window manager puts the window in place over a
// moment (it may grow it out of its icon), and a look meanwhile finds the
// desktop under the pointer that is over the window: the first look comes
// a whole interval after the window is back, as after the strip is touched.
void mainform::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<const QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized() && Timer1_->isActive())
        Timer1_->start(D::kAutoHideTestMs);
}

void mainform::EnterHiddenMode()
{
    Timer1_->stop();
    if (!autoHide_)
        return;
    hidden_ = true;
    // The strip's sizes lie below the least size that the window holds.
    setMinimumSize(0, 0);
    setHeightTwips(D::kHiddenAskHeight);
    setWidthTwips(D::kHiddenAskWidth);
    setBorderSizable(false);
    Fra_Settei_->hide();
    Lab_->show();
    Lab_->setEnabled(true);
    Lab_->raise();
}

void mainform::Lab_MouseMove()
{
    hidden_ = false;
    // The strip's fixed border would refuse the sizes below; a border style
    // only ever stops the user, never the program.
    setBorderSizable(true);
    if (const auto height = L::readTwips(L::kHeightSetting, savedHeight_))
        setHeightTwips(*height);
    if (const auto width = L::readTwips(L::kWidthSetting, savedWidth_))
        setWidthTwips(*width);
    Fra_Settei_->show();
    Lab_->hide();
    Lab_->setEnabled(false);
    Timer1_->start(D::kAutoHideTestMs);
    raise();
    activateWindow();
}

void mainform::setBorderSizable(bool sizable)
{
    if (sizable) {
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        holdLeastSize();
    } else {
        setFixedSize(clientPixels().size());
    }
}

// The least size as size hints, which the window manager keeps while the
// user drags the border: the drag stops there instead of snapping back.
void mainform::holdLeastSize()
{
    const QMargins f = frame();
    setMinimumSize(std::max(0, toPixels(D::kLeastWidth) - f.left() - f.right()),
                   std::max(0, toPixels(D::kLeastHeight) - f.top() - f.bottom()));
}

// --- Place and size -----------------------------------------------------------

// The window manager redraws its frame a while after the border style
// changes (the sizable frame has a grip the fixed one lacks) and tells Qt
// later still; sizes set meanwhile would take the strip's frame for the
// window's. So the sizable window's frame, once known, stands for it.
QMargins mainform::frame() const
{
    if (!hidden_ && sizableFrame_)
        return *sizableFrame_;
    return platform::current().windowFrame(this, false).value_or(sizableFrame_.value_or(QMargins()));
}

void mainform::learnFrame(bool ask)
{
    if (hidden_)
        return;
    if (const auto known = platform::current().windowFrame(this, ask))
        sizableFrame_ = known;
}

// What the window system lets a window with a caption be at least: on the
// desktop the layout was made for, wide enough for the strip's label.
int mainform::leastCaptionedWidth() const
{
    const QMargins f = frame();
    return toPixels(D::kLab.width()) + f.left() + f.right();
}

namespace {

// The twips last asked for, while the window still has the pixels they
// round to; otherwise the pixels as twips. So "1234.5" or "2900" read
// back as they were set, and the least size does not chase its own rounding.
float asTwips(float asked, int pixels)
{
    return (!std::isnan(asked) && toPixels(asked) == pixels) ? asked
                                                             : float(pixels) * widgets::kTwipsPerPixel;
}

}  // namespace

float mainform::leftTwips() const { return asTwips(askedLeft_, outerPixels().x()); }
float mainform::topTwips() const { return asTwips(askedTop_, outerPixels().y()); }
float mainform::widthTwips() const { return asTwips(askedWidth_, outerPixels().width()); }
float mainform::heightTwips() const { return asTwips(askedHeight_, outerPixels().height()); }

// Until the window is shown, nothing but the program sizes it, and Qt keeps
// what it was given in the widget alone, where a report from the window
// system (the window manager answering for the frame, say) can overwrite
// it with the native window's: so until then the window is what it was
// asked to be, and it is given all of that at once as it is shown. The same
// holds while a frame learnt only after the map is still to be allowed for.
QRect mainform::clientPixels() const
{
    return isVisible() && !framePending_ ? geometry() : askedClient();
}

QRect mainform::outerPixels() const { return clientPixels().marginsAdded(frame()); }

// The client area for the place and outer size last asked for, worked out
// from the frame known here: Qt's own frame-inclusive moves use a frame it
// learns late.
QRect mainform::askedClient() const
{
    const QMargins f = frame();
    const QSize largest = largestWindow(this);
    QRect client = geometry();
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

void mainform::setLeftTwips(float twips)
{
    askedLeft_ = twips;
    framePending_ |= !sizableFrame_ && !isVisible();
    QRect client = clientPixels();
    client.moveLeft(askedClient().left());
    setGeometry(client);
}

void mainform::setTopTwips(float twips)
{
    askedTop_ = twips;
    framePending_ |= !sizableFrame_ && !isVisible();
    QRect client = clientPixels();
    client.moveTop(askedClient().top());
    setGeometry(client);
}

void mainform::setWidthTwips(float twips)
{
    askedWidth_ = twips;
    framePending_ |= !sizableFrame_ && !isVisible();
    QRect client = clientPixels();
    client.setWidth(askedClient().width());
    setGeometry(client);
    applyLayoutRules();
}

void mainform::setHeightTwips(float twips)
{
    askedHeight_ = twips;
    framePending_ |= !sizableFrame_ && !isVisible();
    QRect client = clientPixels();
    client.setHeight(askedClient().height());
    setGeometry(client);
    applyLayoutRules();
}

bool mainform::event(QEvent* event)
{
    // Shown for the first time, not back from minimised: the window is
    // mapped just after this event, with the geometry the widget has then.
    const bool firstShow = event->type() == QEvent::Show && !event->spontaneous();
    if (firstShow)
        giveAskedGeometry();
    const bool handled = QWidget::event(event);
    if (firstShow && (!sizableFrame_ || framePending_))
        applyWhenFramed(0);
    return handled;
}

// In one request, so that no report of a size half given comes back.
void mainform::giveAskedGeometry()
{
    setGeometry(askedClient());
    applyLayoutRules();
}

// A window manager that did not say beforehand which frame it draws frames
// the window a moment after it is mapped, and tells nobody; look until the
// frame is known, then give the place and size asked for again. Bounded,
// for a session without a window manager; generous, for a loaded machine.
void mainform::applyWhenFramed(int attempt)
{
    constexpr int kPollMs = 20;
    constexpr int kAttempts = 500;
    learnFrame(false);
    if (!sizableFrame_) {
        if (attempt < kAttempts)
            QTimer::singleShot(kPollMs, this, [this, attempt] { applyWhenFramed(attempt + 1); });
        else
            framePending_ = false;
        return;
    }
    if (!hidden_)
        holdLeastSize();
    if (!framePending_)
        return;
    framePending_ = false;
    giveAskedGeometry();
}

// A stored place from a screen no longer there: when not even the title bar
// would be on a screen, the least move that puts the window wholly on the
// nearest one.
void mainform::keepOnScreen()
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
    const int left = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    setLeftTwips(float(left) * widgets::kTwipsPerPixel);
    setTopTwips(float(top) * widgets::kTwipsPerPixel);
}

// The window system converts each place and size into its own pixels and
// back, and at a scale other than 1 a window left alone can come back a pixel
// off what it was given: a close that wrote that would shrink or shift the
// window a little at every start.
QString mainform::placeOrSizeText(const QString& saved, float twips) const
{
    constexpr float kFarTwips = 1e9f;  // within what a pixel count holds
    const auto given = L::parseTwips(saved);
    if (given && std::fabs(*given) < kFarTwips &&
        std::abs(toPixels(*given) - toPixels(twips)) <= widgets::scalingSlack(this))
        return saved;
    return L::twipsText(twips);
}

void mainform::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window system reports each size asked for, late: a report of a size
    // already replaced must only lay the controls out, or enforcing the rules
    // on it would undo the newer size. The size hints hold the least size
    // against the user's drags.
    if (event->spontaneous())
        placeControls();
    else
        applyLayoutRules();
}

void mainform::applyLayoutRules()
{
    // The rules set sizes, which runs them again; one nested run finds
    // nothing left to change.
    if (layoutDepth_ > 2 || isMinimized())
        return;
    ++layoutDepth_;
    if (hidden_) {
        if (heightTwips() > D::kHiddenMaxHeight)
            setHeightTwips(D::kHiddenMaxHeight);
        const float leastWidth = float(leastCaptionedWidth()) * widgets::kTwipsPerPixel;
        if (widthTwips() > std::max(D::kHiddenMaxWidth, leastWidth))
            setWidthTwips(D::kHiddenMaxWidth);
    } else {
        if (heightTwips() < D::kLeastHeight)
            setHeightTwips(D::kLeastHeight);
        if (widthTwips() < D::kLeastWidth)
            setWidthTwips(D::kLeastWidth);
        placeControls();
    }
    --layoutDepth_;
}

void mainform::placeControls()
{
    if (hidden_ || isMinimized())
        return;
    const float w = widthTwips();
    const float h = heightTwips();
    const float viewWidth = (w - D::kViewMargin) / 2;
    const float labPassLeft = w / 2 - D::kLabPassOffset;
    auto setLeft = [](QWidget* c, float left) { c->move(toPixels(left), c->y()); };
    auto setWidth = [](QWidget* c, float width) {
        c->resize(std::max(0, toPixels(width)), c->height());
    };
    auto setHeight = [](QWidget* c, float height) {
        c->resize(c->width(), std::max(0, toPixels(height)));
    };
    setWidth(view_[0], viewWidth);
    setWidth(view_[1], viewWidth);
    setLeft(Lab_Pass_, labPassLeft);
    setLeft(view_[1], labPassLeft + D::kPassBoxOffset);
    setWidth(list_, w - D::kListMargin);
    setLeft(Fra_Settei_, w / 2 - D::kFrameOffset);
    setHeight(LName_, h - D::kListHeightMargin);
    setHeight(list_, h - D::kListHeightMargin);
}

// --- Exit ---------------------------------------------------------------------

void mainform::closeEvent(QCloseEvent* event)
{
    // First: a box about the save must not have a tick of either timer
    // under it, on a window that is closing.
    Timer_->stop();
    Timer1_->stop();
    if (soleCopy_)
        writeSettings();
    event->accept();
}

void mainform::writeSettings()
{
    if (isMinimized())
        showNormal();
    int error = saveSettings(shown_, true);
    // The genre count is the one value here taken from the file: on a file
    // changed since the load it would hide or invent genres. The window's
    // own settings are saved without it.
    if (error == ini::kChangedOutside)
        error = saveSettings(ini::fileVersionNow(), false);
    if (error)
        widgets::showNotice(this, ini::saveFailureMessage(error));
    about::close();
}

int mainform::saveSettings(const ini::FileVersion& shown, bool withGenreCount)
{
    ini::Action action(shown);
    const L::CloseState state{hidden_, genresRead_};
    L::writeStoredText(L::kLeftSetting, placeOrSizeText(savedLeft_, leftTwips()));
    L::writeStoredText(L::kTopSetting, placeOrSizeText(savedTop_, topTwips()));
    if (L::closeWritesWindowValue(L::kWidthSetting, state)) {
        L::writeStoredText(L::kWidthSetting, placeOrSizeText(savedWidth_, widthTwips()));
        L::writeStoredText(L::kHeightSetting, placeOrSizeText(savedHeight_, heightTwips()));
    } else {
        L::writeStoredText(L::kWidthSetting, savedWidth_);
        L::writeStoredText(L::kHeightSetting, savedHeight_);
    }
    L::writeWhole(L::kTemaeSetting, temae_->value());
    if (withGenreCount && L::closeWritesWindowValue(L::kUserSetting, state))
        L::writeWhole(L::kUserSetting, LName_->listCount());
    L::writeWhole(L::kJidouSetting, jidou_->value());
    L::writeWhole(L::kSyokiSetting, LName_->listIndex());
    return action.finish();
}

}  // namespace palquin::mainwindow
