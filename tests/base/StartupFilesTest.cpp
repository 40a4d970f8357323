/*
 * Tests the startup file helpers against throwaway folders. CopyRenamedFiles copies each help file
 * found under its "old" name over the "quorFW" name in the folder it is given. HelpFilePath and
 * LanguageFolder resolve where the help page and the lang folder are looked up for a program
 * folder. Each test writes files into a ScratchFolder, calls a helper and then reads the folder
 * back or compares the returned paths. Lookup tries the program's own folder first and then
 * share/quorfwupdate beside bin. When neither holds the help page, the path beside the program is
 * returned.
 */
#include "base/StartupFiles.h"

#include <gtest/gtest.h>

#include "base/ProgramDataFolder.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

TEST(StartupFiles, OldNamedFilesAreCopiedOverTheNewOnes)
{
    test::ScratchFolder folder;
    folder.Write("oldFWupdateDE.html", "new German help");
    // The stale target is there so the test shows that an existing file is overwritten, not
    // skipped.
    folder.Write("quorFWupdateDE.html", "stale German help");
    folder.Write("oldFWupdateEN.html", "new English help");
    CopyRenamedFiles(folder.Path());
    EXPECT_EQ(folder.Read("quorFWupdateDE.html"), "new German help");
    EXPECT_EQ(folder.Read("quorFWupdateEN.html"), "new English help");
    // The source must survive, because the helper copies rather than renames.
    EXPECT_EQ(folder.Read("oldFWupdateDE.html"), "new German help") << "copied, not moved";
}

TEST(StartupFiles, EachFailureIsIgnoredOnItsOwn)
{
    test::ScratchFolder folder;
    // The German copy cannot succeed because a directory stands at its target. The English copy
    // after it must still happen, so one failed copy does not stop the rest.
    std::filesystem::create_directory(folder / "quorFWupdateDE.html");  // a target that cannot be written
    folder.Write("oldFWupdateDE.html", "German help");
    folder.Write("oldFWupdateEN.html", "English help");
    CopyRenamedFiles(folder.Path());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "quorFWupdateDE.html"));
    EXPECT_EQ(folder.Read("quorFWupdateEN.html"), "English help");

    test::ScratchFolder empty;
    // With no source files the helper must create nothing, not even empty targets.
    CopyRenamedFiles(empty.Path());
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path())) << "no source, no target";
}

TEST(StartupFiles, HelpAndLanguageFilesLiveBesideTheProgram)
{
    EXPECT_EQ(HelpFilePath("/opt/quorfw/bin", SelectUiLanguage("de_CH.UTF-8")), "/opt/quorfw/bin/quorFWupdateDE.html");
    // French has no help page of its own, so it resolves to the English name. Neither path is
    // checked for existence here.
    EXPECT_EQ(HelpFilePath("/opt/quorfw/bin", SelectUiLanguage("fr_FR.UTF-8")), "/opt/quorfw/bin/quorFWupdateEN.html");
    EXPECT_EQ(LanguageFolder("/opt/quorfw/bin"), "/opt/quorfw/bin/lang");
    // ProgramFolder must resolve to the folder that holds this test binary.
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "test_base_startup"));
}

// A build tree keeps the files beside the program; an installed copy has them in
// share/quorfwupdate beside bin/. The program's own folder wins when both hold a file.
TEST(StartupFiles, FilesBesideTheProgramComeFirstThenTheInstalledDataFolder)
{
    test::ScratchFolder root;
    const std::filesystem::path bin = root / "bin";
    const std::filesystem::path data = root / "share/quorfwupdate";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(data / "lang");
    root.Write("share/quorfwupdate/quorFWupdateDE.html", "installed German help");
    root.Write("share/quorfwupdate/quorFWupdateEN.html", "installed English help");
    root.Write("bin/quorFWupdateEN.html", "English help beside the program");

    // bin has no lang folder yet, so the one in the installed data folder is chosen.
    EXPECT_EQ(LanguageFolder(bin), data / "lang");
    // German help exists only in the data folder, so it is found there even though bin is searched
    // first.
    EXPECT_EQ(HelpFilePath(bin, SelectUiLanguage("de_DE.UTF-8")), data / "quorFWupdateDE.html");
    // English help exists in both folders, and the copy beside the program wins.
    EXPECT_EQ(HelpFilePath(bin, SelectUiLanguage("en_GB.UTF-8")), bin / "quorFWupdateEN.html");
    EXPECT_EQ(HelpFilePath(bin, SelectUiLanguage("it_IT.UTF-8")), bin / "quorFWupdateIT.html") << "found nowhere";

    std::filesystem::create_directories(bin / "lang");
    // Once bin/lang exists it takes precedence over the data folder's lang.
    EXPECT_EQ(LanguageFolder(bin), bin / "lang");

    EXPECT_EQ(ProgramDataFolders(""), std::vector<std::filesystem::path>{""}) << "no folder: nothing guessed";
}

}  // namespace
}  // namespace quorfw
