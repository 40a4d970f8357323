/*
 * Runs the download verb: it resolves the package folder and service endpoint, starts a download
 * run on its own thread and polls it from the main thread until it ends. A CliDownloadObserver
 * receives the run's callbacks on the run's thread and the main thread's progress ticks. It turns
 * both into lines on stderr with a progress bar, or into NDJSON events on stdout, with a mutex
 * ordering the two threads. After the join, the run's results give the messages, the stored time
 * of the check, the summary and the exit status.
 */
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "base/StartupFiles.h"
#include "base/UiStrings.h"
#include "cli/CliJson.h"
#include "cli/CliPackageFolder.h"
#include "cli/CliSiteBook.h"
#include "cli/CliVerbs.h"
#include "base/Clock.h"
#include "service/DownloadObserver.h"
#include "model/DownloadOutcome.h"
#include "service/DownloadThread.h"

namespace quorfw {

namespace {

// Characters of the bar between its brackets; kPollMs is the pause between progress ticks.
constexpr int kBarWidth = 30;
constexpr std::uint32_t kPollMs = 100;

// The status names of the downloaded events; a status outside the switch is named not-fetched.
const char* StatusName(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::Complete:
        return "complete";
    case DownloadStatus::Broken:
        return "broken";
    case DownloadStatus::TooLarge:
        return "too-large";
    case DownloadStatus::TimedOut:
        return "timed-out";
    case DownloadStatus::NotFetched:
        return "not-fetched";
    }
    return "not-fetched";
}

// Why a file is not in the package folder, for the line on stderr.
std::string FailureText(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::Broken:
        return "the transfer broke off; nothing was kept, the next run fetches it again";
    case DownloadStatus::TooLarge:
        // The limit is shown in whole MiB, dividing kMaxPackageFileBytes by 1024 * 1024 and
        // dropping any remainder.
        return "larger than a package may be (" + std::to_string(kMaxPackageFileBytes / (1024 * 1024)) +
               " MiB); refused, nothing was kept";
    case DownloadStatus::TimedOut:
        return "the transfer took too long; nothing was kept, the next run fetches it again";
    case DownloadStatus::NotFetched:
    case DownloadStatus::Complete:
        break;
    }
    // NotFetched, and Complete should it be passed, share this text.
    return "the service did not deliver the file";
}

// Names for the program event's outcome member; None and any other value give none.
const char* ProgramOutcomeName(ProgramUpdateOutcome outcome)
{
    switch (outcome) {
    case ProgramUpdateOutcome::Installed:
        return "installed";
    case ProgramUpdateOutcome::LeftToPackageManager:
        return "package-manager";
    case ProgramUpdateOutcome::NotInstalled:
        return "not-installed";
    case ProgramUpdateOutcome::None:
        break;
    }
    return "none";
}

// The run's reports: requests and results on stderr with a progress bar per file, or
// NDJSON events on stdout. Called on the run's thread and, for the ticks, on the main one.
class CliDownloadObserver final : public DownloadObserver {
public:
    CliDownloadObserver(CliContext& context, bool json) : context_(context), json_(json) {}

    void Requesting(std::string_view code) override
    {
        // Every member takes the mutex, because callbacks come on the run's thread while Tick,
        // Refused and Downloaded come from the main thread.
        std::lock_guard lock(mutex_);
        if (json_) {
            Event("request", {{"code", code}});
        } else {
            context_.err << "Asking the update service for " << code << '\n' << std::flush;
        }
    }

    void SiteBookNotice(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        // The notice goes to stderr also with --json, so stdout keeps events only.
        context_.err << "quorfwupdate: " << text << '\n' << std::flush;
    }

    void AddressRefused(std::string_view code, std::string_view address) override
    {
        std::lock_guard lock(mutex_);
        // Counted also with --json; the verb adds the count to the failed downloads and fails the
        // run on it.
        ++refused_;
        if (json_) {
            Event("refused", {{"code", code}, {"address", address}});
        } else {
            context_.err << "  refused: the address for " << code << " would leave the package folder: " << address
                         << '\n';
        }
    }

