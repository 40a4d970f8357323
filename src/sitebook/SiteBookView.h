#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sitebook/SiteBookRecords.h"

namespace quorfw {

// What the window shows of the site book, decided here so that the dialog only binds: the
// installations with their filter, the operations of one, which buttons work, and the
// status bar's "last serviced" after a scan. Texts come from the language file.

// One installation in the dialog's list.
struct SiteBookInstallationRow {
    std::string unitSerial;  // empty: an installation known by its converter only
    std::string converterId;
    std::string serialText;  // the unit's serial, or which converter it was found on
    std::string typeText;    // the unit's type number; empty when no unit was found
    std::string lastSeenText;

    friend bool operator==(const SiteBookInstallationRow&, const SiteBookInstallationRow&) = default;
};

// The installations (as the book lists them, last seen first) that `filter` matches: every
// word of it, case-insensitively, in the serial (or converter id) or the type.
[[nodiscard]] std::vector<SiteBookInstallationRow> InstallationRows(
    const std::vector<InstallationSummary>& installations, std::string_view filter);

// One operation of the selected installation.
struct SiteBookOperationRow {
    std::int64_t id = 0;
    std::int64_t startMs = 0;
    std::string timeText;
    std::string kindText;
    std::string outcomeText;  // a failure with the message the user was given
    std::string technician;
    std::string changesText;  // lines: version changes, the file and its users, the Wiegand answer
    // The backup file of a backup, or the one a restore read; empty for the other kinds.
    std::string backupFile;
};

// The operations of `installation` in `history` (entries of others left out), newest first.
[[nodiscard]] std::vector<SiteBookOperationRow> OperationRows(const std::vector<HistoryEntry>& history,
                                                              const SiteBookInstallationRow& installation);

struct SiteBookButtons {
    bool serviceReport = false;
    bool showBackup = false;
};

// The report needs an installation with a unit serial (a visit is keyed by it); the folder
// of a backup only opens for an operation whose backup file is still there.
[[nodiscard]] SiteBookButtons SiteBookButtonsFor(const SiteBookInstallationRow* installation,
                                                 const SiteBookOperationRow* operation);

// "Last serviced 2026-11-02 14:10 by J. Smith" (local time): the newest operation at the unit
// that worked on it, whatever its outcome. Scans only look, so neither the scan just made
// nor an earlier one counts; nullopt when the book knows no such operation.
[[nodiscard]] std::optional<std::string> LastServiceText(const std::vector<HistoryEntry>& history,
                                                         const std::string& unitSerial);

// The texts of the book's words, in the language file's words.
[[nodiscard]] std::string OperationKindText(OperationKind kind);
// "completed", "stopped by the user", "failed: the message".
[[nodiscard]] std::string OperationOutcomeText(const OperationRecord& record);
[[nodiscard]] std::string StationOutcomeText(StationOutcome outcome);
// "Unit", "Module 3".
[[nodiscard]] std::string StationSlotText(int slot);
// "yyyy-mm-dd hh:mm" in local time.
[[nodiscard]] std::string LocalMinuteText(std::int64_t ms);

}  // namespace quorfw
