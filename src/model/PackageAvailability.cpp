/*
 * Decides, for each row of the window, whether the chosen package's version is offered to it, and
 * writes the result into the model's cells and through UpdateHost to the screen. DecideOffer is
 * the pure rule on numeric versions. DecideAvailability applies it to one row, and
 * ShowAvailability runs it over the unit row and module rows 0-3 for the package picked in the
 * selector. Cell writes go through WriteStateCell and ShowAvailabilityCells, which set the model
 * and the host together so the two stay in step.
 */
#include "model/PackageAvailability.h"

#include <string>

#include "model/GridRows.h"
#include "model/MainModel.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/UpdateHost.h"
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

// Selects the top four bits of a module address. Modules whose bits equal
// kAlwaysUpdatableModuleRole take any package version, even one not newer than the installed one.
constexpr std::uint32_t kAddressRoleMask = 0xF0000000;
constexpr std::uint32_t kAlwaysUpdatableModuleRole = 0x30000000;

// Older package versions are offered only where a known bad release has to be replaced.
bool PermittedOlder(std::uint32_t installed, std::uint32_t package)
{
    return (installed == kVersionReplaceableByOlderA && package == kVersionPermittedOlderA) ||
           (installed == kVersionReplaceableByOlderB && package == kVersionPermittedOlderB) ||
           installed == kVersionAlwaysReplaceable;
}

// A refusal overrides everything else in DecideOffer, including the always-updatable role and the
// downgrade switch.
bool Refused(bool unitRow, std::uint32_t installed, std::uint32_t package)
{
    if (unitRow) {
        if (installed == kUnitVersionNeverUpdated || package == kUnitVersionNeverUpdated) {
            return true;
        }
        // The locked range includes both of its ends.
        return installed != 0 && installed >= kUnitVersionsLockedFirst && installed <= kUnitVersionsLockedLast;
    }
    // These releases must never reach a module, whatever the downgrade switch says.
    return installed != 0 && (package == kVersionReplaceableByOlderA || package == kVersionReplaceableByOlderB);
}

}  // namespace

std::optional<AvailabilityDecision> DecideOffer(bool unitRow, std::uint32_t installed, std::uint32_t address,
                                                std::string_view packageVersion, bool downgradeAllowed)
{
    const std::uint32_t package = VersionToInt(packageVersion);
    // A version text that converts to 0 gives no decision, so DecideAvailability leaves the row's
    // cells as they were.
    if (package == 0) {
        return std::nullopt;
    }
    const bool always = !unitRow && (address & kAddressRoleMask) == kAlwaysUpdatableModuleRole;

    bool offer = true;
    // An equal version also counts as not newer. Example: a plain module with 6021011 installed,
    // package 6010526 and downgrades off gives PermittedOlder true, so it is offered. Package
    // 6021011 over installed 6021011 gives false.
    if (package <= installed && !always && !downgradeAllowed) {
        offer = PermittedOlder(installed, package);
    }
    // Refused is checked after the downgrade rule so that it wins over it. Example: installed
    // 4020912 with package 5040523 on a module is refused although the package is newer.
    const bool refused = Refused(unitRow, installed, package);
    if (refused) {
        offer = false;
    }

    AvailabilityDecision decision;
    decision.offered = offer;
    // With no installed version, `offer` stays true (any nonzero package exceeds 0), yet the row
    // shows neither the package version nor a state.
    decision.showsPackage = installed != 0;
    // The order of the tests matters: a refused unit row never gets the unit notice, and the
    // notice replaces the offered or not-offered state.
    if (refused) {
        decision.cell = AvailabilityCell::Refused;
    } else if (unitRow && installed == kUnitVersionOwnNotice) {
        decision.cell = AvailabilityCell::UnitNotice;
    } else if (installed != 0) {
        decision.cell = offer ? AvailabilityCell::Offered : AvailabilityCell::NotOffered;
    } else {
        decision.cell = AvailabilityCell::Empty;
    }
    return decision;
}

namespace {

void WriteStateCell(MainModel& model, UpdateHost& host, int row, const char* code, const std::string& text)
{
    // Writes the model and the host together so that a later read of the model matches the screen.
    model.Cells(row).stateCode = code;
    model.Cells(row).state = text;
    host.SetUpdateStateText(row, text);
}

void ShowAvailabilityCells(MainModel& model, UpdateHost& host, int row, bool visible)
{
    model.Cells(row).availabilityVisible = visible;
    host.ShowAvailabilityCells(row, visible);
}

}  // namespace

