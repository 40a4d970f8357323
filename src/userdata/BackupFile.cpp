/*
 * Serializes a user-data set into a backup file and writes it to disk. The file is one format byte
 * followed by blocks, each a tag and a length, both little-endian 16-bit, then the block data. The
 * unit blocks come first and their set depends on the format. Each user that announces a template
 * follows with a record block and its non-empty template blocks.
 */
#include "userdata/BackupFile.h"

#include <string>

#include "base/LittleEndian.h"
#include "base/AtomicFileWrite.h"

namespace quorfw {

namespace {

// For example, a 3-byte block with tag 0x0102 gets the header bytes 02 01 03 00.
void AppendBlock(std::vector<std::uint8_t>& out, std::uint16_t tag, std::span<const std::uint8_t> data)
{
    std::uint8_t header[4];
    WriteLe16(header, tag);
    WriteLe16(header + 2, static_cast<std::uint16_t>(data.size()));
    out.insert(out.end(), header, header + 4);
    out.insert(out.end(), data.begin(), data.end());
}

// The file, or the reason it cannot be written in failure.
std::vector<std::uint8_t> BuildBackupFile(const UserDataSet& set, std::uint8_t formatByte, std::string& failure)
{
    // Any other format byte fails before any bytes are built, and the reason is returned in
    // `failure`.
    if (formatByte != kBackupFormatOlder && formatByte != kBackupFormatNewer) {
        failure = "format byte " + std::to_string(formatByte) + " is neither 1 nor 2";
        return {};
    }
    const bool newer = formatByte == kBackupFormatNewer;
    std::vector<std::uint8_t> out{formatByte};
    AppendBlock(out, UnitBlock1.tag, set.unitBlock1);
    // The newer format uses the long second block and adds blocks 9 and 10. The older one uses the
    // short block.
    if (newer) {
        AppendBlock(out, UnitBlock2.tag, set.unitBlock2Long);
    } else {
        AppendBlock(out, UnitBlock2.tag, set.unitBlock2Short);
    }
    AppendBlock(out, UnitBlock3.tag, set.unitBlock3);
    AppendBlock(out, UnitBlock4.tag, set.unitBlock4);
    if (newer) {
        AppendBlock(out, UnitBlock9.tag, set.unitBlock9);
        AppendBlock(out, UnitBlock10.tag, set.unitBlock10);
    }

    const unsigned slots = TemplateSlotCount(formatByte);
    for (const USERDATAWITHFINGER& user : set.users) {
        // Users that do not announce a template for this format are left out of the file entirely.
        if (!user.AnnouncesTemplate(formatByte)) {
            continue;
        }
        if (newer) {
            AppendBlock(out, kBackupUserTag, user.recordNew.Bytes());
        } else {
            AppendBlock(out, kBackupUserTag, user.record.Bytes());
        }
        for (unsigned slot = 0; slot < slots; ++slot) {
            const TemplateBuffer& buffer = user.templates[slot];
            if (buffer.empty()) {
                continue;
            }
            // A single malformed template fails the whole file. No partial backup is returned.
            if (!IsWellFormedTemplateBuffer(buffer, slot)) {
                failure = "user " + std::to_string(newer ? user.recordNew.userNumber : user.record.userNumber) +
                          ": the template of slot " + std::to_string(slot) + " is malformed";
                return {};
            }
            AppendBlock(out, kBackupTemplateTag, buffer);
        }
    }
    return out;
}

}  // namespace

// The failure reason is dropped, so a caller can only detect failure from the empty result.
std::vector<std::uint8_t> BackupFileBytes(const UserDataSet& set, std::uint8_t formatByte)
{
    std::string failure;
    return BuildBackupFile(set, formatByte, failure);
}

FileWriteResult WriteBackupFile(const std::filesystem::path& path, const UserDataSet& set, std::uint8_t formatByte)
{
    std::string failure;
    const std::vector<std::uint8_t> bytes = BuildBackupFile(set, formatByte, failure);
    // A built file always starts with the format byte, so an empty result can only mean failure.
    if (bytes.empty()) {
        return FileWriteResult{false, std::move(failure)};
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace quorfw
