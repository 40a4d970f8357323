/*
 * Tests PackageCipher's key derivation, its round keys, and its block transform against Crypto++'s
 * RC6 with 16 rounds and a 4-byte key. Apply must match RC6 encryption, and ApplyInverse must
 * match RC6 decryption, for random key words and blocks. The vector path of Apply and
 * ApplyPortable must agree for every block count from 0 to 40. A trailing partial block must be
 * left unchanged.
 */
#include "packages/PackageCipher.h"

#include <array>
#include <random>
#include <vector>

#include <crypto++/algparam.h>
#include <crypto++/argnames.h>
#include <crypto++/rc6.h>
#include <gtest/gtest.h>

#include "tests/packages/PackageTestSupport.h"
#include "tools/PackageWriter.h"

namespace quorfw {
namespace {

TEST(PackageCipherKey, DerivesKeyBitsFromKeyWordBits)
{
    struct Case {
        std::uint32_t keyWord;
        std::uint32_t key;
    };
    // The last case traces as follows: bits 24-31 of 0x12345678 give 0x12; bit 12 lands on key bit
    // 4, which is already set; bits 4-7 give 0x7 at key bits 28-31.
    const Case cases[] = {
        {0x00000000, 0x00000000}, {0x0000000F, 0x00000000},  // padding bits carry no key material
        {0xFF000000, 0x000000FF},                            // bits 24-31 -> key bits 0-7
        {0x000000F0, 0xF0000000},                            // bits 4-7 -> key bits 28-31
        {0x00001000, 0x00000010},                            // bit 12 -> key bit 4
        {0x10000000, 0x00000010},                            // bit 28 -> key bit 4
        {0x10001000, 0x00000010},                            // both land on the same key bit
        {0x00FFEF00, 0x00000000},                            // every other bit is dropped
        {0x12345678, 0x70000012},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageCipher::DeriveKey(c.keyWord), c.key) << std::hex << c.keyWord;
    }
}

TEST(PackageCipherKey, Bit28WithOrWithoutBit12GivesTheSameRoundKeys)
{
    PackageCipher with;
    PackageCipher without;
    // 0x5A001000 and 0x5A000000 both have bit 28 set, so the added bit 12 changes no key bit.
    // 0x4A000000 has bit 28 clear, so key bit 4 differs.
    with.SetKey(0x4A001000 | 0x10000000);
    without.SetKey(0x4A000000 | 0x10000000);
    EXPECT_EQ(with.RoundKeys(), without.RoundKeys());

    PackageCipher other;
    other.SetKey(0x4A000000);
    EXPECT_NE(other.RoundKeys(), without.RoundKeys());
}

// Crypto++ was written by nobody here: its RC6 with 16 rounds and a 4-byte key must agree
// with ours in both directions, for random keys and blocks.
TEST(PackageCipherOracle, AgreesWithIndependentRc6InBothDirections)
{
    // A fixed seed makes every trial, and any failure, repeat exactly.
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 200; ++trial) {
        // Clears the four padding bits, which carry no key material.
        const std::uint32_t keyWord = static_cast<std::uint32_t>(random()) & 0xFFFFFFF0u;
        const std::uint32_t key = PackageCipher::DeriveKey(keyWord);
        // Key bytes are taken low byte first, the same order HandBuiltPackageTest uses.
        const CryptoPP::byte keyBytes[4] = {static_cast<CryptoPP::byte>(key), static_cast<CryptoPP::byte>(key >> 8),
                                            static_cast<CryptoPP::byte>(key >> 16),
                                            static_cast<CryptoPP::byte>(key >> 24)};
        CryptoPP::RC6::Encryption encryption;
        CryptoPP::RC6::Decryption decryption;
        encryption.UncheckedSetKey(keyBytes, 4, CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), 16));
        decryption.UncheckedSetKey(keyBytes, 4, CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), 16));

        PackageCipher cipher;
        cipher.SetKey(keyWord);
        // 19 blocks: two groups of vector lanes plus a scalar tail.
        const std::vector<std::uint8_t> plain = test::RandomBytes(19 * 16, static_cast<std::uint32_t>(random()));

        std::vector<std::uint8_t> ours = plain;
        cipher.Apply(ours.data(), ours.size());
        std::vector<std::uint8_t> theirs(plain.size());
        for (std::size_t i = 0; i < plain.size(); i += 16) {
            encryption.ProcessBlock(plain.data() + i, theirs.data() + i);
        }
        ASSERT_EQ(ours, theirs) << "key word " << std::hex << keyWord;

        std::vector<std::uint8_t> inverse = plain;
        // ApplyInverse, from the tools' writer header, is compared with RC6 decryption of the same
        // plain blocks; theirs is overwritten below.
        ApplyInverse(cipher, inverse.data(), inverse.size());
        for (std::size_t i = 0; i < plain.size(); i += 16) {
            decryption.ProcessBlock(plain.data() + i, theirs.data() + i);
        }
        ASSERT_EQ(inverse, theirs) << "key word " << std::hex << keyWord;
    }
}

TEST(PackageCipherApply, VectorAndPortablePathsAgreeForEveryBlockCount)
{
    PackageCipher cipher;
    cipher.SetKey(0xC0FFEE00);
    // 0 blocks checks only that both paths leave an empty buffer alike. Counts up to 40 cover
    // every split between vector groups and scalar tail.
    for (std::size_t blocks = 0; blocks <= 40; ++blocks) {
        const std::vector<std::uint8_t> plain = test::RandomBytes(blocks * 16, static_cast<std::uint32_t>(blocks));
        std::vector<std::uint8_t> fast = plain;
        std::vector<std::uint8_t> portable = plain;
        cipher.Apply(fast.data(), fast.size());
        cipher.ApplyPortable(portable.data(), portable.size());
        ASSERT_EQ(fast, portable) << blocks << " blocks";
        // A nonempty result equal to its input would mean nothing was transformed.
        if (blocks > 0) {
            ASSERT_NE(fast, plain);
        }
    }
}

TEST(PackageCipherApply, LeavesATrailingPartialBlockAlone)
{
    PackageCipher cipher;
    cipher.SetKey(0x11111110);
    // 17 whole blocks (272 bytes) plus 5 loose bytes. Only the first 272 bytes may change.
    std::vector<std::uint8_t> data = test::RandomBytes(16 * 17 + 5, 7);
    const std::vector<std::uint8_t> before = data;
    cipher.Apply(data.data(), data.size());
    EXPECT_NE(std::vector<std::uint8_t>(data.begin(), data.begin() + 16 * 17),
              std::vector<std::uint8_t>(before.begin(), before.begin() + 16 * 17));
    EXPECT_EQ(std::vector<std::uint8_t>(data.end() - 5, data.end()),
              std::vector<std::uint8_t>(before.end() - 5, before.end()));
}

}  // namespace
}  // namespace quorfw
