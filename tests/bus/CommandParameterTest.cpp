/*
 * Tests the parameter-write helpers, the coupling code write, the unit configuration write and the
 * module broadcasts. Each test builds its own CommandTestBench, so recorded traffic starts empty.
 * Each call is checked twice: through the parameter writes the simulated stations decoded, and
 * through the raw requests each station received. Request length is 27 plus the value length in
 * every case here: 28 for one byte, 31 for four, 43 for sixteen, 99 for seventy-two.
 */
#include "bus/Broadcasts.h"
#include "bus/BusCommandCodes.h"
#include "bus/CouplingCode.h"
#include "bus/ModuleParameterCommands.h"
#include "bus/UnitConfiguration.h"
#include "tests/bus/CommandTestBench.h"

#include <gtest/gtest.h>

namespace quorfw {
namespace {

TEST(CommandParameter, ByteAndWordForms)
{
    CommandTestBench bench;
    // Without the final argument the byte form records frame flags 0x80; passing true, as on the
    // next line, records 0x82.
    ASSERT_TRUE(WriteModuleParameter(bench.session, kScanner, 208, 0x5C));
    ASSERT_TRUE(WriteModuleParameter(bench.session, kScanner, 256, 0x01, true));
    // The word form takes no parameter number: the write lands on number 112, and the value goes
    // out low byte first, so 0x12345678 becomes 78 56 34 12.
    ASSERT_TRUE(WriteModuleParameterWord(bench.session, kScanner, 0x12345678));
    const auto& writes = bench.Commands().ParameterWrites();
    ASSERT_EQ(writes.size(), 3u);
    // The source address is checked on the first write only.
    EXPECT_EQ(writes[0].source, 0x90000001u);
    EXPECT_EQ(writes[0].number, 208u);
    EXPECT_EQ(writes[0].frameFlags, 0x80);
    EXPECT_EQ(writes[0].value, std::vector<std::uint8_t>{0x5C});
    EXPECT_EQ(writes[1].frameFlags, 0x82);
    EXPECT_EQ(writes[2].number, 112u);
    EXPECT_EQ(writes[2].value, (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
    const auto requests = bench.CommandsTo(kScanner, kCmdParameterWrite);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Length(), 28);
    EXPECT_EQ(requests[2].Length(), 31);
    EXPECT_EQ(requests[0].Kind(), kKindPlain);
    // Parameter writes to a module carry bit 30 in operand2.
    EXPECT_EQ(requests[0].Operand2(), 0x40000000u);
}

TEST(CommandParameter, WriteIsTriedSixTimes)
{
    CommandTestBench bench;
    // Every parameter-write answer from the scanner is dropped, so each attempt goes unanswered;
    // the helper returns false after exactly six requests.
    bench.DropAnswers(kScanner, kCmdParameterWrite);
    EXPECT_FALSE(WriteModuleParameter(bench.session, kScanner, 218, 3));
    EXPECT_EQ(bench.CommandsTo(kScanner, kCmdParameterWrite).size(), 6u);
}

TEST(CommandParameter, SlotSettingsAreWrittenBackInOrder)
{
    CommandTestBench bench;
    ModuleInfo& module = bench.session.modules[1];
    module.settingsValid = 1;
    module.settingBytes = {0x11, 0x22, 0x33, 0x44};  // parameters 208, 218, 270, 256
    module.settingWord = 0xA0B0C0D0;
    ASSERT_TRUE(ApplySlotSettings(bench.session, 1));
    const auto& writes = bench.Commands().ParameterWrites();
    ASSERT_EQ(writes.size(), 5u);
    // The write order is 270, 208, 218, then the word as 112, then 256. This is not the storage
    // order of settingBytes. Only the last write uses flags 0x82, like the true byte form above.
    const std::uint32_t numbers[] = {270, 208, 218, 112, 256};
    // For the word, front() is its low byte 0xD0, because it goes out low byte first.
    const std::uint8_t values[] = {0x33, 0x11, 0x22, 0xD0, 0x44};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].station, kScanner);
        EXPECT_EQ(writes[i].number, numbers[i]);
        EXPECT_EQ(writes[i].value.front(), values[i]);
        EXPECT_EQ(writes[i].frameFlags, i == 4 ? 0x82 : 0x80);
    }
    // The word write carries all four bytes; each byte setting carries one.
    EXPECT_EQ(writes[3].value.size(), 4u);

    // Keypads, slots without saved settings and absent slots do not qualify.
    bench.session.modules[2].settingsValid = 1;
    // Slot 2 is refused even with settingsValid set. Slot 0 has no saved settings and slot 3 is
    // absent.
    EXPECT_FALSE(ApplySlotSettings(bench.session, 2));
    EXPECT_FALSE(ApplySlotSettings(bench.session, 0));
    EXPECT_FALSE(ApplySlotSettings(bench.session, 3));
    // writes is a reference to the live record, so an unchanged five shows that the refused calls
    // sent nothing.
    EXPECT_EQ(writes.size(), 5u);
}

