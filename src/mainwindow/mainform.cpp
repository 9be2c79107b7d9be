#include "mainwindow/mainform.h"

#include "about/artwork.h"
#include "about/ver.h"
#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"
#include "data/pass.h"
#include "mainwindow/mWinAPI.h"
#include "mainwindow/mainform_design.h"
#include "mainwindow/paste.h"
#include "log/log.h"
#include "widgets/checkbox.h"
#include "widgets/listbox.h"
#include "widgets/look.h"
#include "widgets/secret_edit.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>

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

void setBackground(QWidget* widget, const QColor& colour, QPalette::ColorRole role)
{
    widgets::setColour(widget, role, colour);
    widget->setAutoFillBackground(true);
}

const QString kIdCopied = QStringLiteral("ＩＤコピー＞");
const QString kPassCopied = QStringLiteral("Passコピー＞");
// A Pass gesture while the key is still on its way copies and pastes nothing,
// and so does one on a Pass that could not be read out (the reason was told).
const QString kPassNotYet = QStringLiteral("Passコピーなし＞キーリングの鍵を待っています");
const QString kPassNotOpened = QStringLiteral("Passコピーなし＞この Pass は読み出せませんでした");

const QString kCannotPaste = QStringLiteral(
    "このデスクトップでは、ほかのプログラムへの貼り付けができません。コピーはできていますので、貼り付けは手で行ってください。");
// GNOME Shell without the program's extension: the set-up command makes
// and enables it, and the shell loads it at the next login.
const QString kEnableShellExtension = QStringLiteral(
    "GNOME では、Palquin の GNOME Shell 拡張機能が動いていないと、ほかのプログラムへの貼り付けができません。コピーはできていますので、いまは貼り付けを手で行ってください。\n\n"
    "貼り付けを使えるようにするには、端末で次のコマンドを実行してから、一度ログアウトしてログインし直してください。\n\n"
    "%1 --install-desktop");
const QString kNotKeptOnTop = QStringLiteral(
    "このデスクトップはウィンドウを常に手前に置いておくことができません。「常に手前」の設定はそのまま保存されます。");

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
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

mainform::mainform(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      placement_(
          this, [this] { return hidden_; }, [this] { applyLayoutRules(); })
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
    list_->setKeyChoiceHandler([this] { list_KeyChoice(); });
    list_->installEventFilter(this);
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("listMenu"));
    const struct {
        const QString& text;
        bool pass, paste;
    } menuItems[] = {{D::kMenuPasteId, false, true},
                     {D::kMenuPastePass, true, true},
                     {D::kMenuCopyId, false, false},
                     {D::kMenuCopyPass, true, false}};
    for (const auto& item : menuItems) {
        connect(listMenu_->addAction(item.text), &QAction::triggered, this,
                [this, pass = item.pass, paste = item.paste] { copyChosen(pass, paste); });
    }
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
    paste_ = new Paste(this);
    paste_->setObjectName(QStringLiteral("paste"));
    // One look a grace after the pointer left the window, not a clock: the
    // pointer leaving starts it again (event()).
    Timer1_->setSingleShot(true);
    connect(Timer1_, &QTimer::timeout, this, &mainform::Timer1_Timer);
    stripLook_ = new QTimer(this);
    stripLook_->setSingleShot(true);
    connect(stripLook_, &QTimer::timeout, this, &mainform::keepStripHeight);

    // What a screen reader says each control is; the captions stay as they are.
    Fra_Settei_->setAccessibleName(D::kFraSetteiName);
    LName_->setAccessibleName(D::kLNameName);
    list_->setAccessibleName(D::kListName);
    list_->setAccessibleDescription(D::kListKeys);
    view_[0]->setAccessibleDescription(D::kViewIdDescription);

    connect(Csettei_, &QPushButton::clicked, this, &mainform::Csettei_Click);
    connect(temae_, &widgets::CheckBox::clicked_, this, &mainform::temae_Click);
    connect(jidou_, &widgets::CheckBox::clicked_, this, &mainform::jidou_Click);

    setTabOrder(temae_, jidou_);
    setTabOrder(jidou_, Csettei_);
    setTabOrder(Csettei_, view_[0]);
    setTabOrder(view_[0], view_[1]);
    setTabOrder(view_[1], LName_);
    setTabOrder(LName_, list_);
    // The keys of the entry list work from the start.
    list_->setFocus();

    resize(toPixels(D::kClientWidth), toPixels(D::kClientHeight));
}

