/*
 * Implements the history and installations verbs, which read the site book and report either as
 * JSON members of the context's result or as plain lines on the context's output. Each verb opens
 * the site book, asks it for its list, and on failure writes an error naming the book's file and
 * returns kExitFailed. One history entry becomes JSON through EntryJson, which calls FileJson and
 * WiegandJson for nested parts, or becomes indented text through WriteEntryText. The installations
 * verb reuses EntryJson for an installation's last update and FileJson for its last backup.
 * Timestamps are milliseconds: JSON shows them as ISO UTC text, the text form as local date and
 * time.
 */
#include <ostream>
#include <string>

#include "base/LocalDateTime.h"
#include "cli/CliJson.h"
#include "cli/CliSiteBook.h"
#include "cli/CliVerbs.h"
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

// Only the text output uses local time; every JSON timestamp goes through IsoUtcText so that a
// program reading it gets one zone.
std::string LocalText(std::int64_t ms)
{
    return FormatLocalDateTime(WallClockTime(std::chrono::milliseconds(ms)));
}

CliJson WiegandJson(const WiegandValues& v)
{
    return {{"oemCodeLength", v.oemCodeLength},
            {"oemCode", v.oemCode},
            {"facilityCodeLength", v.facilityCodeLength},
            {"userIdLength", v.userIdLength},
            {"facilityCode", v.facilityCode},
            {"scanners", v.scanners}};
}

// The restore counters are read by position: index 0 counts users, indexes 1 to 3 the three
// template ranges named in the keys.
CliJson FileJson(const UserDataFileRecord& f)
{
    CliJson json = {{"path", f.path},
                    {"sha256", f.sha256},
                    {"size", f.sizeBytes},
                    {"format", f.format},
                    {"users", f.users},
                    {"templates", f.templates},
                    {"records", f.records},
                    {"restored",
                     {{"users", f.restoreCounters[0]},
                      {"templates0to9", f.restoreCounters[1]},
                      {"templates10to14", f.restoreCounters[2]},
                      {"templates15to19", f.restoreCounters[3]}}}};
    // A safety backup says what it was taken before.
    if (!f.takenBefore.empty()) {
        json["takenBefore"] = f.takenBefore;
    }
    return json;
}

CliJson EntryJson(const HistoryEntry& entry)
{
    const OperationRecord& r = entry.record;
    CliJson json = CliJson::object();
    json["id"] = entry.id;
    json["kind"] = KindName(r.kind);
    // A missing unit serial becomes JSON null, not an empty string, so a reader can test for it
    // directly.
    json["unit"] = entry.unitSerial.empty() ? CliJson() : CliJson(entry.unitSerial);
    json["start"] = IsoUtcText(r.startMs);
    json["end"] = IsoUtcText(r.endMs);
    json["converter"] = r.converterId;
    json["technician"] = r.technician;
    json["outcome"] = OutcomeName(r.outcome);
    // The message member exists only for failed operations; other outcomes omit it.
    if (r.outcome == OperationOutcome::Failed) {
        json["message"] = {{"id", r.messageId}, {"text", r.messageText}};
    }
    json["programVersion"] = r.programVersion;
    if (r.package) {
        json["package"] = {{"file", r.package->fileName}, {"title", r.package->title}, {"sha256", r.package->sha256}};
    }
    if (!r.updates.empty()) {
        // The updates array appears only when the record has station updates; the reference lets
        // push_back fill the member in place.
        CliJson& updates = json["updates"] = CliJson::array();
        for (const StationUpdate& u : r.updates) {
            // The unit's own station is written as the string "unit", modules by their slot
            // number, so one member carries both kinds.
            updates.push_back({{"slot", u.slot == kUnitStationSlot ? CliJson("unit") : CliJson(u.slot)},
                               {"serial", u.serial},
                               {"type", u.type},
                               {"before", VersionText(u.versionBefore)},
                               {"after", VersionText(u.versionAfter)},
                               {"outcome", StationOutcomeName(u.outcome)},
                               {"transferMs", u.transferMs}});
        }
    }
    if (r.userDataFile) {
        json["file"] = FileJson(*r.userDataFile);
    }
    if (r.wiegand) {
        json["wiegand"] = {{"before", WiegandJson(r.wiegand->before)},
                           {"after", WiegandJson(r.wiegand->after)},
                           {"acknowledged", r.wiegand->acknowledged}};
    }
    if (r.deviceFirmware) {
        json["deviceFirmware"] = {{"scanner", r.deviceFirmware->scannerSerial},
                                  {"before", VersionText(r.deviceFirmware->versionBefore)},
                                  {"after", r.deviceFirmware->versionAfter}};
    }
    if (r.download) {
        // Package records are collected first and then placed with the download counters in one
        // object.
        CliJson packages = CliJson::array();
        for (const PackageRecord& p : r.download->packages) {
            packages.push_back({{"file", p.fileName}, {"title", p.title}, {"sha256", p.sha256}});
        }
        json["download"] = {{"packages", packages},
                            {"reportsSent", r.download->reportsSent},
                            {"reportsKept", r.download->reportsKept},
                            {"programUpdateFound", r.download->programUpdateFound},
                            {"programUpdateInstalled", r.download->programUpdateInstalled}};
    }
    return json;
}

