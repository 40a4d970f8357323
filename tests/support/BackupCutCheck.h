#pragma once

// Shared by the backup file test and its fuzz target: a valid backup file cut anywhere
// either is a format error or, cut at the end of a block, reads users the whole file holds,
// each unchanged. A cut at a block
// boundary cannot be told from a complete file, so the last user read may lack the
// templates that followed the cut, and later users are missing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/LittleEndian.h"
#include "userdata/BackupFile.h"

namespace quorfw {

// Nothing when the cut of whole (read as `full`) to cutSize bytes keeps the rule above;
// otherwise what broke it.
[[nodiscard]] inline std::optional<std::string> CheckBackupCut(std::span<const std::uint8_t> whole,
                                                               const UserDataSet& full, bool unitTakesNewerFormat,
                                                               std::size_t cutSize)
{
    UserDataSet cut;
    const BackupReadResult result = ReadBackupBytes(whole.first(cutSize), unitTakesNewerFormat, cut, {});
    if (result.outcome == BackupReadOutcome::FormatError) {
        return std::nullopt;
    }
    const std::string at = "cut to " + std::to_string(cutSize) + " bytes: ";
    if (result.outcome != BackupReadOutcome::Read) {
        return at + "neither read nor a format error";
    }
    // Only a cut at the end of a block can read cleanly; inside one, data was cut short.
    bool atBlockEnd = false;
    for (std::size_t end = 1; end + 4 <= whole.size() && end <= cutSize;) {
        end += 4 + ReadLe16(whole.data() + end + 2);
        atBlockEnd = atBlockEnd || end == cutSize;
    }
    if (!atBlockEnd) {
        return at + "read cleanly although the cut is inside a block";
    }
    if (cut.users.size() > full.users.size()) {
        return at + "more users than the whole file";
    }
    for (std::size_t i = 0; i < cut.users.size(); ++i) {
        const USERDATAWITHFINGER& got = cut.users[i];
        const USERDATAWITHFINGER& want = full.users[i];
        if (got.record.Bytes() != want.record.Bytes() || got.recordNew.Bytes() != want.recordNew.Bytes()) {
            return at + "user " + std::to_string(i) + " has another record";
        }
        const bool last = i + 1 == cut.users.size();
        for (unsigned slot = 0; slot < kTemplateSlots; ++slot) {
            const bool same = got.templates[slot] == want.templates[slot];
            if (!same && !(last && got.templates[slot].empty())) {
                return at + "user " + std::to_string(i) + " slot " + std::to_string(slot) + " differs";
            }
        }
    }
    return std::nullopt;
}

}  // namespace quorfw
