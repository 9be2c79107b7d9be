// Entry reordering: the selected entry one place up or down, or to the top or
// the bottom, through the holding area `save`. Every value moves as stored.

#include "settings/Jsettei.h"

#include "data/ini.h"
#include "data/layout.h"
#include "settings/genre_store.h"
#include "widgets/listbox.h"

namespace palquin::settings {

using ini::ReadIni;
using ini::WriteIni;
namespace L = layout;

namespace {

// The three keys of an entry, in the order every move takes them.
QString (*const kEntryKeys[])(int) = {L::entryNameKey, L::entryIdKey, L::entryPassKey};

}  // namespace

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

void Jsettei::holdEntry(int s)
{
    const QString section = genreSection();
    for (auto key : kEntryKeys)
        WriteIni(L::kSave, key(s), ReadIni(section, key(s)));
}

void Jsettei::copyEntry(int from, int to)
{
    // All three read before any is written.
    const QString section = genreSection();
    const QString name = ReadIni(section, L::entryNameKey(from));
    const QString id = ReadIni(section, L::entryIdKey(from));
    const QString storedPass = ReadIni(section, L::entryPassKey(from));
    WriteIni(section, L::entryNameKey(to), name);
    WriteIni(section, L::entryIdKey(to), id);
    WriteIni(section, L::entryPassKey(to), storedPass);
}

void Jsettei::placeHeldEntry(int s, int to)
{
    const QString section = genreSection();
    for (auto key : kEntryKeys)
        WriteIni(section, key(to), ReadIni(L::kSave, key(s)));
}

void Jsettei::Callup_Click()
{
    if (!entryMoveAllowed(true))
        return;
    const int s = list_->listIndex();
    const QString text = list_->itemText(s);
    list_->removeItemAt(s);
    list_->insertItemText(0, text);
    holdEntry(s);
    // Highest index first, so nothing is overwritten before it is read.
    for (int i = s - 1; i >= 0; --i)
        copyEntry(i, i + 1);
    placeHeldEntry(s, 0);
    list_->select(0);
}

void Jsettei::Calldown_Click()
{
    if (!entryMoveAllowed(false))
        return;
    const int s = list_->listIndex();
    const QString text = list_->itemText(s);
    list_->removeItemAt(s);
    list_->addItemText(text);
    holdEntry(s);
    const int last = list_->listCount() - 1;
    for (int i = s + 1; i <= last; ++i)
        copyEntry(i, i - 1);
    placeHeldEntry(s, last);
    list_->select(last);
}

void Jsettei::Cup_Click()
{
    if (!entryMoveAllowed(true))
        return;
    const int s = list_->listIndex();
    holdEntry(s);
    copyEntry(s - 1, s);
    placeHeldEntry(s, s - 1);
    const QString text = list_->itemText(s);
    list_->removeItemAt(s);
    list_->insertItemText(s - 1, text);
    list_->select(s - 1);
}

void Jsettei::Cdown_Click()
{
    if (!entryMoveAllowed(false))
        return;
    const int s = list_->listIndex();
    holdEntry(s);
    copyEntry(s + 1, s);
    placeHeldEntry(s, s + 1);
    const QString text = list_->itemText(s);
    list_->removeItemAt(s);
    list_->insertItemText(s + 1, text);
    list_->select(s + 1);
}

}  // namespace palquin::settings