    void DownloadStarted(const std::string& fileName) override
    {
        std::lock_guard lock(mutex_);
        file_ = fileName;
        // -1 matches no percentage, so the new file's first tick draws its bar even at 0.
        shownPercent_ = -1;
        if (json_) {
            Event("download", {{"file", fileName}});
        } else {
            context_.err << "  downloading " << fileName << '\n' << std::flush;
        }
    }

    void DownloadEnded(const std::string& fileName, DownloadStatus status) override
    {
        std::lock_guard lock(mutex_);
        if (status == DownloadStatus::Complete) {
            downloaded_.push_back(fileName);
            // A complete file shows a full bar before the bar ends, even when the last tick saw
            // less.
            DrawBar(100);
        }
        // Ends an open terminal bar with a newline so the next message starts on its own line.
        EndBar();
        file_.clear();
        if (json_) {
            Event("downloaded", {{"file", fileName}, {"status", StatusName(status)}});
        } else if (status != DownloadStatus::Complete) {
            context_.err << "  " << fileName << ": " << FailureText(status) << '\n';
        }
    }

    void ReportSent(bool acknowledged) override
    {
        std::lock_guard lock(mutex_);
        if (json_) {
            Event("report", {{"acknowledged", acknowledged}});
        } else {
            context_.err << (acknowledged ? "Update report sent\n"
                                          : "Update report not accepted; kept for the next run\n");
        }
    }

    void ProgramUpdateEnded(ProgramUpdateOutcome outcome) override
    {
        std::lock_guard lock(mutex_);
        if (json_) {
            Event("program", {{"installed", outcome == ProgramUpdateOutcome::Installed},
                              {"outcome", ProgramOutcomeName(outcome)}});
        } else if (outcome == ProgramUpdateOutcome::NotInstalled) {
            context_.err << "The program update could not be installed: the update file is damaged or the program "
                            "folder cannot be written; the program is unchanged\n";
        }
    }

    // The main thread's look at the file being downloaded.
    void Tick(double progress)
    {
        std::lock_guard lock(mutex_);
        if (!file_.empty()) {
            // Ticks between files, when no file is being downloaded, draw nothing.
            DrawBar(static_cast<int>(progress));
        }
    }

    // Files not fetched because their address would leave the package folder.
    int Refused()
    {
        std::lock_guard lock(mutex_);
        return refused_;
    }

    std::vector<std::string> Downloaded()
    {
        std::lock_guard lock(mutex_);
        return downloaded_;
    }

private:
    void Event(std::string_view name, const CliJson& members)
    {
        context_.out << EventLine(name, members) << '\n' << std::flush;
    }

    void DrawBar(int percent)
    {
        percent = std::clamp(percent, 0, 100);
        // Off a terminal, and in events, only every tenth percent, so a log stays short.
        const int shown = context_.terminal && !json_ ? percent : percent / 10 * 10;
        // A percentage already shown is not drawn again, so many ticks on the same value give one
        // line or event.
        if (shown == shownPercent_) {
            return;
        }
        shownPercent_ = shown;
        if (json_) {
            Event("progress", {{"file", file_}, {"percent", shown}});
            return;
        }
        // E.g. 47 percent on a terminal fills 47 * 30 / 100 = 14 of the 30 characters.
        const int filled = shown * kBarWidth / 100;
        const std::string line = "  [" + std::string(static_cast<std::size_t>(filled), '#') +
                                 std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] " +
                                 std::to_string(shown) + "%  " + file_;
        if (context_.terminal) {
            // A carriage return and the ANSI erase-line sequence redraw the bar in place on the
            // terminal.
            context_.err << "\r\x1b[K" << line << std::flush;
            barOpen_ = true;
        } else {
            context_.err << line << '\n' << std::flush;
        }
    }

    void EndBar()
    {
        if (barOpen_) {
            context_.err << '\n' << std::flush;
            barOpen_ = false;
        }
    }

    CliContext& context_;
    bool json_;
    std::mutex mutex_;
    std::string file_;
    int shownPercent_ = -1;
    // Whether a terminal bar has been drawn without its ending newline.
    bool barOpen_ = false;
    // Only files that ended Complete.
    std::vector<std::string> downloaded_;
    int refused_ = 0;
};

}  // namespace

