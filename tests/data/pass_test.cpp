// The stored form of a Pass, with the scriptable keyring of the fake platform.

#include "data/ini.h"
#include "data/pass.h"
#include "platform/fake/fake_platform.h"
#include "support/await.h"
#include "support/log_lines.h"
#include "support/unbound_passes.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace palquin;
using pass::Problem;
using Answer = platform::MemoryKeyStore::Answer;

namespace {

// Seals Passes into stored text and opens them again against a fake keyring. A case typically
// protects a text, changes the stored text, the entry or the keyring's answers, calls restart() so
// that the key is read afresh, and compares the Pass and the Problem that open() gives. The key in
// use is held outside the fixture, so it has to be forgotten before a change in the keyring can
// show. The keyring belongs to the fake platform, so its entries outlast a restart() within one
// test.
class PassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path goes to the fake platform next, so a failed temporary folder has to end the
        // test here.
        ASSERT_TRUE(dir_.isValid());
        fake_->folder = dir_.path();
        // Without this a test could start with the key left by the one before, which its own
        // keyring does not hold.
        pass::ForgetKey();
    }
    void TearDown() override { pass::ForgetKey(); }

    platform::MemoryKeyStore& keys() { return fake_->keys; }

    // The entry of the cases that are not about entries.
    static inline const pass::Entry kEntry{QStringLiteral("銀行"), QStringLiteral("taro")};

    // A failure is reported but does not end the test: the caller goes on with an empty text, so
    // the first failure shown is the one to read.
    QString protect(const QString& text, const pass::Entry& entry = kEntry)
    {
        const pass::Protected sealed = palquin::testing::protectNow(text, entry);
        EXPECT_TRUE(sealed.stored) << "problem " << int(sealed.problem);
        EXPECT_EQ(sealed.problem, Problem::None);
        return sealed.stored.value_or(QString());
    }

    static pass::Opened open(const QString& stored, const pass::Entry& entry = kEntry)
    {
        return pass::UnprotectPass(stored, entry);
    }

    // As a new run of the program would: the key read again from the keyring.
    bool restart() { return palquin::testing::reloadKey(); }

    // Declared before fake_ and so destroyed after it: the folder is still there while the fake
    // platform goes.
    QTemporaryDir dir_;
    platform::ScopedFakePlatform fake_;
};

// One byte of UTF-8 for each character, so here the limit in bytes is also the count of
// characters.
const QString kLongestAscii(pass::kMaxPassBytes, QLatin1Char('x'));
// 45 characters of three bytes each and two of one: kMaxPassBytes of UTF-8.
const QString kLongestJapanese = QString(45, QChar(0x3042)) + QStringLiteral("xy");

}  // namespace

TEST_F(PassTest, TheLimitsFitTheReadLimit)
{
    // 45 * 3 + 2 = 137 bytes. Should the limit change, this fails before the Japanese sample
    // quietly stops sitting at the edge.
    ASSERT_EQ(kLongestJapanese.toUtf8().size(), pass::kMaxPassBytes);
    EXPECT_LE(pass::kStoredLength, ini::kReadLimitBytes);
}

TEST_F(PassTest, RoundTripsAnyPassAsATextOfOneLengthWithTheMark)
{
    const QString passes[] = {QString(),
                              QStringLiteral("a"),
                              QStringLiteral("pass word"),
                              QStringLiteral("パスワード"),
                              QStringLiteral("🔑鍵"),
                              kLongestAscii,
                              kLongestJapanese};
    for (const QString& text : passes) {
        SCOPED_TRACE(text.toStdString());
        const QString stored = protect(text);
        EXPECT_TRUE(pass::isProtected(stored));
        EXPECT_TRUE(stored.startsWith(pass::kMark));
        // The empty Pass and the longest give the same length, so the stored text does not tell
        // how long the Pass is.
        EXPECT_EQ(stored.size(), pass::kStoredLength);
        for (const QChar c : stored)
            EXPECT_LT(c.unicode(), 0x80) << "stored text must stay ASCII";
        // A short Pass such as "a" can turn up in the encoded text by chance. The size counts
        // UTF-16 units, so the emoji with one kanji is 2 + 1 = 3 and is left out as well.
        if (text.size() > 3) {
            EXPECT_FALSE(stored.contains(text));
        }

        const pass::Opened opened = open(stored);
        EXPECT_EQ(opened.problem, Problem::None);
        EXPECT_EQ(opened.pass, text);
    }
}

