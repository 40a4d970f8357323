/*
 * Tests the backup file writer and reader together with the atomic file write beneath them. Sets
 * of unit blocks and users are built in memory, written with WriteBackupFile or BackupFileBytes,
 * then read back with ReadBackupFile or ReadBackupBytes, whose outcome, user slots and trace lines
 * are checked. BackupDifference then names what a read-back set lacks. FileBuilder assembles
 * hand-made files as a format byte followed by blocks, each a little-endian tag, a little-endian
 * length and data, so the reader's rules on cut, malformed and oversized blocks can be driven case
 * by case. The AtomicFileWrite tests change process-wide state (file size limit, SIGXFSZ handler,
 * umask, working folder, standard output) around the call under test.
 */
#include "userdata/BackupFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "tests/support/BackupCutCheck.h"
#include "tests/support/ScratchFolder.h"
#include "base/AtomicFileWrite.h"
#include "userdata/BackupComparison.h"

namespace quorfw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives each unit block distinct, position-dependent bytes, so a block swapped or shifted on its
// way through a file is caught. The sum wraps modulo 256: seed 1 gives 1, 8, 15, … and at i = 37
// gives 1 + 259 = 260, stored as 4.
template <std::size_t N>
void FillPattern(std::array<std::uint8_t, N>& block, std::uint8_t seed)
{
    for (std::size_t i = 0; i < N; ++i) {
        block[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
}

// Builds a template buffer for slot from dataLength patterned bytes. The buffer carries a 3-byte
// head before the data, so 500 data bytes become a 503-byte buffer. Its first two bytes hold the
// whole buffer length and the third holds the slot, as FileBuilder::Tmpl writes them.
TemplateBuffer Template(unsigned slot, std::size_t dataLength, std::uint8_t seed)
{
    Bytes data(dataLength);
    for (std::size_t i = 0; i < dataLength; ++i) {
        // XOR with i * 13 cut to a byte; seed 0x11 at i = 2 gives 0x11 ^ 0x1A = 0x0B.
        data[i] = static_cast<std::uint8_t>(seed ^ (i * 13));
    }
    return *MakeTemplateBuffer(slot, data);
}

// byte1 follows the user number (user 3 gives 0xA3), so a record read back under the wrong number
// shows. The caller keeps name within the record's name array; "0123456789" fills it.
USERDATARECORDNEW NewRecord(std::uint8_t userNumber, std::uint32_t templateMask, std::uint16_t extraMask,
                            std::string_view name)
{
    USERDATARECORDNEW record;
    record.userNumber = userNumber;
    record.byte1 = static_cast<std::uint8_t>(0xA0 + userNumber);
    record.templateMask = templateMask;
    record.extraMask = extraMask;
    std::copy(name.begin(), name.end(), record.name.begin());
    return record;
}

// A user as a newer unit delivers it: only recordNew is set, and the caller fills templates slot
// by slot.
USERDATAWITHFINGER NewUser(std::uint8_t userNumber, std::uint32_t templateMask, std::uint16_t extraMask,
                           std::string_view name)
{
    USERDATAWITHFINGER user;
    user.recordNew = NewRecord(userNumber, templateMask, extraMask, name);
    return user;
}

// A user as an older unit delivers it: the older record is parsed from the bytes of a newer record
// built with extra mask 0, so both share user number, byte1, template mask and name.
USERDATAWITHFINGER OldUser(std::uint8_t userNumber, std::uint32_t templateMask, std::string_view name)
{
    USERDATAWITHFINGER user;
    const auto bytes = NewRecord(userNumber, templateMask, 0, name).Bytes();
    user.record = *USERDATARECORD::Read(bytes);
    return user;
}

// Unit blocks of both widths with distinct seeds and no users; the sets built below start from
// here.
UserDataSet BlocksOnly()
{
    UserDataSet set;
    FillPattern(set.unitBlock1, 1);
    FillPattern(set.unitBlock2Short, 2);
    FillPattern(set.unitBlock2Long, 3);
    FillPattern(set.unitBlock3, 4);
    FillPattern(set.unitBlock4, 5);
    FillPattern(set.unitBlock9, 6);
    FillPattern(set.unitBlock10, 7);
    return set;
}

// Three users of a newer unit: templates in slots 0-9, 10-14 and 15-19, one without any
// template bit (not written), one whose name fills all ten bytes.
UserDataSet NewerUnitSet()
{
    UserDataSet set = BlocksOnly();
    auto first = NewUser(3, 0x09, 0x0000, "ANNA");  // slots 0 and 1
    first.templates[0] = Template(0, 500, 0x11);
    first.templates[1] = Template(1, 1300, 0x12);
    auto bare = NewUser(4, 0, 0x0400, "NOBODY");        // bit 10 of the extra mask is no slot
    auto second = NewUser(9, 0, 0x0021, "0123456789");  // slots 10 and 15
    second.templates[10] = Template(10, 1996, 0x21);
    second.templates[15] = Template(15, 40, 0x22);
    // The bare user sits between the two written users, so index 1 of a read-back set matches
    // index 2 here.
    set.users = {first, bare, second};
    return set;
}

UserDataSet OlderUnitSet()
{
    UserDataSet set = BlocksOnly();
    auto first = OldUser(1, 0x1 << 27, "BEA");  // slot 9
    first.templates[9] = Template(9, 700, 0x31);
    auto second = OldUser(2, 0x3 | (0x1 << 6), "CARL");  // slots 0 and 2
    second.templates[0] = Template(0, 10, 0x32);
    second.templates[2] = Template(2, 20, 0x33);
    set.users = {first, second};
    return set;
}

// Splits trace text at CR LF into lines without their terminators. Text after the last CR LF, such
// as a final line ended by a bare LF, fails the test rather than being dropped.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text from start up to the next CR LF, then moves start past those two
    // bytes; empty text yields no lines.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
        lines.emplace_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// Whole file contents as bytes, taken through the scratch folder's text read.
Bytes ReadBytes(const test::ScratchFolder& folder, std::string_view name)
{
    const std::string text = folder.Read(name);
    return Bytes(text.begin(), text.end());
}

// Writes the newer format, checks its layout by offsets, then reads it as a newer unit and
// compares.
TEST(BackupFile, NewerFormatRoundTripsThroughWriterAndReader)
{
    test::ScratchFolder folder;
    const UserDataSet fromUnit = NewerUnitSet();
    ASSERT_TRUE(WriteBackupFile(folder / "b.bin", fromUnit, kBackupFormatNewer));

    const Bytes file = ReadBytes(folder, "b.bin");
    // Format byte 2, then block 1's header: tag 1 and length 104, each little-endian.
    const Bytes start = {0x02, 0x01, 0x00, 0x68, 0x00};
    ASSERT_GT(file.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), file.begin()));
    // Format byte, six unit blocks, two users of 18 bytes, four templates; the bare user is left out.
    const std::size_t blocks = 1 + 4 * 6 + 104 + 33 + 40 + 1 + 161 + 1188;
    // The unit part is 1552 bytes. Each template buffer is 3 bytes longer than its data, so the
    // total is 1552 + 44 + 16 + 3848 = 5460.
    EXPECT_EQ(file.size(), blocks + 2 * (4 + 18) + 4 * 4 + 503 + 1303 + 1999 + 43);
    // The first user block's header follows the unit blocks directly: tag 5, length 18.
    EXPECT_EQ(ReadLe16(&file[blocks]), 5);
    EXPECT_EQ(ReadLe16(&file[blocks + 2]), 18);

    UserDataSet readBack;
    // true reads as a newer unit; the trace log is written into the scratch folder.
    const BackupReadResult result = ReadBackupFile(folder / "b.bin", true, readBack, folder.Path());
    EXPECT_EQ(result.outcome, BackupReadOutcome::Read);
    EXPECT_EQ(result.formatByte, 2);
    EXPECT_EQ(BackupDifference(fromUnit, readBack, kBackupFormatNewer), std::nullopt);
    ASSERT_EQ(readBack.users.size(), 2u);
    // Slot 15's 43-byte buffer is the last block of the file, so this checks the file's very end.
    EXPECT_EQ(readBack.users[1].templates[15], fromUnit.users[2].templates[15]);
    EXPECT_EQ(readBack.users[1].recordNew.extraMask, 0x0021);
    // The name's last byte is always read as the terminator.
    EXPECT_EQ(readBack.users[1].recordNew.NameText(), "012345678");
    EXPECT_EQ(readBack.unitBlock10, fromUnit.unitBlock10);

    // The writer leaves the set as it was, so it can be compared with the file afterwards.
    EXPECT_EQ(fromUnit.users[0].templates[1].size(), 1303u);
}

