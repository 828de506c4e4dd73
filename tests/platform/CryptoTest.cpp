/*
 * Checks the crypto and Base64 helpers against fixed vectors and then against damaged or malformed
 * input. Results that can fail come back as optionals, so a test first asserts that there is a
 * value and only then reads it, while a refusal shows as an empty optional. Inputs are written as
 * hex or as byte ranges through the two helpers below, and outputs are compared as lower-case hex.
 * The tests share no state and can run in any order.
 */
#include "platform/Base64.h"
#include "platform/Crypto.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Both ends are included: range(0, 12) gives 13 bytes. The counter is an int, so range(0, 255)
// ends; an unsigned char counter would wrap to 0 and loop for ever.
QByteArray range(int from, int to)
{
    QByteArray out;
    for (int i = from; i <= to; ++i)
        out.append(char(i));
    return out;
}

} // namespace

TEST(Crypto, DigestsAndHmacMatchPublishedVectors)
{
    EXPECT_EQ(Crypto::sha1("abc").toHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Crypto::sha512("abc").toHex(),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(Crypto::md5("abc").toHex(), "900150983cd24fb0d6963f7d28e17f72");
    // Empty input still has a digest and is not an error.
    EXPECT_EQ(Crypto::sha256("").toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // RFC 4231, test case 2.
    EXPECT_EQ(Crypto::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, HkdfMatchesRfc5869)
{
    const QByteArray ikm(22, '\x0b');
    // The output is 42 bytes, one full SHA-256 block of 32 and 10 bytes of the second, so both the
    // chaining of blocks and the final cut are checked.
    auto okm = Crypto::hkdfSha256(ikm, range(0, 12), range(0xf0, 0xf9), 42);
    ASSERT_TRUE(okm);
    EXPECT_EQ(okm->toHex(), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // Test case 3: no salt, no info.
    okm = Crypto::hkdfSha256(ikm, {}, {}, 42);
    ASSERT_TRUE(okm);
    EXPECT_EQ(okm->toHex(), "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
    // Both ends of the permitted length: nothing is refused, and so is 255 * 32 + 1 = 8161, one
    // byte more than HKDF with SHA-256 can give.
    EXPECT_FALSE(Crypto::hkdfSha256(ikm, {}, {}, 0));
    EXPECT_FALSE(Crypto::hkdfSha256(ikm, {}, {}, 255 * 32 + 1));
}

TEST(Crypto, X25519MatchesRfc7748)
{
    auto alice = Crypto::X25519PrivateKey::fromRaw(hex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
    auto bob = Crypto::X25519PrivateKey::fromRaw(hex("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6"));
    ASSERT_TRUE(alice && bob);
    EXPECT_EQ(alice->publicKey().toHex(), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(bob->publicKey().toHex(), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Each side combines its own private key with the other's public key, and both must reach the
    // same 32 bytes. The comparison below is between optionals, so a failed agreement on Bob's
    // side would not equal this value.
    const auto shared = alice->agree(bob->publicKey());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->toHex(), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(bob->agree(alice->publicKey()), shared);

    // Low-order points and malformed keys give no secret.
    EXPECT_FALSE(alice->agree(QByteArray(32, '\0')));
    // The number 1 in little-endian order, another low-order point. The key after it is one byte
    // short.
    EXPECT_FALSE(alice->agree(hex("0100000000000000000000000000000000000000000000000000000000000000")));
    EXPECT_FALSE(alice->agree(QByteArray(31, '\x09')));

    // A generated key has no published result to compare with, so it is checked by agreeing with
    // Alice in both directions.
    auto fresh = Crypto::X25519PrivateKey::generate();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->publicKey().size(), 32);
    EXPECT_EQ(fresh->agree(alice->publicKey()), alice->agree(fresh->publicKey()));
}

TEST(Crypto, Ed25519MatchesRfc8032)
{
    struct Case {
        const char* secret;
        const char* publicKey;
        const char* message;
        const char* signature;
    };
    // The messages are hex too: the first is empty, the second is the single byte 0x72.
    const Case cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    };
    for (const Case& c : cases) {
        auto key = Crypto::Ed25519PrivateKey::fromRaw(hex(c.secret));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->publicKey().toHex(), c.publicKey);
        // Ed25519 signing is deterministic, so the signature itself can be compared with the
        // published one and not just verified.
        const auto signature = key->sign(hex(c.message));
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->toHex(), c.signature);
        EXPECT_TRUE(Crypto::ed25519Verify(hex(c.publicKey), hex(c.message), *signature));
        // One flipped bit in a copy must be enough to fail. Byte 10 lies in the first half of the
        // 64-byte signature.
        QByteArray altered = *signature;
        altered[10] = char(altered[10] ^ 1);
        EXPECT_FALSE(Crypto::ed25519Verify(hex(c.publicKey), hex(c.message), altered));
    }
}

TEST(Crypto, ChaChaPolyMatchesRfc8439AndRejectsTampering)
{
    const QByteArray key = range(0x80, 0x9f);
    const QByteArray nonce = hex("070000004041424344454647");
    const QByteArray aad = hex("50515253c0c1c2c3c4c5c6c7");
    const QByteArray plaintext = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
                                 "future, sunscreen would be it.";
    // The sealed form is the ciphertext followed by the 16-byte tag: 114 + 16 = 130 bytes here.
    // The last line of the expected hex is the tag.
    const auto sealed = Crypto::chachaSeal(key, nonce, plaintext, aad);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->toHex(),
              "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
              "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
              "3ff4def08e4b7a9de576d26586cec64b6116"
              "1ae10b594f09e26a7e902ecbd0600691");
    EXPECT_EQ(Crypto::chachaOpen(key, nonce, *sealed, aad), plaintext);

    // Index 0 damages the ciphertext and the last index damages the tag; either change must make
    // opening fail.
    for (qsizetype i : {qsizetype(0), sealed->size() - 1}) {
        QByteArray altered = *sealed;
        altered[i] = char(altered[i] ^ 0x40);
        EXPECT_FALSE(Crypto::chachaOpen(key, nonce, altered, aad)) << i;
    }
    // The additional data is not part of the sealed bytes, but the tag covers it, so opening with
    // other data fails.
    EXPECT_FALSE(Crypto::chachaOpen(key, nonce, *sealed, "other"));
    // Fifteen bytes cannot even hold a tag, and a key of 31 bytes is one short; both are refused.
    EXPECT_FALSE(Crypto::chachaOpen(key, nonce, sealed->left(15)));
    EXPECT_FALSE(Crypto::chachaSeal(key.left(31), nonce, plaintext));

    // Empty plaintext seals to the tag alone and opens back to nothing.
    const auto empty = Crypto::chachaSeal(key, nonce, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16);
    // A successful open of nothing is an optional that holds an empty array, which differs from
    // the empty optional of a failure.
    const auto opened = Crypto::chachaOpen(key, nonce, *empty);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isEmpty());
}

TEST(Crypto, RandomBytesDiffer)
{
    const QByteArray a = Crypto::randomBytes(32);
    EXPECT_EQ(a.size(), 32);
    // Two draws of 32 random bytes are equal with a chance of 1 in 2^256, so a match means that
    // the source repeats itself.
    EXPECT_NE(a, Crypto::randomBytes(32));
    EXPECT_TRUE(Crypto::randomBytes(0).isEmpty());
}

TEST(Base64, RoundTripsRfc4648Vectors)
{
    // Lengths 0 to 6 pass through each padding case twice: two signs, one sign and none.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(Base64::encode(QByteArray(plain)), QByteArray(coded));
        EXPECT_EQ(Base64::decode(QByteArray(coded)), QByteArray(plain)) << coded;
    }
    // All 256 byte values bring in the whole alphabet, including the two characters in which the
    // standard and URL forms differ.
    const QByteArray all = range(0, 255);
    EXPECT_EQ(Base64::decode(Base64::encode(all)), all);
    EXPECT_EQ(Base64::decodeUrl(Base64::encodeUrl(all)), all);
    EXPECT_EQ(Base64::decodeUrl(Base64::encodeUrl(all, true)), all);
}

TEST(Base64, StrictDecodingRejectsEverythingElse)
{
    // Covers missing, excess and misplaced padding, two encodings joined together, white space at
    // either end and inside, and the URL alphabet.
    for (const char* bad : {"Zg", "Zg=", "Z===", "====", "Zg==Zg==", "Z=g=", "Zm9v\n", " Zm9v", "Zm 9v", "Zm9v=",
                            "Zm-_", "Zm9"}) {
        EXPECT_FALSE(Base64::decode(QByteArray(bad))) << bad;
    }
    // The explicit length keeps the NUL as a fourth character. Without it the array would end at
    // the NUL and test "Zg=" a second time.
    EXPECT_FALSE(Base64::decode(QByteArray("Zg=\0", 4)));
    // The bits of FB FF split into 62, 63 and 60, which the URL alphabet writes as -, _ and 8. The
    // decoder takes this with its padding or without.
    EXPECT_EQ(Base64::encodeUrl(QByteArray("\xfb\xff", 2)), "-_8");
    EXPECT_EQ(Base64::decodeUrl("-_8"), QByteArray("\xfb\xff", 2));
    EXPECT_EQ(Base64::decodeUrl("-_8="), QByteArray("\xfb\xff", 2));
    // The URL form may leave padding out, but padding that is there must be exact. A single
    // leftover character, as in "A" or "AAAAA", carries only 6 bits and cannot make a byte.
    for (const char* bad : {"+/8=", "A", "AAAAA", "-_8==", "Zg=", "Zg\n"}) {
        EXPECT_FALSE(Base64::decodeUrl(QByteArray(bad))) << bad;
    }
}
