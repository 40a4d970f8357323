// The built programs end to end: quorfw-sim serves the default installation on a
// pseudo-terminal, quorfwupdate reaches it through the tty transport. This needs real time:
// the simulator behind a pty runs on the system clock, like hardware does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/StrictJson.h"
#include "tests/support/SimulatedInstallationFixture.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw::test {
namespace {

class CliPtyTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto binary = BuildFolder();
        ASSERT_TRUE(binary.has_value());
        binary_ = *binary;
        (void)root_.Folder("packages");
        // An isolated home: the program's settings and log files stay in here.
        const std::string home = root_.Folder("home").string();
        environment_ = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local",
                        "LANG=en_US.UTF-8", "PATH=/usr/bin:/bin"};
        simulator_ = std::make_unique<SimProcess>(std::vector<std::string>{"--pty"});
        ptyPath_ = simulator_->Path();
        ASSERT_EQ(ptyPath_.rfind("/dev/", 0), 0u) << ptyPath_;
    }

    void TearDown() override { simulator_.reset(); }

    ProcessResult RunTool(std::vector<std::string> arguments)
    {
        std::vector<std::string> words = {(binary_ / "bin/quorfwupdate").string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return RunProgram(words, environment_, root_.Path());
    }

    void AddPackage(const std::string& fileName, const std::string& manifest)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(BuildPackageFromManifest(manifest, root_.Path(), false, bytes, error)) << error;
        std::ofstream file(root_ / "packages" / fileName, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path binary_;
    ScratchFolder root_;
    std::vector<std::string> environment_;
    std::unique_ptr<SimProcess> simulator_;
    std::string ptyPath_;
};

TEST_F(CliPtyTest, ScanThenUpdateThroughAPseudoTerminal)
{
    AddPackage("p.qup", InstallationManifest(PackageVersions{"2.5.3.10", "6.4.10.0", "3.0.4.20", "1.2.0.5"}));
    const std::string converter = "tty:" + ptyPath_;
    const std::string folder = (root_ / "packages").string();

    const ProcessResult scan = RunTool({"scan", "--json", "--converter", converter, "--folder", folder});
    ASSERT_EQ(scan.exitCode, 0) << scan.out << scan.err;
    JsonError error;
    const auto parsed = StrictJson::Parse(scan.out, error);
    ASSERT_TRUE(parsed) << error.ToText() << "\n" << scan.out;
    const nlohmann::ordered_json& json = *parsed;
    EXPECT_EQ(json.value("ok", false), true);
    EXPECT_EQ(json.value("converter", ""), converter);
    ASSERT_EQ(json.value("modules", nlohmann::ordered_json::array()).size(), 3u);
    EXPECT_EQ(json["modules"][0].value("offered", false), true);
    ASSERT_TRUE(json.contains("unit") && json["unit"].is_object());
    EXPECT_EQ(json["unit"].value("offered", true), false);

    const ProcessResult update = RunTool({"update", "--yes", "--converter", converter, "--folder", folder});
    ASSERT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_NE(update.out.find("Update: ok"), std::string::npos) << update.out;
    EXPECT_NE(update.out.find("20050100005678 programmed and verified"), std::string::npos) << update.out;
    EXPECT_NE(update.out.find("20060100009012 programmed and verified"), std::string::npos) << update.out;
    // The log went to the package folder given, the report as well.
    EXPECT_NE(root_.Read("packages/UpdateLog-Report.txt").find("<barcode>20050100005678</barcode>"), std::string::npos);
    // Progress went to stderr.
    EXPECT_NE(update.err.find("%"), std::string::npos) << update.err;
}

// Writing settings asks the person at the terminal, naming the unit and what is written; "n"
// sends nothing and exits with 2, a Ctrl-C at the question exits with 130 at once, nothing
// sent. (The "y" that writes is shown in virtual time by test_cli_verbs.)
TEST_F(CliPtyTest, AtATerminalTheWiegandWriteIsAskedFor)
{
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    const std::string simulate =
        "--simulate=" + std::string(source != nullptr ? source : ".") + "/data/installation-wiegand.json";
    const struct {
        const char* typed;
        int exit;
        const char* said;
    } cases[] = {{"n\n", 2, "not confirmed; nothing was sent"}, {"\x03", 130, "SIGINT: not confirmed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        const ProcessResult run =
            RunAtTerminal({(binary_ / "bin/quorfwupdate").string(), "wiegand", simulate, "--facility-code", "7"},
                          environment_, root_.Path(), "[y/N]", c.typed, std::chrono::seconds(60));
        EXPECT_EQ(run.exitCode, c.exit) << run.err << run.out;
        EXPECT_NE(run.err.find("Write the Wiegand settings into unit "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("facility code 7? [y/N]"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("written"), std::string::npos) << run.out;
    }
    // The site book holds the scans only: no Wiegand operation was recorded.
    const ProcessResult history = RunTool({"history", "--kind", "wiegand", "--json"});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    EXPECT_NE(history.out.find(R"("operations":[])"), std::string::npos) << history.out;
}

}  // namespace
}  // namespace quorfw::test
