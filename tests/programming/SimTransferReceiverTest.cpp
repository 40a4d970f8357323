/*
 * Feeds SimTransferReceiver hand-built requests and checks its answer codes and what it keeps.
 * 0x17 starts a transfer, 0x18 carries a block laid out by PlanBlock, 0x19 carries the plan's end
 * operand, and 0x09 commits an archive with its CRC-32 register, length and name. Blocks come from
 * PlanTransfer, so they match what the tool sends. Damaged copies must be refused with 0x85
 * without disturbing bytes already taken.
 */
#include "tests/support/RandomBytes.h"
#include "sim/SimTransferReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "bus/Crc8.h"
#include "base/LittleEndian.h"
#include "programming/CRC_32.h"
#include "programming/DeviceContainer.h"
#include "programming/ImageCompression.h"
#include "programming/ImageConfigPatch.h"
#include "programming/TransferPlan.h"

namespace quorfw {
namespace {

BusMessage Request(std::uint8_t command, std::uint32_t op1, std::uint32_t op2, std::span<const std::uint8_t> data,
                   std::size_t extra = 0)
{
    BusMessage m;
    // The declared length is 27 plus the data, plus extra bytes that are counted but not written.
    m.SetLength(static_cast<std::uint16_t>(27 + data.size() + extra));
    m.SetCommand(command);
    m.SetOperand1(op1);
    m.SetOperand2(op2);
    std::copy(data.begin(), data.end(), m.Data());
    return m;
}

BusMessage Start(const std::string& name, std::uint32_t blocks, std::uint32_t type = 0x40000000)
{
    // A start request carries the name with a NUL terminator, while Commit sends it without one.
    std::vector<std::uint8_t> data(name.begin(), name.end());
    data.push_back(0);
    // operand1 is the block count, and operand2 the transfer type, 0x40000000 unless given.
    return Request(0x17, blocks, type, data);
}

BusMessage Block(const TransferPlan& plan, std::uint32_t number, std::size_t offset, std::uint32_t bit30 = 0x40000000)
{
    const BlockRequest b = PlanBlock(plan, number, offset);
    // bit30 is ORed into the planned operand2; an archive block plans operand2 as 0, so it goes
    // out as 0x40000000.
    return Request(0x18, b.operand1, b.operand2 | bit30, b.data);
}

BusMessage Commit(const std::string& name, std::uint32_t crcRegister, std::uint32_t length)
{
    return Request(0x09, crcRegister, length, std::vector<std::uint8_t>(name.begin(), name.end()));
}

using test::RandomBytes;

std::uint8_t Code(SimTransferReceiver& r, const BusMessage& m)
{
    const auto answer = r.OnRequest(m);
    // A request the receiver leaves unanswered gives 0, which matches none of the codes the tests
    // expect.
    return answer ? answer->code : 0;
}

// Sends a whole archive the way the tool plans it and commits it.
std::optional<SimTransferReceiver::Answer> SendArchive(SimTransferReceiver& r, std::span<const std::uint8_t> image)
{
    const std::string name = "/tmp/update.tgz";
    // With unit type 2, archive blocks carry 800 bytes each.
    const auto plan = PlanTransfer({image, name, 2, 0, 0x20000000}).value();
    EXPECT_EQ(Code(r, Start(name, plan.announcedBlocks)), 0x82);
    for (std::size_t offset = 0, n = 0; offset < image.size(); offset += plan.blockSize, ++n)
        EXPECT_EQ(Code(r, Block(plan, static_cast<std::uint32_t>(n), offset)), 0x82);
    // 420 is the end operand PlanTransfer gives an archive, as TransferPlanTest checks.
    EXPECT_EQ(Code(r, Request(0x19, 420, 0, {})), 0x81);
    // The commit carries the raw CRC-32 register; CommitChecksRegisterLengthAndName shows that the
    // final checksum is refused.
    return r.OnRequest(Commit(name, CRC_32::Register(image), static_cast<std::uint32_t>(image.size())));
}

TEST(SimTransferReceiver, RefusesBlocksThatDoNotCheckOut)
{
    const auto image = RandomBytes(2000, 1);
    // 2000 bytes split into 800, 800 and 400, so the start announces 3 blocks.
    const auto plan = PlanTransfer({image, "/tmp/update.tgz", 2, 0, 0x20000000}).value();
    struct Case {
        const char* what;
        // Byte 10 of the data lies past the 4-byte leading CRC-32; an offset of 1600 skips block
        // 1's own offset of 800.
        std::function<void(BusMessage&)> damage;
    } cases[] = {
        {"data byte", [](BusMessage& m) { m.Data()[10] ^= 1; }},
        {"CRC-32", [](BusMessage& m) { m.Data()[0] ^= 1; }},
        {"operand2 of an archive", [](BusMessage& m) { m.SetOperand2(0x40000001); }},
        {"offset ahead", [](BusMessage& m) { m.SetOperand1(1600); }},
    };
    // Each case uses a fresh receiver that has taken block 0. The damaged block 1 must be answered
    // 0x85, and the 800 bytes already held must stay.
    for (const auto& c : cases) {
        SimTransferReceiver r;
        ASSERT_EQ(Code(r, Start("/tmp/update.tgz", 3)), 0x82);
        ASSERT_EQ(Code(r, Block(plan, 0, 0)), 0x82);
        BusMessage second = Block(plan, 1, 800);
        c.damage(second);
        EXPECT_EQ(Code(r, second), 0x85) << c.what;
        EXPECT_EQ(r.Received().size(), 800u) << c.what;
    }
}

TEST(SimTransferReceiver, KeypadBlocksCarryTheirCrc8AndARepeatedBlockIsTakenOnce)
{
    const auto image = RandomBytes(700, 2);
    // 700 bytes plus the 32-byte header fill to 1024, two 512-byte blocks, so the start announces
    // 2.
    const auto plan = PlanTransfer({image, "keypad", 2, 0, 0x20000000}).value();
    SimTransferReceiver r;
    ASSERT_EQ(Code(r, Start("keypad", 2)), 0x82);
    EXPECT_EQ(Code(r, Block(plan, 0, 0)), 0x82);
    EXPECT_EQ(Code(r, Block(plan, 0, 0)), 0x82);  // our answer was lost; the tool sent it again
    BusMessage wrongCrc = Block(plan, 1, 512);
    // Keypad blocks carry their CRC-8 in operand2, so flipping its low bit alone gets the block
    // refused; the correct copy is still accepted afterwards.
    wrongCrc.SetOperand2(wrongCrc.Operand2() ^ 1);
    EXPECT_EQ(Code(r, wrongCrc), 0x85);
    EXPECT_EQ(Code(r, Block(plan, 1, 512)), 0x82);
    // The repeated block 0 was answered 0x82 again, but it was counted as a duplicate rather than
    // appended.
    EXPECT_EQ(r.Count().duplicateBlocks, 1u);
    EXPECT_EQ(r.LastForm(), SimTransferReceiver::Form::Keypad);

    // The 0x19 operand must equal the plan's CRC-8 over the whole filled image; a wrong value is
    // refused and leaves the image unverified.
    EXPECT_EQ(Code(r, Request(0x19, plan.endOperand ^ 1, 0, {})), 0x85);
    EXPECT_FALSE(r.ImageVerified());
    EXPECT_EQ(Code(r, Request(0x19, plan.endOperand, 0, {})), 0x81);
    EXPECT_TRUE(r.ImageVerified());
    // Unpacked holds the filled form, with its header and fill, not the bare 700 bytes.
    EXPECT_EQ(r.Unpacked(), plan.sentImage);
}

TEST(SimTransferReceiver, CommitChecksRegisterLengthAndName)
{
    const auto image = RandomBytes(1000, 3);
    const std::string name = "/tmp/update.tgz";
    const auto plan = PlanTransfer({image, name, 2, 0, 0x20000000}).value();
    struct Case {
        const char* what;
        std::uint32_t reg, length;
        std::string name;
        // The commit is answered 0xA4 in every case; operand1 is 1 only when register, length and
        // name all match.
        std::uint32_t verified;
    } cases[] = {
        {"intact", CRC_32::Register(image), 1000, name, 1},
        {"final inversion applied", CRC_32::Checksum(image), 1000, name, 0},
        {"length", CRC_32::Register(image), 999, name, 0},
        {"name", CRC_32::Register(image), 1000, "/tmp/update.tg", 0},
    };
    for (const auto& c : cases) {
        SimTransferReceiver r;
        ASSERT_EQ(Code(r, Start(name, 2)), 0x82);
        ASSERT_EQ(Code(r, Block(plan, 0, 0)), 0x82);
        ASSERT_EQ(Code(r, Block(plan, 1, 800)), 0x82);
        const auto answer = r.OnRequest(Commit(c.name, c.reg, c.length));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, 0xA4) << c.what;
        EXPECT_EQ(answer->operand1, c.verified) << c.what;
        EXPECT_EQ(r.ImageVerified(), c.verified == 1) << c.what;
    }
}

TEST(SimTransferReceiver, UnpacksRawCompressedAndDeviceContainers)
{
    // A patched image of the second layout, so that its version can be read back.
    std::vector<std::uint8_t> image(6000);
    // Twenty varying bytes followed by thirty bytes of 0x11 in every 50 give CompressImage
    // something to shrink.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i % 50) < 20 ? i : 0x11);
    // The length word at 0x20 holds the image size, 6000.
    WriteLe32(&image[0x20], 6000);
    ModuleInfo module;
    // Patched with version 5040302, no settings and year-month 202401; each receiver must read
    // this version back after unpacking.
    ASSERT_TRUE(PatchImageConfig(image, 5040302, module, nullptr, 202401));

    SimTransferReceiver compressed;
    const PackedImage packed = CompressImage(image);
    // If compression gave up here, the first receiver would be tested on a raw image instead.
    ASSERT_TRUE(packed.compressed);
    EXPECT_EQ(SendArchive(compressed, packed.bytes).value().operand1, 1u);
    EXPECT_TRUE(compressed.WasCompressed());
    EXPECT_EQ(compressed.Unpacked(), image);
    EXPECT_EQ(compressed.ImageVersion(), 5040302u);

    SimTransferReceiver raw;
    EXPECT_EQ(SendArchive(raw, image).value().operand1, 1u);
    EXPECT_FALSE(raw.WasCompressed());
    EXPECT_EQ(raw.Unpacked(), image);
    EXPECT_EQ(raw.ImageVersion(), 5040302u);

    SimTransferReceiver device;
    // The container takes the version as 0x05040302 and 388 random settings bytes, and it is
    // packed before it travels.
    const auto container = BuildDeviceContainer(image, 0x05040302, RandomBytes(388, 4), {}).value();
    EXPECT_EQ(SendArchive(device, PackDeviceContainer(container)).value().operand1, 1u);
    EXPECT_TRUE(device.WasDeviceContainer());
    // For a device container, Unpacked yields the container itself, yet the version is still read
    // from the image inside it.
    EXPECT_EQ(device.Unpacked(), container);
    EXPECT_EQ(device.ImageVersion(), 5040302u);
}

}  // namespace
}  // namespace quorfw
