/*
 * Tests the paged and single-block read and write commands that go to the unit, run against a
 * CommandTestBench that simulates the unit's store and records every request it receives. Each
 * test builds a fresh bench and adjusts its store: records per page, answer codes per selector,
 * dropped answers or the unit version. It then calls one read or write function on bench.session
 * and checks both the result and the requests the bench saw. Request counts are the main evidence
 * for the retry and stop rules: a missing or unaccepted answer is sent again, four attempts in all
 * for a single block, and a refusal ends the exchange after one request.
 */
#include "bus/BusCommandCodes.h"
#include "userdata/DataBlockCommands.h"
#include "tests/bus/CommandTestBench.h"

#include <gtest/gtest.h>

namespace quorfw {
namespace {

// Deterministic payload where byte i is seed + 3 * i modulo 256, so seed 5 gives 5, 8, 11, ... and
// blocks written with different seeds can be told apart by their content.
std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + 3 * i);
    }
    return bytes;
}

TEST(CommandPagedRead, UsersArriveInTheUnitsRecordFormat)
{
    CommandTestBench bench;
    // Two records per page spreads the three stored users over page 0 (two records) and page 1
    // (one record), so the read needs a third request to reach the empty end page.
    bench.Store().recordsPerPage = 2;
    UserListRead users;
    ASSERT_TRUE(ReadUserList(bench.session, users));
    // The default unit version uses the newer record format, so every user lands in newRecords and
    // the older list stays empty.
    ASSERT_EQ(users.newRecords.size(), 3u);
    EXPECT_TRUE(users.records.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        const auto bytes = users.newRecords[i].Bytes();
        // Compares each serialized newer record with the start of the matching raw record in the
        // simulated store.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), bench.Store().users[i].begin())) << i;
    }
    EXPECT_EQ(users.newRecords[2].NameText(), "CLARA");
    // Pages 0 and 1 carry records, page 2 is the empty end; each request 28 bytes, selector 1.
    const auto reads = bench.CommandsTo(kUnitAddress, kCmdDataBlockRead);
    ASSERT_EQ(reads.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Operand1 is the page index 0, 1 and 2, and Operand2 is the selector that addresses the
        // user list.
        EXPECT_EQ(reads[i].Operand1(), i);
        EXPECT_EQ(reads[i].Operand2(), 1u);
        EXPECT_EQ(reads[i].Length(), 28);
    }
}

TEST(CommandPagedRead, OlderUnitsDeliverSixteenByteRecords)
{
    InstallationConfig config = InstallationConfig::Default();
    // 2017502 is the last version that still uses the older record format (see the RecordFormat
    // boundary test), so users arrive as 16-byte older records.
    config.unit.version = 2017502;
    CommandTestBench bench(config);
    UserListRead users;
    ASSERT_TRUE(ReadUserList(bench.session, users));
    ASSERT_EQ(users.records.size(), 3u);
    EXPECT_TRUE(users.newRecords.empty());
    EXPECT_EQ(users.records[1].NameText(), "BERT");
    // The older record's template mask is read from the stored bytes, here 0x41 for the second
    // user.
    EXPECT_EQ(users.records[1].templateMask, 0x41u);
}

TEST(CommandPagedRead, EmptyFirstPageCompletesAUserListButNotALog)
{
    CommandTestBench bench;
    bench.Store().users.clear();
    bench.Store().log.clear();
    UserListRead users;
    std::vector<LOGRECORD> log;
    // An empty user list is a valid result, so the first empty page completes the read
    // successfully.
    EXPECT_TRUE(ReadUserList(bench.session, users));
    EXPECT_TRUE(users.newRecords.empty());
    // A log read whose first page is empty reports failure, even though the unit answered
    // normally.
    EXPECT_FALSE(ReadLogList(bench.session, log));
    // Each answered at once: one request apiece.
    EXPECT_EQ(bench.CommandsTo(kUnitAddress, kCmdDataBlockRead).size(), 2u);
}

TEST(CommandPagedRead, LogRecordsAreTakenWhole)
{
    CommandTestBench bench;
    // With three records per page, the five stored log records take one page of 3 and one of 2
    // before the empty end page.
    bench.Store().recordsPerPage = 3;
    std::vector<LOGRECORD> log;
    ASSERT_TRUE(ReadLogList(bench.session, log));
    ASSERT_EQ(log.size(), 5u);
    // Log records are compared as their complete raw byte arrays, with no field decoding.
    EXPECT_EQ(log[4].bytes, bench.Store().log[4]);
}

