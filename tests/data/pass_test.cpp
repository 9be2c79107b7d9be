// The stored form of a Pass, with the scriptable keyring of the fake platform.

#include "data/ini.h"
#include "data/pass.h"
#include "platform/fake/fake_platform.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace palquin;
using pass::Problem;
using Answer = platform::MemoryKeyStore::Answer;

namespace {

class PassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        fake_->folder = dir_.path();
        pass::ForgetKey();
    }
    void TearDown() override { pass::ForgetKey(); }

    platform::MemoryKeyStore& keys() { return fake_->keys; }

    QString protect(const QString& text)
    {
        const pass::Protected sealed = palquin::testing::protectNow(text);
        EXPECT_TRUE(sealed.stored) << "problem " << int(sealed.problem);
        EXPECT_EQ(sealed.problem, Problem::None);
        return sealed.stored.value_or(QString());
    }

    // As a new run of the program would: the key read again from the keyring.
    bool restart() { return palquin::testing::reloadKey(); }

    QTemporaryDir dir_;
    platform::ScopedFakePlatform fake_;
};

const QString kLongestAscii(pass::kMaxPassBytes, QLatin1Char('x'));
// 45 characters of three bytes each and two of one: kMaxPassBytes of UTF-8.
const QString kLongestJapanese = QString(45, QChar(0x3042)) + QStringLiteral("xy");

}  // namespace

TEST_F(PassTest, TheLimitsFitTheReadLimit)
{
    ASSERT_EQ(kLongestJapanese.toUtf8().size(), pass::kMaxPassBytes);
    EXPECT_LE(pass::kStoredLength, ini::kReadLimitBytes);
}

TEST_F(PassTest, RoundTripsAnyPassAsATextOfOneLengthWithTheMark)
{
    const QString passes[] = {QString(),        QStringLiteral("a"),
                              QStringLiteral("pass word"), QStringLiteral("パスワード"),
                              QStringLiteral("🔑鍵"), kLongestAscii,
                              kLongestJapanese};
    for (const QString& text : passes) {
        SCOPED_TRACE(text.toStdString());
        const QString stored = protect(text);
        EXPECT_TRUE(pass::isProtected(stored));
        EXPECT_TRUE(stored.startsWith(pass::kMark));
        EXPECT_EQ(stored.size(), pass::kStoredLength);
        for (const QChar c : stored)
            EXPECT_LT(c.unicode(), 0x80) << "stored text must stay ASCII";
        if (text.size() > 3) {
            EXPECT_FALSE(stored.contains(text));
        }

        const pass::Opened opened = pass::UnprotectPass(stored);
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

    ASSERT_TRUE(restart());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString read = ini::ReadIni(section, QStringLiteral("date%1P").arg(i));
        const pass::Opened opened = pass::UnprotectPass(read);
        EXPECT_EQ(opened.problem, Problem::None);
        EXPECT_EQ(opened.pass, longest[i]);
    }
}

TEST_F(PassTest, RefusesALongerPassAndStoresNothing)
{
    const QString tooLong[] = {kLongestAscii + QLatin1Char('x'),
                               // one character past the limit, of three bytes
                               QString(pass::kMaxPassBytes - 1, QLatin1Char('x')) + QChar(0x3042)};
    for (const QString& text : tooLong) {
        const pass::Protected sealed = palquin::testing::protectNow(text);
        EXPECT_FALSE(sealed.stored);
        EXPECT_EQ(sealed.problem, Problem::ProtectTooLong);
    }
    EXPECT_TRUE(keys().entries.isEmpty()) << "no key is made for a Pass that is refused";
}

