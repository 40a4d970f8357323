#include <gtest/gtest.h>

#include <string>

#include "tests/campaign/CampaignRun.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw::campaign {
namespace {

// Seeds whose fault scripts once made the update claim what the simulator contradicted, and
// how they end now. They follow the fault script drawn for each seed: a change to the
// drawing gives them other scripts.
TEST(FaultyBusCampaignSeeds, FaultsOnceFoundEndHonestly)
{
    ASSERT_TRUE(test::UseBuiltEnglishTexts());
    const test::ScratchFolder folder;
    {
        const Campaign campaign(folder.Path());
        ASSERT_TRUE(campaign.Ready()) << campaign.Error();
        const struct {
            std::uint64_t seed;
            const char* found;
            Outcome::Kind now;
        } cases[] = {
            {48, "keypad lost in the update's scan, update reported done", Outcome::Kind::Failed},
            {117, "unit missing in the update's scan, modules programmed, update reported done", Outcome::Kind::Failed},
            {425, "keypad never restarted into its image, yet a report line was written", Outcome::Kind::Failed},
            {6239, "scanner read as a keypad in the update's scan, left out, update reported done",
             Outcome::Kind::Failed},
            {3214, "damaged identity answer after the restart reported as the unit's serial", Outcome::Kind::Verified},
            {2096, "the same, with another damaged serial", Outcome::Kind::Verified},
        };
        for (const auto& c : cases) {
            const Outcome outcome = campaign.Run(c.seed);
            EXPECT_EQ(KindName(outcome.kind), std::string(KindName(c.now)))
                << "seed " << c.seed << " (" << c.found << "): " << outcome.reason;
        }
    }
}

// The judgement itself: each false claim planted in a run is caught, in a run that is judged
// honest without it.
TEST(FaultyBusCampaignOracle, CatchesEachPlantedLie)
{
    ASSERT_TRUE(test::UseBuiltEnglishTexts());
    const test::ScratchFolder folder;
    const Campaign campaign(folder.Path());
    ASSERT_TRUE(campaign.Ready()) << campaign.Error();
    FaultScript clean;
    clean.restartDelayMs = {0, 0, 0, 0};
    // Scanner 5 falls silent for a minute once programmed: it is not confirmed.
    FaultScript scannerSilent = clean;
    scannerSilent.silenceAcrossRestart = 1;
    scannerSilent.silenceMs = 60'000;
    const struct {
        PlantedLie lie;
        const FaultScript& script;
        Outcome::Kind honest;
        const char* caught;
    } cases[] = {
        {PlantedLie::SettingsNotApplied, clean, Outcome::Kind::Verified, "does not hold parameter"},
        {PlantedLie::ReportLinesDropped, clean, Outcome::Kind::Verified, "has no report line"},
        {PlantedLie::SuccessClaimed, scannerSilent, Outcome::Kind::Failed,
         "said it completed successfully, but 20050100005678 not confirmed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        const Outcome honest = campaign.Run(1, c.script);
        EXPECT_EQ(KindName(honest.kind), std::string(KindName(c.honest))) << honest.reason;
        const Outcome lying = campaign.Run(1, c.script, c.lie);
        EXPECT_EQ(KindName(lying.kind), std::string(KindName(Outcome::Kind::FalseSuccess))) << lying.reason;
        EXPECT_NE(lying.reason.find(c.caught), std::string::npos) << lying.reason;
    }
}

}  // namespace
}  // namespace quorfw::campaign
