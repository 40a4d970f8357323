#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sitebook/SiteBookRecords.h"

namespace quorfw {

// One visit at an installation: the operations of one local calendar day there.
struct ServiceVisit {
    std::string unitSerial;
    std::chrono::year_month_day day;
    std::vector<HistoryEntry> operations;  // oldest first
};

// A --visit DATE: "yyyy-mm-dd", a day that exists; nullopt for anything else.
[[nodiscard]] std::optional<std::chrono::year_month_day> ParseVisitDay(std::string_view text);

// The local calendar day of a moment: the visit it belongs to.
[[nodiscard]] std::chrono::year_month_day VisitDayOf(std::int64_t ms);

// "yyyy-mm-dd".
[[nodiscard]] std::string VisitDayText(std::chrono::year_month_day day);

// The visit at unitSerial on `day` (local time), or without a day on the newest day with
// operations there; `history` in any order, entries of other installations ignored.
// nullopt when that day holds no operation of the installation.
[[nodiscard]] std::optional<ServiceVisit> ChooseVisit(const std::string& unitSerial,
                                                      const std::vector<HistoryEntry>& history,
                                                      std::optional<std::chrono::year_month_day> day);

// The report of the visit as one self-contained HTML page (inline style, no external
// resources) in the texts of the language file; writtenMs stamps its footer.
[[nodiscard]] std::string ServiceReportHtml(const ServiceVisit& visit, std::int64_t writtenMs);

// The forms a report file is written in, by the file's extension (case does not matter):
// ".pdf", ".html"; nullopt for any other.
enum class ServiceReportFormat { Pdf, Html };
[[nodiscard]] std::optional<ServiceReportFormat> ServiceReportFormatOf(const std::filesystem::path& file);

// text with &, <, >, " and ' as character references.
[[nodiscard]] std::string HtmlEscaped(std::string_view text);

}  // namespace quorfw