TEST_F(PassTest, TheLongestPassComesBackWholeThroughTheDataFile)
{
    const QString section = QStringLiteral("date1");
    const QString longest[] = {kLongestAscii, kLongestJapanese};
    for (int i = 0; i < 2; ++i) {
        const QString key = QStringLiteral("date%1P").arg(i);
        ini::WriteIni(section, key, protect(longest[i]));
    }

    // The values must open with the key as the keyring returns it, not with the one still held
    // from sealing.
    ASSERT_TRUE(restart());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString read = ini::ReadIni(section, QStringLiteral("date%1P").arg(i));
        const pass::Opened opened = open(read);
        EXPECT_EQ(opened.problem, Problem::None);
        EXPECT_EQ(opened.pass, longest[i]);
    }
}

TEST_F(PassTest, RefusesALongerPassAndStoresNothing)
{
    // The limit counts bytes, not characters: the second text has 137 characters, as many as the
    // longest ASCII Pass, but 136 + 3 = 139 bytes.
    const QString tooLong[] = {kLongestAscii + QLatin1Char('x'),
                               // one character past the limit, of three bytes
                               QString(pass::kMaxPassBytes - 1, QLatin1Char('x')) + QChar(0x3042)};
    for (const QString& text : tooLong) {
        const pass::Protected sealed = palquin::testing::protectNow(text, kEntry);
        EXPECT_FALSE(sealed.stored);
        EXPECT_EQ(sealed.problem, Problem::ProtectTooLong);
    }
    EXPECT_TRUE(keys().entries.isEmpty()) << "no key is made for a Pass that is refused";
}

TEST_F(PassTest, TakesAValueWithoutTheMarkAsThePassItself)
{
    // This keyring holds no key, so the result is left unchecked; plain values have to open
    // without one.
    restart();
    // Near misses of the mark are Passes in their own right: a mark cut short, its first brace
    // gone, a blank in front, capitals, or another number.
    const QString plains[] = {QStringLiteral("hunter2"),   QString(),
                              QStringLiteral("{pq"),       QStringLiteral("pq1}abc"),
                              QStringLiteral(" {pq1}abc"), QStringLiteral("{PQ1}abc"),
                              QStringLiteral(" {pq2}abc"), QStringLiteral("{PQ2}abc"),
                              QStringLiteral("{pq3}abc"),  QStringLiteral("日本語のパス")};
    for (const QString& plain : plains) {
        SCOPED_TRACE(plain.toStdString());
        EXPECT_FALSE(pass::isProtected(plain));
        const pass::Opened opened = open(plain);
        EXPECT_EQ(opened.pass, plain);
        EXPECT_EQ(opened.problem, Problem::None);
    }
}

