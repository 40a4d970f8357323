// The estimate of an update and of a backup against the same run on the simulated
// installation in virtual time (deterministic, so this compares numbers, not a stopwatch),
// and how the estimate is shown and counted down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "model/GridRows.h"
#include "model/RunEstimate.h"
#include "operations/BackupOperation.h"
#include "operations/UpdateEstimate.h"
#include "tests/support/SimulatedInstallationFixture.h"
#include "tests/support/UserStoreFill.h"

namespace quorfw::test {
namespace {

// Reads the demo manifest below the source folder from `QUORFW_SOURCE_DIR`, or below the working
// folder when that is unset; a file that cannot be opened yields an empty string.
std::string DemoManifest()
{
    const char* source = std::getenv("QUORFW_SOURCE_DIR");
    std::ifstream in(std::string(source != nullptr ? source : ".") + "/data/demo-installation.qupm");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UpdateEstimateTest : public SimulatedInstallationTest {
protected:
    // Scans, then updates; the estimate the scan gave and the update's virtual time.
    std::pair<UpdateEstimate, double> ScanAndUpdate()
    {
        EXPECT_TRUE(Scan());
        EXPECT_TRUE(model->updateEstimate.has_value());
        // Falls back to an empty estimate, so a missing one fails the expectation above instead of
        // throwing.
        const UpdateEstimate estimate = model->updateEstimate.value_or(UpdateEstimate{});
        const std::uint64_t startMs = clock.NowMs();
        EXPECT_TRUE(Update());
        // The virtual clock's milliseconds across the update, converted to seconds for comparison
        // with the estimate.
        return {estimate, static_cast<double>(clock.NowMs() - startMs) / 1000.0};
    }

    ScratchFolder scratch;
};

enum class Measured { DemoPackage, ScannersOnly, Backup500Users };

TEST_F(UpdateEstimateTest, EstimateIsWithinTenPercentOfTheVirtualTimeRun)
{
    struct Case {
        const char* name;
        Measured run;
    } const cases[] = {
        {"demo package, all four stations", Measured::DemoPackage},
        {"small package, the two finger scanners", Measured::ScannersOnly},
        {"backup of 500 users with two templates each", Measured::Backup500Users},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default installation per case, so no case runs against stations an earlier case
        // updated.
        Serve(InstallationConfig::Default());
        double estimated = 0;
        double measured = 0;
        switch (c.run) {
        case Measured::DemoPackage: {
            AddPackage("demo.qup", DemoManifest());
            const auto [estimate, seconds] = ScanAndUpdate();
            EXPECT_EQ(estimate.perStation.size(), 4u);
            estimated = estimate.updateSeconds;
            measured = seconds;
            break;
        }
        case Measured::ScannersOnly: {
            // The package sets only two versions, so the estimate covers two stations.
            AddPackage("scanners.qup", InstallationManifest({.unit = "2.5.3.10", .keypad = "1.2.0.5"}));
            const auto [estimate, seconds] = ScanAndUpdate();
            EXPECT_EQ(estimate.perStation.size(), 2u);
            estimated = estimate.updateSeconds;
            measured = seconds;
            break;
        }
        case Measured::Backup500Users: {
            // The user store is filled before the backup so that it has 500 users to read.
            FillUserStore(installation->Commands().Store(), 500, 800, kScanner5Address);
            const std::uint64_t startMs = clock.NowMs();
            ASSERT_EQ(StartBackup(*model, host, (scratch.Path() / "backup.bin").string()),
                      MainModel::StartResult::Started);
            model->WaitForOperation();
            ASSERT_TRUE(model->lastOperationSucceeded);
            measured = static_cast<double>(clock.NowMs() - startMs) / 1000.0;
            // The backup estimate comes from the formula directly, not from a scan.
            estimated = EstimateBackupSeconds(500, 1000, true, 4);
            break;
        }
        }
        std::printf("%s: estimated %.1f s, measured %.1f s\n", c.name, estimated, measured);
        // The tolerance scales with the run: a 200 s measurement allows an estimate between 180
        // and 220 s.
        EXPECT_NEAR(estimated, measured, measured * 0.10);
    }
}

TEST_F(UpdateEstimateTest, TheRunCountsDownAndAScanOfferingNothingGivesNoEstimate)
{
    AddPackage("newer.qup", InstallationManifest({}));
    ASSERT_TRUE(Scan());
    ASSERT_TRUE(model->updateEstimate.has_value());
    const UpdateEstimate estimate = *model->updateEstimate;
    ASSERT_TRUE(Update());
    // One time left as each station starts, one before the restart wait, then cleared;
    // each below the one before.
    ASSERT_EQ(host.timesLeft.size(), estimate.perStation.size() + 2);
    // The last value is left out of the strictly-falling check because it is the negative
    // "cleared" value.
    for (std::size_t i = 1; i + 1 < host.timesLeft.size(); ++i) {
        EXPECT_LT(host.timesLeft[i], host.timesLeft[i - 1]) << i;
    }
    // The first time left excludes the scan, which has already run when the update starts.
    EXPECT_NEAR(host.timesLeft.front(), estimate.updateSeconds - estimate.scanSeconds, 1e-9);
    EXPECT_LT(host.timesLeft.back(), 0);

    // The stations now run the package's versions: nothing offered, no estimate left over.
    Scan();
    EXPECT_FALSE(model->updateEstimate.has_value());
}

TEST(DurationText, RoundsUpToWholeSecondsAndNamesTheLargestUnits)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "1 s"}, {44.2, "45 s"}, {59.5, "1 min 0 s"}, {220, "3 min 40 s"}, {3900, "1 h 5 min"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
}  // namespace quorfw::test
