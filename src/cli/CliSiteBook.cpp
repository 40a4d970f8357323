/*
 * Opens the command line's site book and converts between millisecond timestamps and date text:
 * ISO UTC text for the JSON output, and a --since argument parsed into milliseconds since the
 * epoch.
 */
#include "cli/CliSiteBook.h"

#include <array>
#include <chrono>
#include <ctime>

#include "base/LocalDateTime.h"
#include "sitebook/SiteBookLocation.h"

namespace quorfw {

std::shared_ptr<SiteBook> OpenCliSiteBook(const CliContext& context)
{
    const std::filesystem::path file = SiteBookFile(context.env);
    if (file.empty()) {
        return nullptr;
    }
    return std::make_shared<SiteBook>(file, context.clock);
}

std::string IsoUtcText(std::int64_t ms)
{
    // Integer division truncates toward zero, so 1999 ms gives second 1 and the text carries no
    // fraction of a second.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    (void)std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text.data();
}

std::optional<std::int64_t> ParseSinceDate(std::string_view text)
{
    const bool utc = text.ends_with('Z');
    if (utc) {
        text.remove_suffix(1);
    }
    // Only the ISO form: "d.m.yyyy" is the update log's, not a date a script passes.
    if (text.size() < 10 || text[4] != '-') {
        return std::nullopt;
    }
    const std::optional<std::chrono::local_seconds> fields = ParseLocalDateTime(text);
    if (!fields) {
        return std::nullopt;
    }
    std::chrono::system_clock::time_point moment;
    if (utc) {
        // With 'Z' the parsed fields are taken as UTC directly: their count since the local epoch
        // is reused as a system_clock count, with no zone offset applied.
        moment = std::chrono::system_clock::time_point(fields->time_since_epoch());
    } else {
        const std::optional<WallClockTime> local = FromLocalDateTime(*fields);
        if (!local) {
            return std::nullopt;
        }
        moment = *local;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

}  // namespace quorfw
