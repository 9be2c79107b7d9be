// The key-making rules of KeyStore, run against the scriptable keyring.

#include "platform/secret/memory_keystore.h"
#include "support/await.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace palquin::platform;
using Answer = MemoryKeyStore::Answer;
using palquin::testing::createKeyNow;
using palquin::testing::readKeyNow;

namespace {

// Copies the key out of its holder so that two results can be compared byte by byte.
QByteArray bytesOf(const KeyResult& result) { return result.key.view().toByteArray(); }

}  // namespace

// A read must not make a key as a side effect: the empty keyring is still empty afterwards.
TEST(KeyStore, ReadingAnEmptyKeyringFindsNothingAndWritesNothing)
{
    MemoryKeyStore store;
    EXPECT_EQ(readKeyNow(store).status, KeyStatus::NotFound);
    EXPECT_TRUE(store.entries.isEmpty());
}

TEST(KeyStore, MakesAKeyUnderAFreshNameAndLaterReadsFindIt)
{
    // At once and from the event loop: the steps chain the same either way.
    for (const int answerAfterMs : {-1, 0, 5}) {
        SCOPED_TRACE(answerAfterMs);
        MemoryKeyStore store;
        // With -1 the store answers inside the call; 0 and 5 answer later from the event loop.
        store.answerAfterMs = answerAfterMs;
        const KeyResult made = createKeyNow(store);
        ASSERT_EQ(made.status, KeyStatus::Ok);
        ASSERT_EQ(made.key.size(), seal::kKeyBytes);
        ASSERT_EQ(made.id.size(), KeyStore::kKeyIdBytes);
        // The key first, so that a pointer never names a key the keyring lacks.
        EXPECT_EQ(store.writtenNames(),
                  QStringList({KeyStore::keyEntryName(made.id), KeyStore::pointerEntryName()}));

        // A separate read has to come back with the same id and the same bytes that making the key
        // returned.
        const KeyResult read = readKeyNow(store);
        ASSERT_EQ(read.status, KeyStatus::Ok);
        EXPECT_EQ(read.id, made.id);
        EXPECT_EQ(bytesOf(read), bytesOf(made));

        // A second empty keyring must get another id, so the name is made afresh and not fixed.
        MemoryKeyStore other;
        EXPECT_NE(createKeyNow(other).id, made.id);
        // No step of the chain may leave a call hanging once the result is out.
        EXPECT_EQ(store.callsUnanswered(), 0);
    }
}

// The trap: a locked keyring says "not found", then lets a write through once
// the user unlocks it at the prompt. The key that was there must stay in use.
TEST(KeyStore, MakingAKeyWhenOneExistsAdoptsItAndReplacesNothing)
{
    for (const Answer answer : {Answer::Open, Answer::LockedUntilWrite}) {
        SCOPED_TRACE(int(answer));
        MemoryKeyStore store;
        const QByteArray id = store.addKey();
        // Read while the keyring is still open, to have the original bytes to compare with.
        const KeyResult before = readKeyNow(store);
        const auto entriesBefore = store.entries;
        const QStringList writesBefore = store.writtenNames();

        store.answer = answer;
        if (answer == Answer::LockedUntilWrite) {
            // Plays the first half of the trap: the read fails before the key is made, as it would
            // for a user with a locked keyring.
            EXPECT_EQ(readKeyNow(store).status, KeyStatus::Locked);
        }
        const KeyResult made = createKeyNow(store);

        ASSERT_EQ(made.status, KeyStatus::Ok);
        EXPECT_EQ(made.id, id);
        EXPECT_EQ(bytesOf(made), bytesOf(before));
        for (auto it = entriesBefore.cbegin(); it != entriesBefore.cend(); ++it)
            EXPECT_EQ(store.entries.value(it.key()), it.value()) << qPrintable(it.key());
        // Skips the writes made before, leaving those of createKeyNow(). Rewriting an old entry
        // with its own value would leave the entries equal, so the names are checked too.
        const QStringList newWrites = store.writtenNames().mid(writesBefore.size());
        for (const QString& name : newWrites)
            EXPECT_FALSE(entriesBefore.contains(name)) << qPrintable(name);
        EXPECT_EQ(store.entries, entriesBefore) << "a key made and not put in use is removed";
        EXPECT_EQ(readKeyNow(store).id, id);
    }
}

