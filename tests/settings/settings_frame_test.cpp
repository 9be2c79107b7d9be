// The settings window itself: its controls, focus order and look; load, the
// two lists' click handling, closing with its write-back and the hand-back,
// and the buttons "バージョン" and "最新版をゲット".

#include "settings_support.h"
#include "support/notices.h"

#include "about/ver.h"
#include "data/ini.h"
#include "data/pass.h"
#include "platform/platform.h"
#include "widgets/listbox.h"
#include "widgets/look.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using palquin::settings::Jsettei;
using namespace palquin::testing;

namespace {

const QColor kPink(255, 192, 192);

QStringList threeGenres()
{
    QStringList lines = {"[settei]", "jidou=0", "user=3", "user1=ウェブ", "user2=空", "user3=穴"};
    lines << genreLines(1, {{"メール", "taro", "pw-mail"}, {"銀行", "t-1234", "pw-bank"}});
    lines << genreLines(2, {});
    // kazu 2 without date1, and date2 without its ID key.
    lines << "[date3]" << "kazu=2" << "date0=x" << "date0U=ix" << "date0P=px" << "date2=z"
          << "date2P=pz";
    return lines;
}

class SettingsFrame : public SettingsTest {
protected:
    void TearDown() override
    {
        Jsettei::setMainWindowOpener(nullptr);
        palquin::about::close();
        SettingsTest::TearDown();
    }
};

}  // namespace

TEST_F(SettingsFrame, EveryControlAtItsPlaceWithItsCaption)
{
    openWithoutFile();
    struct Control {
        QWidget* widget;
        QRect pixels;  // the design's twips / 15
        QString caption;
    };
    auto caption = [](QWidget* w) -> QString {
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        return QString();
    };
    Jsettei* f = form.get();
    const Control controls[] = {
        {f->Frame1(), {0, 8, 201, 209}, "ジャンル設定ボックス"},
        {f->LName(), {8, 24, 185, 124}, ""},
        {f->CLtuika(), {8, 152, 47, 33}, "新規"},
        {f->CNamehenkou(), {54, 152, 47, 33}, "変更"},
        {f->CLsakujo(), {100, 152, 44, 33}, "削除"},
        {f->CLup(), {143, 152, 44, 17}, "１つ上"},
        {f->CLdown(), {143, 168, 44, 17}, "１つ下"},
        {f->Ttuika(), {8, 192, 185, 18}, ""},
        {f->Command1(), {8, 224, 65, 31}, "設定終了"},
        {f->Cver(), {72, 224, 121, 15}, "バージョン"},
        {f->Command3(), {72, 238, 121, 17}, "最新版をゲット"},
        {f->Label1(), {208, 8, 169, 17}, "登録 認証PASS 設定"},
        {f->list(), {208, 24, 113, 124}, ""},
        {f->Cup(), {328, 24, 45, 17}, "１つ上"},
        {f->Cdown(), {328, 40, 45, 17}, "１つ下"},
        {f->Callup(), {328, 56, 45, 17}, "１番上"},
        {f->Calldown(), {328, 72, 45, 17}, "１番下"},
        {f->Csakujo(), {328, 88, 45, 17}, "削除"},
        {f->Csclear(), {328, 104, 45, 17}, "クリア"},
        {f->Label2(3), {208, 152, 174, 15}, "入力ボックス"},
        {f->Tuika_Name(), {208, 181, 161, 18}, ""},
        {f->Tuika_ID(), {224, 203, 97, 18}, ""},
        {f->Ctuika(), {328, 208, 45, 17}, "追加"},
        {f->Tuika_Pass(), {240, 222, 81, 18}, ""},
        {f->Chenkou(), {328, 224, 45, 17}, "変更"},
        {f->Command2(), {208, 243, 165, 17}, "入力ボックスを空にする"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.caption.toStdString() + " " + c.widget->metaObject()->className());
        EXPECT_EQ(c.widget->geometry(), c.pixels);
        EXPECT_EQ(caption(c.widget), c.caption);
    }
    // Labels sized to their text keep their design place.
    const std::pair<QLabel*, QString> sized[] = {
        {f->Label2(0), "表示名（サイト名等）"}, {f->Label2(1), "ID"}, {f->Label2(2), "Pass"}};
    const QPoint places[] = {{208, 168}, {208, 205}, {208, 224}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(sized[n].first->text(), sized[n].second);
        EXPECT_EQ(sized[n].first->pos(), places[n]);
    }
    // The frame lies behind the genre controls placed over it.
    EXPECT_EQ(f->childAt(f->LName()->geometry().center()), f->LName()->viewport());
}

