/*
 * Drives a settings window in tests and keeps a model of its data file to compare with the real
 * one. open() writes the lines to disk, builds the model from the same lines, then loads and shows
 * the window; a test acts on the form, makes the expected changes with model.set() and ends with
 * expectFile(). Modal boxes are answered from zero timers, since such a box holds the code that
 * opened it in its own event loop.
 */
#include "settings_support.h"

#include "data/ini.h"
#include "data/pass.h"
#include "profile/cp932.h"
#include "support/await.h"
#include "widgets/listbox.h"
#include "widgets/look.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace palquin::testing {

// Parsing is strict: a line that is neither a section header nor a key with '=' under a header, a
// blank line included, stops the program through qFatal.
IniModel::IniModel(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.startsWith('[')) {
            // Drops both brackets: "[date1]" has 7 characters, so mid(1, 5) gives "date1".
            sections_.push_back({line.mid(1, line.size() - 2), {}});
            continue;
        }
        // The first '=' splits the line, so a value may itself hold one: "a=b=c" gives key "a" and
        // value "b=c".
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || sections_.empty())
            qFatal("IniModel: unexpected line %s", qPrintable(line));
        sections_.back().keys.emplace_back(line.left(eq), line.mid(eq + 1));
    }
}

// Only the first section with this name is changed, and names match by exact case. Keys and
// sections keep their order, because lines() writes them out as they stand here.
void IniModel::set(const QString& section, const QString& key, const QString& value)
{
    for (Section& s : sections_) {
        if (s.name != section)
            continue;
        for (auto& [k, v] : s.keys) {
            if (k == key) {
                v = value;
                return;
            }
        }
        s.keys.emplace_back(key, value);
        return;
    }
    sections_.push_back({section, {{key, value}}});
}

QString IniModel::value(const QString& section, const QString& key) const
{
    for (const Section& s : sections_) {
        if (s.name != section)
            continue;
        for (const auto& [k, v] : s.keys) {
            if (k == key)
                return v;
        }
    }
    // A missing key gives a null string, which compares equal to an empty value; has() tells the
    // two apart.
    return QString();
}

bool IniModel::has(const QString& section, const QString& key) const
{
    for (const Section& s : sections_) {
        for (const auto& kv : s.keys) {
            if (s.name == section && kv.first == key)
                return true;
        }
    }
    return false;
}

QStringList IniModel::lines() const
{
    QStringList out;
    for (const Section& s : sections_) {
        out << '[' + s.name + ']';
        for (const auto& [k, v] : s.keys)
            out << k + '=' + v;
    }
    return out;
}

QStringList genreLines(int g, const std::vector<StoredEntry>& entries)
{
    // kazu holds the last index, not the count: two entries give kazu=1 with date0 and date1, and
    // an empty list gives kazu=-1.
    QStringList out = {QStringLiteral("[date%1]").arg(g),
                       QStringLiteral("kazu=%1").arg(int(entries.size()) - 1)};
    for (int i = 0; i < int(entries.size()); ++i) {
        out << QStringLiteral("date%1=%2").arg(i).arg(entries[i].name);
        if (!entries[i].id.isEmpty())
            out << QStringLiteral("date%1U=%2").arg(i).arg(entries[i].id);
        out << QStringLiteral("date%1P=%2").arg(i).arg(entries[i].pass);
    }
    return out;
}

BoxSeen clickAnswering(QAbstractButton* button, Answer answer)
{
    BoxSeen seen;
    // Queued before the click because click() does not return while a modal box is open; the box's
    // own event loop fires the timer. The lambda writes to the local `seen`, so it must have run
    // before this function returns.
    QTimer::singleShot(0, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.width = box->width();
        seen.font = box->font();
        switch (answer) {
            case Answer::Ok:
                // The box must have the button the answer names: button() returns null for one it
                // lacks.
                box->button(QMessageBox::Ok)->click();
                break;
            case Answer::Cancel:
                box->button(QMessageBox::Cancel)->click();
                break;
            case Answer::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
        }
    });
    button->click();
    QCoreApplication::processEvents();  // a box that never came: the answer lapses
    return seen;
}

// The timer repeats, unlike the single shot in clickAnswering, so it also answers boxes that open
// one after another or from within another box's loop. For these boxes defaultButton, width and
// font keep their defaults.
std::vector<BoxSeen> answeringEveryBox(const std::function<void()>& action)
{
    std::vector<BoxSeen> seen;
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        BoxSeen b;
        b.shown = true;
        b.title = box->windowTitle();
        b.text = box->text();
        b.icon = box->icon();
        b.buttons = box->standardButtons();
        seen.push_back(b);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        (ok ? ok : box->buttons().value(0))->click();
    });
    answerer.start();
    action();
    QCoreApplication::processEvents();
    answerer.stop();
    // A box told later, once a keyring's answer has returned, waits for no
    // answer: it is seen and closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A box already answered may still exist as a hidden widget; the visibility test keeps it
        // from being counted twice.
        if (!box || !box->isVisible())
            continue;
        seen.push_back({true, box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                        QMessageBox::NoButton, 0, box->font()});
        box->close();
    }
    return seen;
}

