/*
 * Builds and sends the data-block reads and writes of a BusSession's unit. Single blocks are read
 * with up to four attempts: a refusal ends at once, and any other answer or a missing one is
 * retried after an 80 ms pause until an answer brings enough bytes. The user and log lists go
 * through RunPagedRead, whose take callback appends whole records to the caller's list. Every
 * write goes through SendWrite, which sends nothing for data too long for one request and returns
 * the unit's first answer. The page area is read as long as pages keep coming, and written in
 * chunks of kPageSize.
 */
#include "userdata/DataBlockCommands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/FrameCodec.h"
#include "bus/PagedRead.h"
#include "userdata/LogRecord.h"
#include "userdata/RecordFormat.h"
#include "userdata/UnitDataBlocks.h"

namespace quorfw {

namespace {

// Shared by single-block reads and by every write.
constexpr std::uint32_t kBlockAttempts = 4;
// Bounds the page-area read to this many answers, however many pages the unit offers.
constexpr std::uint32_t kPageAreaAttempts = 11;
constexpr std::uint32_t kBlockPauseMs = 80;
constexpr std::uint32_t kPageReadPauseMs = 200;
// A write request carries one 0 byte after its data.
constexpr std::size_t kWriteOverhead = 28;
// The request length is kWriteOverhead plus the data size, so this is the most data that keeps one
// request within kMaxRequestLength.
constexpr std::size_t kMaxWriteData = kMaxRequestLength - kWriteOverhead;

// The two values are passed to TransactTimed in this order.
struct Timing {
    std::uint32_t timeoutMs;
    std::uint32_t delayMs;
};

// The block (page) number and the selector go into the request in that order; writes put the
// selector first.
void FillDataBlockRead(BusSession& session, BusMessage& request, std::uint32_t block, std::uint32_t selector)
{
    FillRequest(session.link, request, kReadRequestLength, session.link.ownAddress, session.unit.address,
                kCmdDataBlockRead, block, selector, kFlagsAnswerWanted, kKindSeedScrambled);
}

// The block data of a data-block answer: it follows the byte at payload byte 9.
std::span<const std::uint8_t> DataBlockAnswerData(const BusMessage& answer)
{
    // An empty answer stays empty instead of being cut past its end.
    const auto data = answer.DataBytes();
    return data.empty() ? data : data.subspan(1);
}

// Each write selector accepts only the size of one block, with its own timing. Selector 5 takes
// either form of block 2 whatever the unit's version. Any other selector or size gives nothing,
// and WriteDataBlock then sends nothing.
std::optional<Timing> WriteTiming(std::uint32_t selector, std::size_t size)
{
    switch (selector) {
    case 3:
        return size == UnitBlock3.size ? std::optional<Timing>({50, 50}) : std::nullopt;
    case 4:
        return size == UnitBlock1.size ? std::optional<Timing>({500, 50}) : std::nullopt;
    case 5:
        return size == kUnitBlock2ShortSize || size == kUnitBlock2LongSize ? std::optional<Timing>({50, 50})
                                                                           : std::nullopt;
    case 8:
        return size == UnitBlock4.size ? std::optional<Timing>({50, 50}) : std::nullopt;
    case 9:
        return size == UnitBlock9.size ? std::optional<Timing>({500, 50}) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// A 0x20 write: the first answer decides; only unanswered attempts are repeated.
bool SendWrite(BusSession& session, std::uint32_t selector, std::uint32_t operand2, std::span<const std::uint8_t> data,
               Timing timing, bool pauseAfterEveryAttempt)
{
    // Too much data, or a unit whose present field is zero, fails before anything is sent.
    if (data.size() > kMaxWriteData || session.unit.present == 0) {
        return false;
    }
    for (std::uint32_t attempt = 0; attempt < kBlockAttempts; ++attempt) {
        BusMessage request;
        FillRequest(session.link, request, static_cast<std::uint16_t>(kWriteOverhead + data.size()),
                    session.link.ownAddress, session.unit.address, kCmdDataBlockWrite, selector, operand2,
                    kFlagsAnswerWanted, kKindSeedScrambled);
        std::copy(data.begin(), data.end(), request.Data());
        // This trailing 0 is counted in kWriteOverhead, so the data always leaves room for it.
        request.Data()[data.size()] = 0;
        const BusMessage* answer = session.TransactTimed(request, timing.timeoutMs, timing.delayMs);
        // Any answer ends the loop: a reply other than kAnsDone is a final no and is not repeated.
        if (answer != nullptr) {
            const bool accepted = answer->Command() == kAnsDone;
            // The pause after an answer is made only when the caller asks for it, as WritePageArea
            // does.
            if (pauseAfterEveryAttempt) {
                session.clock().SleepMs(kBlockPauseMs);
            }
            return accepted;
        }
        // No answer: wait 80 ms and send again; four unanswered attempts give false.
        session.clock().SleepMs(kBlockPauseMs);
    }
    return false;
}

template <typename Record>
bool WriteUserRecords(BusSession& session, std::span<const Record> records)
{
    // The records are sent back to back. For example, three 18-byte records make 54 data bytes and
    // an 82-byte request, with the count 3 as the second operand.
    std::vector<std::uint8_t> data;
    data.reserve(records.size() * Record::kSize);
    for (const Record& record : records) {
        const auto bytes = record.Bytes();
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // An empty batch is still sent, with a count of 0; a batch beyond kMaxWriteData is refused
    // inside SendWrite.
    return SendWrite(session, kUserWriteSelector, static_cast<std::uint32_t>(records.size()), data, {50, 800}, false);
}

template <typename Record>
bool TakeRecords(std::span<const std::uint8_t> data, std::vector<Record>& into)
{
    // Whole records only: a torn record at the end is not a record.
    for (std::size_t offset = 0; offset + Record::kSize <= data.size(); offset += Record::kSize) {
        // For example, 40 bytes of 18-byte records give two records, and the last 4 bytes are
        // dropped.
        into.push_back(*Record::Read(data.subspan(offset, Record::kSize)));
    }
    // Always succeeds, so the paged read never stops because of the data it takes.
    return true;
}

}  // namespace

std::optional<std::size_t> ReadBlockSize(const BusSession& session, std::uint32_t selector)
{
    switch (selector) {
    case UnitBlock3.readSelector:
        return UnitBlock3.size;
    case UnitBlock1.readSelector:
        return UnitBlock1.size;
    case UnitBlock2.readSelector:
        // Block 2's length follows the unit's version, the same test that picks the user record
        // format.
        return UsesNewRecordFormat(session.unit.version) ? kUnitBlock2LongSize : kUnitBlock2ShortSize;
    case UnitBlock4.readSelector:
        return UnitBlock4.size;
    case UnitBlock9.readSelector:
        return UnitBlock9.size;
    default:
        return std::nullopt;
    }
}

bool ReadUserList(BusSession& session, UserListRead& users)
{
    const bool newFormat = UsesNewRecordFormat(session.unit.version);
    PagedRead read;
    read.fill = [&session](BusMessage& request, std::uint32_t block) {
        FillDataBlockRead(session, request, block, kUserListReadSelector);
    };
    read.blockAnswer = kAnsDataBlock;
    read.emptyLength = kReadRequestLength;
    read.emptyCountsAsBlock = true;
    // Picks the list by the same version test, so all records of one read land in one list.
    read.take = [&users, newFormat](std::span<const std::uint8_t> data) {
        return newFormat ? TakeRecords(data, users.newRecords) : TakeRecords(data, users.records);
    };
    return RunPagedRead(session, read);
}

LogListRead ReadLogListTelling(BusSession& session, std::vector<LOGRECORD>& records)
{
    PagedRead read;
    read.fill = [&session](BusMessage& request, std::uint32_t block) {
        FillDataBlockRead(session, request, block, kLogListReadSelector);
    };
    read.blockAnswer = kAnsDataBlock;
    read.emptyLength = kReadRequestLength;
    // Counted here so that an empty log can be told from one that did not answer.
    read.emptyCountsAsBlock = true;
    read.take = [&records](std::span<const std::uint8_t> data) { return TakeRecords(data, records); };
    if (!RunPagedRead(session, read)) {
        return LogListRead::Failed;
    }
    // The check is on the whole vector, so records already in it before the call count as Read.
    return records.empty() ? LogListRead::Empty : LogListRead::Read;
}

bool ReadLogList(BusSession& session, std::vector<LOGRECORD>& records)
{
    // Both an empty log and a failed read give false here.
    return ReadLogListTelling(session, records) == LogListRead::Read;
}

bool ReadDataBlock(BusSession& session, std::uint32_t selector, std::span<std::uint8_t> block)
{
    // An unknown selector gives nothing, which never equals a size, so it fails here without
    // sending.
    if (ReadBlockSize(session, selector) != block.size()) {
        return false;
    }
    // The 17- or 33-byte block comes back under varying codes; only a refusal says no.
    const bool anyCode = selector == UnitBlock2.readSelector;
    for (std::uint32_t attempt = 0; attempt < kBlockAttempts; ++attempt) {
        BusMessage request;
        FillDataBlockRead(session, request, 0, selector);
        // No timeout value is passed for single-block reads, only the 50 ms delay.
        const BusMessage* answer = session.TransactTimed(request, 0, 50);
        if (answer != nullptr && answer->Command() == kAnsRefused) {
            return false;
        }
        bool taken = false;
        if (answer != nullptr && (anyCode || answer->Command() == kAnsDataBlock)) {
            const auto data = DataBlockAnswerData(*answer);
            // An answer may carry more than the block; only its first block.size() bytes are kept.
            // A shorter answer is retried.
            if (data.size() >= block.size()) {
                std::copy_n(data.begin(), block.size(), block.begin());
                taken = true;
            }
        }
        // The pause also follows the successful attempt, before returning.
        session.clock().SleepMs(kBlockPauseMs);
        if (taken) {
            return true;
        }
    }
    return false;
}

bool ReadPageArea(BusSession& session, std::span<std::uint8_t, 1188> area)
{
    std::uint32_t pages = 0;
    for (std::uint32_t attempt = 0; attempt < kPageAreaAttempts; ++attempt) {
        BusMessage request;
        FillDataBlockRead(session, request, 0, UnitBlock10.readSelector);
        const BusMessage* answer = session.TransactTimed(request, 500, 50);
        if (answer != nullptr && answer->Command() == kAnsRefused) {
            return false;
        }
        std::uint32_t pageLength = 0;
        if (answer != nullptr) {
            pageLength = answer->Operand2();
            // The start is computed in 64 bits so that a large page number cannot wrap past the
            // area check.
            const std::uint64_t start = std::uint64_t{answer->Operand1()} * kPageSize;
            const auto data = DataBlockAnswerData(*answer);
            // A page outside the area, or longer than the answer, is not taken.
            if (answer->Command() == kAnsDataBlock && pageLength > 0 && start + pageLength <= kPageAreaSize &&
                pageLength <= data.size()) {
                std::copy_n(data.begin(), pageLength, area.begin() + static_cast<std::ptrdiff_t>(start));
                ++pages;
            }
        }
        session.clock().SleepMs(kPageReadPauseMs);
        // A page that was rejected but has a nonzero length does not stop the loop. Only a missing
        // answer or an empty page ends it.
        if (answer == nullptr || pageLength == 0) {
            break;
        }
    }
    // Success needs only one page taken, but a refusal returns false even after earlier pages were
    // taken.
    return pages > 0;
}

bool WriteDataBlock(BusSession& session, std::uint32_t selector, std::span<const std::uint8_t> block)
{
    const auto timing = WriteTiming(selector, block.size());
    if (!timing) {
        return false;
    }
    return SendWrite(session, selector, 0, block, *timing, false);
}

bool WriteUsers(BusSession& session, std::span<const USERDATARECORD> records)
{
    return WriteUserRecords(session, records);
}

bool WriteUsers(BusSession& session, std::span<const USERDATARECORDNEW> records)
{
    return WriteUserRecords(session, records);
}

bool WritePageArea(BusSession& session, std::span<const std::uint8_t, 1188> area)
{
    // The page index is sent as the second operand. With 512-byte pages the writes are 512, 512
    // and 164 bytes.
    for (std::uint32_t page = 0; page * kPageSize < area.size(); ++page) {
        const std::size_t start = page * kPageSize;
        const auto bytes = std::span<const std::uint8_t>(area).subspan(start, std::min(kPageSize, area.size() - start));
        // The first failed page stops the loop; the pages already sent stay written.
        if (!SendWrite(session, UnitBlock10.writeSelector, page, bytes, {500, 50}, true)) {
            return false;
        }
    }
    return true;
}

}  // namespace quorfw