void mainform::setViewColour(int n, const QColor& colour)
{
    widgets::setColour(view_[n], QPalette::Base, colour);
}

// --- Start-up -------------------------------------------------------------

bool mainform::Form_Load()
{
    const platform::SoleCopyClaim claim = platform::programFolder().claimSoleCopy();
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
    placement_.learnFrame(true);
    buildOwnWindows();
    if (!platform::windows().keepsOnTop())
        temae_->setToolTip(kNotKeptOnTop);
    Timer1_->stop();
    // The window system tells of each change of the foreground window where
    // it can; the target timer looks on a clock where it cannot.
    QPointer<mainform> self(this);
    if (!platform::windows().watchForeground([self] {
            if (!self)
                return;
            self->Timer_Timer();
            self->paste_->foregroundChanged();
        }))
        Timer_->start();
    Timer_Timer();

    loadSettings();  // ends quietly at its first failing step
    placement_.holdLeastSize();
    return true;
}

void mainform::buildOwnWindows()
{
    // Every control in the window's order; those the window system knows as
    // windows give their handle, labels and timers leave their slot at 0.
    const QList<QObject*> controls = {Fra_Settei_, temae_,    jidou_,   Csettei_, Label2_,
                                      view_[0],    Lab_Pass_, view_[1], LName_,   list_,
                                      Lab_,        Timer_,    Timer1_};
    const int n = int(controls.size());
    ownWindows_ = QVector<platform::WindowHandle>(n + 2, 0);
    int k = 1;
    for (QObject* control : controls) {
        auto* widget = qobject_cast<QWidget*>(control);
        if (widget && !qobject_cast<QLabel*>(widget))
            ownWindows_[k] = platform::windows().handleOf(widget);
        ++k;
    }
    ownWindows_[k] = platform::windows().handleOf(this);
    ownWindowLast_ = k;
}