QStringList items(const widgets::ListBox* list)
{
    QStringList out;
    for (int i = 0; i < list->listCount(); ++i)
        out << list->itemText(i);
    return out;
}

QString textOf(const QLineEdit* box)
{
    // QLineEdit::text() is not virtual, so the cast is needed to reach the SecretLineEdit version
    // through a base pointer. setTextOf and pasteInto cast for the same reason.
    if (const auto* secret = qobject_cast<const widgets::SecretLineEdit*>(box))
        return secret->text();
    return box->text();
}

QStringList textsOf(const QWidget* window, std::initializer_list<const char*> boxes)
{
    QStringList texts;
    for (QLineEdit* box : controls<QLineEdit>(window, boxes))
        texts << textOf(box);
    return texts;
}

void setTextOf(QLineEdit* box, const QString& text)
{
    if (auto* secret = qobject_cast<widgets::SecretLineEdit*>(box))
        secret->setText(text);
    else
        box->setText(text);
}

void pasteInto(QLineEdit* box)
{
    if (auto* secret = qobject_cast<widgets::SecretLineEdit*>(box))
        secret->paste();
    else
        box->paste();
}

void SettingsTest::SetUp()
{
    // The key and the notices shown are held outside the fixture, so they would carry over from
    // one test to the next.
    pass::ForgetKey();
    widgets::forgetNoticesShown();
}

void SettingsTest::TearDown()
{
    // The window goes first, so it is never left open after its key has been forgotten.
    form.reset();
    pass::ForgetKey();
}

void SettingsTest::open(const QStringList& lines)
{
    // The file must be in place before Form_Load() runs.
    data.write(lines);
    model = IniModel(lines);
    form = std::make_unique<settings::Jsettei>();
    form->Form_Load();
    form->show();
}

void SettingsTest::openWithoutFile()
{
    // The empty model makes expectFile() expect no content until the test calls set().
    model = IniModel();
    form = std::make_unique<settings::Jsettei>();
    form->Form_Load();
    form->show();
}

void SettingsTest::expectFile() const
{
    const QByteArray actual = data.bytes();
    const QByteArray expected = model.bytes();
    // The decoded texts give a readable message on failure; the byte comparison below also catches
    // differences that decoding could hide.
    EXPECT_EQ(profile::cp932::decode(actual).toStdString(),
              profile::cp932::decode(expected).toStdString());
    EXPECT_TRUE(actual == expected) << "the bytes differ";
}

void SettingsTest::reloadModel()
{
    // Skipping empty parts matters: the piece after a final line break has no '=' and would stop
    // the IniModel constructor.
    model = IniModel(profile::cp932::decode(data.bytes()).split("\r\n", Qt::SkipEmptyParts));
}

QString SettingsTest::fileValue(const QString& section, const QString& key) const
{
    return ini::ReadIni(section, key);
}

void SettingsTest::chooseGenre(int position)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(control<ListBox>(form, "LName")->select(position));
}

void SettingsTest::chooseEntry(int position)
{
    ASSERT_TRUE(control<ListBox>(form, "list")->select(position));
}

void SettingsTest::fill(const QString& name, const QString& id, const QString& pass)
{
    control<QLineEdit>(form, "Tuika_Name")->setText(name);
    control<QLineEdit>(form, "Tuika_ID")->setText(id);
    control<SecretLineEdit>(form, "Tuika_Pass")->setText(pass);
}

QString SettingsTest::sealed(const QString& text, const pass::Entry& entry)
{
    // Runs the event loop until the seal is done or the bound of 60000 ms passes. ASSERT cannot be
    // used in a function that returns a value, so a failure ends the run.
    const auto stored = protectNow(text, entry).stored;
    if (!stored)
        qFatal("cannot seal a Pass for the fixture");
    return *stored;
}

StoredEntry SettingsTest::sealedEntry(const QString& name, const QString& id, const QString& pass)
{
    // The Pass is sealed for this name and ID together, so opened() needs both unchanged to get it
    // back.
    return {name, id, sealed(pass, {name, id})};
}

QString SettingsTest::opened(const StoredEntry& entry)
{
    return pass::UnprotectPass(entry.pass, {entry.name, entry.id}).pass;
}

}  // namespace palquin::testing