// The older format: format byte 1, block 2 in its 17-byte form, no blocks 9 and 10, and 16-byte
// user records.
TEST(BackupFile, OlderFormatRoundTripsForAnOlderUnit)
{
    test::ScratchFolder folder;
    const UserDataSet fromUnit = OlderUnitSet();
    ASSERT_TRUE(WriteBackupFile(folder / "old.bin", fromUnit, kBackupFormatOlder));
    const Bytes file = ReadBytes(folder, "old.bin");
    ASSERT_GT(file.size(), 200u);
    EXPECT_EQ(file[0], 1);
    EXPECT_EQ(ReadLe16(&file[1 + 4 + 104 + 2]), 17);                        // block 2 in its short form
    // Offset 181: the format byte, three 4-byte headers, 104 + 17 + 40 data bytes, block 4's
    // header and its one byte, then the user header's 2-byte tag.
    EXPECT_EQ(ReadLe16(&file[1 + 3 * 4 + 104 + 17 + 40 + 4 + 1 + 2]), 16);  // first user record after block 4

    UserDataSet readBack;
    // false reads as an older unit, which format byte 1 allows.
    const BackupReadResult result = ReadBackupFile(folder / "old.bin", false, readBack, folder.Path());
    EXPECT_EQ(result.outcome, BackupReadOutcome::Read);
    EXPECT_EQ(result.formatByte, 1);
    EXPECT_EQ(BackupDifference(fromUnit, readBack, kBackupFormatOlder), std::nullopt);
    ASSERT_EQ(readBack.users.size(), 2u);
    EXPECT_EQ(readBack.users[1].templates[2], fromUnit.users[1].templates[2]);
}

