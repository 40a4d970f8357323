/*
 * Turns the site book's installation summaries and history entries into the rows, button states
 * and status text the dialog binds to, with every text loaded from the language file.
 * InstallationRows filters installations by the words of a search string. OperationRows picks out
 * one installation's history entries, sorts them newest first, and builds each row's texts through
 * the kind, outcome and changes helpers. SiteBookButtonsFor works on rows the other two functions
 * produced. LastServiceText searches the same history by unit serial on its own.
 */
#include "sitebook/SiteBookView.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "base/LocalDateTime.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "base/VersionText.h"

namespace quorfw {

namespace {

// Each byte is cast to unsigned char before std::tolower, because passing it a negative char value
// is undefined.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A row with no unit serial is searched by its converter id instead. With no words, std::all_of
// returns true, so an empty or blank filter keeps every row. Each word may match either field on
// its own: "ab 12" keeps serial "AB7" with type "12".
bool Matches(const SiteBookInstallationRow& row, const std::vector<std::string>& words)
{
    const std::string serial = Lower(row.unitSerial.empty() ? row.converterId : row.unitSerial);
    const std::string type = Lower(row.typeText);
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return serial.find(word) != std::string::npos || type.find(word) != std::string::npos;
    });
}

// An installation with a unit serial claims every entry with that serial. A converter-only
// installation claims only the entries that have no serial, share its converter id and are not
// downloads.
bool OfInstallation(const HistoryEntry& entry, const SiteBookInstallationRow& installation)
{
    if (!installation.unitSerial.empty()) {
        return entry.unitSerial == installation.unitSerial;
    }
    return entry.unitSerial.empty() && entry.record.kind != OperationKind::Download &&
           entry.record.converterId == installation.converterId;
}

// A version of 0 is shown as an en dash, so a missing version reads "– → 3.1" and not a zero.
std::string VersionOrDash(std::uint32_t version)
{
    return version == 0 ? "\u2013" : VersionText(version);
}

// The parts are joined with newlines and have no leading newline, so a record with only a Wiegand
// answer gives a single line. The parts come in a fixed order: station updates, file, device
// firmware, Wiegand acknowledgement.
std::string ChangesText(const OperationRecord& r)
{
    std::string text;
    // One line each: a station's versions, the file, the answer.
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "\n") + part; };
    for (const StationUpdate& u : r.updates) {
        std::string part = StationSlotText(u.slot) + ": " + VersionOrDash(u.versionBefore) + " \u2192 " +
                           VersionOrDash(u.versionAfter);
        // A verified station gets no suffix. Any other outcome appends its text in brackets.
        if (u.outcome != StationOutcome::Verified) {
            part += " (" + StationOutcomeText(u.outcome) + ")";
        }
        add(part);
    }
    if (r.userDataFile) {
        const std::string name = std::filesystem::path(r.userDataFile->path).filename().string();
        // Only a backup shows the number of users next to the file name. Other kinds show the bare
        // file name.
        add(r.kind == OperationKind::Backup ? FormatUiString(kTextSiteBookUsers, name, r.userDataFile->users) : name);
    }
    if (r.deviceFirmware) {
        add(r.deviceFirmware->scannerSerial + ": " + VersionOrDash(r.deviceFirmware->versionBefore) + " \u2192 " +
            r.deviceFirmware->versionAfter);
    }
    if (r.wiegand) {
        add(LoadUiString(r.wiegand->acknowledged ? kTextReportAcknowledged : kTextReportNotAcknowledged));
    }
    return text;
}

}  // namespace

