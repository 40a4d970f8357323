/*
 * Tests LoadPackageFolder, which turns the entries of one folder into UpdateFile values. Each
 * package is a SampleContent record with a chosen name, encrypted into a long-header container and
 * written into a scratch folder among decoys. The first test compares the loaded names with the
 * folder's own listing, so both the selection and the order are checked. The other tests check
 * what a display-only load keeps per format, and that a missing or empty folder gives no packages.
 */
#include "packages/PackageFolder.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/packages/PackageTestSupport.h"
#include "tools/PackageWriter.h"

namespace quorfw {
namespace {

// Builds a complete package file whose record carries `name`. The container key plays no part in
// anything these tests check.
std::vector<std::uint8_t> PackageNamed(const std::string& name, std::uint8_t format)
{
    PackageRecordContent content = test::SampleContent(format);
    content.name = name;
    return EncryptContainer(test::RecordOf(content), 0xABCDEF00, ContainerHeader::Long);
}

// Keeps the vector's order, so comparing the result with an expected list checks the order as well
// as the names.
std::vector<std::string> NamesOf(const std::vector<UpdateFile>& packages)
{
    std::vector<std::string> names;
    for (const UpdateFile& p : packages) {
        names.push_back(p.GetName());
    }
    return names;
}

TEST(LoadPackageFolder, LoadsPackageFilesOnlyInTheOrderListed)
{
    test::ScratchFolder folder;
    test::WriteFile(folder / "a.qup", PackageNamed("a", 7));
    test::WriteFile(folder / "b.QUP", PackageNamed("b", 1));
    test::WriteFile(folder / "copy-of-a.qup", PackageNamed("a", 7));  // duplicates stay
    test::WriteFile(folder / "c.qup.bak", PackageNamed("c", 7));      // wrong extension
    test::WriteFile(folder / "d.txt", PackageNamed("d", 7));
    // Eight bytes that do not decode as a package, so the file must be skipped rather than fail
    // the whole folder.
    test::WriteFile(folder / "broken.qup", {1, 2, 3, 4, 5, 6, 7, 8});  // not a package
    test::WriteFile(folder / "empty.qup", {});
    // A directory whose name has the package extension. It is neither loaded nor searched, so
    // "inner" never appears in the result.
    std::filesystem::create_directory(folder / "dir.qup");
    test::WriteFile(folder / "dir.qup" / "inner.qup", PackageNamed("inner", 7));
    // The link to a.qup is expected as an entry of its own named "a", so links to package files
    // are followed.
    std::filesystem::create_symlink(folder / "a.qup", folder / "link.qup");

    const std::vector<UpdateFile> packages = LoadPackageFolder(folder.Path());

    // The expected order is the folder's own listing order.
    std::vector<std::string> expected;
    // Directory order is unspecified, so the expectation is built from the same listing. Only the
    // entries matched here may load, and every other entry must be skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string file = entry.path().filename().string();
        if (file == "a.qup" || file == "copy-of-a.qup" || file == "link.qup") {
            expected.push_back("a");
        } else if (file == "b.QUP") {
            expected.push_back("b");
        }
    }
    EXPECT_EQ(NamesOf(packages), expected);
    // No package may come from inside dir.qup: each one's path lies directly in the scanned
    // folder.
    for (const UpdateFile& p : packages) {
        EXPECT_EQ(std::filesystem::path(p.GetPath()).parent_path(), folder.Path());
    }
}

TEST(LoadPackageFolder, LoadsForDisplayOnly)
{
    test::ScratchFolder folder;
    test::WriteFile(folder / "old.qup", PackageNamed("old", 1));
    test::WriteFile(folder / "new.qup", PackageNamed("new", 2));
    const std::vector<UpdateFile> packages = LoadPackageFolder(folder.Path());
    // Format 1 and format 2 must both load, so the difference checked below comes from the format
    // alone.
    ASSERT_EQ(packages.size(), 2u);
    for (const UpdateFile& p : packages) {
        // Format 1 leaves its images for the full reload; later formats are loaded whole.
        EXPECT_EQ(p.GetImage(6)->empty(), p.GetName() == "old") << p.GetName();
        EXPECT_EQ(p.GetVersion(6), "1.0.0.0");
        EXPECT_EQ(p.GetInfoText(), "info");
    }
}

TEST(LoadPackageFolder, MissingFolderGivesAnEmptyList)
{
    test::ScratchFolder folder;
    // Both a path that does not exist and an existing folder with nothing in it give an empty
    // list.
    EXPECT_TRUE(LoadPackageFolder(folder / "nowhere").empty());
    EXPECT_TRUE(LoadPackageFolder(folder.Path()).empty());
}

}  // namespace
}  // namespace quorfw