TEST(BackupFile, OlderFileIntoANewerUnitGetsTheWideBlockAndEmptyExtraMasks)
{
    const UserDataSet fromUnit = OlderUnitSet();
    // Bytes in memory; neither a file nor a trace is needed here.
    const Bytes file = BackupFileBytes(fromUnit, kBackupFormatOlder);

    UserDataSet readBack;
    // {} gives the reader no trace sink.
    EXPECT_EQ(ReadBackupBytes(file, true, readBack, {}).outcome, BackupReadOutcome::Read);
    // A newer unit gets the 17-byte block 2 at the front of its wider block, with the remaining
    // bytes zero.
    std::array<std::uint8_t, kUnitBlock2LongSize> wide{};
    std::copy(fromUnit.unitBlock2Short.begin(), fromUnit.unitBlock2Short.end(), wide.begin());
    EXPECT_EQ(readBack.unitBlock2Long, wide);
    ASSERT_EQ(readBack.users.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Each older record, except for its last byte, starts the newer record. Byte 15 of the
        // newer record is 0, and the extra mask is empty.
        const auto older = fromUnit.users[i].record.Bytes();
        const auto newer = readBack.users[i].recordNew.Bytes();
        EXPECT_TRUE(std::equal(older.begin(), older.end() - 1, newer.begin()));
        EXPECT_EQ(newer[15], 0);
        EXPECT_EQ(readBack.users[i].recordNew.extraMask, 0);
    }

    // The same file for an older unit leaves the wide form alone.
    UserDataSet older;
    // 0xEE marks the wide block, so an older-unit read that touched it would show.
    older.unitBlock2Long.fill(0xEE);
    EXPECT_EQ(ReadBackupBytes(file, false, older, {}).outcome, BackupReadOutcome::Read);
    EXPECT_EQ(older.unitBlock2Long[0], 0xEE);
}