bool mainform::loadSettings()
{
    // A first start, with no file yet, stops at the first key too.
    const auto stopAt = [this](const L::StoredSetting& setting) {
        if (shown_.exists)
            qCInfo(logFile,
                   "date.ini has no usable %s: the window keeps its defaults from there on",
                   qPrintable(setting.key));
        else
            qCDebug(logFile,
                    "no date.ini yet, as at a first start: the window starts with its defaults");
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

    if (const L::StoredSetting* missing = placement_.loadStored())
        return stopAt(*missing);

    if (L::readChecked(L::kTemaeSetting, L::storedText(L::kTemaeSetting))) {
        // The stored choice is applied without a word: a desktop's limit is
        // told when the user turns 常に手前 on, never in the way of the
        // first gesture.
        const QSignalBlocker quiet(temae_);
        temae_->setValue(1);
        platform::windows().setTopmost(this, true);
    }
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
    platform::clipboard().clear();
}

void mainform::showPass(const QString& stored, const pass::Entry& entry)
{
    const pass::Opened opened = pass::UnprotectPass(stored, entry);
    shownPass_ = opened.pass;
    const bool waiting = opened.problem == pass::Problem::OpenKeyPending;
    setPassWaiting(waiting ? stored : QString());
    waitingEntry_ = entry;
    passNotOpened_ = !waiting && opened.problem != pass::Problem::None;
    notOpenedBecause_ = opened.problem;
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
    // put there meanwhile. A wait that ended without it is the answer the
    // user waited for: told now (once), in a box that takes no focus.
    if (waitingPass_.isEmpty())
        return;
    showPass(waitingPass_, waitingEntry_);
    if (passNotOpened_)
        widgets::showNoticeOnce(this, pass::problemMessage(notOpenedBecause_));
}

bool mainform::passHeldBack()
{
    if (waitingPass_.isEmpty() && !passNotOpened_)
        return false;
    platform::clipboard().clear();
    setWindowTitle(passNotOpened_ ? kPassNotOpened : kPassNotYet);
    // Why, when the user first asks for a Pass it cannot give: an ID
    // gesture, which needs no key, never meets the box. A key still on its
    // way may be held up by an unlock prompt: the gesture says so at once
    // instead of waiting out the keyring's bound in silence.
    widgets::showNoticeOnce(
        this,
        pass::problemMessage(passNotOpened_ ? notOpenedBecause_ : pass::Problem::OpenKeyPending));
    return true;
}

// --- Check boxes and timers -------------------------------------------------

void mainform::temae_Click()
{
    const bool onTop = temae_->value() == 1;
    platform::windows().setTopmost(this, onTop);
    if (onTop && !platform::windows().keepsOnTop())
        widgets::showNoticeOnce(this, kNotKeptOnTop);
}

void mainform::jidou_Click()
{
    switch (jidou_->value()) {
        case 1:
            autoHide_ = true;
            // Read at start-up, before the window is on screen: a loaded
            // machine may map it after any grace, so the grace runs from
            // the window's first frame.
            if (isVisible())
                Timer1_->start(D::kAutoHideTestMs);
            else
                autoHideAwaitsFrame_ = true;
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
    const platform::WindowHandle h = platform::windows().foregroundWindow();
    if (h == 0 || isOwnWindow(h))
        return;
    targetWindow_ = h;
}

// Each of the program's windows, the notices, the settings and the about
// window as well as this one: none is ever where a paste goes.
bool mainform::isOwnWindow(platform::WindowHandle window) const
{
    platform::WindowSystem& system = platform::windows();
    if (window == system.handleOf(this))
        return true;
    const QWidgetList tops = QApplication::topLevelWidgets();
    return std::any_of(tops.begin(), tops.end(),
                       [&](const QWidget* top) { return system.handleOf(top) == window; });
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
    platform::clipboard().clear();
    platform::clipboard().setText(id, platform::ClipboardKind::Plain);
    setWindowTitle(kIdCopied + platform::clipboard().text());
}

void mainform::copyPass(const QString& pass)
{
    if (passHeldBack())
        return;
    platform::clipboard().clear();
    platform::clipboard().setText(pass, platform::ClipboardKind::Secret);
    setWindowTitle(kPassCopied + widgets::masked(platform::clipboard().text()));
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
        mWinAPI::SelectItemUnderCursor(list_);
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
        mWinAPI::SelectItemUnderCursor(list_);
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

void mainform::list_KeyChoice()
{
    ShowSelectedEntry();
    copyId(shownId_);
}

bool mainform::list_KeyDown(const QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods == Qt::ShiftModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods == Qt::NoModifier || shift)) {
        // A key held down pastes once.
        if (!event->isAutoRepeat())
            copyChosen(shift, true);
        return true;
    }
    if (key == Qt::Key_C && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        copyChosen(true, false);
        return true;
    }
    // Ctrl+C, and the other keys of the desktop's own copy: the list's own
    // would copy the display name.
    if (event->matches(QKeySequence::Copy)) {
        copyChosen(false, false);
        return true;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && shift)) {
        openListMenu();
        return true;
    }
    return false;
}

void mainform::openListMenu()
{
    // X11 reports the menu key twice: as a menu request, then as the key.
    if (listMenu_->isVisible())
        return;
    const int i = list_->listIndex();
    for (QAction* action : listMenu_->actions())
        action->setEnabled(i >= 0);
    // Over the chosen entry where it is in sight, else at the list's corner.
    QPoint at;
    if (i >= 0) {
        const QPoint centre = list_->visualItemRect(list_->item(i)).center();
        if (list_->viewport()->rect().contains(centre))
            at = centre;
    }
    listMenu_->popup(list_->viewport()->mapToGlobal(at));
}