TEST_F(SettingsFrame, WindowLookAndColours)
{
    openWithoutFile();
    EXPECT_EQ(form->windowTitle(), "設定");
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->minimumSize(), QSize(392, 262));
    EXPECT_EQ(form->maximumSize(), QSize(392, 262));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->pos(), screen.topLeft() + QPoint((screen.width() - 392) / 2,
                                                     (screen.height() - 262) / 2));

    for (QPushButton* pink : {form->Cup(), form->Cdown(), form->Callup(), form->Calldown(),
                              form->Csakujo(), form->Csclear(), form->Ctuika(), form->Chenkou(),
                              form->Command2()})
        EXPECT_EQ(pink->palette().color(QPalette::Button), kPink) << pink->text().toStdString();
    for (QPushButton* plain : {form->CLtuika(), form->CNamehenkou(), form->CLsakujo(),
                               form->CLup(), form->CLdown(), form->Command1(), form->Cver(),
                               form->Command3()})
        EXPECT_NE(plain->palette().color(QPalette::Button), kPink) << plain->text().toStdString();
    for (QLineEdit* box : {form->Ttuika(), form->Tuika_Name(), form->Tuika_ID(),
                           static_cast<QLineEdit*>(form->Tuika_Pass())})
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
    QLabel* heading = form->Label2(3);
    EXPECT_TRUE(heading->autoFillBackground());
    EXPECT_EQ(heading->palette().color(QPalette::Window), QColor(128, 128, 128));
    EXPECT_EQ(heading->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::HighlightedText));
    EXPECT_TRUE(heading->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form->Label1()->alignment() & Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(form->list()->font().pointSizeF(), 11.25);

    form->Tuika_Pass()->setText("abc");
    EXPECT_EQ(form->Tuika_Pass()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->Tuika_Pass()->displayText(), palquin::widgets::masked("abc"));
}

