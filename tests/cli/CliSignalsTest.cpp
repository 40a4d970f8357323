// The built command line as a child process, interrupted while it updates the built-in
// simulated installation. The simulation inside the process runs on the system clock, so
// these take real time (a whole update about 35 s); each acts on an event the program prints
// on stdout, never after a guessed time.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bus/ConverterHub.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/InstallationManifest.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimulatedInstallationFixture.h"

namespace quorfw::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kEventLimit = 60s;
constexpr auto kRunLimit = 120s;

// The serials of the lines of `text` that match `pattern` (its first group), in order.
std::vector<std::string> Serials(const std::string& text, const std::string& pattern)
{
    std::vector<std::string> serials;
    const std::regex expression(pattern);
    for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
        serials.push_back((*it)[1]);
    }
    return serials;
}

class CliSignalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto binary = BuildFolder();
        ASSERT_TRUE(binary.has_value());
        program_ = *binary / "bin/quorfwupdate";
        (void)root_.Folder("home");
        (void)root_.Folder("dev");
        (void)root_.Folder("packages");
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A unit image large enough for its transfer to show progress (some 10 s).
        const std::string manifest =
            InstallationManifest(PackageVersions{}, "Test package", "100301 200501 200601 300701",
                                 "wrap = composite\ndata = generate firmware size=16K seed=31\n"
                                 "data2 = generate firmware size=2K seed=32\n");
        ASSERT_TRUE(BuildPackageFromManifest(manifest, root_.Path(), false, bytes, error)) << error;
        root_.Write("packages/p.qup", std::string(bytes.begin(), bytes.end()));
    }

    std::vector<std::string> Environment() const
    {
        const std::string home = (root_ / "home").string();
        return {"HOME=" + home,
                "XDG_CONFIG_HOME=" + home + "/.config",
                "XDG_DATA_HOME=" + home + "/.local",
                "LANG=en_US.UTF-8",
                "PATH=/usr/bin:/bin",
                std::string(ConverterHub::kDeviceFolderVariable) + "=" + (root_ / "dev").string()};
    }

    std::vector<std::string> Update() const
    {
        return {
            program_.string(), "update", "--yes", "--simulate", "--json", "--folder", (root_ / "packages").string()};
    }

    std::string Log() const { return root_.Read("packages/UpdateLog.txt"); }
    std::string Report() const { return root_.Read("packages/UpdateLog-Report.txt"); }

    std::filesystem::path program_;
    ScratchFolder root_;
};

TEST_F(CliSignalsTest, AStopSignalEndsTheTransferAtABlockAndTheProgramWithItsStatus)
{
    const struct {
        int signal;
        const char* name;
        int exitCode;
    } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}, {SIGHUP, "SIGHUP", 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(root_ / "packages/UpdateLog.txt");
        std::filesystem::remove(root_ / "packages/UpdateLog-Report.txt");
        RunningProgram update(Update(), Environment(), root_.Path());
        ASSERT_TRUE(update.Started());
        // The unit's transfer is under way: its status, then its progress.
        ASSERT_TRUE(update.WaitForLine(R"("text":"Programming 10030100001234)", kEventLimit)) << update.Output();
        ASSERT_TRUE(update.WaitForLine(R"("event":"progress")", kEventLimit)) << update.Output();
        update.Signal(c.signal);
        const ProcessResult result = update.Wait(kRunLimit);

        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(std::string(c.name) + ": stopping"), std::string::npos) << result.err;
        // The rows as they are now: nothing claimed.
        EXPECT_NE(result.out.find(std::string(R"({"event":"result","schema":1,"ok":false,)")), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(c.exitCode == 130 ? R"("code":"interrupted")" : R"("code":"terminated")"),
                  std::string::npos)
            << result.out;
        const std::string log = Log();
        EXPECT_NE(log.find(std::string("Stopped by the user (") + c.name + ") at: "), std::string::npos) << log;
        EXPECT_NE(log.find("Programming 10030100001234"), std::string::npos) << log;
        EXPECT_EQ(log.find("Control unit programmed"), std::string::npos) << log;
        EXPECT_EQ(Report(), "");
    }
}

TEST_F(CliSignalsTest, AStopDuringTheRestartWaitKeepsTheReportsOfVerifiedStations)
{
    RunningProgram update(Update(), Environment(), root_.Path());
    ASSERT_TRUE(update.Started());
    // Every station is programmed, two of the four are back: stop the wait there.
    ASSERT_TRUE(update.WaitForLine(R"("text":"Waiting for 2 stations to restart)", kRunLimit)) << update.Output();
    update.Signal(SIGTERM);
    const ProcessResult result = update.Wait(kRunLimit);

    EXPECT_EQ(result.exitCode, 143) << result.err;
    const std::string log = Log();
    EXPECT_NE(log.find("Stopped by the user (SIGTERM) at: "), std::string::npos) << log;
    // One report line for each station back with the programmed version (verified, or
    // running it with its settings unconfirmed), none for a station not back.
    std::vector<std::string> back = Serials(log, R"((\d+) programmed and verified)");
    const std::vector<std::string> settingsLost = Serials(log, R"((\d+) runs version .*, but did not confirm)");
    back.insert(back.end(), settingsLost.begin(), settingsLost.end());
    const std::vector<std::string> reported = Serials(Report(), R"(<barcode>(\d+)</barcode>)");
    EXPECT_GE(back.size(), 2u) << log;
    EXPECT_EQ(std::multiset<std::string>(reported.begin(), reported.end()),
              std::multiset<std::string>(back.begin(), back.end()))
        << log << Report();
    // The other stations are said to be not confirmed.
    EXPECT_EQ(back.size() + Serials(log, R"((\d+): firmware sent, but)").size(), 4u) << log;
}

TEST_F(CliSignalsTest, AClosedOutputEndsThePrintingNotTheUpdate)
{
    RunningProgram update(Update(), Environment(), root_.Path());
    ASSERT_TRUE(update.Started());
    ASSERT_TRUE(update.WaitForLine(R"("event":)", kEventLimit));
    update.CloseOutput();  // as `update --json | head -1` does
    const ProcessResult result = update.Wait(kRunLimit);

    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE(result.err.find("standard output could not be written"), std::string::npos) << result.err;
    EXPECT_NE(Log().find("The update has been completed successfully."), std::string::npos) << Log();
    EXPECT_EQ(Serials(Report(), R"(<barcode>(\d+)</barcode>)").size(), 4u) << Report();
}

TEST_F(CliSignalsTest, ConvertersAreListedFromTheDeviceFolderOnly)
{
    // A tty node of the scratch device folder is listed; the host's /dev and USB bus are not.
    root_.Write("dev/ttyUSB0", "");
    const ProcessResult converters =
        RunProgram({program_.string(), "converters", "--json"}, Environment(), root_.Path());
    ASSERT_EQ(converters.exitCode, 0) << converters.err;
    const std::string node = (root_ / "dev/ttyUSB0").string();
    EXPECT_EQ(converters.out.rfind(R"({"event":"result","schema":1,"ok":true,"converters":[{"kind":"tty","id":"tty:)" +
                                       node + R"(",)",
                                   0),
              0u)
        << converters.out;
    // Nothing of the host's sysfs is read for a node outside /dev.
    EXPECT_NE(converters.out.find(R"("usbSerial":null,"canOpen":true,"reason":null,"group":null,"detail":null}]})"),
              std::string::npos)
        << converters.out;
    EXPECT_EQ(converters.out.find(R"("kind")"), converters.out.rfind(R"("kind")")) << "one converter only";
}

}  // namespace
}  // namespace quorfw::test
