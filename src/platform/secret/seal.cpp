/*
 * Holds secrets in libsodium's guarded memory and seals them with XChaCha20-Poly1305. sealPadded
 * pads the plaintext in a locked buffer and returns nonce, ciphertext and tag as one array;
 * openPadded takes that layout apart again, working out the padded size from the length alone. The
 * two take a key that already sits in a LockedBytes, whose allocation has initialised the library,
 * so they do not check for that again.
 */
#include "platform/secret/seal.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace palquin::platform::seal {

// The header gives these sizes as plain numbers to keep sodium.h out of it; a mismatch with the
// library stops the build here.
static_assert(kKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(kNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

namespace {

bool sodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, which counts as success too.
    // The static keeps the first result, even a failure, for the whole run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

}  // namespace

LockedBytes::LockedBytes(int size)
{
    if (size < 0 || !sodiumReady())
        return;
    // sodium_malloc locks the pages and puts guard pages around them; it
    // wants at least one byte, an empty secret still gets its own block.
    const size_t allocated = size_t(std::max(size, 1));
    data_ = static_cast<unsigned char*>(sodium_malloc(allocated));
    if (!data_)
        return;
    // sodium_malloc does not return zeroed memory, and the constructor promises zero bytes.
    sodium_memzero(data_, allocated);
    size_ = size;
}

LockedBytes LockedBytes::copyOf(QByteArrayView bytes)
{
    LockedBytes copy(int(bytes.size()));
    if (!copy.isNull() && !bytes.isEmpty())
        std::memcpy(copy.data_, bytes.data(), size_t(bytes.size()));
    return copy;
}

LockedBytes::~LockedBytes()
{
    if (data_)
        sodium_free(data_);  // wipes before it frees
}

LockedBytes::LockedBytes(LockedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{}

LockedBytes& LockedBytes::operator=(LockedBytes&& other) noexcept
{
    // Without this check a self-move would free the block and lose the secret.
    if (this != &other) {
        if (data_)
            sodium_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

QByteArrayView LockedBytes::view() const
{
    return QByteArrayView(reinterpret_cast<const char*>(data_), size_);
}

LockedBytes randomKey()
{
    LockedBytes key(kKeyBytes);
    if (!key.isNull())
        crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
    return key;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (sodiumReady())
        randombytes_buf(bytes.data(), size_t(count));
    return bytes;
}

std::optional<QByteArray> sealPadded(const LockedBytes& key, QByteArrayView plain, int paddedSize,
                                     QByteArrayView associated)
{
    if (key.size() != kKeyBytes || paddedSize <= 0 || plain.size() >= paddedSize)
        return std::nullopt;
    LockedBytes padded(paddedSize);
    if (padded.isNull())
        return std::nullopt;
    if (!plain.isEmpty())
        std::memcpy(padded.data(), plain.data(), size_t(plain.size()));
    size_t paddedLength = 0;
    // The block size is the whole padded size, so a shorter plaintext always fills exactly one
    // block. With 10 bytes and a paddedSize of 64, a marker byte goes in at offset 10 and zeros
    // follow up to 64.
    if (sodium_pad(&paddedLength, padded.data(), size_t(plain.size()), size_t(paddedSize),
                   size_t(paddedSize))
            != 0
        || paddedLength != size_t(paddedSize))
        return std::nullopt;

    QByteArray sealed(kNonceBytes + paddedSize + kTagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealedLength = 0;
    // The cipher writes the ciphertext and tag right behind the nonce. sealedLength leaves the
    // nonce out: for a paddedSize of 64 it is 80, in an array of 104 bytes.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &sealedLength, padded.data(), paddedLength, bytesOf(associated),
        (unsigned long long)associated.size(), nullptr, nonce, key.data());
    if (sealedLength != (unsigned long long)(paddedSize + kTagBytes))
        return std::nullopt;
    return sealed;
}

std::optional<LockedBytes> openPadded(const LockedBytes& key, QByteArrayView sealed,
                                      QByteArrayView associated)
{
    if (key.size() != kKeyBytes || sealed.size() <= kOverheadBytes)
        return std::nullopt;
    const int paddedSize = int(sealed.size()) - kOverheadBytes;
    LockedBytes padded(paddedSize);
    if (padded.isNull())
        return std::nullopt;
    const unsigned char* nonce = bytesOf(sealed);
    unsigned long long openedLength = 0;
    // The tag covers the associated data as well as the ciphertext, so a mismatch in either, or
    // another key, fails here before any plaintext is used.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            padded.data(), &openedLength, nullptr, nonce + kNonceBytes,
            (unsigned long long)(sealed.size() - kNonceBytes), bytesOf(associated),
            (unsigned long long)associated.size(), nonce, key.data())
        != 0)
        return std::nullopt;
    size_t plainLength = 0;
    if (sodium_unpad(&plainLength, padded.data(), size_t(openedLength), size_t(paddedSize)) != 0)
        return std::nullopt;
    // The copy has the plaintext's own length, and the padded buffer is wiped on return. An empty
    // plaintext gives a LockedBytes of size 0 that is not null, which keeps it apart from a
    // failure.
    LockedBytes plain = LockedBytes::copyOf(padded.view().first(qsizetype(plainLength)));
    if (plain.isNull())
        return std::nullopt;
    return plain;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipe(QString& text)
{
    // The size counts UTF-16 units of two bytes, so 5 characters need 10 bytes wiped.
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

}  // namespace palquin::platform::seal