// The filter is lowercased once here, and Matches lowercases each row, which makes the search
// case-insensitive. The rows keep the order of `installations`.
std::vector<SiteBookInstallationRow> InstallationRows(const std::vector<InstallationSummary>& installations,
                                                      std::string_view filter)
{
    std::vector<std::string> words;
    std::istringstream split{Lower(filter)};
    // Extracting with >> splits on any run of whitespace, so "  Ab   CD " gives the words "ab" and
    // "cd".
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    std::vector<SiteBookInstallationRow> rows;
    for (const InstallationSummary& s : installations) {
        SiteBookInstallationRow row;
        row.unitSerial = s.unitSerial;
        row.converterId = s.converterId;
        // The serial column falls back to a language-file text about the converter. The type
        // column stays empty, so a converter-only row can only be found by its converter id.
        row.serialText =
            s.unitSerial.empty() ? FormatUiString(kTextSiteBookConverterOnly, s.converterId) : s.unitSerial;
        row.typeText = s.unitSerial.empty() ? std::string() : std::to_string(s.unitType);
        row.lastSeenText = LocalMinuteText(s.lastSeenMs);
        if (Matches(row, words)) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::vector<SiteBookOperationRow> OperationRows(const std::vector<HistoryEntry>& history,
                                                const SiteBookInstallationRow& installation)
{
    // The function keeps pointers into `history`, so the result is only valid while `history` is
    // unchanged, and it is only used inside this call.
    std::vector<const HistoryEntry*> entries;
    for (const HistoryEntry& entry : history) {
        if (OfInstallation(entry, installation)) {
            entries.push_back(&entry);
        }
    }
    // Sorts by start time, newest first. Equal start times are ordered by descending id, so the
    // later-recorded entry comes first.
    std::stable_sort(entries.begin(), entries.end(), [](const HistoryEntry* a, const HistoryEntry* b) {
        return a->record.startMs != b->record.startMs ? a->record.startMs > b->record.startMs : a->id > b->id;
    });
    std::vector<SiteBookOperationRow> rows;
    for (const HistoryEntry* entry : entries) {
        const OperationRecord& r = entry->record;
        SiteBookOperationRow row;
        row.id = entry->id;
        row.startMs = r.startMs;
        row.timeText = LocalMinuteText(r.startMs);
        row.kindText = OperationKindText(r.kind);
        row.outcomeText = OperationOutcomeText(r);
        row.technician = r.technician;
        row.changesText = ChangesText(r);
        // The backup file is set only for backups and restores, and only when a file is recorded.
        // SiteBookButtonsFor reads an empty path as no backup.
        if (r.userDataFile && (r.kind == OperationKind::Backup || r.kind == OperationKind::Restore)) {
            row.backupFile = r.userDataFile->path;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

SiteBookButtons SiteBookButtonsFor(const SiteBookInstallationRow* installation, const SiteBookOperationRow* operation)
{
    SiteBookButtons buttons;
    // The service report needs a selected installation with a unit serial. A converter-only row or
    // a null pointer disables it.
    buttons.serviceReport = installation != nullptr && !installation->unitSerial.empty();
    if (operation != nullptr && !operation->backupFile.empty()) {
        std::error_code error;
        // The error_code overload reports a missing or unreadable file as false instead of
        // throwing. A backup that was deleted after it was recorded therefore leaves the button
        // off.
        buttons.showBackup = std::filesystem::is_regular_file(operation->backupFile, error);
    }
    return buttons;
}

// An empty serial never matches, so it returns nullopt. Scans and downloads are skipped. The
// remaining entries are compared by start time, and ties go to the larger id.
std::optional<std::string> LastServiceText(const std::vector<HistoryEntry>& history, const std::string& unitSerial)
{
    const HistoryEntry* newest = nullptr;
    for (const HistoryEntry& entry : history) {
        if (unitSerial.empty() || entry.unitSerial != unitSerial || entry.record.kind == OperationKind::Scan ||
            entry.record.kind == OperationKind::Download) {
            continue;
        }
        if (newest == nullptr || entry.record.startMs > newest->record.startMs ||
            (entry.record.startMs == newest->record.startMs && entry.id > newest->id)) {
            newest = &entry;
        }
    }
    if (newest == nullptr) {
        return std::nullopt;
    }
    const std::string when = LocalMinuteText(newest->record.startMs);
    // Without a recorded technician, the shorter text without "by" is used.
    return newest->record.technician.empty() ? FormatUiString(kTextLastServiced, when)
                                             : FormatUiString(kTextLastServicedBy, when, newest->record.technician);
}

// A value outside the listed kinds falls through the switch and returns an empty string.
std::string OperationKindText(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Scan:
        return LoadUiString(kTextReportKindScan);
    case OperationKind::Update:
        return LoadUiString(kTextReportKindUpdate);
    case OperationKind::Backup:
        return LoadUiString(kTextReportKindBackup);
    case OperationKind::Export:
        return LoadUiString(kTextReportKindExport);
    case OperationKind::Restore:
        return LoadUiString(kTextReportKindRestore);
    case OperationKind::Wiegand:
        return LoadUiString(kTextReportKindWiegand);
    case OperationKind::DeviceFirmware:
        return LoadUiString(kTextReportKindDeviceFirmware);
    case OperationKind::Download:
        return LoadUiString(kTextReportKindDownload);
    }
    return {};
}

// Failed breaks out of the switch into the shared failure text. So does any unlisted value. The
// record's message is appended after ": " only when it is not empty.
std::string OperationOutcomeText(const OperationRecord& record)
{
    switch (record.outcome) {
    case OperationOutcome::Verified:
        return LoadUiString(kTextReportOperationVerified);
    case OperationOutcome::Stopped:
        return LoadUiString(kTextReportOperationStopped);
    case OperationOutcome::Failed:
        break;
    }
    std::string text = LoadUiString(kTextReportOperationFailed);
    if (!record.messageText.empty()) {
        text += ": " + record.messageText;
    }
    return text;
}

// A value outside the three outcomes returns an empty string.
std::string StationOutcomeText(StationOutcome outcome)
{
    switch (outcome) {
    case StationOutcome::Verified:
        return LoadUiString(kTextReportStationVerified);
    case StationOutcome::NotConfirmed:
        return LoadUiString(kTextReportStationNotConfirmed);
    case StationOutcome::OtherVersion:
        return LoadUiString(kTextReportStationOtherVersion);
    }
    return {};
}

// The unit's own slot has a fixed text. Any other slot number is formatted into the module text.
std::string StationSlotText(int slot)
{
    return slot == kUnitStationSlot ? LoadUiString(kTextReportUnit) : FormatUiString(kTextReportModule, slot);
}

// The local time is floored to its day. The rest of the day is split into hours and minutes, and
// seconds are dropped. For example, 51,000 seconds past local midnight gives "14:10".
std::string LocalMinuteText(std::int64_t ms)
{
    using namespace std::chrono;
    const local_seconds local = ToLocalDateTime(WallClockTime(milliseconds(ms)));
    const local_days day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss time(local - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
    return text;
}

}  // namespace quorfw