void mainform::copyChosen(bool pass, bool paste)
{
    if (list_->listIndex() < 0)
        return;
    ShowSelectedEntry();
    if (!pass)
        copyId(shownId_);
    else if (passHeldBack())
        return;
    else
        copyPass(shownPass_);
    if (paste)
        PasteToTarget();
}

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
    platform::clipboard().clear();
    if (n == 1)
        platform::clipboard().setText(passView_->text(), platform::ClipboardKind::Secret);
    else
        platform::clipboard().setText(view_[0]->text(), platform::ClipboardKind::Plain);
    PasteToTarget();
}

void mainform::PasteToTarget()
{
    if (!platform::windows().canPaste()) {
        qCWarning(logWindow, "no paste: this desktop lets the program type into no other window");
        widgets::showNoticeOnce(
            this,
            platform::windows().pasteRemedy()
                    == platform::WindowSystem::PasteRemedy::EnableShellExtension
                ? kEnableShellExtension.arg(QCoreApplication::applicationFilePath())
                : kCannotPaste);
        return;
    }
    if (targetWindow_ == 0) {
        qCWarning(logWindow, "no paste: no other window was in front to paste into");
        return;
    }
    paste_->start(targetWindow_);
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
    if (watched == list_) {
        if (event->type() == QEvent::KeyPress)
            return list_KeyDown(static_cast<const QKeyEvent*>(event));
        // The menu key as the window system reports it; the right button
        // keeps the gestures of its own.
        if (event->type() == QEvent::ContextMenu
            && static_cast<const QContextMenuEvent*>(event)->reason()
                == QContextMenuEvent::Keyboard) {
            openListMenu();
            return true;
        }
    }
    // Entering the label is the pointer's first move over it.
    if (watched == Lab_ && hidden_
        && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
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
        ownWindows_[ownWindowLast_] = platform::windows().handleOf(this);
    if (platform::windows().pointerOverOwnWindow(ownWindows_))
        return;
    // The entry list's menu is ours too: the window stays while it is open.
    if (listMenu_->isVisible())
        return;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    placement_.keepBeforeHiding();
    EnterHiddenMode();
}

// Back from minimised, the window manager puts the window in place over a
// moment (it may grow it out of its icon), and a look meanwhile finds the
// desktop under the pointer that is over the window: the first look comes
// a whole interval after the window is back, as after the strip is touched.
// Back from maximised too: a look found it maximised and waits no more.
void mainform::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<const QWindowStateChangeEvent*>(event);
    const Qt::WindowStates away = Qt::WindowMinimized | Qt::WindowMaximized;
    if ((change->oldState() & away) && !(windowState() & away) && autoHide_ && !hidden_)
        Timer1_->start(D::kAutoHideTestMs);
}

// The auto-hide look follows the pointer: leaving the window starts the
// grace (a leave while it runs keeps it), coming back within it stops it.
void mainform::pointerCrossed(QEvent::Type type)
{
    if (!autoHide_ || hidden_)
        return;
    if (type == QEvent::Leave && !Timer1_->isActive())
        Timer1_->start(D::kAutoHideTestMs);
    else if (type == QEvent::Enter)
        Timer1_->stop();
}

void mainform::EnterHiddenMode()
{
    // Where the window system never tells of a new frame, the one look more
    // that the strip gets: by then an ordinary machine has framed it.
    constexpr int kStripLookMs = 2000;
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
    stripSizings_ = 0;
    QPointer<mainform> self(this);
    if (!platform::windows().watchFrame(this, [self] {
            // A new frame is a new height to keep: the sizings before it
            // were for another.
            if (self) {
                self->stripSizings_ = 0;
                self->keepStripHeight();
            }
        }))
        stripLook_->start(kStripLookMs);
    keepStripHeight();
}

