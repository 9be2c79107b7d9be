#pragma once
// The main window: the genres, the entries of the chosen genre, the chosen
// entry's ID and Pass; copying them and pasting into the target window.
// The names of its controls and fields are in docs/glossary.md.

#include "data/ini.h"
#include "data/pass.h"
#include "mainwindow/placement.h"
#include "platform/platform.h"
#include "widgets/secret_edit.h"

#include <QEvent>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace palquin::widgets {
class CheckBox;
class ListBox;
}  // namespace palquin::widgets

namespace palquin::mainwindow {

class Paste;

class mainform : public QWidget {
    Q_OBJECT
public:
    explicit mainform(QWidget* parent = nullptr);
    ~mainform() override;

    // What "設定" opens once this window has closed; set by the program.
    static void setSettingsOpener(std::function<void()> opener);

    // The start-up steps. False when another copy is running: the window has
    // then told the user and closed itself without writing anything.
    bool Form_Load();

    void ShowSelectedEntry();
    // Starts the paste into the target (paste.h) and returns at once.
    void PasteToTarget();
    void EnterHiddenMode();
    void keepStripHeight();

    // The window's place and size in twips; width and height are the outer
    // size, frame included.
    float leftTwips() const;
    float topTwips() const;
    float widthTwips() const;
    float heightTwips() const;
    void setLeftTwips(float twips);
    void setTopTwips(float twips);
    void setWidthTwips(float twips);
    void setHeightTwips(float twips);

    // The fields the glossary names, read by tests; the controls they find
    // by their object names.
    int currentGenre() const { return currentGenre_; }
    bool soleCopy() const { return soleCopy_; }
    bool hidden() const { return hidden_; }
    bool autoHide() const { return autoHide_; }
    const QString& shownId() const { return shownId_; }
    const QString& shownPass() const { return shownPass_; }
    platform::WindowHandle targetWindow() const { return targetWindow_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildOwnWindows();
    bool loadSettings();

    void LName_Click();
    void temae_Click();
    void jidou_Click();
    void Timer_Timer();
    bool isOwnWindow(platform::WindowHandle window) const;
    void Timer1_Timer();
    void pointerCrossed(QEvent::Type type);
    void Csettei_Click();

    void list_MouseDown(int button);
    void list_MouseMove(int button);
    void list_MouseUp(int button);
    void list_DblClick();
    void view_Click(int n);
    void view_MouseMove(int n);
    void view_MouseUp(int n, int button);
    void Lab_MouseMove();

    // The keyboard's way to the same gestures, beside the mouse's: a key
    // that chooses an entry shows it and copies its ID, as a left press
    // does; Return pastes the ID and Shift+Return the Pass, Ctrl+C and
    // Ctrl+Shift+C copy them; the menu key and Shift+F10 open a menu of the
    // four. list_KeyDown is true for a key it took.
    void list_KeyChoice();
    bool list_KeyDown(const QKeyEvent* event);
    void openListMenu();
    // The chosen entry shown again, its ID or Pass copied, and pasted.
    void copyChosen(bool pass, bool paste);

    // The Pass box filled from a stored value of `entry`; while the key is on
    // its way it shows that it waits, and gets the Pass when the key comes.
    void showPass(const QString& stored, const pass::Entry& entry);
    void setPassWaiting(const QString& stored);
    void keySettled();
    // True (and the caption says so, the clipboard emptied, the reason told
    // once: the key still on its way, or why the Pass could not be opened)
    // while the Pass shown waits for the key or could not be opened: a Pass
    // gesture then copies and pastes nothing.
    bool passHeldBack();

    void copyId(const QString& id);
    void copyPass(const QString& pass);
    void setBorderSizable(bool sizable);

    void applyLayoutRules();
    void placeControls();

    void writeSettings();
    // The close's writes as one action for the file as `shown`; its result.
    int saveSettings(const ini::FileVersion& shown, bool withGenreCount);

    void setViewColour(int n, const QColor& colour);

    // Fields
    bool soleCopy_ = false;
    int currentGenre_ = 0;
    bool autoHide_ = false;
    // Auto-hide stored on: its first look waits for the first frame.
    bool autoHideAwaitsFrame_ = false;
    bool hidden_ = false;
    // How often the strip was sized again for its frame since it last hid.
    int stripSizings_ = 0;
    QString shownId_;
    QString shownPass_;
    // The stored value of the Pass shown, while it waits for the key, and
    // the entry it was read with.
    QString waitingPass_;
    pass::Entry waitingEntry_;
    // The Pass shown could not be opened, and why; the user is told at the
    // first Pass gesture.
    bool passNotOpened_ = false;
    pass::Problem notOpenedBecause_ = pass::Problem::None;
    int pressIndex_ = -1;
    bool rightPressed_ = false;
    QVector<platform::WindowHandle> ownWindows_;
    int ownWindowLast_ = 0;
    platform::WindowHandle targetWindow_ = 0;
    // Whether start-up got as far as listing the stored genres; until then
    // the genre list does not reflect the file and its count is not saved.
    bool genresRead_ = false;
    // The data file as the load found it, taken before it read anything.
    ini::FileVersion shown_;
    int layoutDepth_ = 0;
    // The place and size, and their texts that the close writes.
    Placement placement_;

    // Controls
    QFrame* Fra_Settei_ = nullptr;
    widgets::CheckBox* temae_ = nullptr;
    widgets::CheckBox* jidou_ = nullptr;
    QPushButton* Csettei_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLineEdit* view_[2] = {nullptr, nullptr};
    widgets::SecretLineEdit* passView_ = nullptr;
    QLabel* Lab_Pass_ = nullptr;
    widgets::ListBox* LName_ = nullptr;
    widgets::ListBox* list_ = nullptr;
    QLabel* Lab_ = nullptr;
    QTimer* Timer_ = nullptr;
    QTimer* Timer1_ = nullptr;
    QTimer* stripLook_ = nullptr;  // the strip's one look where no new frame is told of
    QMenu* listMenu_ = nullptr;
    Paste* paste_ = nullptr;
};

}  // namespace palquin::mainwindow