TEST(CommandPagedRead, MissingAnswersBetweenPages)
{
    struct Case {
        std::uint32_t missing;
        bool succeeds;
    };
    // Two lost answers in a row are recovered by repeating the request, while three end the read.
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.missing);
        CommandTestBench bench;
        bench.Store().recordsPerPage = 1;
        // The answers after the first page are lost `missing` times in a row.
        for (std::uint32_t i = 0; i < c.missing; ++i) {
            // The same drop is registered once per missing answer, so `missing` requests in a row
            // go unanswered.
            bench.DropAnswers(kUnitAddress, kCmdDataBlockRead, 2);
        }
        UserListRead users;
        EXPECT_EQ(ReadUserList(bench.session, users), c.succeeds);
        // Records read before a failure stay in newRecords, so the failing case keeps the single
        // record from page 0.
        EXPECT_EQ(users.newRecords.size(), c.succeeds ? 3u : 1u);
    }
}

TEST(CommandPagedRead, RefusalEndsAReadAtOnce)
{
    CommandTestBench bench;
    // The log is read through selector 5, so refusing that selector stops the log read after its
    // first request and leaves the output empty.
    bench.Store().blockAnswerCodes[5] = kAnsRefused;
    std::vector<LOGRECORD> log;
    EXPECT_FALSE(ReadLogList(bench.session, log));
    EXPECT_EQ(bench.CommandsTo(kUnitAddress, kCmdDataBlockRead).size(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST(CommandDataBlock, EachReadSelectorFillsItsBlock)
{
    CommandTestBench bench;
    BusSession& s = bench.session;
    struct Case {
        std::uint32_t selector;
        std::size_t size;
    };
    // Each selector has a fixed block size that the buffer must match exactly; selector 4 is 33
    // bytes only on newer units.
    const Case cases[] = {
        {2, 40}, {3, 104}, {4, 33} /* a newer unit */, {8, 1}, {9, 161},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        std::vector<std::uint8_t> block(c.size);
        ASSERT_TRUE(ReadDataBlock(s, c.selector, block));
        const auto& stored = bench.Store().blocks.at(c.selector);
        ASSERT_EQ(stored.size(), block.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), block.begin()));
        // A buffer of another size is refused before anything is sent.
        const std::size_t sent = bench.CommandsTo(kUnitAddress, kCmdDataBlockRead).size();
        // One byte too many is enough for a refusal, which the unchanged request count shows
        // happens before sending.
        std::vector<std::uint8_t> wrong(c.size + 1);
        EXPECT_FALSE(ReadDataBlock(s, c.selector, wrong));
        EXPECT_EQ(bench.CommandsTo(kUnitAddress, kCmdDataBlockRead).size(), sent);
    }
    std::vector<std::uint8_t> any(40);
    // Selector 5 is not a single-block selector for ReadDataBlock, so any buffer is refused for
    // it.
    EXPECT_FALSE(ReadDataBlock(s, 5, any));
}

TEST(CommandDataBlock, OnlySelectorFourTakesAnyAnswerButARefusal)
{
    CommandTestBench bench;
    // Answer 0x81 is accepted for selector 4 but not for selector 2, where it counts as an
    // unaccepted answer and causes a retry.
    bench.Store().blockAnswerCodes[4] = 0x81;
    bench.Store().blockAnswerCodes[2] = 0x81;
    bench.Store().blockAnswerCodes[3] = kAnsRefused;
    std::array<std::uint8_t, 33> block4{};
    std::array<std::uint8_t, 40> block2{};
    std::array<std::uint8_t, 104> block3{};
    EXPECT_TRUE(ReadDataBlock(bench.session, 4, block4));
    EXPECT_FALSE(ReadDataBlock(bench.session, 2, block2));
    EXPECT_FALSE(ReadDataBlock(bench.session, 3, block3));
    const auto reads = bench.CommandsTo(kUnitAddress, kCmdDataBlockRead);
    // 4: one; 2: four attempts; 3: the refusal ends it at once.
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[0].Operand2(), 4u);
    EXPECT_EQ(reads[4].Operand2(), 2u);
    EXPECT_EQ(reads[5].Operand2(), 3u);
}

