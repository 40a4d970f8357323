/*
 * Drives CProgrammUpdate against real folders. Each test writes an update file into a downloads
 * scratch folder, runs a fresh installer on a separate program scratch folder, and then inspects
 * what that folder holds. Valid files come from EncodeProgramUpdate, while RawEntry and Utf16
 * hand-build entries so a test can declare lengths or name bytes the encoder would not produce.
 * The tests pin the installer's rules: a replaced file keeps one .old copy, and any damaged entry,
 * missing marker, unsafe name or unwritable folder fails the whole install and leaves the program
 * folder untouched. The last test reads names back through ReadProgramUpdate directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/LittleEndian.h"
#include "service/CProgrammUpdate.h"
#include "serviceformats/ProgramUpdateFile.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw::test {
namespace {

// One entry with the raw name bytes given (UTF-16LE) and a declared data length.
std::string RawEntry(const std::string& nameBytes, const std::string& data, std::uint32_t dataLength)
{
    // Layout built here: a little-endian 32-bit byte count of the name, the name bytes, a
    // little-endian 32-bit data length, then the data. The declared length is taken as given, so
    // it may disagree with data.size(); for example RawEntry(Utf16("b.txt"), "BB", 3) declares 3
    // bytes but carries 2.
    std::string out;
    std::uint8_t word[4];
    WriteLe32(word, static_cast<std::uint32_t>(nameBytes.size()));
    out.append(reinterpret_cast<char*>(word), 4).append(nameBytes);
    WriteLe32(word, dataLength);
    out.append(reinterpret_cast<char*>(word), 4).append(data);
    return out;
}

// Widens each byte to a two-byte little-endian unit by appending a zero byte, so "ab" becomes
// 'a',0,'b',0. This is correct UTF-16LE only for ASCII input.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

class ProgramUpdateTest : public testing::Test {
protected:
    // Every call overwrites the same update.upd and builds a new installer, so anything carried
    // between calls in one test lives only in the program folder.
    bool Install(const std::string& fileBytes)
    {
        downloads_.Write("update.upd", fileBytes);
        CProgrammUpdate installer(program_.Path());
        return installer.Install(downloads_ / "update.upd");
    }

    // The program folder's file names, sorted.
    std::vector<std::string> ProgramFiles() const
    {
        std::vector<std::string> names;
        // Only the top level is listed, so files inside subfolders such as lang/ do not show up
        // here.
        for (const auto& entry : std::filesystem::directory_iterator(program_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder program_;
    ScratchFolder downloads_;
};

TEST_F(ProgramUpdateTest, ReplacesTheProgramKeepsOldCopiesAndAddsNewFiles)
{
    program_.Write("quorfwupdate", "version 1");
    // The old program is made executable first, and after the install the test requires the new
    // copy to have the owner execute bit too.
    std::filesystem::permissions(program_ / "quorfwupdate", std::filesystem::perms::owner_all);
    ASSERT_TRUE(Install(EncodeProgramUpdate({{"quorfwupdate", "version 2"}, {"quorfwupdateresde.lang", "de"}})));
    EXPECT_EQ(program_.Read("quorfwupdate"), "version 2");
    EXPECT_EQ(program_.Read("quorfwupdate.old"), "version 1");
    EXPECT_EQ(program_.Read("quorfwupdateresde.lang"), "de");
    EXPECT_NE(std::filesystem::status(program_ / "quorfwupdate").permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    // Twice: one ".old" per target, now holding the version replaced last.
    ASSERT_TRUE(Install(EncodeProgramUpdate({{"quorfwupdate", "version 3"}, {"quorfwupdateresde.lang", "de 3"}})));
    // The second install moves "version 2" over the earlier .old file rather than keeping a
    // numbered series. The file first added by the previous install now gets its own .old copy.
    EXPECT_EQ(program_.Read("quorfwupdate.old"), "version 2");
    EXPECT_EQ(program_.Read("quorfwupdateresde.lang.old"), "de");
    EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"quorfwupdate", "quorfwupdate.old", "quorfwupdateresde.lang",
                                                        "quorfwupdateresde.lang.old"}));
}

// Never half done: a damaged entry anywhere in the file leaves the program folder as it was.
TEST_F(ProgramUpdateTest, DamagedEntriesChangeNothing)
{
    // A valid first entry, so each case shows that damage in a later entry also keeps this good
    // one from being written.
    const std::string first = RawEntry(Utf16("a.txt"), "A", 1);
    // Builds the header: the byte 0x80 followed by a little-endian 32-bit entry count, which may
    // disagree with the entries actually appended.
    auto file = [](std::uint32_t count, const std::string& entries) {
        std::string out(1, '\x80');
        std::uint8_t word[4];
        WriteLe32(word, count);
        return out.append(reinterpret_cast<char*>(word), 4) + entries;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case damages the second entry, or the count, in one way: a 51-byte name, a zero data
    // length, data cut short of its declared length, and a count that promises a third entry that
    // never comes.
    const Case cases[] = {
        {"name length 51", file(2, first + RawEntry(std::string(51, 'n'), "B", 1))},
        {"data length 0", file(2, first + RawEntry(Utf16("b.txt"), "", 0))},
        {"data shorter than its length", file(2, first + RawEntry(Utf16("b.txt"), "BB", 3))},
        {"fewer entries than counted", file(3, first + RawEntry(Utf16("b.txt"), "B", 1))},
    };
    // The existing a.txt must keep its old text; the valid first entry would otherwise overwrite
    // it.
    program_.Write("a.txt", "old A");
    for (const Case& c : cases) {
        EXPECT_FALSE(Install(c.bytes)) << c.what;
        EXPECT_EQ(program_.Read("a.txt"), "old A") << c.what;
        // The listing also shows that the failed attempt left no .old or other extra file behind.
        EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"a.txt"}) << c.what;
    }
}

TEST_F(ProgramUpdateTest, AFileWithoutTheMarkerChangesNothing)
{
    program_.Write("quorfwupdate", "version 1");
    std::string bytes = EncodeProgramUpdate({{"quorfwupdate", "version 2"}});
    // Only the first byte changes, from 0x80 to 0x81, so the rest of the file stays well formed
    // and the marker alone decides.
    bytes[0] = '\x81';
    EXPECT_FALSE(Install(bytes));
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"quorfwupdate"});
    // A refused file is left in the downloads folder rather than deleted.
    EXPECT_TRUE(std::filesystem::exists(downloads_ / "update.upd"));
}

TEST_F(ProgramUpdateTest, NamesThatCouldLeaveTheProgramFolderAreRefused)
{
    const std::filesystem::path besideProgram = program_.Path().parent_path() / "escaped";
    // Covers parent references, both slash kinds inside a name, the bare . and .. names,
    // drive-style prefixes and an absolute path.
    const std::string hostile[] = {"../escaped", "sub/x", "sub\\x", "..", ".", "C:evil", "c:\\evil", "/escaped-quorfw"};
    for (const std::string& name : hostile) {
        // Each hostile name sits after a harmless fine.txt entry, so the refusal has to cover the
        // whole file, not just the bad entry.
        EXPECT_FALSE(Install(EncodeProgramUpdate({{"fine.txt", "ok"}, {name, "bad"}}))) << name;
    }
    // A name that hides more after a NUL is refused too, not cut short.
    EXPECT_FALSE(Install(std::string("\x80\x01\x00\x00\x00", 5) +
                         RawEntry(Utf16("ok") + std::string(2, '\0') + Utf16("/x"), "bad", 3)));
    // Both escape targets are checked: a sibling of the program folder and a path at the
    // filesystem root.
    EXPECT_FALSE(std::filesystem::exists(besideProgram));
    EXPECT_FALSE(std::filesystem::exists("/escaped-quorfw"));
    // Refused before anything is written: the plain name beside them is not installed either.
    EXPECT_TRUE(ProgramFiles().empty());
    // Nor does an entry replace a folder of the program.
    std::filesystem::create_directories(program_ / "lang");
    // A file inside lang makes the folder non-empty, and it must survive an entry named lang.
    program_.Write("lang/en.lang", "texts");
    EXPECT_FALSE(Install(EncodeProgramUpdate({{"lang", "a file"}})));
    EXPECT_EQ(program_.Read("lang/en.lang"), "texts");
    // The folder is removed again so the padded-name install below starts from an empty program
    // folder.
    std::filesystem::remove_all(program_ / "lang");
    // Trailing NULs, as a writer padding the name may leave, are fine.
    EXPECT_TRUE(
        Install(std::string("\x80\x01\x00\x00\x00", 5) + RawEntry(Utf16("pad.txt") + std::string(4, '\0'), "p", 1)));
    // The four zero bytes are two UTF-16 NUL units after pad.txt; they are dropped and the file
    // lands under the plain name.
    EXPECT_EQ(program_.Read("pad.txt"), "p");
}

TEST_F(ProgramUpdateTest, AFolderTheUserCannotWriteFailsBeforeAnythingIsTouched)
{
    program_.Write("quorfwupdate", "version 1");
    // Keeping read and execute but removing write lets the folder still be listed and read, but
    // not changed.
    std::filesystem::permissions(program_.Path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // For a user whose write access ignores the permission bits, the check would prove nothing, so
    // the permissions are restored and the test is skipped.
    if (::access(program_.Path().c_str(), W_OK) == 0) {
        std::filesystem::permissions(program_.Path(), std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this user may write any folder";
    }
    EXPECT_FALSE(Install(EncodeProgramUpdate({{"quorfwupdate", "version 2"}})));
    // Write permission comes back before the checks, so the folder ends the test as it began
    // whatever the checks find.
    std::filesystem::permissions(program_.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"quorfwupdate"});
    EXPECT_EQ(program_.Read("quorfwupdate"), "version 1");
}

TEST(ReadProgramUpdate, ReadsNamesAsUtf16)
{
    // The name holds UTF-8 bytes above 0x7F, so getting it back equal means it survived the
    // conversion to UTF-16 in the file and back.
    const ProgramUpdateContents contents = ReadProgramUpdate(EncodeProgramUpdate({{"k\xC3\xA4se.txt", "x"}}));
    ASSERT_TRUE(contents.complete);
    ASSERT_EQ(contents.entries.size(), 1u);
    EXPECT_EQ(contents.entries[0].name, "k\xC3\xA4se.txt");
    EXPECT_TRUE(contents.entries[0].nameReadable);
}

}  // namespace
}  // namespace quorfw::test