// Builds small backup files block by block.
class FileBuilder {
public:
    // Starts every file with the format byte and the unit blocks the format needs, each filled
    // with its own tag so blocks can be told apart. Blocks 1 to 4 come in both formats, block 2
    // has 33 bytes in format 2 and 17 otherwise, and blocks 9 and 10 come only in format 2. Any
    // other format byte gets the format-1 layout.
    explicit FileBuilder(std::uint8_t format) : format_(format)
    {
        bytes_.push_back(format);
        Block(1, Bytes(104, 0x01));
        Block(2, Bytes(format == 2 ? 33 : 17, 0x02));
        Block(3, Bytes(40, 0x03));
        Block(4, Bytes(1, 0x04));
        if (format == 2) {
            Block(9, Bytes(161, 0x09));
            Block(10, Bytes(1188, 0x0A));
        }
    }
    // Appends only a 4-byte block header, tag then length, both little-endian, with no data. Used
    // for a header whose data is missing or for a file that ends on a header.
    FileBuilder& Header(std::uint16_t tag, std::uint16_t length)
    {
        bytes_.resize(bytes_.size() + 4);
        WriteLe16(&bytes_[bytes_.size() - 4], tag);
        WriteLe16(&bytes_[bytes_.size() - 2], length);
        return *this;
    }
    // The header's length is data.size() cast to 16 bits; every block built here is far shorter
    // than 65536 bytes.
    FileBuilder& Block(std::uint16_t tag, const Bytes& data)
    {
        Header(tag, static_cast<std::uint16_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    // A user block: the first 18 bytes (format 2) or 16 bytes (otherwise) of a record for user "U"
    // with every template and extra mask bit set.
    FileBuilder& User(std::uint8_t userNumber)
    {
        const auto record = NewRecord(userNumber, 0x3FFFFFFF, 0x03FF, "U").Bytes();
        return Block(5, Bytes(record.begin(), record.begin() + (format_ == 2 ? 18 : 16)));
    }
    // A template block whose data has total length (head included) and names slot.
    FileBuilder& Tmpl(unsigned slot, std::size_t total, std::uint8_t fill = 0x55)
    {
        // Fill 0x55 stays only after the 3-byte head, so total must be at least 3.
        Bytes data(total, fill);
        WriteLe16(data.data(), static_cast<std::uint16_t>(total));
        data[2] = static_cast<std::uint8_t>(slot);
        return Block(6, data);
    }
    // Appends bytes with no header, for a cut header or a hand-written block.
    FileBuilder& Raw(const Bytes& data)
    {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    // Drops count bytes from the end; count must not exceed the size built so far.
    FileBuilder& Cut(std::size_t count)
    {
        bytes_.resize(bytes_.size() - count);
        return *this;
    }
    // Returns a copy, so the builder can still be extended afterwards.
    Bytes Get() const { return bytes_; }

private:
    // Decides the user record width in User.
    std::uint8_t format_;
    Bytes bytes_;
};

// One reader rule: the file, whether it is read as a newer unit, the outcome expected, and the
// users the set must hold afterwards.
struct ReaderCase {
    const char* name;
    Bytes file;
    bool newerUnit;
    BackupReadOutcome outcome;
    // Each user kept: user number, then the slots holding a template, with the template's size.
    std::map<unsigned, std::map<unsigned, std::size_t>> users;
};

// A 300-byte template block whose length head says 299 and whose slot byte is 1. The reader drops
// it rather than filling slot 1.
Bytes LengthHeadWrong()
{
    Bytes data(300, 0x66);
    WriteLe16(data.data(), 299);
    data[2] = 1;
    return data;
}

TEST(BackupFile, ReaderRules)
{
    using O = BackupReadOutcome;
    // Under a format error, the cases expect a user to stay only when a complete header of the
    // next user block followed its templates; the user being read at the error is left out. On a
    // clean read, a user without template blocks is left out, but a user whose templates were all
    // skipped stays with no slots. Templates of 2000 bytes or more, or with a slot outside the
    // format's range, are skipped, and a later block for the same slot replaces an earlier one.
    const std::vector<ReaderCase> cases = {
        {"cut inside the first template of a user",
         FileBuilder(2).User(1).Tmpl(0, 50).User(2).Tmpl(3, 60).Cut(10).Get(),
         true,
         O::FormatError,
         {{1, {{0, 50}}}}},
        {"cut inside a later template",
         FileBuilder(2).User(1).Tmpl(0, 50).User(2).Tmpl(3, 60).Tmpl(4, 70).Cut(1).Get(),
         true,
         O::FormatError,
         {{1, {{0, 50}}}}},
        {"header of a first template without its data",
         FileBuilder(1).User(1).Tmpl(0, 50).User(2).Header(6, 40).Get(),
         false,
         O::FormatError,
         {{1, {{0, 50}}}}},
        {"header of a later template without its data",
         FileBuilder(2).User(1).Tmpl(0, 50).Header(6, 40).Get(),
         true,
         O::FormatError,
         {}},
        {"tag 2 length disagrees with the format",
         [] {
             Bytes f = FileBuilder(1).Get();
             // Block 2's length field lies after the format byte, block 1's header and its 104
             // data bytes, and block 2's 2-byte tag; 33 is the newer width placed in an older
             // file.
             WriteLe16(&f[1 + 4 + 104 + 2], 33);
             return f;
         }(),
         false,
         O::FormatError,
         {}},
        {"block 1 with another length",
         [] {
             Bytes f = FileBuilder(1).Get();
             // Block 1's length field at offset 3, set one byte short.
             WriteLe16(&f[1 + 2], 103);
             return f;
         }(),
         false,
         O::FormatError,
         {}},
        {"block 10 cut short", FileBuilder(2).Cut(1).Get(), true, O::FormatError, {}},
        {"file ends after block 4", FileBuilder(1).Get(), true, O::Read, {}},
        {"file ends after block 10", FileBuilder(2).Get(), true, O::Read, {}},
        {"user without template before another user",
         FileBuilder(2).User(1).User(2).Tmpl(5, 9).Get(),
         true,
         O::Read,
         {{2, {{5, 9}}}}},
        {"last user without template", FileBuilder(2).User(1).Tmpl(0, 9).User(2).Get(), true, O::Read, {{1, {{0, 9}}}}},
        {"user record cut short",
         FileBuilder(2).User(1).Tmpl(0, 9).User(2).Cut(3).Get(),
         true,
         O::FormatError,
         {{1, {{0, 9}}}}},
        {"header cut short after a template",
         FileBuilder(2).User(1).Tmpl(0, 9).Raw({5, 0}).Get(),
         true,
         O::FormatError,
         {}},
        {"first user header with another tag", FileBuilder(2).Block(7, Bytes(18)).Get(), true, O::FormatError, {}},
        {"template blocks of 1999, 2000 and 2003 bytes",
         FileBuilder(2).User(1).Tmpl(0, 1999).Tmpl(1, 2000).Tmpl(2, 2003).Get(),
         true,
         O::Read,
         {{1, {{0, 1999}}}}},
        {"user whose templates were all skipped for size",
         FileBuilder(2).User(1).Tmpl(0, 2003).User(2).Tmpl(1, 9).Get(),
         true,
         O::Read,
         {{1, {}}, {2, {{1, 9}}}}},
        {"later template of a slot replaces the earlier",
         FileBuilder(2).User(1).Tmpl(4, 30).Tmpl(4, 40).Get(),
         true,
         O::Read,
         {{1, {{4, 40}}}}},
        {"slot byte beyond the older format's slots",
         FileBuilder(1).User(1).Tmpl(10, 30).Tmpl(9, 20).Get(),
         true,
         O::Read,
         {{1, {{9, 20}}}}},
        {"slot byte beyond twenty slots",
         FileBuilder(2).User(1).Tmpl(20, 30).Tmpl(19, 20).Get(),
         true,
         O::Read,
         {{1, {{19, 20}}}}},
        {"length head disagrees with the block",
         FileBuilder(2).User(1).Block(6, LengthHeadWrong()).Tmpl(0, 5).Get(),
         true,
         O::Read,
         {{1, {{0, 5}}}}},
        {"template block too short for its head",
         FileBuilder(2).User(1).Block(6, {2, 0}).Block(6, {}).Get(),
         true,
         O::Read,
         {{1, {}}}},
        {"another tag after a template ends reading",
         FileBuilder(2).User(1).Tmpl(0, 9).Block(1, Bytes(3)).User(2).Tmpl(0, 9).Get(),
         true,
         O::Read,
         {{1, {{0, 9}}}}},
        {"another tag after a bare user record",
         FileBuilder(2).User(1).Block(1, Bytes(3)).Get(),
         true,
         O::FormatError,
         {}},
        {"newer file for an older unit", FileBuilder(2).User(1).Tmpl(0, 9).Get(), false, O::NewerFileForOlderUnit, {}},
        {"unknown format byte",
         [] {
             Bytes f = FileBuilder(1).Get();
             // Only the format byte changes; the blocks after it form a valid format-1 file.
             f[0] = 3;
             return f;
         }(),
         true,
         O::FormatError,
         {}},
        {"empty file", {}, true, O::FormatError, {}},
    };
    for (const ReaderCase& c : cases) {
        // Names the failing case in any message.
        SCOPED_TRACE(c.name);
        UserDataSet set;
        std::vector<std::string> trace;
        const BackupReadResult result =
            ReadBackupBytes(c.file, c.newerUnit, set, [&](std::string_view line) { trace.emplace_back(line); });
        EXPECT_EQ(result.outcome, c.outcome);
        // Rebuilds the users map from the read set, keyed by recordNew's user number, with each
        // non-empty slot and its buffer size. A user with no slot left still appears, with an
        // empty map.
        std::map<unsigned, std::map<unsigned, std::size_t>> users;
        for (const USERDATAWITHFINGER& user : set.users) {
            auto& slots = users[user.recordNew.userNumber];
            for (unsigned slot = 0; slot < kTemplateSlots; ++slot) {
                if (!user.templates[slot].empty()) {
                    slots[slot] = user.templates[slot].size();
                }
            }
        }
        EXPECT_EQ(users, c.users);
        // Every case, error or not, must end its trace with the line "Ende".
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "Ende");
    }
}

// Every cut of a whole file, in both formats: never fewer templates for a user silently,
// and a cut inside any block's data is a format error, so a restore writes nothing.
TEST(BackupFile, EveryCutReadsTheSameUsersOrIsAFormatError)
{
    // Both formats are read as a newer unit, which older files allow.
    for (const auto& [set, format] :
         {std::pair{NewerUnitSet(), kBackupFormatNewer}, std::pair{OlderUnitSet(), kBackupFormatOlder}}) {
        SCOPED_TRACE(int{format});
        const Bytes whole = BackupFileBytes(set, format);
        UserDataSet full;
        ASSERT_EQ(ReadBackupBytes(whole, true, full, {}).outcome, BackupReadOutcome::Read);
        ASSERT_EQ(full.users.size(), 2u);
        std::size_t formatErrors = 0;
        // Every proper prefix, from the empty file to one byte short of the whole.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const auto broken = CheckBackupCut(whole, full, true, size);
            // gtest streams the message only on failure, so *broken is read only when it holds a
            // value.
            EXPECT_FALSE(broken.has_value()) << *broken;
            UserDataSet cut;
            formatErrors +=
                ReadBackupBytes(std::span(whole).first(size), true, cut, {}).outcome == BackupReadOutcome::FormatError;
        }
        // Only cuts at a block's end after the unit blocks read cleanly: after the unit
        // blocks, after each user record and after each template block but the last.
        const std::size_t templateBlocks = format == kBackupFormatNewer ? 4 : 3;
        // Newer format: 5460 prefixes, of which 1 + 2 + 3 = 6 read cleanly; older format: 1 + 2 +
        // 2 = 5. The whole file is not among the sizes, which is why the last template block's end
        // is not counted.
        EXPECT_EQ(formatErrors, whole.size() - (1 + full.users.size() + templateBlocks - 1));
    }
}

TEST(BackupFile, TraceLinesGoToBackupLogWithCrLf)
{
    test::ScratchFolder folder;
    // An older file with one 16-byte user, a template for slot 0, one for slot 12, then a block 9
    // header of length 1 with its data byte.
    FileBuilder builder(1);
    builder.Block(5, [] {
        const auto record = NewRecord(7, 0x9, 0, "ANNA").Bytes();
        return Bytes(record.begin(), record.begin() + 16);
    }());
    builder.Tmpl(0, 8).Tmpl(12, 10).Raw({9, 0, 1, 0, 0});
    const Bytes file = builder.Get();
    folder.Write("t.bin", std::string(file.begin(), file.end()));

    UserDataSet set;
    // The slot-12 template gets a discard line after its header, since slot 12 lies outside the
    // older format's ten slots. The block 9 header after the templates ends reading with outcome
    // Read.
    EXPECT_EQ(ReadBackupFile(folder / "t.bin", true, set, folder.Path()).outcome, BackupReadOutcome::Read);
    const std::vector<std::string> expected = {
        " 1 Lese Satz 1 104",
        " 2 Lese Satz 2 17",
        " 3 Lese Satz 3 40",
        " 4 Lese Satz 4 1",
        " 5 Lese Satz 5 16",
        " User  ANNA 9",
        " 6 Lese Satz 6 8",
        " 7 Lese Satz 6 8",
        " 8 Lese Satz 6 10",
        " 7 Lese Satz 6 10",
        " Vorlage verworfen 10 10 12",
        " 8 Lese Satz 9 1",
        "Ende",
    };
    // The trace file in the given folder holds these lines, each ended by CR LF.
    EXPECT_EQ(Lines(folder.Read(kBackupTraceFileName)), expected);

    // A file that ends after a template reads no further header; a template header that ends
    // the file gets its header line only.
    auto traceTail = [](const Bytes& bytes) {
        UserDataSet ignored;
        std::vector<std::string> lines;
        (void)ReadBackupBytes(bytes, true, ignored, [&](std::string_view line) { lines.emplace_back(line); });
        return std::vector<std::string>(lines.end() - std::min<std::size_t>(lines.size(), 3), lines.end());
    };
    EXPECT_EQ(traceTail(FileBuilder(2).User(1).Tmpl(0, 9).Get()),
              (std::vector<std::string>{" 6 Lese Satz 6 9", " 7 Lese Satz 6 9", "Ende"}));
    EXPECT_EQ(traceTail(FileBuilder(2).User(1).Tmpl(0, 9).Header(6, 0).Get()),
              (std::vector<std::string>{" 7 Lese Satz 6 9", " 8 Lese Satz 6 0", "Ende"}));

    // A second read appends; a file that cannot be opened leaves no line.
    EXPECT_EQ(ReadBackupFile(folder / "missing.bin", true, set, folder.Path()).outcome, BackupReadOutcome::CannotOpen);
    // A folder path cannot be opened as a file either.
    EXPECT_EQ(ReadBackupFile(folder.Path(), true, set, folder.Path()).outcome, BackupReadOutcome::CannotOpen);
    EXPECT_EQ(ReadBackupFile(folder / "t.bin", true, set, folder.Path()).outcome, BackupReadOutcome::Read);
    // The appended trace now holds the lines of both successful reads and nothing from the two
    // that failed to open.
    EXPECT_EQ(Lines(folder.Read(kBackupTraceFileName)).size(), 2 * expected.size());
}

TEST(BackupFile, ReadBackDifferencesAreNamed)
{
    const UserDataSet fromUnit = NewerUnitSet();
    const Bytes file = BackupFileBytes(fromUnit, kBackupFormatNewer);
    // Reads a changed copy of the file and returns BackupDifference's message, or an empty string
    // when it finds none.
    auto differenceAfter = [&](auto change) {
        Bytes changed = file;
        change(changed);
        UserDataSet readBack;
        (void)ReadBackupBytes(changed, true, readBack, {});
        return BackupDifference(fromUnit, readBack, kBackupFormatNewer).value_or("");
    };
    // Offset 15 is byte 10 of block 1's data.
    EXPECT_EQ(differenceAfter([](Bytes& f) { f[1 + 4 + 10] ^= 1; }), "unit block 1 differs");
    // The last byte belongs to slot 15's template data.
    EXPECT_EQ(differenceAfter([](Bytes& f) { f.back() ^= 1; }), "user 9: template slot 15 differs");
    // 47 bytes are slot 15's whole block: 4 header bytes and its 43-byte buffer.
    EXPECT_EQ(differenceAfter([](Bytes& f) { f.resize(f.size() - 47); }), "user 9: template slot 15 is missing");
    // Start of user 9's header, counted back over its header and record, slot 10's block and slot
    // 15's block.
    const std::size_t secondUser = file.size() - (4 + 18 + 4 + 1999 + 4 + 43);
    EXPECT_EQ(differenceAfter([&](Bytes& f) { f.resize(secondUser); }), "user 9 is missing from the file");
    // Overwrites the first byte of user 9's record, so the file names another user there.
    EXPECT_EQ(differenceAfter([&](Bytes& f) { f[secondUser + 4] = 8; }),
              "user 9: the file holds another record in its place");

    UserDataSet extra;
    (void)ReadBackupBytes(file, true, extra, {});
    // Duplicating the last read user leaves one user more than the source set.
    extra.users.push_back(extra.users.back());
    EXPECT_EQ(BackupDifference(fromUnit, extra, kBackupFormatNewer).value_or(""),
              "the file holds more users than the unit delivered");
}

// What the format cannot carry back is no difference: a user none of whose templates could
// be read, and a template of 2000 data bytes (block 2003, skipped when read).
TEST(BackupFile, LossesTheFormatDefinesAreNoDifference)
{
    UserDataSet fromUnit = BlocksOnly();
    fromUnit.users.push_back(NewUser(1, 0, 0x0020, "NOFINGER"));  // slot 15 announced, not read
    // 2000 data bytes make a 2003-byte buffer, which the reader skips, leaving user 2 with slot 0
    // empty.
    auto big = NewUser(2, 0x1, 0, "BIG");
    big.templates[0] = Template(0, 2000, 0x44);
    fromUnit.users.push_back(big);

    UserDataSet readBack;
    EXPECT_EQ(ReadBackupBytes(BackupFileBytes(fromUnit, kBackupFormatNewer), true, readBack, {}).outcome,
              BackupReadOutcome::Read);
    // Only user 2 comes back; user 1 holds no template.
    ASSERT_EQ(readBack.users.size(), 1u);
    EXPECT_EQ(readBack.users[0].recordNew.userNumber, 2);
    EXPECT_TRUE(readBack.users[0].templates[0].empty());
    EXPECT_EQ(BackupDifference(fromUnit, readBack, kBackupFormatNewer), std::nullopt);
}

TEST(BackupFile, WriterRefusesWhatWouldNotReadBack)
{
    test::ScratchFolder folder;
    // An existing file that each refused write must leave as it was.
    folder.Write("b.bin", "earlier backup");
    UserDataSet set = NewerUnitSet();
    set.users[0].templates[1][2] = 7;  // slot byte names another slot
    const FileWriteResult wrongSlot = WriteBackupFile(folder / "b.bin", set, kBackupFormatNewer);
    EXPECT_FALSE(wrongSlot);
    EXPECT_EQ(wrongSlot.failure, "user 3: the template of slot 1 is malformed");

    set = NewerUnitSet();
    set.users[0].templates[0].pop_back();  // length head one more than the buffer
    EXPECT_FALSE(WriteBackupFile(folder / "b.bin", set, kBackupFormatNewer));
    // 3 is no known format byte.
    EXPECT_FALSE(WriteBackupFile(folder / "b.bin", NewerUnitSet(), 3));
    EXPECT_EQ(folder.Read("b.bin"), "earlier backup");
}

// Files beside the target other than the target itself.
std::vector<std::string> OtherFiles(const test::ScratchFolder& folder, std::string_view target)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        // An empty target keeps every entry, since no filename is empty.
        if (entry.path().filename() != target) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

TEST(AtomicFileWrite, AFailedWriteLeavesTheEarlierFileAndNoTemporary)
{
    test::ScratchFolder folder;
    folder.Write("b.bin", "earlier backup");

    // A disk that fills up in the middle of the file: writes past 4 KiB fail.
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // 4096 is below the 5460-byte file, so the write fails part way.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileWriteResult result = WriteBackupFile(folder / "b.bin", NewerUnitSet(), kBackupFormatNewer);
    // Restored right after the write, so the later write in this test runs without the limit.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result);
    EXPECT_NE(result.failure.find("cannot write"), std::string::npos) << result.failure;
    EXPECT_EQ(folder.Read("b.bin"), "earlier backup");
    // No temporary file is left beside the target.
    EXPECT_TRUE(OtherFiles(folder, "b.bin").empty());

    // Without the limit the same write replaces the file whole.
    ASSERT_TRUE(WriteBackupFile(folder / "b.bin", NewerUnitSet(), kBackupFormatNewer));
    // Written in full, the file equals the in-memory bytes.
    EXPECT_EQ(ReadBytes(folder, "b.bin"), BackupFileBytes(NewerUnitSet(), kBackupFormatNewer));
    EXPECT_TRUE(OtherFiles(folder, "b.bin").empty());
}

// Permission bits of path, including setuid, setgid and sticky. A failing stat fails the test, and
// the zeroed status then gives 0.
mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A socket node at path; the descriptor stays open for the test's length.
int BindSocket(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path longer than sun_path, so callers keep paths short.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind creates the socket node at the path.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
}

TEST(AtomicFileWrite, TargetsThatAreNoRegularFileAreRefusedUntouched)
{
    test::ScratchFolder folder;
    // Short names: a socket's path must fit sun_path.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const int socketFd = BindSocket(folder / "sock");
    std::filesystem::create_directory(folder / "dir");
    // A link to /dev/null is reported as a device and a link to a folder as a folder, so links are
    // judged by what they point at.
    std::filesystem::create_symlink("/dev/null", folder / "null");
    std::filesystem::create_symlink("dir", folder / "todir");
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"fifo", "is a FIFO"},   {"sock", "is a socket"},  {"dir", "is a folder"},
        {"null", "is a device"}, {"todir", "is a folder"},
    };
    const Bytes bytes = {1, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // symlink_status looks at the link itself, so a link replaced by a file would show.
        const auto before = std::filesystem::symlink_status(folder / c.name).type();
        const FileWriteResult result = WriteFileAtomically(folder / c.name, bytes);
        EXPECT_FALSE(result);
        EXPECT_NE(result.failure.find(c.says), std::string::npos) << result.failure;
        EXPECT_NE(result.failure.find("nothing was written"), std::string::npos) << result.failure;
        EXPECT_EQ(std::filesystem::symlink_status(folder / c.name).type(), before);
        // The same write through the backup writer is refused the same way.
        EXPECT_FALSE(WriteBackupFile(folder / c.name, NewerUnitSet(), kBackupFormatNewer));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "dir"));
    // The five entries made above and nothing else.
    EXPECT_EQ(OtherFiles(folder, "").size(), 5u) << "a temporary file was left";
    ::close(socketFd);
}

