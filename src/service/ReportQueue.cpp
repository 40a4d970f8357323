#include "service/ReportQueue.h"

#include <optional>
#include <span>
#include <system_error>

#include "base/AtomicFileWrite.h"
#include "base/FileAppend.h"
#include "base/FileRead.h"
#include "serviceformats/UpdateReport.h"

namespace quorfw {

namespace {

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Moves the queue into "UpdateLog-Reporting.txt". A leftover of an interrupted run keeps its
// place at the front: the current queue is appended to it (a rename would replace it and
// lose its reports). False when nothing is to be sent or the files cannot be handled.
bool PrepareReportingFile(const std::filesystem::path& report, const std::filesystem::path& reporting,
                          const std::function<void()>& whileMerging)
{
    std::error_code ec;
    const bool haveReport = std::filesystem::exists(report, ec);
    const bool haveReporting = std::filesystem::exists(reporting, ec);
    if (!haveReporting) {
        if (!haveReport) {
            return false;
        }
        std::filesystem::rename(report, reporting, ec);
        if (whileMerging) {
            whileMerging();
        }
        return !ec;
    }
    if (haveReport) {
        const auto current = ReadWholeFile(report);
        const auto leftover = ReadWholeFile(reporting);
        if (!current || !leftover) {
            return false;
        }
        if (whileMerging) {
            whileMerging();
        }
        // The leftover's last line may lack its CR LF; it must not run into the next report.
        std::string joined = leftover.bytes.empty() || leftover.bytes.ends_with("\r\n") ? "" : "\r\n";
        joined += current.bytes;
        if (!AppendToFile(reporting, joined)) {
            return false;
        }
        // Should this fail, the lines are in both files: sent twice later, never lost.
        std::filesystem::remove(report, ec);
    }
    return true;
}

// The sending file holding only the lines still to be sent; removed once there are none.
bool RewriteSendingFile(const std::filesystem::path& reporting, const std::vector<std::string>& notPutBack,
                        std::span<const std::string> unsent)
{
    std::string bytes;
    for (const std::string& line : notPutBack) {
        bytes += line;
    }
    for (const std::string& line : unsent) {
        bytes += line;
    }
    if (bytes.empty()) {
        std::error_code ec;
        return std::filesystem::remove(reporting, ec) || !ec;
    }
    return static_cast<bool>(
        WriteFileAtomically(reporting, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

}  // namespace

std::vector<std::string> SplitReportLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 2;
        const std::string_view line = bytes.substr(0, length);
        if (!IsBlank(line)) {
            lines.emplace_back(line);
        }
        bytes.remove_prefix(length);
    }
    return lines;
}

ReportQueueResult SendReportQueue(const std::filesystem::path& packageFolder,
                                  const std::function<bool(std::string_view line)>& send,
                                  const std::function<void()>& whileMerging)
{
    ReportQueueResult result;
    const std::filesystem::path report = packageFolder / kUpdateReportFileName;
    const std::filesystem::path reporting = packageFolder / kReportingFileName;
    std::vector<std::string> lines;
    {
        const FileLock lock = LockReportFiles(packageFolder);
        if (!PrepareReportingFile(report, reporting, whileMerging)) {
            return result;
        }
        const auto bytes = ReadWholeFile(reporting);
        if (!bytes) {
            return result;
        }
        lines = SplitReportLines(bytes.bytes);
    }
    // Lines that were refused but could not be put back into the report file: they stay in
    // the sending file for the next run.
    std::vector<std::string> notPutBack;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // No lock while on the network: an update appending its line must not wait for it.
        const bool acknowledged = send(lines[k]);
        const FileLock lock = LockReportFiles(packageFolder);
        if (acknowledged) {
            ++result.sent;
        } else {
            ++result.kept;
            const std::string kept = lines[k].ends_with("\r\n") ? lines[k] : lines[k] + "\r\n";
            if (!AppendToFile(report, kept)) {
                notPutBack.push_back(lines[k]);
            }
        }
        // What is left is on disk before the next line goes, so a run killed from here on
        // sends none of the lines before again: at most the one in flight.
        (void)RewriteSendingFile(reporting, notPutBack, std::span(lines).subspan(k + 1));
    }
    return result;
}

}  // namespace quorfw