// quorfwupdate download: new packages from the update service, the queued update reports
// to it, and a new program version when it offers one.
int RunDownloadVerb(const CliArguments& arguments, CliContext& context)
{
    std::string error;
    const auto folder = ResolvePackageFolder(arguments, context, error);
    if (!folder) {
        context.err << "quorfwupdate download: " << error << '\n';
        return kExitUsage;
    }
    ServiceEndpoint endpoint = ServiceEndpointFromSettings(context.settings);
    // --service replaces the stored endpoint for this run only; nothing is written back.
    if (arguments.service) {
        const auto given = ParseServiceEndpoint(*arguments.service);
        if (!given) {
            context.err << "quorfwupdate download: --service needs HOST or HOST:PORT: " << *arguments.service << '\n';
            return kExitUsage;
        }
        endpoint = *given;
    }
    if (!arguments.json) {
        context.err << "Update service " << endpoint.host << ":" << endpoint.port << ", package folder " << *folder
                    << '\n';
    }

    CliDownloadObserver observer(context, arguments.json);
    DownloadSetup setup{endpoint, *folder, ProgramFolder(), {}};
    setup.siteBook = OpenCliSiteBook(context);
    setup.technician = context.settings.ReadString(kSettingUsername, kDefaultUsername);
    DownloadThread run(std::move(setup), &observer);
    // A false Start is reported as a run still going, and the verb fails without fetching.
    if (!run.Start()) {
        context.err << "quorfwupdate download: a download run is still going\n";
        return kExitFailed;
    }
    // The main thread polls the run's progress every kPollMs until the run stops, then joins it
    // before reading any result.
    while (run.Running()) {
        observer.Tick(run.Progress());
        context.clock.SleepMs(kPollMs);
    }
    run.Join();

    const int result = run.DownloadResult();
    const bool programUpdated = run.ProgramUpdated();
    const ProgramUpdateOutcome program = run.ProgramOutcome();
    const DownloadRunFacts facts{result, programUpdated, program == ProgramUpdateOutcome::LeftToPackageManager,
                                 program == ProgramUpdateOutcome::NotInstalled, run.FailedDownloads()};
    // Each message id is loaded as its text and printed, or sent as a message event carrying both
    // id and text.
    for (const std::uint32_t id : DownloadOutcomeMessages(facts)) {
        if (arguments.json) {
            context.out << EventLine("message", {{"id", id}, {"text", LoadUiString(id)}}) << '\n';
        } else {
            context.out << LoadUiString(id) << '\n';
        }
    }
    // As after every run of the options dialog, reachable or not.
    if (!WriteLastUpdate(context.settings, context.clock.WallTime())) {
        context.err << "quorfwupdate download: the time of this update check could not be stored\n";
    }

    const ReportQueueResult reports = run.Reports();
    const std::vector<std::string> downloaded = observer.Downloaded();
    if (arguments.json) {
        context.result = {{"downloadResult", result},
                          {"programUpdated", programUpdated},
                          {"downloaded", downloaded},
                          {"failedDownloads", facts.failedDownloads + observer.Refused()},
                          {"reportsSent", reports.sent},
                          {"reportsKept", reports.kept}};
    } else {
        context.out << "Downloaded: " << downloaded.size();
        for (const std::string& name : downloaded) {
            // Names follow the count, with two spaces before the first and a comma before the
            // others.
            context.out << (name == downloaded.front() ? "  " : ", ") << name;
        }
        context.out << "\nReports sent: " << reports.sent << ", kept for the next run: " << reports.kept << '\n';
    }
    // A download or installation that failed is a failed run, though the next run mends it.
    // A refused address is a file not fetched as much as a broken transfer.
    const bool failed =
        result == -1 || facts.failedDownloads > 0 || observer.Refused() > 0 || facts.programNotInstalled;
    // A result of -1 also fails the run; a program update left to the package manager does not.
    return failed ? kExitFailed : kExitOk;
}

}  // namespace quorfw
