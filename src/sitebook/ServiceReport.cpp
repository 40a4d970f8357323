/*
 * Builds a printable HTML report of one service visit, meaning the history entries of one unit on
 * one local day. ChooseVisit picks that unit's entries for a given day, or for its newest day, and
 * sorts them. ServiceReportHtml then writes the facts table and the installation, updates,
 * backups, Wiegand and operations sections. Each of these reads the same sorted list, and all text
 * goes through HtmlEscaped. ParseVisitDay, VisitDayOf and VisitDayText convert between ISO day
 * text and local days, and ServiceReportFormatOf chooses the output format from a file extension.
 */
#include "sitebook/ServiceReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "base/LocalDateTime.h"
#include "base/ProgramVersion.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "base/VersionText.h"
#include "sitebook/SiteBookView.h"

namespace quorfw {

namespace {

using std::chrono::year_month_day;

// Milliseconds are converted to local time and floored to a day, so visits are bounded by local
// midnights, not by UTC.
year_month_day LocalDay(std::int64_t ms)
{
    const std::chrono::local_seconds local = ToLocalDateTime(WallClockTime(std::chrono::milliseconds(ms)));
    return year_month_day(std::chrono::floor<std::chrono::days>(local));
}

// "dd.mm.yyyy hh:mm:ss", the program's form of a local moment.
std::string LocalText(std::int64_t ms)
{
    return FormatLocalDateTime(WallClockTime(std::chrono::milliseconds(ms)));
}

// Keeps the text after the first space: "dd.mm.yyyy hh:mm:ss" becomes "hh:mm:ss".
std::string LocalClockText(std::int64_t ms)
{
    const std::string text = LocalText(ms);
    const std::size_t space = text.find(' ');
    return space == std::string::npos ? text : text.substr(space + 1);
}

// A version of 0 is shown as an en dash instead of going through VersionText.
std::string VersionWords(std::uint32_t version)
{
    return version == 0 ? "\u2013" : VersionText(version);
}

// UI strings are escaped because they are placed directly into the HTML.
std::string Text(std::uint32_t id)
{
    return HtmlEscaped(LoadUiString(id));
}

std::string KindText(OperationKind kind)
{
    return HtmlEscaped(OperationKindText(kind));
}

std::string OutcomeText(const OperationRecord& record)
{
    return HtmlEscaped(OperationOutcomeText(record));
}

std::string StationOutcomeHtml(StationOutcome outcome)
{
    return HtmlEscaped(StationOutcomeText(outcome));
}

std::string Cell(const std::string& html)
{
    return "<td>" + html + "</td>";
}

// A serial number or a version is never broken across lines.
std::string WholeCell(const std::string& html)
{
    return "<td class=\"whole\" nowrap>" + html + "</td>";
}

std::string StationText(int slot)
{
    return HtmlEscaped(StationSlotText(slot));
}

// The header cells follow the order of the ids, which must match the cells of each row.
std::string HeaderRow(std::initializer_list<std::uint32_t> ids)
{
    std::string row = "<tr>";
    for (const std::uint32_t id : ids) {
        row += "<th>" + Text(id) + "</th>";
    }
    return row + "</tr>\n";
}

std::string Table(const std::string& header, const std::string& rows)
{
    return "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n" + header + rows + "</table>\n";
}

std::string Section(std::uint32_t heading, const std::string& body)
{
    // An empty body becomes a "none" paragraph, so every heading still appears.
    return "<h2>" + Text(heading) + "</h2>\n" + (body.empty() ? "<p>" + Text(kTextReportNone) + "</p>\n" : body);
}

// The distinct non-empty values, in the order first met.
template <typename Field>
std::string Distinct(const ServiceVisit& visit, Field field)
{
    // The search is linear; a value met again is skipped, which keeps the first order.
    std::vector<std::string> values;
    for (const HistoryEntry& entry : visit.operations) {
        const std::string& value = field(entry.record);
        if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }
    std::string joined;
    for (const std::string& value : values) {
        joined += (joined.empty() ? "" : ", ") + HtmlEscaped(value);
    }
    return joined.empty() ? "\u2013" : joined;
}

std::string InstallationSection(const ServiceVisit& visit)
{
    // The installation as the visit last found it whole: a user-data operation may find
    // the unit alone, a scan finds the modules too.
    const InstallationState* found = nullptr;
    for (const HistoryEntry& entry : visit.operations) {
        // The record with the most stations wins, and >= lets a later one of equal size replace an
        // earlier one. A scan with 3 stations followed by a user-data operation with 1 keeps the
        // scan's 3.
        if (entry.record.found && !entry.record.found->stations.empty() &&
            (found == nullptr || entry.record.found->stations.size() >= found->stations.size())) {
            found = &*entry.record.found;
        }
    }
    if (found == nullptr) {
        return Section(kTextReportInstallation, {});
    }
    std::string rows;
    for (const StationState& s : found->stations) {
        rows += "<tr>" + WholeCell(StationText(s.slot)) + WholeCell(HtmlEscaped(s.serial)) +
                Cell(std::to_string(s.type)) + Cell(HtmlEscaped(s.moduleName)) + "</tr>\n";
    }
    return Section(kTextReportInstallation,
                   Table(HeaderRow({kTextReportStation, kTextReportSerial, kTextReportType, kTextReportName}), rows));
}

std::string UpdatesSection(const ServiceVisit& visit)
{
    std::string rows;
    // One row for each station update of every operation, in the visit's order.
    for (const HistoryEntry& entry : visit.operations) {
        for (const StationUpdate& u : entry.record.updates) {
            rows += "<tr>" + WholeCell(StationText(u.slot)) + WholeCell(HtmlEscaped(u.serial)) +
                    WholeCell(VersionWords(u.versionBefore)) + WholeCell(VersionWords(u.versionAfter)) +
                    Cell(StationOutcomeHtml(u.outcome)) + "</tr>\n";
        }
    }
    return Section(kTextReportUpdates,
                   rows.empty() ? std::string()
                                : Table(HeaderRow({kTextReportStation, kTextReportSerial, kTextReportVersionBefore,
                                                   kTextReportVersionAfter, kTextReportOutcome}),
                                        rows));
}

std::string BackupsSection(const ServiceVisit& visit)
{
    std::string rows;
    for (const HistoryEntry& entry : visit.operations) {
        const OperationRecord& r = entry.record;
        // Only backup operations that recorded a file contribute rows.
        if (r.kind != OperationKind::Backup || !r.userDataFile) {
            continue;
        }
        const UserDataFileRecord& f = *r.userDataFile;
        rows += "<tr>" + Cell(LocalClockText(r.startMs)) + Cell(std::to_string(f.users)) +
                Cell(std::to_string(f.templates)) + Cell(OutcomeText(r)) + "</tr>\n";
        // Rows of their own: a path and the checksum are too long for a column, and they
        // break at no space.
        rows += "<tr><td colspan=\"4\">" + Text(kTextReportFile) + ": <span class=\"hash\">" + HtmlEscaped(f.path) +
                "</span></td></tr>\n";
        rows += "<tr><td colspan=\"4\">" + Text(kTextReportSha256) + ": <span class=\"hash\">" +
                HtmlEscaped(f.sha256.empty() ? "\u2013" : f.sha256) + "</span></td></tr>\n";
    }
    return Section(kTextReportBackups,
                   rows.empty()
                       ? std::string()
                       : Table(HeaderRow({kTextReportTime, kTextReportUsers, kTextReportTemplates, kTextReportOutcome}),
                               rows));
}

std::string ScannerCodes(const std::vector<std::string>& scanners)
{
    std::string joined;
    for (const std::string& s : scanners) {
        joined += (joined.empty() ? "" : ", ") + HtmlEscaped(s);
    }
    return joined.empty() ? "\u2013" : joined;
}

std::string WiegandSection(const ServiceVisit& visit)
{
    std::string body;
    for (const HistoryEntry& entry : visit.operations) {
        const OperationRecord& r = entry.record;
        if (!r.wiegand) {
            continue;
        }
        const WiegandValues& b = r.wiegand->before;
        const WiegandValues& a = r.wiegand->after;
        const struct {
            std::uint32_t label;
            std::string before;
            std::string after;
        } values[] = {
            {kTextReportOemCodeLength, std::to_string(b.oemCodeLength), std::to_string(a.oemCodeLength)},
            {kTextReportOemCode, std::to_string(b.oemCode), std::to_string(a.oemCode)},
            {kTextReportFacilityCodeLength, std::to_string(b.facilityCodeLength), std::to_string(a.facilityCodeLength)},
            {kTextReportUserIdLength, std::to_string(b.userIdLength), std::to_string(a.userIdLength)},
            {kTextReportFacilityCode, std::to_string(b.facilityCode), std::to_string(a.facilityCode)},
            {kTextReportScannerCodes, ScannerCodes(b.scanners), ScannerCodes(a.scanners)},
        };
        std::string rows;
        for (const auto& v : values) {
            // Rows whose before and after texts differ get the "changed" class, which kStyle shows
            // in bold.
            const char* open = v.before == v.after ? "<tr>" : "<tr class=\"changed\">";
            rows += open + Cell(Text(v.label)) + Cell(v.before) + Cell(v.after) + "</tr>\n";
        }
        // Each Wiegand operation gets its own time and outcome paragraph and its own table.
        body += "<p>" + LocalClockText(r.startMs) + " \u2013 " + OutcomeText(r) + ". " +
                Text(r.wiegand->acknowledged ? kTextReportAcknowledged : kTextReportNotAcknowledged) + "</p>\n" +
                Table(HeaderRow({kTextReportSetting, kTextReportBefore, kTextReportAfter}), rows);
    }
    return Section(kTextReportWiegand, body);
}

std::string OperationsSection(const ServiceVisit& visit)
{
    std::string rows;
    for (const HistoryEntry& entry : visit.operations) {
        const OperationRecord& r = entry.record;
        rows += "<tr>" + Cell(LocalClockText(r.startMs)) + Cell(KindText(r.kind)) + Cell(OutcomeText(r)) +
                Cell(HtmlEscaped(r.technician)) + "</tr>\n";
    }
    // The table is built even with no rows, so this section never shows the "none" text.
    return Section(kTextReportOperations,
                   Table(HeaderRow({kTextReportTime, kTextReportOperation, kTextReportOutcome, kTextReportTechnician}),
                         rows));
}

// Defines the classes used above: changed, hash, whole, facts and footer.
constexpr const char* kStyle =
    "body { font-family: sans-serif; font-size: 10pt; color: #000; }\n"
    "h1 { font-size: 16pt; margin-bottom: 4pt; }\n"
    "h2 { font-size: 12pt; margin-top: 14pt; margin-bottom: 4pt; }\n"
    "table { border-collapse: collapse; margin-bottom: 6pt; }\n"
    "th, td { border: 1px solid #888; padding: 3px 5px; text-align: left; vertical-align: top; font-size: 9pt; }\n"
    "th { background-color: #e8e8e8; }\n"
    "tr.changed td { font-weight: bold; }\n"
    ".hash { font-family: monospace; font-size: 8pt; }\n"
    ".whole { white-space: nowrap; }\n"
    ".facts td { border: none; padding: 1px 12px 1px 0; }\n"
    ".footer { margin-top: 16pt; font-size: 8pt; color: #555; }\n";

}  // namespace

std::optional<year_month_day> ParseVisitDay(std::string_view text)
{
    // Only the ISO date: a moment or the update log's "d.m.yyyy" does not name a visit.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    // The text has passed the length and dash checks above; ParseLocalDateTime decides the rest.
    const std::optional<std::chrono::local_seconds> fields = ParseLocalDateTime(text);
    if (!fields) {
        return std::nullopt;
    }
    return year_month_day(std::chrono::floor<std::chrono::days>(*fields));
}

year_month_day VisitDayOf(std::int64_t ms)
{
    return LocalDay(ms);
}

std::string VisitDayText(year_month_day day)
{
    char text[16];
    // Fields are zero-padded, so the text has the 10-character form that ParseVisitDay accepts.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

std::optional<ServiceVisit> ChooseVisit(const std::string& unitSerial, const std::vector<HistoryEntry>& history,
                                        std::optional<year_month_day> day)
{
    std::vector<const HistoryEntry*> atUnit;
    for (const HistoryEntry& entry : history) {
        // An empty serial number matches no entry, so it yields nullopt.
        if (!unitSerial.empty() && entry.unitSerial == unitSerial) {
            atUnit.push_back(&entry);
        }
    }
    if (atUnit.empty()) {
        return std::nullopt;
    }
    if (!day) {
        // With no day given, the visit is the local day of the unit's latest startMs.
        const auto newest = std::max_element(atUnit.begin(), atUnit.end(), [](const auto* a, const auto* b) {
            return a->record.startMs < b->record.startMs;
        });
        day = LocalDay((*newest)->record.startMs);
    }
    ServiceVisit visit{unitSerial, *day, {}};
    for (const HistoryEntry* entry : atUnit) {
        if (LocalDay(entry->record.startMs) == *day) {
            visit.operations.push_back(*entry);
        }
    }
    // A requested day on which the unit has no entries gives nullopt.
    if (visit.operations.empty()) {
        return std::nullopt;
    }
    // Ties in startMs fall back to id, so equal start times keep a fixed order.
    std::stable_sort(visit.operations.begin(), visit.operations.end(), [](const auto& a, const auto& b) {
        return a.record.startMs != b.record.startMs ? a.record.startMs < b.record.startMs : a.id < b.id;
    });
    return visit;
}

std::string ServiceReportHtml(const ServiceVisit& visit, std::int64_t writtenMs)
{
    // Operations are sorted by ChooseVisit, so the front holds the earliest start; an empty visit
    // uses 0.
    const std::int64_t firstMs = visit.operations.empty() ? 0 : visit.operations.front().record.startMs;
    std::int64_t lastMs = firstMs;
    for (const HistoryEntry& entry : visit.operations) {
        // Both end and start times are included, so the range reaches the last operation to
        // finish.
        lastMs = std::max({lastMs, entry.record.startMs, entry.record.endMs});
    }
    // Depends on the "dd.mm.yyyy hh:mm:ss" form: the first 10 characters are the date and the
    // first 5 of the clock text are "hh:mm".
    const std::string when = HtmlEscaped(LocalText(firstMs).substr(0, 10)) + ", " +
                             LocalClockText(firstMs).substr(0, 5) + "\u2013" + LocalClockText(lastMs).substr(0, 5);
    const std::string title = Text(kTextReportTitle) + " \u2013 " + HtmlEscaped(visit.unitSerial);

    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                       "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
    html += "<table class=\"facts\">\n";
    html += "<tr>" + Cell(Text(kTextReportDate)) + Cell(when) + "</tr>\n";
    // The lambdas return references, which Distinct binds as const std::string&.
    html += "<tr>" + Cell(Text(kTextReportTechnician)) +
            Cell(Distinct(visit, [](const OperationRecord& r) -> const std::string& { return r.technician; })) +
            "</tr>\n";
    html += "<tr>" + Cell(Text(kTextReportProgramVersion)) +
            Cell(Distinct(visit, [](const OperationRecord& r) -> const std::string& { return r.programVersion; })) +
            "</tr>\n";
    html += "</table>\n";
    html += InstallationSection(visit);
    html += UpdatesSection(visit);
    html += BackupsSection(visit);
    html += WiegandSection(visit);
    html += OperationsSection(visit);
    // The footer gives the time the report was written and the program version.
    html += "<p class=\"footer\">" +
            HtmlEscaped(FormatUiString(kTextReportWritten, LocalText(writtenMs), kProgramVersion)) +
            "</p>\n</body>\n</html>\n";
    return html;
}

std::optional<ServiceReportFormat> ServiceReportFormatOf(const std::filesystem::path& file)
{
    // The extension is lowered first, so ".PDF" and ".Html" are accepted; any other extension
    // gives nullopt.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".pdf") {
        return ServiceReportFormat::Pdf;
    }
    if (extension == ".html") {
        return ServiceReportFormat::Html;
    }
    return std::nullopt;
}

// Quotes are escaped too, so the result fits in quoted attribute values as well as in text. All
// other bytes, UTF-8 included, pass unchanged.
std::string HtmlEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace quorfw
