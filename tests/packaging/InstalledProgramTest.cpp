// The installed copy: the build is installed into a scratch prefix with cmake --install and
// the program runs from there, where it has no language files beside it and must find them
// in share/quorfwupdate. The installed program is a process of its own, so its simulated
// installation runs in real time: the scan takes a few seconds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/StartupFiles.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "base/ProgramVersion.h"
#include "bus/ConverterHub.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

using test::ProcessResult;
using test::RunProgram;

class InstalledProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto binary = test::BuildFolder();
        ASSERT_TRUE(binary.has_value());
        scratch_ = std::make_unique<test::ScratchFolder>();
        root_ = scratch_->Path();
        (void)scratch_->Folder("home");
        (void)scratch_->Folder("packages");
        // The converters are listed from here, never from the host's /dev.
        (void)scratch_->Folder("dev");
        const ProcessResult install =
            RunProgram({QUORFW_CMAKE_COMMAND, "--install", binary->string(), "--prefix", Prefix().string()},
                       {"PATH=/usr/bin:/bin"}, root_);
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    }

    static void TearDownTestSuite() { scratch_.reset(); }

    static std::filesystem::path Prefix() { return root_ / "prefix"; }

    // The installed program with an isolated home, an empty device folder and an English
    // locale.
    static ProcessResult RunInstalled(std::vector<std::string> arguments)
    {
        std::vector<std::string> words = {(Prefix() / "bin/quorfwupdate").string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const std::string home = (root_ / "home").string();
        return RunProgram(words,
                          {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local",
                           "LANG=en_US.UTF-8", "PATH=/usr/bin:/bin",
                           std::string(ConverterHub::kDeviceFolderVariable) + "=" + (root_ / "dev").string()},
                          root_);
    }

    static inline std::unique_ptr<test::ScratchFolder> scratch_;
    static inline std::filesystem::path root_;
};

TEST_F(InstalledProgramTest, RunsFromTheInstalledPlaces)
{
    const std::filesystem::path bin = Prefix() / "bin";
    for (const char* program : {"quorfwupdate", "quorfw-sim", "qup-pack"})
        EXPECT_TRUE(std::filesystem::is_regular_file(bin / program)) << program;
    EXPECT_FALSE(std::filesystem::exists(bin / "lang")) << "nothing to find beside the installed program";
    // Every installed program has its manual page.
    for (const auto& entry : std::filesystem::directory_iterator(bin)) {
        const std::string page = entry.path().filename().string() + ".1.gz";
        EXPECT_TRUE(std::filesystem::is_regular_file(Prefix() / "share/man/man1" / page)) << page;
    }
    EXPECT_EQ(LanguageFolder(bin), Prefix() / "share/quorfwupdate/lang");
    EXPECT_EQ(HelpFilePath(bin, SelectUiLanguage("de_DE.UTF-8")), Prefix() / "share/quorfwupdate/quorFWupdateDE.html");
    EXPECT_TRUE(std::filesystem::is_regular_file(HelpFilePath(bin, SelectUiLanguage("de_DE.UTF-8"))));

    const ProcessResult version = RunInstalled({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, std::string("quorfwupdate ") + kProgramVersion + "\n");

    const ProcessResult converters = RunInstalled({"converters", "--simulate", "--json"});
    ASSERT_EQ(converters.exitCode, 0) << converters.out << converters.err;
    const nlohmann::json listed = nlohmann::json::parse(converters.out).at("converters");
    ASSERT_EQ(listed.size(), 1u) << converters.out;
    EXPECT_EQ(listed[0].at("id"), "sim") << converters.out;
}

// The installed bash completion, sourced by a bash without start-up files, completes from
// what the installed program says: its commands, a command's options, converter ids and
// the config names.
TEST_F(InstalledProgramTest, BashCompletionCompletesCommandsOptionsAndConverters)
{
    const std::filesystem::path completion = Prefix() / "share/bash-completion/completions/quorfwupdate";
    ASSERT_TRUE(std::filesystem::is_regular_file(completion));
    const struct {
        const char* words;  // the line up to the word being completed, which is the last
        const char* offers;
    } cases[] = {
        {"quorfwupdate sc", "scan"},
        {"quorfwupdate de", "device-firmware"},
        {"quorfwupdate help up", "update"},
        {"quorfwupdate --json sc", "scan"},
        {"quorfwupdate scan --ver", "--verbose"},
        {"quorfwupdate --folder /tmp restore --y", "--yes"},
        {"quorfwupdate scan --simulate --converter ''", "sim"},
        {"quorfwupdate config get Ba", "BaudRate"},
        {"quorfwupdate config se", "set"},
    };
    for (const auto& c : cases) {
        const std::string script = "source '" + completion.string() + "'; COMP_WORDS=(" + c.words +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _quorfwupdate; echo \"${COMPREPLY[*]}\"";
        const std::string home = (root_ / "home").string();
        const ProcessResult run =
            RunProgram({"/bin/bash", "--norc", "--noprofile", "-c", script},
                       {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "LANG=en_US.UTF-8",
                        "PATH=" + (Prefix() / "bin").string() + ":/usr/bin:/bin",
                        std::string(ConverterHub::kDeviceFolderVariable) + "=" + (root_ / "dev").string()},
                       root_);
        EXPECT_EQ(run.exitCode, 0) << c.words << run.err;
        EXPECT_EQ(run.out, std::string(c.offers) + "\n") << c.words << "\n" << run.err;
    }
}

TEST_F(InstalledProgramTest, ScansTheSimulatedInstallationAndLogsInEnglish)
{
    // A package for the built-in installation, built by the installed package builder.
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string folder = (root_ / "packages").string();
    const ProcessResult pack =
        RunProgram({(Prefix() / "bin/qup-pack").string(),
                    (std::filesystem::path(source) / "data/quick/demo-installation.qupm").string(),
                    folder + "/demo.qup"},
                   {"PATH=/usr/bin:/bin"}, root_);
    ASSERT_EQ(pack.exitCode, 0) << pack.err;

    const ProcessResult scan = RunInstalled({"scan", "--simulate", "--folder", folder, "--json"});
    ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err;
    const nlohmann::json result = nlohmann::json::parse(scan.out);
    EXPECT_TRUE(result.at("ok").get<bool>());
    EXPECT_EQ(result.at("modules").size(), 3u) << scan.out;

    // The update log holds the scan's first entry in the English text, which the installed
    // program could only have read from its installed language file.
    (void)SetUpUiStrings(std::filesystem::path(source) / "lang", "en_US.UTF-8");
    const std::string english = LoadUiString(kTextScanStart);
    ASSERT_FALSE(english.empty());
    const std::string log = scratch_->Read("packages/UpdateLog.txt");
    EXPECT_NE(log.find("-" + english), std::string::npos) << log;
}

}  // namespace
}  // namespace quorfw
