#pragma once
// What the settings window's tests share: the expected file, built from the
// file written at the start by the writes an operation must make; a window
// opened on a data file; message boxes answered from a zero timer.

#include "data/pass.h"
#include "settings/Jsettei.h"
#include "support/controls.h"
#include "support/datafile.h"
#include "widgets/listbox.h"
#include "widgets/secret_edit.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QAbstractButton;

namespace palquin::testing {

// The widget types of the window's controls, as the tests name them.
using widgets::ListBox;
using widgets::SecretLineEdit;

// A data file as lines and its bytes after writes, as the Windows writer
// makes them on a well-formed file: an existing key's line gets the value in
// place, a new key goes after its section's last line, a new section at the end.
class IniModel {
public:
    IniModel() = default;
    explicit IniModel(const QStringList& lines);

    void set(const QString& section, const QString& key, const QString& value);
    QString value(const QString& section, const QString& key) const;
    bool has(const QString& section, const QString& key) const;
    QStringList lines() const;
    QByteArray bytes() const { return DataFolder::encode(lines()); }

private:
    struct Section {
        QString name;
        std::vector<std::pair<QString, QString>> keys;
    };
    std::vector<Section> sections_;
};

// One entry as stored: display name, ID and the stored Pass text.
struct StoredEntry {
    QString name, id, pass;
};

// The lines of a genre section; an empty `id` of an entry leaves its U key out.
QStringList genreLines(int g, const std::vector<StoredEntry>& entries);

struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int width = 0;
    QFont font;
};

enum class Answer { Ok, Cancel, Escape };

// Clicks `button` and answers the modal box it opens, if any; afterwards no
// answer is left waiting for a later box.
BoxSeen clickAnswering(QAbstractButton* button, Answer answer);

// Runs `action`, answering every modal box it opens (OK where the box has
// it, else its only button) and closing every other box it left open; the
// boxes seen, in order.
std::vector<BoxSeen> answeringEveryBox(const std::function<void()>& action);

QStringList items(const widgets::ListBox* list);

// An input box named in a table of cases.
using BoxOf = const char*;
// Any input box as the window reads and edits it: for the Pass box its Pass,
// not the masks its line edit holds.
QString textOf(const QLineEdit* box);
// The texts of the input boxes of `window` named, in that order.
QStringList textsOf(const QWidget* window, std::initializer_list<const char*> boxes);
void setTextOf(QLineEdit* box, const QString& text);
void pasteInto(QLineEdit* box);

// The window opened on a file, as the program opens it.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void open(const QStringList& lines);
    void openWithoutFile();
    // The file holds exactly what the model says, byte for byte.
    void expectFile() const;
    // The model taken from the file as it is now.
    void reloadModel();
    QString fileValue(const QString& section, const QString& key) const;
    void chooseGenre(int position);
    void chooseEntry(int position);
    void fill(const QString& name, const QString& id, const QString& pass);
    // For fixtures: a Pass in protected form for `entry`, and an entry with
    // its Pass so sealed.
    static QString sealed(const QString& text, const pass::Entry& entry);
    static StoredEntry sealedEntry(const QString& name, const QString& id, const QString& pass);
    // The Pass of an entry as stored, opened for its name and ID: empty when
    // it does not open for them.
    static QString opened(const StoredEntry& entry);

    DataFolder data;
    IniModel model;
    std::unique_ptr<settings::Jsettei> form;
};

}  // namespace palquin::testing