// Whatever stops the making of a key, the caller gets the matching status and no key, and neither
// a key entry nor a pointer stays behind.
TEST(KeyStore, KeepsNothingWhenTheKeyringCannotTakeTheKey)
{
    struct Case {
        const char* name;
        Answer answer;
        // Apart from the answer, so that the lookup can succeed and only the write fail, as in the
        // last case.
        bool refuseWrites;
        KeyStatus expected;
    };
    const Case cases[] = {
        {"locked, prompt dismissed", Answer::LockedRefusing, false, KeyStatus::Locked},
        {"unreachable", Answer::Unreachable, false, KeyStatus::Unreachable},
        {"never answers", Answer::TimesOut, false, KeyStatus::TimedOut},
        {"writes refused", Answer::Open, true, KeyStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeyStore store;
        store.answer = c.answer;
        store.refuseWrites = c.refuseWrites;
        const KeyResult made = createKeyNow(store);
        EXPECT_EQ(made.status, c.expected);
        EXPECT_TRUE(made.key.isNull());
        EXPECT_TRUE(store.entries.isEmpty());
    }
}

// A pointer that names no usable key means a key existed: no new one is put
// in its place, however the keyring answers.
TEST(KeyStore, APointerToAMissingOrMalformedKeyIsNeverReplaced)
{
    // Each case spoils a keyring that holds one good key; the damage function gets that key's id
    // to find its entry.
    struct Case {
        const char* name;
        void (*damage)(MemoryKeyStore&, const QByteArray& id);
        KeyStatus expected;
    };
    const Case cases[] = {
        {"key entry gone",
         [](MemoryKeyStore& s, const QByteArray& id) {
             // The pointer stays, so this "not found" differs from an empty keyring's, where
             // making a key is allowed.
             s.entries.remove(KeyStore::keyEntryName(id));
         },
         KeyStatus::NotFound},
        {"key entry short",
         [](MemoryKeyStore& s, const QByteArray& id) {
             // One byte short: the entry is found but is no usable key, hence Failed and not
             // NotFound.
             s.entries[KeyStore::keyEntryName(id)].chop(1);
         },
         KeyStatus::Failed},
        {"pointer not an id",
         [](MemoryKeyStore& s, const QByteArray&) {
             s.entries[KeyStore::pointerEntryName()] = "zz";
         },
         KeyStatus::Failed},
    };
    for (const Case& c : cases) {
        // Locked until the write: the unlock shows the pointer only then.
        for (const Answer answer : {Answer::Open, Answer::LockedUntilWrite}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(answer));
            MemoryKeyStore store;
            const QByteArray id = store.addKey();
            c.damage(store, id);
            const auto entriesBefore = store.entries;

            // Read before the answer is switched, so the damage shows even in the round that then
            // locks the keyring.
            EXPECT_EQ(readKeyNow(store).status, c.expected);
            store.answer = answer;
            // The second attempt must end like the first: a failed one may not leave anything that
            // lets the next succeed.
            for (int attempt = 0; attempt < 2; ++attempt) {
                const KeyResult made = createKeyNow(store);
                EXPECT_EQ(made.status, c.expected);
                EXPECT_TRUE(made.key.isNull());
                EXPECT_EQ(store.entries, entriesBefore) << "no orphan key is left behind";
            }
        }
    }
}

int main(int argc, char** argv)
{
    // Must exist before the tests run, as the store's delayed answers come through the event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
