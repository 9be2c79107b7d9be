// Entry reordering: the selected entry one place up or down, or to the top or
// the bottom, through the holding area `save`. Every value moves as stored.

#include "settings/Jsettei.h"

#include "data/layout.h"
#include "settings/genre_store.h"
#include "widgets/listbox.h"

namespace palquin::settings {

namespace L = layout;

bool Jsettei::entryMoveAllowed(bool up) const
{
    const int s = list_->listIndex();
    const int n = list_->listCount();
    if (up ? s == 0 : s + 1 == n)
        return false;
    if (!entryChosen_ || s < 0 || currentGenre_ < 1)
        return false;
    // Read only once the cheap tests passed; a damaged count moves nothing.
    const auto kazu = readKazu(genreSection());
    return kazu && *kazu >= 1 && s <= *kazu;
}

void Jsettei::Callup_Click()
{
    if (!entryMoveAllowed(true))
        return;
    const int s = list_->listIndex();
    const QString section = genreSection();
    saveAction([&] {
        const QString text = list_->itemText(s);
        list_->removeItemAt(s);
        list_->insertItemText(0, text);
        copyEntry(section, s, L::kSave, s);
        // Highest index first, so nothing is overwritten before it is read.
        copyEntries(section, section, s - 1, 0, 1);
        copyEntry(L::kSave, s, section, 0);
        list_->select(0);
    });
}

void Jsettei::Calldown_Click()
{
    if (!entryMoveAllowed(false))
        return;
    const int s = list_->listIndex();
    const QString section = genreSection();
    saveAction([&] {
        const QString text = list_->itemText(s);
        list_->removeItemAt(s);
        list_->addItemText(text);
        copyEntry(section, s, L::kSave, s);
        const int last = list_->listCount() - 1;
        copyEntries(section, section, s + 1, last, -1);
        copyEntry(L::kSave, s, section, last);
        list_->select(last);
    });
}

void Jsettei::Cup_Click()
{
    if (!entryMoveAllowed(true))
        return;
    const int s = list_->listIndex();
    const QString section = genreSection();
    saveAction([&] {
        copyEntry(section, s, L::kSave, s);
        copyEntry(section, s - 1, section, s);
        copyEntry(L::kSave, s, section, s - 1);
        const QString text = list_->itemText(s);
        list_->removeItemAt(s);
        list_->insertItemText(s - 1, text);
        list_->select(s - 1);
    });
}

void Jsettei::Cdown_Click()
{
    if (!entryMoveAllowed(false))
        return;
    const int s = list_->listIndex();
    const QString section = genreSection();
    saveAction([&] {
        copyEntry(section, s, L::kSave, s);
        copyEntry(section, s + 1, section, s);
        copyEntry(L::kSave, s, section, s + 1);
        const QString text = list_->itemText(s);
        list_->removeItemAt(s);
        list_->insertItemText(s + 1, text);
        list_->select(s + 1);
    });
}

}  // namespace palquin::settings
