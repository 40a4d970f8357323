/*
 * Turns the record enums into the words the site book stores and prints, and back for kinds, and
 * finds the unit among an installation's stations.
 */
#include "sitebook/SiteBookRecords.h"

#include <array>
#include <utility>

namespace quorfw {

namespace {

// KindName and KindFromName both read this one table, so a word written by one is always found by
// the other.
constexpr std::array<std::pair<OperationKind, const char*>, 8> kKindNames = {{
    {OperationKind::Scan, "scan"},
    {OperationKind::Update, "update"},
    {OperationKind::Backup, "backup"},
    {OperationKind::Export, "export"},
    {OperationKind::Restore, "restore"},
    {OperationKind::Wiegand, "wiegand"},
    {OperationKind::DeviceFirmware, "device-firmware"},
    {OperationKind::Download, "download"},
}};

}  // namespace

// Returns the first station with the unit slot, or nullptr; the pointer lasts only while
// `stations` is unchanged.
const StationState* InstallationState::Unit() const
{
    for (const StationState& station : stations) {
        if (station.slot == kUnitStationSlot) {
            return &station;
        }
    }
    return nullptr;
}

const char* KindName(OperationKind kind)
{
    for (const auto& [k, name] : kKindNames) {
        if (k == kind) {
            return name;
        }
    }
    // A kind absent from the table falls back to "scan".
    return "scan";
}

std::optional<OperationKind> KindFromName(const std::string& name)
{
    for (const auto& [kind, n] : kKindNames) {
        if (name == n) {
            return kind;
        }
    }
    // Matching is exact, so "Update" gives nullopt.
    return std::nullopt;
}

const char* OutcomeName(OperationOutcome outcome)
{
    switch (outcome) {
    case OperationOutcome::Verified:
        return "verified";
    case OperationOutcome::Stopped:
        return "stopped";
    case OperationOutcome::Failed:
        break;
    }
    // Failed, and any value outside the enum, land here.
    return "failed";
}

const char* StationOutcomeName(StationOutcome outcome)
{
    switch (outcome) {
    case StationOutcome::Verified:
        return "verified";
    case StationOutcome::OtherVersion:
        return "other-version";
    case StationOutcome::NotConfirmed:
        break;
    }
    // NotConfirmed and any other value land here.
    return "not-confirmed";
}

}  // namespace quorfw
