/*
 * Tests for dropping package files into the package folder. CheckDroppedPackage judges one file
 * against the folder, and DropPackages copies a list and reports one text line per file. A fixture
 * writes real packages built from a manifest next to broken copies, so the verdicts come from the
 * package reader itself and not from file names alone. The results are checked against the folder
 * loader, against the replace callback and against a target folder that does not exist.
 */
#include "model/PackageDrop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "packages/PackageContainer.h"
#include "packages/PackageFolder.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/InstallationManifest.h"
#include "tests/support/ScratchFolder.h"
#include "tools/PackageManifest.h"

namespace quorfw::test {
namespace {

// Builds a package from an installation manifest named by name and returns its raw bytes as a
// string. A build failure is recorded together with its error text, and the empty bytes are
// returned so the calling test can go on.
std::string PackageBytes(const ScratchFolder& folder, const std::string& name)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(
        BuildPackageFromManifest(InstallationManifest(PackageVersions{}, name), folder.Path(), false, bytes, error))
        << error;
    return std::string(bytes.begin(), bytes.end());
}

// A source folder with good and bad files, and an empty package folder beside it.
class PackageDropTest : public ::testing::Test {
protected:
    // The lines name the files; without texts they would be empty.
    static void SetUpTestSuite() { ASSERT_TRUE(UseBuiltEnglishTexts()); }

    // Runs before each test: it writes the reader's test cases into source, one file per way a
    // drop can go right or wrong, and creates the empty packages folder.
    void SetUp() override
    {
        good = PackageBytes(source, "Good");
        other = PackageBytes(source, "Other");
        source.Write("good.qup", good);
        // An upper-case extension must be accepted like the lower-case one.
        source.Write("UPPER.QUP", other);
        // One byte flipped at the start of the encrypted record: the container still opens,
        // its contents do not parse.
        std::string damaged = good;
        damaged[kContainerLongHeaderSize + 1] = static_cast<char>(damaged[kContainerLongHeaderSize + 1] ^ 0x5A);
        source.Write("damaged.qup", damaged);
        // Only the first third of the good package, so the container ends early.
        source.Write("cut.qup", good.substr(0, good.size() / 3));
        source.Write("empty.qup", "");
        source.Write("good.txt", good);
        // The drop target has to exist; the last test uses a subfolder of it that is never
        // created.
        std::filesystem::create_directories(packages.Path());
    }

    ScratchFolder source;
    ScratchFolder packages;
    std::string good;
    std::string other;
};

TEST_F(PackageDropTest, OnlyFilesThePackageReaderTakesAreCopied)
{
    // A named pipe with the package extension. Opening it for reading would block, so the check
    // must refuse it by file type.
    ASSERT_EQ(::mkfifo((source / "fifo.qup").c_str(), 0600), 0);
    std::filesystem::create_directories(source / "folder.qup");
    struct Case {
        const char* file;
        DropVerdict verdict;
    };
    const Case cases[] = {
        {"good.qup", DropVerdict::Copy},
        {"UPPER.QUP", DropVerdict::Copy},
        {"damaged.qup", DropVerdict::Refused},
        {"cut.qup", DropVerdict::Refused},
        {"empty.qup", DropVerdict::Refused},
        // The extension decides before any byte is read.
        {"good.txt", DropVerdict::Refused},
        // Never opened: the read would wait for a writer.
        {"fifo.qup", DropVerdict::Refused},
        {"folder.qup", DropVerdict::Refused},
        {"missing.qup", DropVerdict::Refused},
    };
    for (const Case& c : cases) {
        const DroppedPackage dropped = CheckDroppedPackage(source / c.file, packages.Path());
        EXPECT_EQ(dropped.verdict, c.verdict) << c.file;
        // A refusal reason is set exactly when the verdict is Refused, and is 0 for a copy.
        EXPECT_EQ(dropped.refusal != 0, c.verdict == DropVerdict::Refused) << c.file;
        // The target is the package folder plus the dropped file's own name, worked out even for
        // files that are refused.
        EXPECT_EQ(dropped.target, packages / c.file) << c.file;
    }
    // Whatever the reader refuses, the folder loader would have left out too.
    const PackageDropOutcome outcome =
        DropPackages({source / "good.qup", source / "damaged.qup", source / "UPPER.QUP", source / "good.txt"},
                     packages.Path(), [](const std::string&) { return true; });
    EXPECT_EQ(outcome.copied, 2);
    EXPECT_FALSE(outcome.allCopied);
    // One line per dropped file in drop order, so the damaged file's line is at index 1.
    ASSERT_EQ(outcome.lines.size(), 4u);
    EXPECT_NE(outcome.lines[1].find("damaged.qup"), std::string::npos);
    EXPECT_EQ(packages.Read("good.qup"), good);
    EXPECT_FALSE(std::filesystem::exists(packages / "damaged.qup"));
    // The folder loader sees the same two packages the drop copied.
    EXPECT_EQ(LoadPackageFolder(packages.Path()).size(), 2u);
}

// A file of the same name but with other bytes is already in the folder. The callback records each
// name it is asked about and returns whatever answer holds at that moment.
TEST_F(PackageDropTest, ANameInUseIsReplacedOnlyWhenTheUserAgrees)
{
    packages.Write("good.qup", other);
    std::vector<std::string> asked;
    bool answer = false;
    const auto replace = [&](const std::string& name) {
        asked.push_back(name);
        return answer;
    };

    PackageDropOutcome outcome = DropPackages({source / "good.qup"}, packages.Path(), replace);
    // The user is asked once, with the bare file name and not the full path.
    EXPECT_EQ(asked, std::vector<std::string>{"good.qup"});
    EXPECT_EQ(outcome.copied, 0);
    EXPECT_FALSE(outcome.allCopied);
    // A refusal keeps the existing file unchanged.
    EXPECT_EQ(packages.Read("good.qup"), other);

    answer = true;
    outcome = DropPackages({source / "good.qup"}, packages.Path(), replace);
    EXPECT_EQ(outcome.copied, 1);
    EXPECT_TRUE(outcome.allCopied);
    EXPECT_EQ(packages.Read("good.qup"), good);

    // The same bytes again, or the folder's own file dropped back: nothing asked, nothing written.
    asked.clear();
    // Both drops match the target file byte for byte: the first has the same content, the second
    // is the target itself. They count as done without a copy, so allCopied stays true while
    // copied is 0.
    outcome = DropPackages({source / "good.qup", packages / "good.qup"}, packages.Path(), replace);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(outcome.copied, 0);
    EXPECT_TRUE(outcome.allCopied);
    EXPECT_EQ(packages.Read("good.qup"), good);
}

TEST_F(PackageDropTest, AFolderThatCannotTakeTheFileSaysWhyAndKeepsNoHalfFile)
{
    // A subfolder of the package folder that was never created.
    const std::filesystem::path missing = packages / "not-there";
    const PackageDropOutcome outcome =
        DropPackages({source / "good.qup"}, missing, [](const std::string&) { return true; });
    EXPECT_EQ(outcome.copied, 0);
    EXPECT_FALSE(outcome.allCopied);
    ASSERT_EQ(outcome.lines.size(), 1u);
    EXPECT_NE(outcome.lines[0].find("good.qup"), std::string::npos);
    // The failed copy neither creates the folder nor leaves a partial file behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace quorfw::test
