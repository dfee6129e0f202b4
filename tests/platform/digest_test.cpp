/*
 * Checks sha256Hex and sha1Hex against known hashes, given as lowercase hexadecimal text.
 */
#include "platform/digest.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(Digest, Sha256KnownAnswers) {
    using namespace std::string_literals;
    // The 56-byte input leaves no room in its one block for padding and length, so hashing it
    // needs a second block; the s literal keeps "a\0b" at three bytes.
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"a\0b"s,  // a zero byte does not end the input
         "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    // On failure the size is printed, not the bytes, since one input is a million characters long.
    for (const auto& [bytes, hex] : cases) EXPECT_EQ(sha256Hex(bytes), hex) << bytes.size();
}

TEST(Digest, Sha1KnownAnswers) {
    EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
}  // namespace wf