void SetUpdateState(MainModel& model, UpdateHost& host, int row, UpdateState state, std::uint32_t milliseconds)
{
    std::string text;
    const char* code = "";
    switch (state) {
    case UpdateState::Done:
        // Integer division truncates, so 2500 ms reads "Ok: 2s".
        text = "Ok: " + std::to_string(milliseconds / 1000) + "s";
        code = "done";
        break;
    case UpdateState::Offered:
        text = LoadUiString(kTextUpdateOffered);
        code = "offered";
        // Only this state marks the run as having an offer; the Refused path writes the same text
        // without it.
        model.SetAnyOffered();
        break;
    case UpdateState::NotOffered:
        text = LoadUiString(kTextUpdateNotOffered);
        code = "not-offered";
        break;
    }
    WriteStateCell(model, host, row, code, text);
}

void SetRestartOutcome(MainModel& model, UpdateHost& host, int row, RestartCheck check,
                       const std::string& reportedVersion)
{
    switch (check) {
    case RestartCheck::Verified:
        WriteStateCell(model, host, row, "verified", LoadUiString(kTextStateVerified));
        break;
    case RestartCheck::NotBack:
        WriteStateCell(model, host, row, "not-confirmed", LoadUiString(kTextStateNotConfirmed));
        break;
    case RestartCheck::OtherVersion:
        WriteStateCell(model, host, row, "other-version", FormatUiString(kTextStateOtherVersion, reportedVersion));
        break;
    case RestartCheck::None:
        break;
    }
    // Recorded even for None, which leaves the state cell with its previous text.
    model.Cells(row).restartCheck = check;
    host.SetRestartCheck(row, check);
}

void DecideAvailability(MainModel& model, UpdateHost& host, int row, std::string_view packageVersion)
{
    // Reads the row the window shows, so the decision follows the displayed installation, not the
    // latest scan.
    const ModuleInfo& info = model.displayed.Row(row);
    const auto decision =
        DecideOffer(row == kUnitRow, info.version, info.address, packageVersion, model.downgradeAllowed);
    if (!decision) {
        return;
    }
    // Empty when no version is installed, matching showsPackage.
    const std::string available = decision->showsPackage ? std::string(packageVersion) : std::string();
    model.Cells(row).available = available;
    host.SetAvailableVersion(row, available);
    model.displayed.SetUpdateOffered(row, decision->offered);

    switch (decision->cell) {
    case AvailabilityCell::Refused:
        WriteStateCell(model, host, row, "refused", LoadUiString(kTextUpdateNotOffered));
        break;
    case AvailabilityCell::UnitNotice:
        WriteStateCell(model, host, row, "unit-notice", LoadUiString(kTextUnitNotice));
        break;
    case AvailabilityCell::Offered:
        SetUpdateState(model, host, row, UpdateState::Offered, 0);
        break;
    case AvailabilityCell::NotOffered:
        SetUpdateState(model, host, row, UpdateState::NotOffered, 0);
        break;
    case AvailabilityCell::Empty:
        WriteStateCell(model, host, row, "", {});
        break;
    }
}

void ShowAvailability(MainModel& model, UpdateHost& host, bool visible)
{
    const UpdateFile* chosen = model.PackageOfItem(model.SelectedItemData());
    // A copy: deciding must not depend on the list staying as it is.
    const std::optional<UpdateFile> package = chosen ? std::optional<UpdateFile>(*chosen) : std::nullopt;

    // The unit row is decided first, then module rows 0-3; higher module rows are not touched
    // here.
    const int rows[] = {kUnitRow, 0, 1, 2, 3};
    for (const int row : rows) {
        const std::uint32_t type = model.displayed.Row(row).type;
        // A row with type 0 has no station, so its cells are hidden even when `visible` is true.
        if (type == 0) {
            ShowAvailabilityCells(model, host, row, false);
            continue;
        }
        // When hidden, or when the selected entry has no package, the cells keep their last
        // contents and only their visibility changes.
        if (visible && package) {
            DecideAvailability(model, host, row, package->GetVersion(static_cast<int>(type)));
        }
        ShowAvailabilityCells(model, host, row, visible);
    }
    // The Info button follows `visible` even when no package is chosen.
    model.infoEnabled = visible;
    host.EnableInfoButton(visible);
}

}  // namespace quorfw
