// Entry editing: add, change, delete, clear the genre, empty the input boxes,
// and Enter walking from box to box.

#include "settings/Jsettei.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"
#include "settings/Jsettei_design.h"
#include "settings/ask.h"
#include "settings/genre_store.h"
#include "widgets/listbox.h"

#include <QLineEdit>
#include <QPushButton>

namespace palquin::settings {

using ini::WriteIni;
namespace L = layout;
namespace D = design;

namespace {

bool anyEmpty(const QLineEdit* a, const QLineEdit* b, const QLineEdit* c)
{
    return a->text().isEmpty() || b->text().isEmpty() || c->text().isEmpty();
}

bool hasRoom(const QString& section)
{
    const auto kazu = readKazu(section);
    return kazu && *kazu + 1 <= kMaxItems - 1;
}

}  // namespace

void Jsettei::Ctuika_Click()
{
    if (anyEmpty(Tuika_Name_, Tuika_ID_, Tuika_Pass_) || currentGenre_ < 1)
        return;
    const QString section = genreSection();
    // A damaged count gives no index to write at; a full list has no room.
    if (!hasRoom(section))
        return;
    // Sealed before the first write, so a Pass that cannot be stored leaves
    // the genre as it was. The window takes no edit until the seal ends.
    sealTypedPass(
        [this, section](const QString& storedPass) { writeNewEntry(section, storedPass); });
}

void Jsettei::writeNewEntry(const QString& section, const QString& storedPass)
{
    // The index is read inside the action, as the file is at the save: the
    // seal may have taken the keyring's whole bound.
    bool added = false;
    const bool saved = saveAction(
        [&] {
            if (!hasRoom(section))
                return;
            added = true;
            const int k = *readKazu(section) + 1;
            L::writeKazu(section, k);
            WriteIni(section, L::entryNameKey(k), Tuika_Name_->text());
            WriteIni(section, L::entryIdKey(k), Tuika_ID_->text());
            WriteIni(section, L::entryPassKey(k), storedPass);
        },
        Told::Later);
    if (!saved || !added)
        return;
    list_->addItemText(ini::AsStored(Tuika_Name_->text()));
    Command2_Click();
}

void Jsettei::Chenkou_Click()
{
    if (!entryChosen_ || anyEmpty(Tuika_Name_, Tuika_ID_, Tuika_Pass_))
        return;
    const int s = list_->listIndex();
    if (s < 0 || currentGenre_ < 1)
        return;
    const QString section = genreSection();
    sealTypedPass([this, section, s](const QString& storedPass) {
        writeChangedEntry(section, s, storedPass);
    });
}

void Jsettei::writeChangedEntry(const QString& section, int s, const QString& storedPass)
{
    const bool keepName = keepsCutValue(Tuika_Name_, s);
    const bool saved = saveAction(
        [&] {
            if (!keepName)
                WriteIni(section, L::entryNameKey(s), Tuika_Name_->text());
            if (!keepsCutValue(Tuika_ID_, s))
                WriteIni(section, L::entryIdKey(s), Tuika_ID_->text());
            WriteIni(section, L::entryPassKey(s), storedPass);
        },
        Told::Later);
    if (!saved)
        return;
    list_->setItemText(s, keepName ? list_->itemText(s) : ini::AsStored(Tuika_Name_->text()));
    Command2_Click();
}

void Jsettei::Csakujo_Click()
{
    if (!entryChosen_)
        return;
    if (!askOkCancel(this, D::kProgramTitle, D::kAskDeleteEntry, QMessageBox::NoIcon,
                     QMessageBox::Ok))
        return;
    const int n = list_->listCount();
    const int s = list_->listIndex();
    if (n == 0 || s < 0)
        return;

    saveAction([&] {
        list_->removeItemAt(s);
        const int t = s < n - 1 ? s : s - 1;
        // Runs the entry list's click handling: the boxes show index t as the
        // file stands before the shift; the shift below corrects them.
        list_->select(t);
        if (t < 0)
            entryChosen_ = false;

        const QString section = genreSection();
        L::writeKazu(section, n - 2);
        if (s == n - 1)
            return;
        copyEntries(section, section, s + 1, n - 1, -1);
        showStoredEntry(s);
    });
}

void Jsettei::Csclear_Click()
{
    if (currentGenre_ < 1)
        return;
    if (!askOkCancel(this, D::kProgramTitle, D::kAskClearGenre, QMessageBox::NoIcon,
                     QMessageBox::Ok))
        return;
    saveAction([&] {
        list_->clearItems();
        entryChosen_ = false;
        L::writeKazu(genreSection(), -1);
    });
}

void Jsettei::Command2_Click()
{
    Tuika_Name_->clear();
    Tuika_ID_->clear();
    Tuika_Pass_->clear();
    Tuika_Name_->setToolTip(QString());
    Tuika_ID_->setToolTip(QString());
    filled_ = FilledEntry();
}

void Jsettei::Tuika_KeyDown(QLineEdit* box, int keyCode)
{
    if (keyCode != 13 || box->text().isEmpty())
        return;
    if (box == Tuika_Name_)
        Tuika_ID_->setFocus(Qt::TabFocusReason);
    else if (box == Tuika_ID_)
        Tuika_Pass_->setFocus(Qt::TabFocusReason);
    else
        Ctuika_->setFocus(Qt::TabFocusReason);  // focused, not pressed
}

}  // namespace palquin::settings