TEST(CommandDataBlock, OlderUnitsReadSeventeenBytesOfBlockTwo)
{
    InstallationConfig config = InstallationConfig::Default();
    config.unit.version = 2017502;
    CommandTestBench bench(config);
    std::array<std::uint8_t, 33> block{};
    block.fill(0xEE);
    // On older units selector 4's block is 17 bytes, so the full 33-byte buffer is refused and a
    // 17-byte view of the same buffer is accepted.
    EXPECT_FALSE(ReadDataBlock(bench.session, 4, block));
    ASSERT_TRUE(ReadDataBlock(bench.session, 4, std::span<std::uint8_t>(block).first(17)));
    const auto& stored = bench.Store().blocks.at(4);
    ASSERT_EQ(stored.size(), 17u);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), block.begin()));
    // Byte 17 keeps its 0xEE fill, which shows the read writes nothing past the 17-byte span it
    // was given.
    EXPECT_EQ(block[17], 0xEE);
}

TEST(CommandDataBlock, PageAreaIsReadPageByPage)
{
    CommandTestBench bench;
    // 1188 bytes are 512 + 512 + 164, which is three pages, followed by a fourth request that
    // returns the empty end.
    std::array<std::uint8_t, 1188> area{};
    ASSERT_TRUE(ReadPageArea(bench.session, area));
    EXPECT_EQ(area, bench.Store().pageArea);
    // Three pages and the empty end, all asked for as block 0 of selector 10.
    const auto reads = bench.CommandsTo(kUnitAddress, kCmdDataBlockRead);
    ASSERT_EQ(reads.size(), 4u);
    for (const BusMessage& read : reads) {
        EXPECT_EQ(read.Operand1(), 0u);
        EXPECT_EQ(read.Operand2(), 10u);
    }
}

TEST(CommandDataBlock, PageAreaWriteSendsThreePages)
{
    CommandTestBench bench;
    const auto area = Bytes(1188, 0x05);
    ASSERT_TRUE(WritePageArea(bench.session, std::span<const std::uint8_t, 1188>(area.data(), 1188)));
    const auto& writes = bench.Commands().BlockWrites();
    ASSERT_EQ(writes.size(), 3u);
    // The 1188-byte area is cut into 512-byte pages, leaving 164 bytes for page 2.
    const std::size_t sizes[] = {512, 512, 164};
    for (std::uint32_t page = 0; page < 3; ++page) {
        EXPECT_EQ(writes[page].selector, 10u);
        // For page writes, operand2 carries the page index, whereas page reads keep block 0 in
        // Operand1.
        EXPECT_EQ(writes[page].operand2, page);
        EXPECT_EQ(writes[page].data.size(), sizes[page]);
    }
    EXPECT_TRUE(std::equal(area.begin(), area.end(), bench.Store().pageArea.begin()));
    // Each page travels with one 0 byte after it.
    const auto requests = bench.CommandsTo(kUnitAddress, kCmdDataBlockWrite);
    ASSERT_EQ(requests.size(), 3u);
    // The request length is the 28-byte request head plus the 164 page bytes, and the byte right
    // after the page data is 0.
    EXPECT_EQ(requests[2].Length(), 28 + 164);
    EXPECT_EQ(requests[2].Data()[164], 0);
}

TEST(CommandDataBlock, PageAreaWriteStopsAtAnUnacknowledgedPage)
{
    CommandTestBench bench;
    // Four dropped answers use up all four attempts for one page; the writes show this hits page
    // 1, after page 0 was acknowledged.
    bench.DropAnswers(kUnitAddress, kCmdDataBlockWrite, 2);
    bench.DropAnswers(kUnitAddress, kCmdDataBlockWrite, 2);
    bench.DropAnswers(kUnitAddress, kCmdDataBlockWrite, 2);
    bench.DropAnswers(kUnitAddress, kCmdDataBlockWrite, 2);
    const auto area = Bytes(1188, 0x05);
    EXPECT_FALSE(WritePageArea(bench.session, std::span<const std::uint8_t, 1188>(area.data(), 1188)));
    // Page 0 once, page 1 four times, page 2 never.
    const auto& writes = bench.Commands().BlockWrites();
    // 1 + 4 = 5 writes are recorded, and the last one still targets page 1 because the write stops
    // before page 2.
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes.back().operand2, 1u);
}

