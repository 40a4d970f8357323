#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "userdata/LogRecord.h"
#include "userdata/UserDataRecord.h"
#include "userdata/UserDataRecordNew.h"

namespace quorfw {

class BusSession;

// Reads and writes of the unit's data: the user list, the access log, the unit data
// blocks and the page area. Reads deliver into the caller's lists and blocks; when a read
// fails, they hold what answers had already delivered.

// The user list as the unit keeps it: older units deliver 16-byte records, newer ones
// 18-byte records.
struct UserListRead {
    std::vector<USERDATARECORD> records;
    std::vector<USERDATARECORDNEW> newRecords;
};

// Appends the unit's users to the list of its record format (18-byte records from version
// 2017503 on, else 16-byte). An empty list is a successful read.
[[nodiscard]] bool ReadUserList(BusSession& session, UserListRead& users);

// Appends the access log records. A log whose first answer is already empty fails.
[[nodiscard]] bool ReadLogList(BusSession& session, std::vector<LOGRECORD>& records);

// The same, telling an empty log (its first answer empty) from a read that failed.
enum class LogListRead { Read, Empty, Failed };
[[nodiscard]] LogListRead ReadLogListTelling(BusSession& session, std::vector<LOGRECORD>& records);

// The size of the block a read selector delivers: 2 (40 bytes), 3 (104), 4 (17 or 33 by
// the unit's version), 8 (1) or 9 (161); nothing for other selectors.
[[nodiscard]] std::optional<std::size_t> ReadBlockSize(const BusSession& session, std::uint32_t selector);

// One unit data block by its read selector into `block`, which must have the size
// ReadBlockSize gives (selector 4: any answer but a refusal is taken). `block` is written
// only with a whole block. Other selectors and sizes fail without sending.
[[nodiscard]] bool ReadDataBlock(BusSession& session, std::uint32_t selector, std::span<std::uint8_t> block);

// The 1188-byte page area, page by page as the unit hands them out into `area`. True when
// at least one page came.
[[nodiscard]] bool ReadPageArea(BusSession& session, std::span<std::uint8_t, 1188> area);

// One unit data block by its write selector: 3 (40 bytes), 4 (104), 5 (17 or 33), 8 (1) or
// 9 (161). A block of another size, or another selector, is refused without sending.
[[nodiscard]] bool WriteDataBlock(BusSession& session, std::uint32_t selector, std::span<const std::uint8_t> block);

// One batch of user records (possibly empty). A batch that does not fit one request is
// refused without sending.
[[nodiscard]] bool WriteUsers(BusSession& session, std::span<const USERDATARECORD> records);
[[nodiscard]] bool WriteUsers(BusSession& session, std::span<const USERDATARECORDNEW> records);

// The page area as three pages of 512, 512 and 164 bytes.
[[nodiscard]] bool WritePageArea(BusSession& session, std::span<const std::uint8_t, 1188> area);

}  // namespace quorfw
