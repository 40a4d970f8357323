#include <gtest/gtest.h>

#include <string>

#include "base/Sha256.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

struct Vector {
    std::string message;
    const char* digest;
};

// The FIPS 180-4 examples: empty, one block, the padding spilling into a second block, and
// a long message.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, FipsVectorsWholeAndInPieces)
{
    for (const Vector& v : kVectors) {
        EXPECT_EQ(Sha256Hex(v.message), v.digest) << v.message.size() << " bytes";
        // Pieces that straddle the 64-byte blocks must give the same digest.
        for (const std::size_t piece : {1u, 55u, 63u, 65u}) {
            Sha256 hash;
            for (std::size_t at = 0; at < v.message.size(); at += piece) {
                hash.Update(std::string_view(v.message).substr(at, piece));
            }
            EXPECT_EQ(DigestHex(hash.Finish()), v.digest) << v.message.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(Sha256Test, FileDigestOrNothing)
{
    test::ScratchFolder scratch;
    scratch.Write("abc", "abc");
    EXPECT_EQ(FileSha256Hex(scratch / "abc"), std::optional<std::string>(kVectors[1].digest));
    EXPECT_EQ(FileSha256Hex(scratch / "missing"), std::nullopt);
}

}  // namespace
}  // namespace quorfw