TEST_F(SettingsFrame, TabWalksTheControlsInTheirOrderFromTheGenreList)
{
    open(threeGenres());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Jsettei* f = form.get();
    const QList<QWidget*> order = {
        f->LName(),    f->CLtuika(), f->CNamehenkou(), f->CLsakujo(), f->CLup(),     f->CLdown(),
        f->Ttuika(),   f->list(),    f->Cup(),         f->Cdown(),    f->Callup(),   f->Calldown(),
        f->Csakujo(),  f->Csclear(), f->Tuika_Name(),  f->Tuika_ID(), f->Tuika_Pass(),
        f->Command2(), f->Ctuika(),  f->Chenkou(),     f->Command1(), f->Cver(),     f->Command3()};
    QList<QWidget*> walked = {QApplication::focusWidget()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    EXPECT_EQ(walked, order);
    // Taking the focus selects nothing in the entry list.
    EXPECT_EQ(f->list()->listIndex(), -1);
}

TEST_F(SettingsFrame, LoadListsTheGenresWithTheFirstCurrent)
{
    open(threeGenres());
    EXPECT_EQ(items(form->LName()), QStringList({"ウェブ", "空", "穴"}));
    EXPECT_EQ(form->LName()->listIndex(), 0);
    EXPECT_EQ(form->currentGenre(), 1);
    EXPECT_EQ(items(form->list()), QStringList({"メール", "銀行"}));
    EXPECT_EQ(form->list()->listIndex(), -1);
    EXPECT_FALSE(form->entryChosen());
    for (QLineEdit* box : {form->Tuika_Name(), form->Tuika_ID(),
                           static_cast<QLineEdit*>(form->Tuika_Pass()), form->Ttuika()})
        EXPECT_TRUE(box->text().isEmpty());
    expectFile();  // loading writes nothing
}

TEST_F(SettingsFrame, OpensUsableWithoutGenres)
{
    const QList<QStringList> files = {{}, {"[settei]", "user=0"}, {"[settei]", "user=x"},
                                      {"[settei]", "user=-2"}, {"[settei]", "user=70000"}};
    for (const QStringList& file : files) {
        SCOPED_TRACE(file.join(' ').toStdString());
        if (file.isEmpty())
            openWithoutFile();
        else
            open(file);
        EXPECT_EQ(form->LName()->listCount(), 0);
        EXPECT_EQ(form->currentGenre(), 0);
        EXPECT_EQ(form->list()->listCount(), 0);
        EXPECT_EQ(form->isVisible(), true);
        form.reset();
        QFile::remove(data.path());
    }
}

TEST_F(SettingsFrame, GenreClickListsItsEntriesUpToKazu)
{
    struct Case {
        int position;
        QString kazu;  // written over the file's before the click; empty leaves it
        QStringList listed;
    };
    const Case cases[] = {{1, "", {}},
                          {2, "", {"x", "", "z"}},
                          {2, "nine", {}},
                          {2, "32767", {}},
                          {0, "", {"メール", "銀行"}}};
    open(threeGenres());
    chooseEntry(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        if (!c.kazu.isEmpty())
            palquin::ini::WriteIni(QStringLiteral("date%1").arg(c.position + 1), "kazu", c.kazu);
        chooseGenre(c.position);
        EXPECT_EQ(form->currentGenre(), c.position + 1);
        EXPECT_EQ(items(form->list()), c.listed);
        EXPECT_EQ(form->list()->listIndex(), -1);
        EXPECT_FALSE(form->entryChosen());
        // The boxes keep what the entry chosen before put there.
        EXPECT_EQ(form->Tuika_Name()->text(), "銀行");
    }
}

TEST_F(SettingsFrame, EntryClickFillsTheBoxesFromTheFile)
{
    open(threeGenres());
    chooseGenre(2);
    palquin::ini::WriteIni("date3", "date2", "ファイルの名");  // the list still shows "z"
    chooseEntry(2);
    EXPECT_TRUE(form->entryChosen());
    EXPECT_EQ(form->Tuika_Name()->text(), "ファイルの名");
    EXPECT_EQ(form->Tuika_ID()->text(), "");  // no date2U
    EXPECT_EQ(form->Tuika_Pass()->text(), "pz");
    EXPECT_EQ(form->Tuika_Pass()->displayText(), palquin::widgets::masked("pz"));

    // A sealed Pass is opened for the box.
    palquin::ini::WriteIni("date3", "date0P", sealed("本当のPass"));
    chooseEntry(0);
    EXPECT_EQ(form->Tuika_Pass()->text(), "本当のPass");
}

TEST_F(SettingsFrame, APassThatCannotBeOpenedLeavesTheBoxEmptyAndIsToldOnce)
{
    QStringList lines = threeGenres();
    lines[lines.indexOf("date0P=pw-mail")] = "date0P={pq1}damaged";
    lines[lines.indexOf("date1P=pw-bank")] = "date1P={pq1}also-damaged";
    open(lines);
    chooseEntry(0);
    chooseEntry(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Tuika_Pass()->text(), "");
    EXPECT_EQ(form->Tuika_Name()->text(), "銀行");
    EXPECT_EQ(palquin::testing::shownNotices(),
              QStringList{palquin::pass::problemMessage(palquin::pass::Problem::OpenDamaged)});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // told without stopping the handler
    palquin::testing::closeNotices();
}

TEST_F(SettingsFrame, ClosingOpensTheMainWindowThenRestatesTheList)
{
    QStringList lines = threeGenres();
    lines[lines.indexOf("kazu=1")] = "kazu=01";  // read as 1, restated as "1"
    open(lines);
    int opened = 0;
    QString kazuWhenOpened;
    Jsettei::setMainWindowOpener([&] {
        ++opened;
        kazuWhenOpened = fileValue("date1", "kazu");
    });
    form->Command1()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(kazuWhenOpened, "01");
    EXPECT_FALSE(form->isVisible());
    model.set("date1", "kazu", "1");
    expectFile();  // the names were written with the values they had

    // The close box does the same. The list restates a missing name as an
    // empty one, so the key now exists.
    open(threeGenres());
    chooseGenre(2);
    form->close();
    EXPECT_EQ(opened, 2);
    model.set("date3", "date1", "");
    expectFile();
}

TEST_F(SettingsFrame, VersionShowsOneAboutWindowAndComingBackClosesIt)
{
    open(threeGenres());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Cver()->click();
    form->Cver()->click();
    QCoreApplication::processEvents();
    int aboutWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        aboutWindows += qobject_cast<palquin::about::ver*>(w) && w->isVisible();
    EXPECT_EQ(aboutWindows, 1);
    EXPECT_TRUE(palquin::about::isVisible());
    EXPECT_TRUE(form->isVisible());

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_FALSE(palquin::about::isVisible());
}

TEST_F(SettingsFrame, GetLatestOpensTheWebPageOnly)
{
    open(threeGenres());
    chooseEntry(0);
    form->Command3()->click();
    ASSERT_EQ(data->openedUrls.size(), 1);
    EXPECT_EQ(data->openedUrls[0], QUrl(QStringLiteral(PALQUIN_WEB_URL)));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->list()->listIndex(), 0);
    expectFile();

    struct Case {
        const char* url;
        bool webPage;
    };
    const Case cases[] = {{"https://example.org/palquin", true}, {"HTTP://example.org", true},
                          {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
                          {"ftp://example.org/", false},         {"https://", false},
                          {"", false},                           {"mailto:a@example.org", false}};
    for (const Case& c : cases)
        EXPECT_EQ(palquin::platform::isWebPage(QUrl(c.url)), c.webPage) << c.url;
}
