/*
 * Checks how the model fills each row's state and availability cells: SetUpdateState formats the
 * state and only an offer sets AnyOffered, while DecideAvailability marks rows as offered for the
 * unit row, for an empty package version and for a module without a version. It also checks that
 * StartOperation without a converter does nothing but reset. The built English texts are loaded
 * once per suite, and each test gets its own clock, hub, model and recording host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "model/MainModel.h"
#include "model/PackageAvailability.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "bus/BusCommandCodes.h"
#include "bus/ConverterHub.h"
#include "base/Clock.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/RecordingHost.h"

namespace quorfw::test {
namespace {

class ModelAvailabilityTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(UseBuiltEnglishTexts()); }

    VirtualClock clock;
    ConverterHub hub;
    // Declared after hub and clock so that both are already constructed when the model is given
    // references to them.
    MainModel model{hub, clock};
    RecordingHost host;
};

TEST_F(ModelAvailabilityTest, UpdateStatesWriteTheCellAndOnlyAnOfferSetsAnyOffered)
{
    // Elapsed time is shown in whole seconds, cut down rather than rounded: 37999 gives "Ok: 37s"
    // and 999 gives "Ok: 0s", and the host receives the same text.
    SetUpdateState(model, host, 0, UpdateState::Done, 37'999);
    EXPECT_EQ(model.Cells(0).state, "Ok: 37s");
    EXPECT_EQ(host.stateTexts[0], "Ok: 37s");
    SetUpdateState(model, host, kUnitRow, UpdateState::Done, 999);
    EXPECT_EQ(model.Cells(kUnitRow).state, "Ok: 0s");
    SetUpdateState(model, host, 1, UpdateState::NotOffered, 0);
    EXPECT_EQ(model.Cells(1).state, LoadUiString(kTextUpdateNotOffered));
    EXPECT_FALSE(model.AnyOffered());
    SetUpdateState(model, host, 1, UpdateState::Offered, 0);
    EXPECT_EQ(model.Cells(1).state, LoadUiString(kTextUpdateOffered));
    EXPECT_TRUE(model.AnyOffered());
}

TEST_F(ModelAvailabilityTest, UnitNoticeMarksWithoutSettingAnyOffered)
{
    model.displayed.unit.present = 1;
    model.displayed.unit.version = 2001020;
    // The unit row is marked as offered with the notice text, yet AnyOffered stays false, so a
    // unit-only offer does not enable Update.
    DecideAvailability(model, host, kUnitRow, "3.0.0.0");
    EXPECT_TRUE(model.displayed.UpdateOffered(kUnitRow));
    EXPECT_EQ(model.Cells(kUnitRow).state, LoadUiString(kTextUnitNotice));
    EXPECT_EQ(model.Cells(kUnitRow).available, "3.0.0.0");
    EXPECT_FALSE(model.AnyOffered());

    // An older package version clears the offer, but the notice text remains in the state cell.
    DecideAvailability(model, host, kUnitRow, "1.0.0.0");
    EXPECT_FALSE(model.displayed.UpdateOffered(kUnitRow));
    EXPECT_EQ(model.Cells(kUnitRow).state, LoadUiString(kTextUnitNotice));
}

TEST_F(ModelAvailabilityTest, PackageWithoutVersionLeavesTheRowAsItWas)
{
    model.displayed.modules[0].version = 3000419;
    model.displayed.modules[0].address = 0x50234567;
    DecideAvailability(model, host, 0, "3.0.4.20");
    ASSERT_TRUE(model.displayed.UpdateOffered(0));
    const std::string state = model.Cells(0).state;
    // An empty package version leaves the offer, the state and the available version exactly as
    // they were.
    DecideAvailability(model, host, 0, "");
    EXPECT_TRUE(model.displayed.UpdateOffered(0));
    EXPECT_EQ(model.Cells(0).state, state);
    EXPECT_EQ(model.Cells(0).available, "3.0.4.20");
}

TEST_F(ModelAvailabilityTest, ModuleWithoutVersionIsMarkedWithEmptyCells)
{
    model.displayed.modules[1].address = 0x70000001;
    // A module with an address but no version set is still marked as offered, with both cells left
    // empty.
    DecideAvailability(model, host, 1, "6.4.10.0");
    EXPECT_TRUE(model.displayed.UpdateOffered(1));
    EXPECT_EQ(model.Cells(1).available, "");
    EXPECT_EQ(model.Cells(1).state, "");
}

TEST_F(ModelAvailabilityTest, StartWithoutConverterOnlyResetsTheDisplay)
{
    // Without a converter the start returns NoConverter and never runs the operation, which the
    // failing lambda would reveal; the model is neither busy nor able to update afterwards.
    EXPECT_EQ(model.StartOperation(false, kToolAddress, [](MainModel&, BusSession&) { FAIL(); }),
              MainModel::StartResult::NoConverter);
    EXPECT_FALSE(model.Busy());
    EXPECT_FALSE(model.CanUpdate());
}

}  // namespace
}  // namespace quorfw::test