void WriteEntryText(std::ostream& out, const HistoryEntry& entry)
{
    const OperationRecord& r = entry.record;
    // Without a unit serial, a download shows "-" and any other kind names its converter, e.g.
    // "converter 3".
    out << LocalText(r.startMs) << "  " << KindName(r.kind) << "  "
        << (entry.unitSerial.empty() ? (r.kind == OperationKind::Download ? "-" : "converter " + r.converterId)
                                     : entry.unitSerial)
        << "  " << OutcomeName(r.outcome);
    if (!r.technician.empty()) {
        out << "  by " << r.technician;
    }
    out << '\n';
    // A failed operation with no message text prints no empty indented line.
    if (r.outcome == OperationOutcome::Failed && !r.messageText.empty()) {
        out << "    " << r.messageText << '\n';
    }
    if (r.package) {
        out << "    package " << r.package->fileName << " (" << r.package->title << ")\n";
    }
    for (const StationUpdate& u : r.updates) {
        out << "    " << u.serial << ": " << VersionText(u.versionBefore) << " -> " << VersionText(u.versionAfter)
            << ", " << StationOutcomeName(u.outcome) << '\n';
    }
    // A file record with an empty path adds no line.
    if (r.userDataFile && !r.userDataFile->path.empty()) {
        out << "    file " << r.userDataFile->path << '\n';
    }
}

}  // namespace

// quorfwupdate history: the operations of the site book, newest first.
int RunHistoryVerb(const CliArguments& arguments, CliContext& context)
{
    // Options not given on the command line leave the matching filter fields as they were
    // default-constructed.
    HistoryFilter filter;
    filter.unitSerial = arguments.unit;
    if (arguments.since) {
        // A date that does not parse is a usage error, reported before the site book is opened.
        filter.sinceMs = ParseSinceDate(*arguments.since);
        if (!filter.sinceMs) {
            context.err << "quorfwupdate history: --since needs a date as yyyy-mm-dd[Thh:mm[:ss]][Z]: "
                        << *arguments.since << '\n';
            return kExitUsage;
        }
    }
    if (arguments.kind) {
        // The error lists the kind names the command accepts.
        filter.kind = KindFromName(*arguments.kind);
        if (!filter.kind) {
            context.err << "quorfwupdate history: unknown --kind " << *arguments.kind
                        << " (scan, update, backup, export, restore, wiegand, device-firmware, download)\n";
            return kExitUsage;
        }
    }
    const std::shared_ptr<SiteBook> book = OpenCliSiteBook(context);
    // A null book means no home folder was found; the message points to the variable that sets the
    // book's place.
    if (!book) {
        context.err << "quorfwupdate history: no home folder for the site book; set QUORFW_SITEBOOK\n";
        return kExitFailed;
    }
    std::string error;
    // An empty result means the book could not be read; error then holds the reason, printed after
    // the book's path.
    const auto entries = book->History(filter, error);
    if (!entries) {
        context.err << "quorfwupdate history: " << book->File().string() << ": " << error << '\n';
        return kExitFailed;
    }
    // In JSON mode an empty history is an empty operations array; only the text form prints a line
    // for it.
    if (arguments.json) {
        CliJson& json = context.result;
        CliJson& list = json["operations"] = CliJson::array();
        for (const HistoryEntry& entry : *entries) {
            list.push_back(EntryJson(entry));
        }
    } else {
        for (const HistoryEntry& entry : *entries) {
            WriteEntryText(context.out, entry);
        }
        // Printed after the loop, so it appears only when no entry line was written.
        if (entries->empty()) {
            context.out << "No operations recorded.\n";
        }
    }
    return kExitOk;
}