TEST(CommandCouplingCodeOnBus, SentToTheModulesWithBits28To30)
{
    CommandTestBench bench;
    // The coupling code goes only to the two scanners, the old one first, as parameter 460 with
    // flags 0x80; no other station gets a write.
    ASSERT_TRUE(WriteCouplingCode(bench.session));
    // The code of unit serial 10030100001234, worked out by hand (see the derivation test).
    const std::vector<std::uint8_t> code = {0x0E, 0x0A, 0x3B, 0x3A, 0xA2, 0x31, 0x29, 0x01,
                                            0x91, 0x09, 0x00, 0x38, 0x90, 0x31, 0x00, 0x05};
    const auto& writes = bench.Commands().ParameterWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].station, kScannerOld);
    EXPECT_EQ(writes[1].station, kScanner);
    for (const SimParameterWrite& w : writes) {
        EXPECT_EQ(w.number, 460u);
        EXPECT_EQ(w.value, code);
        EXPECT_EQ(w.frameFlags, 0x80);
    }
    // Sixteen code bytes give 27 + 16 = 43.
    EXPECT_EQ(bench.CommandsTo(kScanner, kCmdParameterWrite)[0].Length(), 43);
}

TEST(CommandCouplingCodeOnBus, ShortSerialSendsNothing)
{
    CommandTestBench bench;
    // Thirteen digits, one fewer than the default fourteen-digit serial, make the write fail
    // before anything is sent.
    bench.session.unit.serial = "1003010000123";
    EXPECT_FALSE(WriteCouplingCode(bench.session));
    EXPECT_TRUE(bench.Commands().ParameterWrites().empty());
}

TEST(CommandUnitConfiguration, LayoutFromTheUnitBlocks)
{
    CommandTestBench bench;
    BusSession& s = bench.session;
    // The extra block is read first; the test then overwrites both the information bytes and the
    // extra block with known values.
    ASSERT_TRUE(ReadModuleInfo(s, kUnitExtraSlot));
    for (std::size_t i = 81; i <= 84; ++i) {
        s.unitInformation[i] = static_cast<std::uint8_t>(0x10 * (i - 80));  // 81:10 82:20 83:30 84:40
    }
    s.unitInformation[90] = 0x39;
    s.unitInformation[91] = 0x05;
    s.unitExtraBlock.fill(0x6E);
    ASSERT_TRUE(WriteUnitConfiguration(s));
    const auto& writes = bench.Commands().ParameterWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].station, kUnitAddress);
    // The unit write uses number 0xFFFFFFFF and flags 0x81, unlike the module writes.
    EXPECT_EQ(writes[0].number, 0xFFFFFFFFu);
    EXPECT_EQ(writes[0].frameFlags, 0x81);
    // Byte 0 is 2. Bytes 1 to 4 take information bytes 82, 83, 81, 84 in that order. Byte 5 is
    // zero, and bytes 6 and 7 copy bytes 90 and 91. The remaining 72 - 8 = 64 bytes are the extra
    // block.
    const std::vector<std::uint8_t> head = {2, 0x20, 0x30, 0x10, 0x40, 0, 0x39, 0x05};
    ASSERT_EQ(writes[0].value.size(), 72u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), writes[0].value.begin()));
    EXPECT_TRUE(
        std::all_of(writes[0].value.begin() + 8, writes[0].value.end(), [](std::uint8_t b) { return b == 0x6E; }));
    const auto request = bench.CommandsTo(kUnitAddress, kCmdParameterWrite);
    // Seventy-two value bytes give 27 + 72 = 99.
    EXPECT_EQ(request[0].Length(), 99);
    EXPECT_EQ(request[0].Operand2(), 0u);  // units get no bit 30
}

TEST(CommandBroadcasts, Command35ModuleTextAndRestart)
{
    CommandTestBench bench;
    // Each of the three modules must end up with exactly one command 35 (operand1 600) and one
    // restart (operand2 0xABCD0002); the unit gets no restart.
    BroadcastCommand35(bench.session);
    SendModuleText(bench.session, 1, u" ", true, false);
    SendModuleText(bench.session, 0, u"ok", true, true);
    // Last: the modules go down for their restart.
    RestartAllModules(bench.session);
    for (const std::uint32_t module : {kScannerOld, kScanner, kKeypad}) {
        SCOPED_TRACE(module);
        const auto restarts = bench.CommandsTo(module, kCmdRestart);
        ASSERT_EQ(restarts.size(), 1u);
        EXPECT_EQ(restarts[0].Operand2(), 0xABCD0002u);
        const auto c35 = bench.CommandsTo(module, kCmd35);
        ASSERT_EQ(c35.size(), 1u);
        EXPECT_EQ(c35[0].Operand1(), 600u);
    }
    EXPECT_TRUE(bench.CommandsTo(kUnitAddress, kCmdRestart).empty());
    // Slot 1, with the last argument false, reaches kScanner with operand1 1 and operand2 0. The
    // data starts with the space followed by a zero byte, for a length of 29.
    const auto text = bench.CommandsTo(kScanner, kCmdModuleText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].Length(), 29);
    EXPECT_EQ(text[0].Operand1(), 1u);
    EXPECT_EQ(text[0].Operand2(), 0u);
    EXPECT_EQ(text[0].Data()[0], ' ');
    EXPECT_EQ(text[0].Data()[1], 0);
    const auto flagged = bench.CommandsTo(kScannerOld, kCmdModuleText);
    ASSERT_EQ(flagged.size(), 1u);
    // Slot 0, with the last argument true, reaches kScannerOld and sets 0x10000000 in operand1 and
    // 0x80000000 in operand2.
    EXPECT_EQ(flagged[0].Operand1(), 0x10000000u);
    EXPECT_EQ(flagged[0].Operand2(), 0x80000000u);
}

}  // namespace
}  // namespace quorfw
