#include "userdata/BackupTrace.h"

#include <string>

#include "base/FileAppend.h"

namespace quorfw {

FileWriteResult AppendBackupTrace(std::string_view text, const std::filesystem::path& folder)
{
    std::string line(text);
    line += "\r\n";
    return AppendToFile(folder / kBackupTraceFileName, line);
}

BackupTraceSink BackupTraceFileSink(std::filesystem::path folder, FileFailureSink failed)
{
    // The trace only follows what the reader did; a line it cannot take is not worth failing
    // a restore for, but the user hears of it.
    return [folder = std::move(folder), failed = std::move(failed)](std::string_view line) {
        const FileWriteResult written = AppendBackupTrace(line, folder);
        if (!written && failed) {
            failed(written);
        }
    };
}

}  // namespace quorfw