TEST_F(PassTest, NeverGivesAProtectedValueItCannotOpen)
{
    using Mangle = std::function<QString(const QString&)>;
    using Script = std::function<void(platform::MemoryKeyStore&)>;
    const Mangle same = [](const QString& s) { return s; };
    const Script keepKey = [](platform::MemoryKeyStore&) {};
    // The returned Mangle runs after this call has ended, so it keeps copies of the position and
    // the character.
    const auto replaced = [](int at, QChar c) {
        return Mangle([=](const QString& s) { return QString(s).replace(at, 1, c); });
    };
    // Gives a character sure to differ from the one there: A becomes B, anything else becomes A.
    // One fixed letter would at times change nothing. Both are base64 letters, so the text still
    // decodes and a later check has to catch the change.
    const auto other = [](const QString& s, int at) {
        return s.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    };

    // mangle works on the stored text and atRestart on the keyring. Most cases change just one of
    // them, so that the problem has a single cause.
    struct Case {
        const char* name;
        Mangle mangle;
        Script atRestart;
        Problem expected;
    };
    // The last case shows the order of the checks: a text cut to 40 characters is called damaged
    // although the keyring is unreachable, so the form is judged before the key matters. The key
    // id is told apart from the sealed part: a change at 6 gives OpenOtherKey, one at 100 gives
    // OpenOtherEntry.
    const Case cases[] = {
        {"key gone from the keyring", same, [](auto& k) { k.clear(); }, Problem::OpenNoKey},
        {"keyring locked", same, [](auto& k) { k.answer = Answer::LockedRefusing; },
         Problem::OpenLocked},
        {"keyring unreachable", same, [](auto& k) { k.answer = Answer::Unreachable; },
         Problem::OpenNoKeyring},
        {"keyring silent", same, [](auto& k) { k.answer = Answer::TimesOut; },
         Problem::OpenNoAnswer},
        {"another user's key", same,
         [](auto& k) {
             // Clearing first leaves the added key as the only one, and it is not the key that
             // sealed the Pass.
             k.clear();
             k.addKey();
         },
         Problem::OpenOtherKey},
        // Under the right key the seal cannot tell a change from another
        // entry's Pass: the one problem says both.
        {"a character changed",
         [&](const QString& s) { return QString(s).replace(100, 1, other(s, 100)); }, keepKey,
         Problem::OpenOtherEntry},
        {"relabelled as bound to no entry",
         [](const QString& s) { return pass::kUnboundMark + s.mid(pass::kMarkLength); }, keepKey,
         Problem::OpenDamaged},
        {"key id changed", [&](const QString& s) { return QString(s).replace(6, 1, other(s, 6)); },
         keepKey, Problem::OpenOtherKey},
        {"cut short", [](const QString& s) { return s.left(200); }, keepKey, Problem::OpenDamaged},
        {"one character more", [](const QString& s) { return s + QLatin1Char('A'); }, keepKey,
         Problem::OpenDamaged},
        {"the mark alone", [](const QString&) { return pass::kMark; }, keepKey,
         Problem::OpenDamaged},
        {"not base64", replaced(50, QLatin1Char('=')), keepKey, Problem::OpenDamaged},
        {"damaged, and no key", [](const QString& s) { return s.left(40); },
         [](auto& k) { k.answer = Answer::Unreachable; }, Problem::OpenDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the keyring unreachable or with another key. protect()
        // below needs it open and, with no key held or stored, makes a new one.
        keys().clear();
        keys().answer = Answer::Open;
        pass::ForgetKey();
        const QString stored = c.mangle(protect(QStringLiteral("secret")));
        c.atRestart(keys());
        // The result is not checked, as several cases are meant to leave the program without a key
        // here.
        restart();

        const pass::Opened opened = open(stored);
        // A refusal comes with an empty Pass, not with the sealed text, which a caller could
        // otherwise take for the Pass.
        EXPECT_EQ(opened.pass, QString());
        EXPECT_EQ(opened.problem, c.expected);
        EXPECT_FALSE(pass::problemMessage(opened.problem).isEmpty());
    }
}

// A Pass opens for the name and ID it was sealed for and no other: two stored
// values exchanged in the file, or an entry renamed by hand, give nothing.
TEST_F(PassTest, OpensOnlyForTheEntryItWasSealedFor)
{
    const pass::Entry mail{QStringLiteral("メール"), QStringLiteral("taro")};
    const pass::Entry bank{QStringLiteral("銀行"), QStringLiteral("t-1234")};
    const pass::Entry shop{QStringLiteral("買い物"), QString()};  // no ID key
    const QString ofMail = protect(QStringLiteral("pw-mail"), mail);
    const QString ofBank = protect(QStringLiteral("pw-bank"), bank);
    const QString ofShop = protect(QStringLiteral("pw-shop"), shop);
    ASSERT_TRUE(restart());

    struct Case {
        const char* name;
        const QString& stored;
        pass::Entry entry;
        QString expected;  // empty: refused as another entry's
    };
    // The case cut apart elsewhere keeps the joined text メールtaro and moves one letter from the ID
    // to the name. Were the two simply joined for the seal, that entry would open the Pass, so the
    // boundary between them has to count too.
    const Case cases[] = {
        {"its own entry", ofMail, mail, QStringLiteral("pw-mail")},
        {"its own entry, without an ID", ofShop, shop, QStringLiteral("pw-shop")},
        {"exchanged: the bank's at the mail", ofBank, mail, {}},
        {"exchanged: the mail's at the bank", ofMail, bank, {}},
        {"renamed", ofMail, {QStringLiteral("メール２"), mail.id}, {}},
        {"another ID", ofMail, {mail.name, QStringLiteral("jiro")}, {}},
        {"an ID given", ofShop, {shop.name, QStringLiteral("x")}, {}},
        {"name and ID exchanged", ofMail, {mail.id, mail.name}, {}},
        {"the same text cut apart elsewhere",
         ofMail,
         {QStringLiteral("メールt"), QStringLiteral("aro")},
         {}},
        {"a blank more", ofMail, {mail.name + QLatin1Char(' '), mail.id}, {}},
        {"no name and no ID", ofMail, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pass::Opened opened = open(c.stored, c.entry);
        EXPECT_EQ(opened.pass, c.expected);
        // None of the sample Passes is empty, so an empty expectation can stand for a refusal.
        EXPECT_EQ(opened.problem, c.expected.isEmpty() ? Problem::OpenOtherEntry : Problem::None);
    }
}

// A Pass stored before Passes were bound to their entries opens for any
// entry under its key; its seal still tells a change, and what is sealed
// now is bound.
TEST_F(PassTest, OpensTheFormBoundToNoEntry)
{
    // The samples in kUnboundPasses are fixed texts, so the keyring has to hold the very key they
    // were sealed under; a key made here could not open them.
    palquin::testing::holdUnboundKey(keys());
    ASSERT_TRUE(restart());
    for (const auto& old : palquin::testing::kUnboundPasses) {
        SCOPED_TRACE(old.pass.toStdString());
        EXPECT_TRUE(pass::isProtected(old.stored));
        // The empty entry shows that name and ID play no part in opening this form.
        for (const pass::Entry& entry : {kEntry, pass::Entry{}}) {
            const pass::Opened opened = open(old.stored, entry);
            EXPECT_EQ(opened.problem, Problem::None);
            EXPECT_EQ(opened.pass, old.pass);
        }
    }

    const QString old = palquin::testing::kUnboundPasses[0].stored;
    struct Case {
        const char* name;
        QString stored;
        Problem expected;
    };
    // With no entry in the seal, a changed character is reported as damage, where the bound form
    // answers OpenOtherEntry. Putting the new mark on an old value does not bind it: it is then
    // checked as a bound one and fails for kEntry.
    const Case cases[] = {
        {"a character changed", QString(old).replace(100, 1, old[100] == 'A' ? 'B' : 'A'),
         Problem::OpenDamaged},
        {"relabelled as bound", pass::kMark + old.mid(pass::kMarkLength), Problem::OpenOtherEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pass::Opened opened = open(c.stored);
        EXPECT_EQ(opened.pass, QString());
        EXPECT_EQ(opened.problem, c.expected);
    }

    const QString now = protect(QStringLiteral("new"));
    EXPECT_TRUE(now.startsWith(pass::kMark));
    EXPECT_TRUE(keys().writtenNames().isEmpty()) << "sealed under the key already there";
    EXPECT_EQ(open(now).pass, QStringLiteral("new"));
    // Sealing under the old key does not bring the unbound form back: the value that opened for
    // kEntry is refused for an empty entry.
    EXPECT_EQ(open(now, {}).problem, Problem::OpenOtherEntry);

    keys().clear();
    keys().addKey();
    restart();
    EXPECT_EQ(open(old).problem, Problem::OpenOtherKey);
}

TEST_F(PassTest, StoresNothingWhenTheKeyringCannotTakeTheKey)
{
    struct Case {
        const char* name;
        Answer answer;
        bool refuseWrites;
        Problem expected;
    };
    // The first three fail because the keyring gives no usable answer. The last one answers, holds
    // no key, and fails when the new key is to be written.
    const Case cases[] = {
        {"locked, prompt dismissed", Answer::LockedRefusing, false, Problem::ProtectLocked},
        {"unreachable", Answer::Unreachable, false, Problem::ProtectNoKeyring},
        {"silent", Answer::TimesOut, false, Problem::ProtectNoAnswer},
        {"writes refused", Answer::Open, true, Problem::ProtectKeyringError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys().clear();
        keys().answer = c.answer;
        keys().refuseWrites = c.refuseWrites;
        // False in the case of refused writes too: that keyring answers but has no key to give.
        EXPECT_FALSE(restart());
        // The second attempt must fail in the same way. If the first left a key in memory that
        // never reached the keyring, the second would seal a Pass that no later start could open.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const pass::Protected sealed =
                palquin::testing::protectNow(QStringLiteral("secret"), kEntry);
            EXPECT_FALSE(sealed.stored);
            EXPECT_EQ(sealed.problem, c.expected);
        }
        EXPECT_TRUE(keys().entries.isEmpty());
    }
}

// Each keyring failure is one warning, from the layer that met it; no key
// yet is what every first start finds, and logs as such at debug level.
TEST_F(PassTest, LogsEachKeyringFailureOnceAndNoKeyYetAsNormal)
{
    struct Case {
        const char* name;
        Answer answer;
        bool refuseWrites;
        bool protecting;  // else the start-up read
        int warnings;
        const char* debugLine;
    };
    const Case cases[] = {
        {"a first start", Answer::Open, false, false, 0, "no key in the keyring yet"},
        {"a first Pass", Answer::Open, false, true, 0, "making the key"},
        {"start-up, no keyring service", Answer::Unreachable, false, false, 1, nullptr},
        {"start-up, locked", Answer::LockedRefusing, false, false, 1, nullptr},
        {"storing, no keyring service", Answer::Unreachable, false, true, 1, nullptr},
        {"storing, writes refused", Answer::Open, true, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys().clear();
        keys().answer = c.answer;
        keys().refuseWrites = c.refuseWrites;
        // With a key still held, storing could go ahead without asking the keyring, and the
        // failure under test would not be logged.
        pass::ForgetKey();
        // Made after the keyring is set up, so that the lines counted belong to the one action
        // below.
        const palquin::testing::LogLines log;
        if (c.protecting)
            palquin::testing::protectNow(QStringLiteral("secret-pass"), kEntry);
        else
            restart();
        const QStringList all = log.all();
        EXPECT_EQ(log.of("palquin.keyring", QtWarningMsg).size(), c.warnings)
            << all.join('\n').toStdString();
        if (c.debugLine) {
            EXPECT_TRUE(log.of("palquin.keyring", QtDebugMsg).join('\n').contains(c.debugLine))
                << all.join('\n').toStdString();
        }
        // The Pass itself must not reach the log, whether storing it worked or failed.
        EXPECT_FALSE(all.join('\n').contains(QStringLiteral("secret-pass")));
    }
}

// A locked keyring said "not found" at start-up, then the user unlocked it at
// the prompt of the first write: the key already there must stay in use, or
// every Pass stored before would be lost.
TEST_F(PassTest, AfterALockedStartTheFirstProtectUsesTheKeyAlreadyThere)
{
    const QString before = protect(QStringLiteral("stored before"));
    // A copy, kept to compare with the keyring after the second protect() has had its chance to
    // write.
    const auto entriesBefore = keys().entries;

    keys().answer = Answer::LockedUntilWrite;
    EXPECT_FALSE(restart());
    // Not OpenNoKey: a locked keyring must not pass for one without a key.
    EXPECT_EQ(open(before).problem, Problem::OpenLocked);
    const QString after = protect(QStringLiteral("stored after"));
    // There is no restart in between: the protect() just done has also brought back the key that
    // opens older Passes.
    EXPECT_EQ(open(before).pass, QStringLiteral("stored before"));

    // Goes through the old entries by name, so one lost or overwritten fails here, while an added
    // one would not.
    for (auto it = entriesBefore.cbegin(); it != entriesBefore.cend(); ++it)
        EXPECT_EQ(keys().entries.value(it.key()), it.value()) << qPrintable(it.key());
    ASSERT_TRUE(restart());
    EXPECT_EQ(open(before).pass, QStringLiteral("stored before"));
    EXPECT_EQ(open(after).pass, QStringLiteral("stored after"));
}

TEST_F(PassTest, MakesTheKeyOnceAtTheFirstProtect)
{
    EXPECT_FALSE(restart());
    EXPECT_TRUE(keys().writtenNames().isEmpty()) << "reading never makes a key";
    const QString first = protect(QStringLiteral("one"));
    const QString second = protect(QStringLiteral("two"));
    // Still two writes after two Passes, so the second was sealed under the key made for the
    // first.
    EXPECT_EQ(keys().writtenNames().size(), 2);  // the key and the pointer to it

    ASSERT_TRUE(restart());
    EXPECT_EQ(open(first).pass, QStringLiteral("one"));
    EXPECT_EQ(open(second).pass, QStringLiteral("two"));
}

// The key read runs in the background: meanwhile a sealed Pass waits (it is
// no fault and nothing is told), protects queue behind it, and the arrival is
// announced once.
TEST_F(PassTest, WhileTheKeyIsOnItsWayPassesWaitAndProtectsQueue)
{
    // With a key in the keyring both seals must use it; without one, a single key has to be made
    // and shared by the two.
    for (const bool keyThere : {true, false}) {
        SCOPED_TRACE(keyThere);
        keys().clear();
        pass::ForgetKey();
        // Sealed while the keyring still answers without delay, so the key is in place before the
        // slow read starts.
        const QString before = keyThere ? protect(QStringLiteral("stored before")) : QString();
        const QStringList writesBefore = keys().writtenNames();
        // Drops the key that protect() has just left in use, so that StartKeyRead() has one to
        // wait for.
        pass::ForgetKey();

        // Holding the answer back for 30 ms leaves the checks before runUntil() a time in which
        // the key is still pending.
        keys().answerAfterMs = 30;
        int settled = 0;
        const auto counting = QObject::connect(&pass::keyEvents(), &pass::KeyEvents::keySettled,
                                               [&settled] { ++settled; });
        pass::StartKeyRead();
        EXPECT_TRUE(pass::KeyPending());
        if (keyThere) {
            const pass::Opened waiting = open(before);
            EXPECT_EQ(waiting.problem, Problem::OpenKeyPending);
            EXPECT_TRUE(waiting.pass.isEmpty());
        }
        // Two seals at once: both wait, and at most one key is made for them.
        std::optional<pass::Protected> first, second;
        // The callbacks write to first and second by reference, which is why the loop waits for
        // both of them below before it goes on.
        pass::ProtectPass(QStringLiteral("one"), kEntry,
                          [&](const pass::Protected& p) { first = p; });
        pass::ProtectPass(QStringLiteral("two"), kEntry,
                          [&](const pass::Protected& p) { second = p; });
        EXPECT_FALSE(first || second) << "a seal must wait for the key on its way";

        ASSERT_TRUE(palquin::testing::runUntil([&] { return first && second; }));
        // The lambda refers to settled, which ends with this round of the loop, while keyEvents()
        // lives on.
        QObject::disconnect(counting);
        keys().answerAfterMs = -1;
        ASSERT_TRUE(first->stored && second->stored);
        EXPECT_GE(settled, 1);
        // Two writes are one key and the pointer to it. Four would mean that each waiting seal had
        // made a key of its own. The count is taken against writesBefore, as storing the earlier
        // Pass has written too.
        EXPECT_EQ(keys().writtenNames().size(), writesBefore.size() + (keyThere ? 0 : 2));
        if (keyThere) {
            EXPECT_EQ(open(before).pass, QStringLiteral("stored before"));
        }
        ASSERT_TRUE(restart());
        EXPECT_EQ(open(*first->stored).pass, QStringLiteral("one"));
        EXPECT_EQ(open(*second->stored).pass, QStringLiteral("two"));
    }
}

TEST_F(PassTest, EveryProblemHasASentenceOfItsOwn)
{
    // The list is kept by hand: a problem added to the enum is checked here only once it is added
    // to this array as well.
    const Problem problems[] = {
        Problem::OpenKeyPending,  Problem::OpenNoKeyring,      Problem::OpenNoAnswer,
        Problem::OpenLocked,      Problem::OpenNoKey,          Problem::OpenKeyringError,
        Problem::OpenOtherKey,    Problem::OpenOtherEntry,     Problem::OpenDamaged,
        Problem::ProtectTooLong,  Problem::ProtectNoKeyring,   Problem::ProtectNoAnswer,
        Problem::ProtectLocked,   Problem::ProtectKeyNotFound, Problem::ProtectKeyringError,
        Problem::OpenKeyringGone, Problem::ProtectKeyringGone, Problem::ProtectKeyringBusy};
    QSet<QString> sentences;
    for (const Problem problem : problems) {
        const QString sentence = pass::problemMessage(problem);
        EXPECT_TRUE(sentence.endsWith(QChar(0x3002))) << int(problem);  // 。
        sentences.insert(sentence);
    }
    // The set drops duplicates, so two problems sharing a sentence would leave it smaller than the
    // list.
    EXPECT_EQ(sentences.size(), int(std::size(problems)));
    EXPECT_EQ(pass::problemMessage(Problem::None), QString());
}

int main(int argc, char** argv)
{
    // The waits in these tests run Qt's event loop, which needs an application object that is
    // there before the first test and outlives the last.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
