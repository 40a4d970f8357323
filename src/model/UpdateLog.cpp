/*
 * Formats update-log entries as local time, '-' and the text in UTF-8, and splits an entry into
 * the lines a view shows. UpdateLog appends entries to UpdateLog.txt in the package folder, taking
 * the clock's wall time at each append.
 */
#include "model/UpdateLog.h"

#include "base/FileAppend.h"
#include "base/Utf8.h"
#include "base/Clock.h"

namespace quorfw {

std::string FormatLogEntry(WallClockTime time, std::string_view text)
{
    std::string entry = FormatLocalDateTime(time);
    // There is no space around the dash; the text follows it directly.
    entry.push_back('-');
    // The log is UTF-8 throughout; bytes that are not become replacement characters.
    entry.append(SanitizeUtf8(text));
    return entry;
}

std::vector<std::string> LogEntryLines(WallClockTime time, std::string_view text)
{
    const std::string entry = FormatLogEntry(time, text);
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // Each '\n' ends a line, and the loop stops at the end, so a trailing break adds no empty
    // line: "t-a\r\n\r\nb" gives "t-a" and "b".
    while (begin < entry.size()) {
        std::size_t end = entry.find('\n', begin);
        if (end == std::string::npos) {
            end = entry.size();
        }
        std::string line = entry.substr(begin, end - begin);
        // Carriage returns are removed anywhere in a line, so a line that held only "\r" becomes
        // empty and is dropped.
        std::erase(line, '\r');
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        begin = end + 1;
    }
    return lines;
}

UpdateLog::UpdateLog(std::filesystem::path packageFolder, Clock& clock)
    : folder_(std::move(packageFolder)), clock_(clock)
{
}

FileWriteResult UpdateLog::AppendUpdateLog(std::string_view text) const
{
    // The time is read at each call, not when the log is constructed.
    return AppendToFile(FilePath(), FormatLogEntry(clock_.WallTime(), text));
}

}  // namespace quorfw