// The strip's frame is the window manager's to change once the border is
// fixed (openbox drops its bottom handle, seconds late on a loaded machine):
// the strip keeps the outer height the layout rules left it, the fixed
// border staying fixed (placement.cpp). It looks when the window system
// tells of a new frame, place or size, and once more a while after the
// hiding where it never tells of a frame: never on a clock, so that an idle
// strip stays idle. Only a strip that lost that height is sized again: each
// size asked for is a new frame and a new report, and a window manager that
// keeps refusing the height is not asked without end. The count starts again
// with each new frame, and each time the strip has its height: reports of
// sizes already past, which come in numbers while the window shrinks on a
// loaded machine, must not use up what a frame changed later needs.
void mainform::keepStripHeight()
{
    constexpr int kMostSizings = 16;
    if (!hidden_)
        return;
    // What the window has now, not what was last asked: a frame learnt late
    // is allowed for in the asked size alone.
    const int outer = placement_.outerHeightNow();
    if (outer != toPixels(D::kHiddenMaxHeight)) {
        if (stripSizings_ >= kMostSizings)
            return;
        ++stripSizings_;
        qCDebug(logWindow, "the strip is %d px high with its frame (%d of them frame): sized again",
                outer, outer - height());
        setHeightTwips(D::kHiddenMaxHeight);
        return;
    }
    stripSizings_ = 0;
    if (placement_.stripFramed())
        stripLook_->stop();
}

void mainform::Lab_MouseMove()
{
    hidden_ = false;
    stripLook_->stop();
    platform::windows().watchFrame(this, {});
    // The strip's fixed border would refuse the sizes below; a border style
    // only ever stops the user, never the program.
    setBorderSizable(true);
    placement_.giveSizeBeforeHiding();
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
        placement_.holdLeastSize();
    } else {
        setFixedSize(placement_.clientPixels().size());
    }
}

// --- Place and size -----------------------------------------------------------

float mainform::leftTwips() const { return placement_.leftTwips(); }
float mainform::topTwips() const { return placement_.topTwips(); }
float mainform::widthTwips() const { return placement_.widthTwips(); }
float mainform::heightTwips() const { return placement_.heightTwips(); }
void mainform::setLeftTwips(float twips) { placement_.setLeftTwips(twips); }
void mainform::setTopTwips(float twips) { placement_.setTopTwips(twips); }
void mainform::setWidthTwips(float twips) { placement_.setWidthTwips(twips); }
void mainform::setHeightTwips(float twips) { placement_.setHeightTwips(twips); }

bool mainform::event(QEvent* event)
{
    // Shown for the first time, not back from minimised: the window is
    // mapped just after this event, with the geometry the widget has then.
    const bool firstShow = event->type() == QEvent::Show && !event->spontaneous();
    if (firstShow)
        placement_.showing();
    const bool handled = QWidget::event(event);
    if (firstShow)
        placement_.shown();
    if (event->type() == QEvent::Leave || event->type() == QEvent::Enter)
        pointerCrossed(event->type());
    if (event->type() == QEvent::Paint && autoHideAwaitsFrame_) {
        autoHideAwaitsFrame_ = false;
        if (autoHide_ && !hidden_)
            Timer1_->start(D::kAutoHideTestMs);
    }
    return handled;
}

void mainform::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window system reports each size asked for, late: a report of a size
    // already replaced must only lay the controls out, or enforcing the rules
    // on it would undo the newer size. The size hints hold the least size
    // against the user's drags. The strip's height is always the same one,
    // which a report can take away but not replace.
    if (event->spontaneous()) {
        placeControls();
        keepStripHeight();
    } else {
        applyLayoutRules();
    }
}

// A new frame may move the client area inside it.
void mainform::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (event->spontaneous())
        keepStripHeight();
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
        const float leastWidth = float(placement_.leastCaptionedWidth()) * widgets::kTwipsPerPixel;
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
    platform::windows().watchForeground({});
    platform::windows().watchFrame(this, {});
    stripLook_->stop();
    Timer1_->stop();
    paste_->cancel();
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
    placement_.writeStored(state);
    L::writeWhole(L::kTemaeSetting, temae_->value());
    if (withGenreCount && L::closeWritesWindowValue(L::kUserSetting, state))
        L::writeWhole(L::kUserSetting, LName_->listCount());
    L::writeWhole(L::kJidouSetting, jidou_->value());
    L::writeWhole(L::kSyokiSetting, LName_->listIndex());
    return action.finish();
}

}  // namespace palquin::mainwindow