TEST(CommandDataBlock, BlockWritesCheckSizeAndSelector)
{
    CommandTestBench bench;
    struct Case {
        std::uint32_t writeSelector;
        std::uint32_t readSelector;
        std::size_t size;
    };
    // For blocks 2, 3 and 4 the write selector is one above the read selector that shows the
    // result, while selectors 8 and 9 are the same for both directions.
    const Case cases[] = {{3, 2, 40}, {4, 3, 104}, {5, 4, 33}, {8, 8, 1}, {9, 9, 161}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writeSelector);
        const auto block = Bytes(c.size, static_cast<std::uint8_t>(c.writeSelector));
        ASSERT_TRUE(WriteDataBlock(bench.session, c.writeSelector, block));
        EXPECT_EQ(bench.Store().blocks.at(c.readSelector), block);
    }
    const std::size_t sent = bench.Commands().BlockWrites().size();
    // Each call breaks a rule: 41 bytes is not the size for write selector 3, selector 10 belongs
    // to WritePageArea, and selector 1 belongs to WriteUsers. No write is sent for any of them.
    EXPECT_FALSE(WriteDataBlock(bench.session, 3, Bytes(41, 0)));
    EXPECT_FALSE(WriteDataBlock(bench.session, 10, Bytes(512, 0)));
    EXPECT_FALSE(WriteDataBlock(bench.session, 1, Bytes(18, 0)));
    EXPECT_EQ(bench.Commands().BlockWrites().size(), sent);
}

TEST(CommandDataBlock, FirstAnswerDecidesAWrite)
{
    CommandTestBench bench;
    // The unit refuses a block of the wrong size for it: 17 bytes on a newer unit.
    EXPECT_FALSE(WriteDataBlock(bench.session, 5, Bytes(17, 0)));
    // A refusal is final: one write and no repeats.
    EXPECT_EQ(bench.Commands().BlockWrites().size(), 1u);
    // Unanswered attempts are repeated, four in all.
    bench.DropAnswers(kUnitAddress, kCmdDataBlockWrite);
    EXPECT_FALSE(WriteDataBlock(bench.session, 8, Bytes(1, 0)));
    // The earlier single write plus four unanswered attempts gives 5.
    EXPECT_EQ(bench.Commands().BlockWrites().size(), 5u);
}

TEST(CommandDataBlock, UserBatchCarriesItsCount)
{
    CommandTestBench bench;
    bench.Store().users.clear();
    USERDATARECORDNEW a;
    a.userNumber = 4;
    a.extraMask = 0x21;
    USERDATARECORDNEW b;
    b.userNumber = 5;
    const std::vector<USERDATARECORDNEW> batch = {a, b};
    ASSERT_TRUE(WriteUsers(bench.session, batch));
    // An empty batch is still sent, as one write with count 0.
    ASSERT_TRUE(WriteUsers(bench.session, std::span<const USERDATARECORDNEW>{}));
    const auto& writes = bench.Commands().BlockWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].selector, 1u);
    EXPECT_EQ(writes[0].operand2, 2u);
    // Two 18-byte newer records make 36 bytes, and operand2 carries the record count 2.
    EXPECT_EQ(writes[0].data.size(), 36u);
    EXPECT_EQ(writes[1].operand2, 0u);
    ASSERT_EQ(bench.Store().users.size(), 2u);
    EXPECT_EQ(bench.Store().users[0][0], 4);
    // Byte 16 of a stored record is the low byte of the little-endian extraMask, 0x21.
    EXPECT_EQ(bench.Store().users[0][16], 0x21);
    // A batch larger than one request is refused without sending.
    const std::vector<USERDATARECORDNEW> tooMany(65);
    EXPECT_FALSE(WriteUsers(bench.session, tooMany));
    // `writes` is a reference to the bench's live list, so a size still at 2 shows the 65-record
    // batch sent nothing.
    EXPECT_EQ(writes.size(), 2u);
}

}  // namespace
}  // namespace quorfw
