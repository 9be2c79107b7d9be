/*
 * Seals plain bytes padded to a fixed size, opens them again, and checks that changed input is
 * refused. sealOrDie gives the tests a sealed value under one padded size and one associated text,
 * and openPadded must get the plain back from the same key and text. The checks rest on the layout
 * of a sealed value: nonce first, then ciphertext, then tag, so its length is kPadded plus
 * kOverheadBytes whatever the plain's length.
 */
#include "platform/secret/seal.h"

#include <gtest/gtest.h>

#include <functional>

using namespace palquin::platform::seal;

namespace {

constexpr int kPadded = 64;
const QByteArray kAssociated = QByteArrayLiteral("{pq1}12345678");

QByteArray sealOrDie(const LockedBytes& key, const QByteArray& plain)
{
    const auto sealed = sealPadded(key, plain, kPadded, kAssociated);
    EXPECT_TRUE(sealed);
    // An ASSERT cannot stand in a function that returns a value, so a failure is recorded above
    // and the caller goes on with an empty array.
    return sealed.value_or(QByteArray());
}

}  // namespace

TEST(Seal, OpensWhatItSealedAndEverySealOfOneSizeHasOneLength)
{
    const LockedBytes key = randomKey();
    ASSERT_EQ(key.size(), kKeyBytes);
    // A tail that looks like padding must survive the unpadding.
    const QByteArray plains[] = {QByteArray(), QByteArray("a"), QByteArray("x\x80", 2),
                                 QByteArray("\x80\x00\x00", 3), QByteArray(kPadded - 1, 'z')};
    for (const QByteArray& plain : plains) {
        SCOPED_TRACE(plain.toHex().constData());
        const QByteArray sealed = sealOrDie(key, plain);
        EXPECT_EQ(sealed.size(), kPadded + kOverheadBytes);
        const auto opened = openPadded(key, sealed, kAssociated);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->view().toByteArray(), plain);
    }
}

TEST(Seal, RefusesAPlainThatLeavesNoRoomForPadding)
{
    // At least one of the 64 bytes is kept for padding: 63 bytes still seal, as in the test above,
    // and 64 do not.
    EXPECT_FALSE(sealPadded(randomKey(), QByteArray(kPadded, 'z'), kPadded, kAssociated));
    EXPECT_FALSE(sealPadded(LockedBytes(), QByteArray("a"), kPadded, kAssociated));
}

TEST(Seal, DrawsAFreshNonceEachTime)
{
    const LockedBytes key = randomKey();
    const QByteArray first = sealOrDie(key, "same");
    const QByteArray second = sealOrDie(key, "same");
    EXPECT_NE(first.left(kNonceBytes), second.left(kNonceBytes));
    EXPECT_NE(first, second);
}

TEST(Seal, OpensNothingSealedOtherwiseOrChanged)
{
    const LockedBytes key = randomKey();
    const QByteArray sealed = sealOrDie(key, "secret");
    const LockedBytes otherKey = randomKey();

    const auto flipped = [&](int at) {
        QByteArray changed = sealed;
        changed[at] = char(changed[at] ^ 0x01);
        return changed;
    };
    struct Case {
        const char* name;
        // A reference, so both keys must outlive the table.
        const LockedBytes& key;
        QByteArray sealed;
        QByteArray associated;
    };
    const Case cases[] = {
        {"another key", otherKey, sealed, kAssociated},
        {"other associated data", key, sealed, QByteArrayLiteral("{pq1}87654321")},
        {"nonce changed", key, flipped(0), kAssociated},
        {"ciphertext changed", key, flipped(kNonceBytes + 3), kAssociated},
        {"tag changed", key, flipped(int(sealed.size()) - 1), kAssociated},
        {"one byte short", key, sealed.chopped(1), kAssociated},
        {"only nonce and tag", key, sealed.left(kOverheadBytes), kAssociated},
        {"empty", key, QByteArray(), kAssociated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(openPadded(c.key, c.sealed, c.associated));
    }
}
