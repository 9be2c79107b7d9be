#pragma once
// The settings window: the editor of genres and entries. Every edit is one
// action on the data file, saved whole or not at all; the two lists mirror it.
// The names of its controls and fields are in docs/glossary.md.

#include "data/ini.h"
#include "data/pass.h"
#include "widgets/secret_edit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palquin::widgets {
class ListBox;
}

namespace palquin::settings {

class Jsettei : public QWidget {
    Q_OBJECT
public:
    explicit Jsettei(QWidget* parent = nullptr);
    ~Jsettei() override;

    // What the close opens: the main window, loaded afresh; set by the program.
    static void setMainWindowOpener(std::function<void()> opener);

    // Load: the genres listed, the first one current.
    void Form_Load();

    // The fields the glossary names, read by tests; the controls they find
    // by their object names.
    int currentGenre() const { return currentGenre_; }
    bool entryChosen() const { return entryChosen_; }
    // A Pass is being sealed: the editing controls are off, a close does nothing.
    bool sealing() const { return sealing_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QPushButton* button(const QString& text, const QRectF& twips);
    QPushButton* pinkButton(const QString& text, const QRectF& twips);
    // Places a text box, a plain one unless one is given.
    QLineEdit* textBox(const QRectF& twips, QLineEdit* box = nullptr);

    // The current genre's section, D.
    QString genreSection() const;
    // The entry's keys of D into the input boxes, the Pass opened.
    void showStoredEntry(int i);
    // The names of `keys` in `section` as the lists show them: a name the
    // file holds more of than a read gives is shown cut and marked, and
    // *cut (if given) tells which.
    static QStringList shownNames(const QString& section, const QStringList& keys,
                                  QList<bool>* cut = nullptr);
    // Whether the box holds the value it was filled with, cut from a longer
    // one in the file: writing it would cut the file's value, so it is not.
    bool keepsCutValue(const QLineEdit* box, int entry) const;
    // How a failed save is told: at once, as the answer to a click, or once
    // the keyring's completion it runs in has returned.
    enum class Told { Now, Later };
    // Runs the writes of one action and saves them together, for the file
    // as the window shows it. When the save fails, or the file changed since
    // it was shown, the file is as it was: the lists show it as it is now,
    // the boxes keep what was typed, and the user is told; the answer is
    // then false.
    bool saveAction(const std::function<void()>& writes, Told told = Told::Now);
    // The genre list from the file, the genre and entry chosen before kept
    // where the file still has them.
    void showFileAgain(int genre, int entry);
    void listGenres();
    // The Pass box from a stored value of `entry`, as read with it; while the
    // key is on its way it shows that it waits, and gets the Pass when the
    // key comes.
    void showStoredPass(const QString& stored, const pass::Entry& entry);
    void keySettled();
    // Seals the Pass typed for the name and ID typed, the editing controls
    // off meanwhile, then calls `write` with its stored form; when it cannot
    // be sealed, tells the user and writes nothing.
    void sealTypedPass(std::function<void(const QString& storedPass)> write);
    void setEditing(bool on);

    // Frame (the window's own handling)
    void Form_Activate();
    void LName_Click();
    void list_Click();
    void Command1_Click();
    void Cver_Click();
    void Command3_Click();
    void writeBackList();

    // Entries
    void Ctuika_Click();
    void Chenkou_Click();
    // The writes of an add and a change, once the Pass is sealed.
    void writeNewEntry(const QString& section, const QString& storedPass);
    void writeChangedEntry(const QString& section, int s, const QString& storedPass);
    void Csakujo_Click();
    void Csclear_Click();
    void Command2_Click();
    void Tuika_KeyDown(QLineEdit* box, int keyCode);

    // Entry order
    void Cup_Click();
    void Cdown_Click();
    void Callup_Click();
    void Calldown_Click();
    bool entryMoveAllowed(bool up) const;

    // Genres
    void CLtuika_Click();
    void CNamehenkou_Click();
    void CLsakujo_Click();
    void Ttuika_KeyDown(int keyCode);

    // Genre order
    void CLup_Click();
    void CLdown_Click();
    void exchangeGenres(int a);

    // Fields
    int currentGenre_ = 1;
    bool entryChosen_ = false;
    bool closed_ = false;
    bool activatedOnce_ = false;
    // The program had no focused window before this one was activated: the
    // user came back from another program, which does not count.
    bool cameFromOutside_ = false;
    // The data file as the lists show it, taken before they were filled.
    ini::FileVersion shown_;
    // The entry whose values fill the boxes, and which of them were cut.
    struct FilledEntry {
        int genre = 0;
        int entry = -1;
        bool nameCut = false, idCut = false;
        QString name, id;
    };
    FilledEntry filled_;
    // The stored value of the Pass shown, while it waits for the key, and
    // the entry it was read with.
    QString waitingPass_;
    pass::Entry waitingEntry_;
    bool sealing_ = false;
    QPointer<QWidget> focusBeforeSeal_;

    // Controls
    QGroupBox* Frame1_ = nullptr;
    widgets::ListBox* LName_ = nullptr;
    QPushButton* CLtuika_ = nullptr;
    QPushButton* CNamehenkou_ = nullptr;
    QPushButton* CLsakujo_ = nullptr;
    QPushButton* CLup_ = nullptr;
    QPushButton* CLdown_ = nullptr;
    QLineEdit* Ttuika_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QPushButton* Cver_ = nullptr;
    QPushButton* Command3_ = nullptr;
    QLabel* Label1_ = nullptr;
    widgets::ListBox* list_ = nullptr;
    QPushButton* Cup_ = nullptr;
    QPushButton* Cdown_ = nullptr;
    QPushButton* Callup_ = nullptr;
    QPushButton* Calldown_ = nullptr;
    QPushButton* Csakujo_ = nullptr;
    QPushButton* Csclear_ = nullptr;
    QLabel* Label2_[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* Tuika_Name_ = nullptr;
    QLineEdit* Tuika_ID_ = nullptr;
    widgets::SecretLineEdit* Tuika_Pass_ = nullptr;
    QPushButton* Ctuika_ = nullptr;
    QPushButton* Chenkou_ = nullptr;
    QPushButton* Command2_ = nullptr;
};

}  // namespace palquin::settings
