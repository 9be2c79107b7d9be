#pragma once
// Sealing of small secrets under a key kept in locked memory. The rest of the
// program reaches the cipher only through here and never sees its headers.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace palquin::platform::seal {

inline constexpr int kKeyBytes = 32;
// XChaCha20-Poly1305: the nonce is long enough to be drawn at random each time.
inline constexpr int kNonceBytes = 24;
inline constexpr int kTagBytes = 16;
// What sealing adds to the padded plaintext: the nonce before it, the tag after.
inline constexpr int kOverheadBytes = kNonceBytes + kTagBytes;

// Bytes in memory that is locked out of swap, fenced by guard pages and
// wiped when freed. Move-only, so a secret has one owner.
class LockedBytes {
public:
    LockedBytes() = default;
    // `size` zero bytes; null when locked memory could not be had.
    explicit LockedBytes(int size);
    static LockedBytes copyOf(QByteArrayView bytes);
    ~LockedBytes();
    LockedBytes(LockedBytes&& other) noexcept;
    LockedBytes& operator=(LockedBytes&& other) noexcept;
    LockedBytes(const LockedBytes&) = delete;
    LockedBytes& operator=(const LockedBytes&) = delete;

    bool isNull() const { return data_ == nullptr; }
    int size() const { return size_; }
    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    QByteArrayView view() const;

private:
    unsigned char* data_ = nullptr;
    int size_ = 0;
};

// A fresh random key of kKeyBytes; null when locked memory could not be had.
LockedBytes randomKey();
// Random bytes that need no protection (names, identifiers).
QByteArray randomBytes(int count);

// Seals `plain` padded to exactly `paddedSize` bytes, so that everything sealed
// with one size has one length whatever it held. The result is the nonce, the
// ciphertext and the tag: paddedSize + kOverheadBytes bytes. Nothing when
// `plain` is not shorter than `paddedSize` (padding takes at least one byte)
// or `key` is not a key.
std::optional<QByteArray> sealPadded(const LockedBytes& key, QByteArrayView plain, int paddedSize,
                                     QByteArrayView associated);

// Opens what sealPadded made under the same key and associated data and
// strips the padding. Nothing when it was sealed otherwise or was changed.
std::optional<LockedBytes> openPadded(const LockedBytes& key, QByteArrayView sealed,
                                      QByteArrayView associated);

// Overwrites a buffer that held a secret, then empties it. A shared buffer is
// detached first, so only this copy is wiped.
void wipe(QByteArray& bytes);
void wipe(QString& text);

}  // namespace palquin::platform::seal