TEST_F(PassTest, TakesAValueWithoutTheMarkAsThePassItself)
{
    restart();
    const QString plains[] = {QStringLiteral("hunter2"), QString(), QStringLiteral("{pq"),
                              QStringLiteral("pq1}abc"), QStringLiteral(" {pq1}abc"),
                              QStringLiteral("{PQ1}abc"), QStringLiteral("日本語のパス")};
    for (const QString& plain : plains) {
        SCOPED_TRACE(plain.toStdString());
        EXPECT_FALSE(pass::isProtected(plain));
        const pass::Opened opened = pass::UnprotectPass(plain);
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
    const auto replaced = [](int at, QChar c) {
        return Mangle([=](const QString& s) { return QString(s).replace(at, 1, c); });
    };
    const auto other = [](const QString& s, int at) {
        return s.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    };

    struct Case {
        const char* name;
        Mangle mangle;
        Script atRestart;
        Problem expected;
    };
    const Case cases[] = {
        {"key gone from the keyring", same, [](auto& k) { k.clear(); }, Problem::OpenNoKey},
        {"keyring locked", same, [](auto& k) { k.answer = Answer::LockedRefusing; }, Problem::OpenLocked},
        {"keyring unreachable", same, [](auto& k) { k.answer = Answer::Unreachable; }, Problem::OpenNoKeyring},
        {"keyring silent", same, [](auto& k) { k.answer = Answer::TimesOut; }, Problem::OpenNoAnswer},
        {"another user's key", same, [](auto& k) { k.clear(); k.addKey(); }, Problem::OpenOtherKey},
        {"a character changed", [&](const QString& s) { return QString(s).replace(100, 1, other(s, 100)); },
         keepKey, Problem::OpenDamaged},
        {"key id changed", [&](const QString& s) { return QString(s).replace(6, 1, other(s, 6)); },
         keepKey, Problem::OpenOtherKey},
        {"cut short", [](const QString& s) { return s.left(200); }, keepKey, Problem::OpenDamaged},
        {"one character more", [](const QString& s) { return s + QLatin1Char('A'); }, keepKey,
         Problem::OpenDamaged},
        {"the mark alone", [](const QString&) { return pass::kMark; }, keepKey, Problem::OpenDamaged},
        {"not base64", replaced(50, QLatin1Char('=')), keepKey, Problem::OpenDamaged},
        {"damaged, and no key", [](const QString& s) { return s.left(40); },
         [](auto& k) { k.answer = Answer::Unreachable; }, Problem::OpenDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys().clear();
        keys().answer = Answer::Open;
        pass::ForgetKey();
        const QString stored = c.mangle(protect(QStringLiteral("secret")));
        c.atRestart(keys());
        restart();

        const pass::Opened opened = pass::UnprotectPass(stored);
        EXPECT_EQ(opened.pass, QString());
        EXPECT_EQ(opened.problem, c.expected);
        EXPECT_FALSE(pass::problemMessage(opened.problem).isEmpty());
    }
}

TEST_F(PassTest, StoresNothingWhenTheKeyringCannotTakeTheKey)
{
    struct Case {
        const char* name;
        Answer answer;
        bool refuseWrites;
        Problem expected;
    };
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
        EXPECT_FALSE(restart());
        for (int attempt = 0; attempt < 2; ++attempt) {
            const pass::Protected sealed = palquin::testing::protectNow(QStringLiteral("secret"));
            EXPECT_FALSE(sealed.stored);
            EXPECT_EQ(sealed.problem, c.expected);
        }
        EXPECT_TRUE(keys().entries.isEmpty());
    }
}

// A locked keyring said "not found" at start-up, then the user unlocked it at
// the prompt of the first write: the key already there must stay in use, or
// every Pass stored before would be lost.
TEST_F(PassTest, AfterALockedStartTheFirstProtectUsesTheKeyAlreadyThere)
{
    const QString before = protect(QStringLiteral("stored before"));
    const auto entriesBefore = keys().entries;

    keys().answer = Answer::LockedUntilWrite;
    EXPECT_FALSE(restart());
    EXPECT_EQ(pass::UnprotectPass(before).problem, Problem::OpenLocked);
    const QString after = protect(QStringLiteral("stored after"));
    EXPECT_EQ(pass::UnprotectPass(before).pass, QStringLiteral("stored before"));

    for (auto it = entriesBefore.cbegin(); it != entriesBefore.cend(); ++it)
        EXPECT_EQ(keys().entries.value(it.key()), it.value()) << qPrintable(it.key());
    ASSERT_TRUE(restart());
    EXPECT_EQ(pass::UnprotectPass(before).pass, QStringLiteral("stored before"));
    EXPECT_EQ(pass::UnprotectPass(after).pass, QStringLiteral("stored after"));
}

TEST_F(PassTest, MakesTheKeyOnceAtTheFirstProtect)
{
    EXPECT_FALSE(restart());
    EXPECT_TRUE(keys().writtenNames().isEmpty()) << "reading never makes a key";
    const QString first = protect(QStringLiteral("one"));
    const QString second = protect(QStringLiteral("two"));
    EXPECT_EQ(keys().writtenNames().size(), 2);  // the key and the pointer to it

    ASSERT_TRUE(restart());
    EXPECT_EQ(pass::UnprotectPass(first).pass, QStringLiteral("one"));
    EXPECT_EQ(pass::UnprotectPass(second).pass, QStringLiteral("two"));
}

// The key read runs in the background: meanwhile a sealed Pass waits (it is
// no fault and nothing is told), protects queue behind it, and the arrival is
// announced once.
TEST_F(PassTest, WhileTheKeyIsOnItsWayPassesWaitAndProtectsQueue)
{
    for (const bool keyThere : {true, false}) {
        SCOPED_TRACE(keyThere);
        keys().clear();
        pass::ForgetKey();
        const QString before = keyThere ? protect(QStringLiteral("stored before")) : QString();
        const QStringList writesBefore = keys().writtenNames();
        pass::ForgetKey();

        keys().answerAfterMs = 30;
        int settled = 0;
        const auto counting = QObject::connect(&pass::keyEvents(), &pass::KeyEvents::keySettled,
                                               [&settled] { ++settled; });
        pass::StartKeyRead();
        EXPECT_TRUE(pass::KeyPending());
        if (keyThere) {
            const pass::Opened waiting = pass::UnprotectPass(before);
            EXPECT_EQ(waiting.problem, Problem::OpenKeyPending);
            EXPECT_TRUE(waiting.pass.isEmpty());
        }
        // Two seals at once: both wait, and at most one key is made for them.
        std::optional<pass::Protected> first, second;
        pass::ProtectPass(QStringLiteral("one"), [&](const pass::Protected& p) { first = p; });
        pass::ProtectPass(QStringLiteral("two"), [&](const pass::Protected& p) { second = p; });
        EXPECT_FALSE(first || second) << "a seal must wait for the key on its way";

        ASSERT_TRUE(palquin::testing::runUntil([&] { return first && second; }));
        QObject::disconnect(counting);
        keys().answerAfterMs = -1;
        ASSERT_TRUE(first->stored && second->stored);
        EXPECT_GE(settled, 1);
        EXPECT_EQ(keys().writtenNames().size(), writesBefore.size() + (keyThere ? 0 : 2));
        if (keyThere) {
            EXPECT_EQ(pass::UnprotectPass(before).pass, QStringLiteral("stored before"));
        }
        ASSERT_TRUE(restart());
        EXPECT_EQ(pass::UnprotectPass(*first->stored).pass, QStringLiteral("one"));
        EXPECT_EQ(pass::UnprotectPass(*second->stored).pass, QStringLiteral("two"));
    }
}

TEST_F(PassTest, EveryProblemHasASentenceOfItsOwn)
{
    const Problem problems[] = {
        Problem::OpenKeyPending,   Problem::OpenNoKeyring,   Problem::OpenNoAnswer,
        Problem::OpenLocked,       Problem::OpenNoKey,       Problem::OpenKeyringError,
        Problem::OpenOtherKey,     Problem::OpenDamaged,     Problem::ProtectTooLong,
        Problem::ProtectNoKeyring, Problem::ProtectNoAnswer, Problem::ProtectLocked,
        Problem::ProtectKeyNotFound, Problem::ProtectKeyringError};
    QSet<QString> sentences;
    for (const Problem problem : problems) {
        const QString sentence = pass::problemMessage(problem);
        EXPECT_TRUE(sentence.endsWith(QChar(0x3002))) << int(problem);  // 。
        sentences.insert(sentence);
    }
    EXPECT_EQ(sentences.size(), int(std::size(problems)));
    EXPECT_EQ(pass::problemMessage(Problem::None), QString());
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
