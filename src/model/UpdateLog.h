#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileWriteResult.h"
#include "base/LocalDateTime.h"

namespace quorfw {

class Clock;

inline constexpr std::string_view kUpdateLogFileName = "UpdateLog.txt";

// One log entry: the local date and time, '-', the text. No line break is added; the log
// texts carry their own.
std::string FormatLogEntry(WallClockTime time, std::string_view text);

// The same entry as the lines a view shows: split at its line breaks, carriage returns and
// empty lines left out; the first line carries the time.
std::vector<std::string> LogEntryLines(WallClockTime time, std::string_view text);

// The running log of what the tool did, "UpdateLog.txt" in the package folder, UTF-8.
// Written by every operation from any thread; never truncated here.
class UpdateLog {
public:
    UpdateLog(std::filesystem::path packageFolder, Clock& clock);

    // Appends one time-stamped entry; not written, with the reason, when the file cannot
    // take it (callers go on, and tell the user).
    [[nodiscard]] FileWriteResult AppendUpdateLog(std::string_view text) const;

    std::filesystem::path FilePath() const { return folder_ / kUpdateLogFileName; }

private:
    std::filesystem::path folder_;
    Clock& clock_;
};

}  // namespace quorfw