// Through links, relative and absolute, to an existing file and to one not yet there: the
// file named is replaced, the link stays a link.
TEST(AtomicFileWrite, ALinkIsFollowedAndStays)
{
    test::ScratchFolder folder;
    // relative resolves against the link's own folder; chain is an absolute link to relative;
    // dangling points at a file not yet there.
    const std::filesystem::path real = folder.Folder("real");
    folder.Write("real/kept.bin", "old");
    // 0640 differs from the 0600 given to new files, so whether it is kept can be seen.
    ASSERT_EQ(::chmod((real / "kept.bin").c_str(), 0640), 0);
    std::filesystem::create_symlink("real/kept.bin", folder / "relative");
    std::filesystem::create_symlink(folder / "relative", folder / "chain");
    std::filesystem::create_symlink(real / "new.bin", folder / "dangling");
    const Bytes bytes = {7, 8, 9};
    for (const char* link : {"relative", "chain", "dangling"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(WriteFileAtomically(folder / link, bytes));
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
        // Reading through the link sees the new bytes, so the file at the link's end was replaced.
        EXPECT_EQ(ReadBytes(folder, link), bytes);
    }
    EXPECT_EQ(ModeOf(real / "kept.bin"), 0640u) << "a replaced file keeps its mode";
    EXPECT_EQ(ModeOf(real / "new.bin"), 0600u) << "a new file is private";
    // Only the three links, beside real.
    EXPECT_EQ(OtherFiles(folder, "real").size(), 3u);
    std::vector<std::string> inReal;
    for (const auto& entry : std::filesystem::directory_iterator(real)) {
        inReal.push_back(entry.path().filename().string());
    }
    std::sort(inReal.begin(), inReal.end());
    // real holds just the two targets and no temporary.
    EXPECT_EQ(inReal, (std::vector<std::string>{"kept.bin", "new.bin"}));
}

// New files are 0600 whatever the umask lets through; a replaced file keeps the mode it had,
// also one wider or narrower than that.
TEST(AtomicFileWrite, NewFilesArePrivateAndReplacedFilesKeepTheirMode)
{
    test::ScratchFolder folder;
    // A umask of 0 lets every bit through, so 0600 comes from the writer and not from the mask.
    const mode_t previousMask = ::umask(0);
    const Bytes bytes = {1};
    EXPECT_TRUE(WriteFileAtomically(folder / "new.bin", bytes));
    EXPECT_EQ(ModeOf(folder / "new.bin"), 0600u);
    // Wider, narrower and read-only modes each survive a rewrite; 0400 shows that a file without
    // write permission is still replaced.
    for (const mode_t mode : {mode_t{0644}, mode_t{0400}, mode_t{0660}}) {
        ASSERT_EQ(::chmod((folder / "new.bin").c_str(), mode), 0);
        EXPECT_TRUE(WriteFileAtomically(folder / "new.bin", bytes));
        EXPECT_EQ(ModeOf(folder / "new.bin"), mode);
    }
    ::umask(previousMask);
}

TEST(AtomicFileWrite, DashWritesToStandardOutputWithoutATemporaryFile)
{
    test::ScratchFolder folder;
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    // Working in the scratch folder, so a temporary created relative to the working folder would
    // show up there.
    std::filesystem::current_path(folder.Path());
    // Standard output is pointed at the file out, and the saved copy restores it after the write.
    const int savedOut = ::dup(STDOUT_FILENO);
    const int file = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDOUT_FILENO);
    // The expected bytes, built in memory.
    const Bytes bytes = BackupFileBytes(NewerUnitSet(), kBackupFormatNewer);
    const FileWriteResult result = WriteBackupFile(kStandardOutputPath, NewerUnitSet(), kBackupFormatNewer);
    ::dup2(savedOut, STDOUT_FILENO);
    ::close(savedOut);
    ::close(file);
    std::filesystem::current_path(previousFolder);
    EXPECT_TRUE(result) << result.failure;
    EXPECT_EQ(ReadBytes(folder, "out"), bytes);
    // No file but out, so no temporary was made.
    EXPECT_EQ(OtherFiles(folder, "out").size(), 0u);
}

TEST(AtomicFileWrite, TargetsThatCannotBeWrittenAreReported)
{
    test::ScratchFolder folder;
    std::filesystem::create_directory(folder / "dir");
    const Bytes bytes = {1, 2, 3};
    // A folder as target is refused, and nothing is left beside it.
    const FileWriteResult overFolder = WriteFileAtomically(folder / "dir", bytes);
    EXPECT_FALSE(overFolder);
    EXPECT_NE(overFolder.failure.find("is a folder"), std::string::npos) << overFolder.failure;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
    EXPECT_EQ(OtherFiles(folder, "dir").size(), 0u);

    // A target inside a folder that does not exist cannot be created.
    const FileWriteResult noFolder = WriteFileAtomically(folder / "missing" / "b.bin", bytes);
    EXPECT_FALSE(noFolder);
    EXPECT_NE(noFolder.failure.find("cannot create"), std::string::npos) << noFolder.failure;
}

}  // namespace
}  // namespace quorfw