// quorfwupdate installations: every installation of the site book, last seen first.
int RunInstallationsVerb(const CliArguments& arguments, CliContext& context)
{
    const std::shared_ptr<SiteBook> book = OpenCliSiteBook(context);
    if (!book) {
        context.err << "quorfwupdate installations: no home folder for the site book; set QUORFW_SITEBOOK\n";
        return kExitFailed;
    }
    std::string error;
    // Same failure rule as History: an empty result leaves the reason in error.
    const auto list = book->Installations(error);
    if (!list) {
        context.err << "quorfwupdate installations: " << book->File().string() << ": " << error << '\n';
        return kExitFailed;
    }
    if (arguments.json) {
        CliJson& json = context.result;
        CliJson& out = json["installations"] = CliJson::array();
        for (const InstallationSummary& s : *list) {
            CliJson entry = CliJson::object();
            // As in EntryJson, a missing unit serial becomes null.
            entry["unit"] = s.unitSerial.empty() ? CliJson() : CliJson(s.unitSerial);
            entry["converter"] = s.converterId;
            entry["unitType"] = s.unitType;
            entry["lastSeen"] = IsoUtcText(s.lastSeenMs);
            CliJson& stations = entry["stations"] = CliJson::array();
            for (const StationState& station : s.current.stations) {
                stations.push_back(
                    {{"slot", station.slot == kUnitStationSlot ? CliJson("unit") : CliJson(station.slot)},
                     {"serial", station.serial},
                     {"type", station.type},
                     {"version", VersionText(station.version)},
                     {"name", station.moduleName}});
            }
            // lastUpdate and lastBackup are always present, as null when absent, so each
            // installation object has the same keys.
            entry["lastUpdate"] = s.lastUpdate ? EntryJson(*s.lastUpdate) : CliJson();
            if (s.lastBackup) {
                // The backup's file record gets the time it was taken and whether the file is
                // still intact.
                CliJson backup = FileJson(s.lastBackup->file);
                backup["when"] = IsoUtcText(s.lastBackup->whenMs);
                backup["fileIntact"] = s.lastBackup->fileIntact;
                entry["lastBackup"] = backup;
            } else {
                entry["lastBackup"] = CliJson();
            }
            out.push_back(entry);
        }
        // The JSON branch ends here; the text form below is written only without --json.
        return kExitOk;
    }
    for (const InstallationSummary& s : *list) {
        // Without a unit serial the installation is named by its converter, as in the history
        // text.
        context.out << (s.unitSerial.empty() ? "converter " + s.converterId : s.unitSerial) << "  type " << s.unitType
                    << "  last seen " << LocalText(s.lastSeenMs) << '\n';
        for (const StationState& station : s.current.stations) {
            context.out << "    "
                        << (station.slot == kUnitStationSlot ? "unit" : "module " + std::to_string(station.slot))
                        << "  " << station.serial << "  " << VersionText(station.version) << '\n';
        }
        if (s.lastUpdate) {
            context.out << "    last update " << LocalText(s.lastUpdate->record.startMs) << ", "
                        << OutcomeName(s.lastUpdate->record.outcome) << '\n';
        }
        if (s.lastBackup) {
            context.out << "    last backup " << LocalText(s.lastBackup->whenMs) << ": " << s.lastBackup->file.path
                        << (s.lastBackup->fileIntact ? "" : " (missing or changed since)") << '\n';
        }
    }
    // Printed only when no installation lines were written above.
    if (list->empty()) {
        context.out << "No installations recorded.\n";
    }
    return kExitOk;
}

}  // namespace quorfw
