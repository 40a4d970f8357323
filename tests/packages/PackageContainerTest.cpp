/*
 * Tests DecryptPackageData, DecryptPackageDataInPlace and ReadPackageFile. A container has an
 * 8-byte short header (magic, key word) or a 12-byte long header that adds the total size,
 * followed by whole 16-byte blocks. The key word's low four bits give the padding count P, which
 * is dropped from the end of the plain text. Malformed input must fail and leave the output
 * untouched. An unknown magic must fail but copy the input verbatim. Containers come from the
 * tools' EncryptContainer or are assembled with Header.
 */
#include "packages/PackageContainer.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/LittleEndian.h"
#include "tests/packages/PackageTestSupport.h"
#include "tools/PackageWriter.h"

namespace quorfw {
namespace {

using test::Bytes;

std::vector<std::uint8_t> Header(std::uint32_t magic, std::uint32_t keyWord)
{
    // Writes the magic and the key word as little-endian 32-bit words, 8 bytes in all.
    std::vector<std::uint8_t> h(8);
    WriteLe32(h.data(), magic);
    WriteLe32(h.data() + 4, keyWord);
    return h;
}

// A short-header container around exactly the given payload blocks, with padding count P.
std::vector<std::uint8_t> ShortContainer(std::uint32_t keyMaterial, std::uint32_t padding,
                                         const std::vector<std::uint8_t>& payload)
{
    // The low four bits of the key material are replaced with the padding count, leaving the key
    // unchanged.
    std::vector<std::uint8_t> c = Header(kContainerMagicShort, (keyMaterial & 0xFFFFFFF0u) | padding);
    c.insert(c.end(), payload.begin(), payload.end());
    return c;
}

std::vector<std::uint8_t> Decrypted(const std::vector<std::uint8_t>& container)
{
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(DecryptPackageData(container, out));
    return out;
}

TEST(DecryptPackageData, PaddingCountDropsBytesFromTheEnd)
{
    const std::vector<std::uint8_t> plain = Bytes(16, 0x40);
    // 16 plain bytes need no padding, so the container is the 8-byte header plus one block.
    const std::vector<std::uint8_t> full = EncryptContainer(plain, 0x2468ACE0, ContainerHeader::Short);
    ASSERT_EQ(full.size(), 8u + 16u);
    EXPECT_EQ(Decrypted(full), plain);  // P = 0 keeps all

    std::vector<std::uint8_t> oneByte = full;
    // Setting P to 15 leaves the key alone, because bits 0-3 are not key bits. It drops 15 of the
    // 16 bytes, keeping only the first.
    WriteLe32(oneByte.data() + 4, ReadLe32(oneByte.data() + 4) | 15);  // P = 15
    EXPECT_EQ(Decrypted(oneByte), std::vector<std::uint8_t>{plain[0]});
}

TEST(DecryptPackageData, RoundTripsEveryLengthThroughTheBuilder)
{
    // Lengths 0 to 70 cover the empty case, the exact multiples 16, 32, 48 and 64, and every
    // remainder modulo 16.
    for (std::size_t length = 0; length <= 70; ++length) {
        const std::vector<std::uint8_t> plain = test::RandomBytes(length, static_cast<std::uint32_t>(length));
        for (const ContainerHeader header : {ContainerHeader::Short, ContainerHeader::Long}) {
            const std::vector<std::uint8_t> container = EncryptContainer(plain, 0x9ABCDEF0, header);
            ASSERT_EQ((container.size() - (header == ContainerHeader::Long ? 12 : 8)) % 16, 0u);
            ASSERT_EQ(Decrypted(container), plain) << length;
        }
    }
}

TEST(DecryptPackageData, ShortAndLongHeadersDecryptTheSame)
{
    const std::vector<std::uint8_t> payload = test::RandomBytes(48, 3);
    const std::vector<std::uint8_t> shortForm = ShortContainer(0x7777AAA0, 5, payload);
    // The long form uses the same key word (0x7777AAA0 with P = 5) and a stated size of 12 + 48 =
    // 60, so both forms must give 48 − 5 = 43 bytes.
    std::vector<std::uint8_t> longForm = Header(kContainerMagicLong, 0x7777AAA5);
    longForm.resize(12);
    WriteLe32(longForm.data() + 8, 12 + 48);
    longForm.insert(longForm.end(), payload.begin(), payload.end());

    const std::vector<std::uint8_t> plain = Decrypted(shortForm);
    EXPECT_EQ(plain.size(), 43u);
    EXPECT_EQ(Decrypted(longForm), plain);
}

TEST(DecryptPackageData, LongHeaderLengthMustMatchTheBytesPresent)
{
    // 40 bytes pad to 48, so the stated size is 60. One extra byte makes 61 bytes present, which
    // must be refused.
    std::vector<std::uint8_t> container = EncryptContainer(Bytes(40, 1), 0x13572460, ContainerHeader::Long);
    const std::vector<std::uint8_t> sentinel = {0xEE};
    std::vector<std::uint8_t> out = sentinel;

    container.push_back(0);
    EXPECT_FALSE(DecryptPackageData(container, out));
    EXPECT_EQ(out, sentinel);  // untouched

    container.pop_back();
    EXPECT_TRUE(DecryptPackageData(container, out));
    EXPECT_EQ(out, Bytes(40, 1));
}

TEST(DecryptPackageData, UnknownMagicGivesFalseAndAnExactCopy)
{
    for (const std::vector<std::uint8_t>& input :
         {Header(0xAB980003, 0x12345678), Header(0x0100000A, 0), std::vector<std::uint8_t>{0x01, 0x00, 0x98}}) {
        std::vector<std::uint8_t> out = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(DecryptPackageData(input, out));
        EXPECT_EQ(out, input);
    }
}

TEST(DecryptPackageData, MalformedContainersAreRejectedWithOutputUntouched)
{
    std::vector<std::uint8_t> longTooShort = Header(kContainerMagicLong, 0);
    longTooShort.resize(11);
    std::vector<std::uint8_t> shortUnder8 = Header(kContainerMagicShort, 0);
    shortUnder8.resize(7);
    std::vector<std::uint8_t> longLengthTooBig = Header(kContainerMagicLong, 0);
    longLengthTooBig.resize(12);
    // Claims far more bytes than the 12 present.
    WriteLe32(longLengthTooBig.data() + 8, 0xFFFFFFFF);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> input;
    };
    const Case cases[] = {
        {"empty input", {}},
        {"long header under 12 bytes", longTooShort},
        {"long header claiming more bytes", longLengthTooBig},
        {"short header under 8 bytes", shortUnder8},
        {"payload not whole blocks", ShortContainer(0, 0, Bytes(17, 0))},
        {"payload of one byte", ShortContainer(0, 0, Bytes(1, 0))},
        {"padding above payload", ShortContainer(0, 1, {})},
        {"long header, padding above empty payload",
         [] {
             // Key word 3 sets P = 3. A stated size of 12 means a header with no payload, so the
             // padding exceeds the payload.
             std::vector<std::uint8_t> c = Header(kContainerMagicLong, 3);
             c.resize(12);
             WriteLe32(c.data() + 8, 12);
             return c;
         }()},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out = {0xEE};
        EXPECT_FALSE(DecryptPackageData(c.input, out)) << c.what;
        EXPECT_EQ(out, std::vector<std::uint8_t>{0xEE}) << c.what;
        // The in-place form must also fail and leave its buffer byte for byte unchanged.
        std::vector<std::uint8_t> inPlace = c.input;
        EXPECT_FALSE(DecryptPackageDataInPlace(inPlace)) << c.what;
        EXPECT_EQ(inPlace, c.input) << c.what;
    }
}

TEST(DecryptPackageData, HeaderOnlyContainerIsEmptyPlainText)
{
    std::vector<std::uint8_t> out = {1, 2, 3};
    // A header with P = 0 and no payload succeeds, and the earlier contents of out are cleared.
    EXPECT_TRUE(DecryptPackageData(Header(kContainerMagicShort, 0x12345670), out));
    EXPECT_TRUE(out.empty());
}

TEST(DecryptPackageData, KeyWordsDifferingInBitsZeroToThreeShareTheKey)
{
    const std::vector<std::uint8_t> payload = test::RandomBytes(32, 11);
    // Only the low bits differ, so the key is the same. P = 9 leaves 32 − 9 = 23 bytes, equal to
    // the first 23 bytes of the P = 0 result.
    const std::vector<std::uint8_t> p0 = Decrypted(ShortContainer(0x4D3C2B10, 0, payload));
    const std::vector<std::uint8_t> p9 = Decrypted(ShortContainer(0x4D3C2B10, 9, payload));
    ASSERT_EQ(p9.size(), 23u);
    EXPECT_EQ(std::vector<std::uint8_t>(p0.begin(), p0.begin() + 23), p9);

    // Bit 4 of the key word moves from 1 to 2, which changes key bits 28-31, so the plain text
    // differs.
    const std::vector<std::uint8_t> otherKey = Decrypted(ShortContainer(0x4D3C2B20, 0, payload));
    EXPECT_NE(otherKey, p0);
}

TEST(DecryptPackageData, InPlaceAgreesWithTheCopyingForm)
{
    for (const ContainerHeader header : {ContainerHeader::Short, ContainerHeader::Long}) {
        std::vector<std::uint8_t> buffer = EncryptContainer(test::RandomBytes(1000, 5), 0xFEDCBA90, header);
        const std::vector<std::uint8_t> copied = Decrypted(buffer);
        // On success the buffer is replaced by the plain text and equals the copying result.
        ASSERT_TRUE(DecryptPackageDataInPlace(buffer));
        EXPECT_EQ(buffer, copied);
    }
}

TEST(ReadPackageFile, ReadsDecryptsAndReportsFailures)
{
    test::ScratchFolder folder;
    const std::vector<std::uint8_t> plain = Bytes(100, 3);
    test::WriteFile(folder / "good.qup", EncryptContainer(plain, 0x31415920, ContainerHeader::Long));
    test::WriteFile(folder / "empty.qup", {});
    std::vector<std::uint8_t> truncated = EncryptContainer(plain, 0x31415920, ContainerHeader::Long);
    truncated.pop_back();
    test::WriteFile(folder / "truncated.qup", truncated);
    test::WriteFile(folder / "plain.qup", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    std::filesystem::create_directory(folder / "folder.qup");

    std::vector<std::uint8_t> out;
    EXPECT_TRUE(ReadPackageFile(folder / "good.qup", out));
    EXPECT_EQ(out, plain);

    out = {1};
    // An empty file is accepted and yields empty output.
    EXPECT_TRUE(ReadPackageFile(folder / "empty.qup", out));
    EXPECT_TRUE(out.empty());

    out = {1};
    // A long container one byte short fails. Here out is expected empty, whereas
    // DecryptPackageData alone leaves its output untouched.
    EXPECT_FALSE(ReadPackageFile(folder / "truncated.qup", out));
    EXPECT_TRUE(out.empty());

    // Eight bytes without a known magic fail, but out holds the file bytes, matching the
    // unknown-magic rule.
    EXPECT_FALSE(ReadPackageFile(folder / "plain.qup", out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));

    // A path that does not exist, a directory and an empty path must all fail.
    EXPECT_FALSE(ReadPackageFile(folder / "missing.qup", out));
    EXPECT_FALSE(ReadPackageFile(folder / "folder.qup", out));
    EXPECT_FALSE(ReadPackageFile("", out));
}

// A stray huge file in the package folder is refused before it is read (sparse here, so it
// costs no disk); one at the limit is still read.
TEST(ReadPackageFile, AFileOverTheSizeLimitIsRefusedUnread)
{
    test::ScratchFolder folder;
    // First exactly at the limit, then one byte over, reusing the same file name.
    for (const std::uint64_t size : {kMaxPackageFileBytes, kMaxPackageFileBytes + 1}) {
        test::WriteFile(folder / "big.qup", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
        // resize_file extends the file with zero bytes.
        std::filesystem::resize_file(folder / "big.qup", size);
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(ReadPackageFile(folder / "big.qup", out)) << size;
        // Not a container: a file that was read comes back as its bytes.
        EXPECT_EQ(out.size(), size > kMaxPackageFileBytes ? 0 : size) << size;
    }
}

}  // namespace
}  // namespace quorfw
