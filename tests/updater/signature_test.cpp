/*
 * Tests the Ed25519 signature check the updater applies to a downloaded archive, and the base64
 * decoder it relies on. Each test builds a SignatureCheck from public-key PEM text, then asks
 * verify or verifyFile about some bytes and a base64 signature. Good signatures come from the
 * tests' private key through signWithTestKey or the openssl command line. Wrong ones are made by
 * editing a good one, by signing with a fresh StrangerKey, or by writing plain text.
 */
#include "updater/signature.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/testsupport.h"
#include "tests/updater/testsigning.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

const std::string kArchive = "PK\x03\x04 an update archive's bytes\n" + std::string(5000, 'z');

TEST(Signature, OnlyTheMakersSignatureOfTheseBytesVerifies) {
    const SignatureCheck check(test::testPublicKeyText());
    ASSERT_TRUE(check.hasKey());
    const std::string good = test::signWithTestKey(kArchive);
    // 64 signature bytes in base64 take 4 * ceil(64 / 3) = 88 characters; the last group carries
    // one byte and two '=' signs.
    ASSERT_EQ(good.size(), 88u);
    std::string changed = kArchive;
    // Flips the lowest bit of one archive byte and keeps the length, so only the content differs.
    changed[10] ^= 1;
    std::string flipped = good;
    // Swapping between 'A' and 'B' makes this character differ from the original whatever it was,
    // so some decoded signature bits change.
    flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
    // Line breaks after the text or inside it still verify. Changed bytes, a shortened or
    // lengthened signature, another key's signature, non-base64 text, padding mid-text and an
    // empty signature all give false.
    struct Case {
        const char* name;
        std::string bytes;
        std::string signature;
        bool verifies;
    } cases[] = {
        {"good", kArchive, good, true},
        {"good, with the line break base64 ends with", kArchive, good + "\n", true},
        {"good, broken into lines", kArchive, good.substr(0, 40) + "\r\n" + good.substr(40), true},
        {"other bytes", changed, good, false},
        {"truncated archive", kArchive.substr(0, kArchive.size() - 1), good, false},
        {"a signature bit changed", kArchive, flipped, false},
        {"truncated signature", kArchive, good.substr(0, 84), false},
        {"signature of 63 bytes", kArchive, good.substr(0, 84) + "AA==", false},
        {"signature with bytes after it", kArchive, good.substr(0, 86) + "AAAA", false},
        {"another key's signature", kArchive, test::StrangerKey().sign(kArchive), false},
        {"not base64", kArchive, std::string(86, '!') + "==", false},
        {"padding in the middle", kArchive, good.substr(0, 40) + "=" + good.substr(41), false},
        {"a page instead", kArchive, "<html>404 not found</html>", false},
        {"missing", kArchive, "", false},
    };
    for (const Case& c : cases) {
        // The case name is streamed so a failing row can be identified.
        EXPECT_EQ(check.verify(c.bytes, c.signature), c.verifies) << c.name;
    }
}

// Empty text, arbitrary text and half a PEM each leave the check without a key. A keyless check
// then refuses even a correct signature.
TEST(Signature, WithoutAnEd25519KeyNothingVerifies) {
    const std::string good = test::signWithTestKey(kArchive);
    const std::string pem(test::testPublicKeyText());
    for (const std::string& key :
         {std::string(), std::string("not a key"), pem.substr(0, pem.size() / 2)}) {
        const SignatureCheck check(key);
        EXPECT_FALSE(check.hasKey());
        EXPECT_FALSE(check.verify(kArchive, good));
    }
    // An RSA key, say the web server's, is no signing key of ours.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> rsa(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}), EVP_PKEY_free);
    ASSERT_TRUE(rsa);
    // The memory BIO's buffer is not NUL-terminated, so the PEM string is built from the pointer
    // and the length BIO_get_mem_data returns.
    BIO* bio = BIO_new(BIO_s_mem());
    ASSERT_EQ(PEM_write_bio_PUBKEY(bio, rsa.get()), 1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // A well-formed RSA public key still gives hasKey false; only an Ed25519 key is accepted.
    EXPECT_FALSE(SignatureCheck(std::string(data, static_cast<std::size_t>(size))).hasKey());
    BIO_free(bio);
}

class SignedFile : public test::TempHome {};

// The release is signed with the command the README gives; the updater must accept what it writes.
TEST_F(SignedFile, TheDocumentedSigningCommandMakesAVerifyingSignature) {
    const fs::path archive = home() / "english.rar";
    const fs::path signature = home() / "english.rar.sig";
    test::writeBytes(archive, kArchive);
    // pkeyutl -rawin signs the file's raw bytes, since Ed25519 takes the whole message rather than
    // a digest. base64 -w0 writes the signature on a single line.
    const std::string command = std::string(WF_OPENSSL) + " pkeyutl -sign -rawin -inkey '" +
                                WF_TEST_UPDATE_PRIVATE_KEY + "' -in '" + archive.string() +
                                "' | base64 -w0 > '" + signature.string() + "'";
    // A nonzero shell status stops the test here, before any signature is checked.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const SignatureCheck check(test::testPublicKeyText());
    const std::string text = test::readBytes(signature);
    EXPECT_TRUE(check.verifyFile(archive, text));
    EXPECT_EQ(text, test::signWithTestKey(kArchive));  // Ed25519 signs deterministically

    // One appended byte is enough to make the same signature fail.
    test::writeBytes(archive, kArchive + "x");
    EXPECT_FALSE(check.verifyFile(archive, text));
    EXPECT_FALSE(check.verifyFile(home() / "missing.rar", text));
    // After the file is emptied, the old signature fails. A signature made over the empty string
    // verifies, so an empty file is checked like any other.
    test::writeBytes(archive, "");
    EXPECT_FALSE(check.verifyFile(archive, text));
    EXPECT_TRUE(check.verifyFile(archive, test::signWithTestKey("")));
}

// Padded groups decode, and a newline between groups is skipped. Empty input gives an empty string
// rather than nullopt.
TEST(Base64, DecodesOnlyWholeBase64) {
    EXPECT_EQ(decodeBase64("aGVsbG8="), std::optional<std::string>("hello"));
    EXPECT_EQ(decodeBase64("aGVs\nbG8h"), std::optional<std::string>("hello!"));
    EXPECT_EQ(decodeBase64("aGk="), std::optional<std::string>("hi"));
    EXPECT_EQ(decodeBase64("aA=="), std::optional<std::string>("h"));
    EXPECT_EQ(decodeBase64(""), std::optional<std::string>(""));
    // These are rejected: seven characters without padding, a character outside the alphabet, '='
    // before data, padding alone, padded groups followed by more, and text with a space and a
    // control byte.
    for (const char* bad : {"aGVsbG8", "aGVsbG8*", "a=Vs", "====", "aGk=aGk=", "aGVs bG8\x01"}) {
        EXPECT_EQ(decodeBase64(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace wf
