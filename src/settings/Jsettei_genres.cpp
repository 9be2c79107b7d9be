// Genre editing (new, rename, delete with renumbering) and genre reordering
// (one place up or down through the holding slot).

#include "settings/Jsettei.h"

#include "data/ini.h"
#include "data/layout.h"
#include "data/settings_table.h"
#include "settings/Jsettei_design.h"
#include "settings/ask.h"
#include "settings/genre_store.h"
#include "widgets/listbox.h"

#include <QLineEdit>

#include <vector>

namespace palquin::settings {

using ini::WriteIni;
namespace L = layout;
namespace D = design;

namespace {

bool kazuIsWhole(int g) { return readKazu(L::genreSection(g)).has_value(); }

}  // namespace

void Jsettei::CLtuika_Click()
{
    // With a stored count that is no number the list shows none of the
    // genres the file may hold: genre 1 would be written over.
    if (!readGenreCount() || LName_->listCount() >= kMaxItems)
        return;
    saveAction([&] {
        const QString typed = Ttuika_->text();
        LName_->addItemText(typed.isEmpty() ? D::kNewGenreName : typed);
        Ttuika_->clear();
        const int n = LName_->listCount();
        L::writeKazu(L::genreSection(n), -1);
        L::writeWhole(L::kUserSetting, n);
        WriteIni(L::kSettei, L::genreNameKey(n), LName_->itemText(n - 1));
    });
}

void Jsettei::Ttuika_KeyDown(int keyCode)
{
    if (keyCode == 13)
        CLtuika_Click();
}

void Jsettei::CNamehenkou_Click()
{
    if (Ttuika_->text().isEmpty())
        return;
    const int g = currentGenre_;
    if (g < 1 || g > LName_->listCount())
        return;
    saveAction([&] {
        LName_->setItemText(g - 1, Ttuika_->text());
        Ttuika_->clear();
        WriteIni(L::kSettei, L::genreNameKey(g), LName_->itemText(g - 1));
    });
}

void Jsettei::CLsakujo_Click()
{
    if (!askOkCancel(this, D::kAskDeleteGenreTitle, D::kAskDeleteGenre, QMessageBox::Question,
                     QMessageBox::Cancel))
        return;
    const int n = LName_->listCount();
    const int k = currentGenre_;
    if (n == 0 || k < 1 || k > n)
        return;

    saveAction([&] {
        // A genre behind it without a whole count could not be renumbered:
        // the deletion would stop half-way, so it does not start. Asked of
        // the file as the action finds it, every count in one copy of it,
        // and each copied with the count read here: no genre is copied
        // before it is read, so the counts stay as they were read.
        const std::vector<GenreKazu> counts = readGenreKazus(k + 1, n);
        for (const GenreKazu& kazu : counts) {
            if (!kazu.last)
                return;
        }
        LName_->removeItemAt(k - 1);
        if (k == n)
            --currentGenre_;
        L::writeWhole(L::kUserSetting, n - 1);
        renumberGenres(k + 1, n, counts);
        if (currentGenre_ >= 1) {
            LName_->select(currentGenre_ - 1);
        } else {
            // The last genre is gone: its entries must not stay on show, or an
            // entry edit would have a genre to write to.
            LName_->select(-1);
            list_->clearItems();
            entryChosen_ = false;
        }
    });
}

void Jsettei::exchangeGenres(int a)
{
    genreCopy(numberedSlot(a), holdingSlot());
    genreCopy(numberedSlot(a + 1), numberedSlot(a));
    genreCopy(holdingSlot(), numberedSlot(a + 1));
}

void Jsettei::CLup_Click()
{
    const int pos = LName_->listIndex();
    const int k = currentGenre_;
    if (pos == 0 || k < 2 || pos != k - 1)
        return;
    saveAction([&] {
        // Either count damaged: the exchange would stop after its first copy.
        if (!kazuIsWhole(k - 1) || !kazuIsWhole(k))
            return;
        const QString text = LName_->itemText(k - 1);
        LName_->removeItemAt(k - 1);
        LName_->insertItemText(k - 2, text);
        currentGenre_ = k - 1;
        exchangeGenres(k - 1);
        LName_->select(k - 2);
    });
}

void Jsettei::CLdown_Click()
{
    const int pos = LName_->listIndex();
    const int k = currentGenre_;
    if (pos + 1 == LName_->listCount() || k < 1 || pos != k - 1)
        return;
    saveAction([&] {
        if (!kazuIsWhole(k) || !kazuIsWhole(k + 1))
            return;
        const QString text = LName_->itemText(k - 1);
        LName_->removeItemAt(k - 1);
        LName_->insertItemText(k, text);
        exchangeGenres(k);
        LName_->select(k);
    });
}

}  // namespace palquin::settings
