#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/CProgrammUpdate.h"
#include "service/DownloadObserver.h"
#include "service/GenericHTTPClient.h"
#include "service/ReportQueue.h"
#include "service/ServiceEndpoint.h"
#include "sitebook/SiteBookRecorder.h"

namespace quorfw {

class UpdateServiceClient;

// What a download run works with.
struct DownloadSetup {
    ServiceEndpoint service;
    std::filesystem::path packageFolder;
    // Where a program update is installed: the running program's folder.
    std::filesystem::path programFolder;
    HttpTimeouts timeouts;
    // Whether the program folder is the package manager's (tests decide it where the user
    // may write every folder).
    std::function<bool(const std::filesystem::path&)> packagedProgramFolder = IsPackagedProgramFolder;
    // Tests: the run ends as a kill would, before the program update is installed (0) or
    // after this many of its files were replaced; -1: no such end.
    int killAtInstallFile = -1;
    // Where the run records what it fetched and sent (nothing when unset), and the
    // technician it names.
    std::shared_ptr<SiteBookRecorder> siteBook{};
    std::string technician{};
};

// One download run on its own thread: asks for the newest package of every hardware code
// and downloads the new ones, asks for the base package, sends the queued reports and
// installs a new program version. The running mark, the progress, the combined result
// and programUpdated are single words another thread may read while the run goes on.
class DownloadThread {
public:
    explicit DownloadThread(DownloadSetup setup, DownloadObserver* observer = nullptr);
    ~DownloadThread();  // waits for a run still going
    DownloadThread(const DownloadThread&) = delete;
    DownloadThread& operator=(const DownloadThread&) = delete;

    // Starts a run; false while an earlier run still goes (two never overlap).
    [[nodiscard]] bool Start();
    // Waits for the run to end.
    void Join();
    // Asks a running run to end soon: the request in flight gives up, no further one is
    // made, reports not yet sent stay queued, a file cut off is removed. The results of such
    // a run are not an outcome to show.
    void RequestStop();
    // Waits up to timeout for the run to end; true when no run goes.
    [[nodiscard]] bool WaitForEnd(std::chrono::milliseconds timeout);
    // The last run was stopped before it had done everything.
    bool Stopped() const { return stopped_.load(); }

    // Set from Start until the run's very last action; the results are final once clear.
    bool Running() const { return running_.load(); }
    // Percentage of the file being downloaded; 0 while the run talks to the service.
    double Progress() const { return client_.progress.load(); }
    // -1: the service could not be reached; 1: a new package was downloaded; 0: nothing new.
    int DownloadResult() const { return downloadResult_.load(); }
    bool ProgramUpdated() const { return programUpdated_.load(); }
    // The program update step and the failed downloads of the last run (read once it has ended).
    ProgramUpdateOutcome ProgramOutcome() const { return programOutcome_; }
    int FailedDownloads() const { return failedDownloads_; }
    // The report step of the last run (read once the run has ended).
    ReportQueueResult Reports() const { return reports_; }

private:
    void Run();
    void InstallProgramUpdate(const UpdateServiceClient& service);
    void RecordInSiteBook(std::int64_t startMs, const std::vector<std::string>& fetched, bool programFound);

    DownloadSetup setup_;
    DownloadObserver* observer_;
    GenericHTTPClient client_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> downloadResult_{0};
    std::atomic<bool> programUpdated_{false};
    std::atomic<bool> stopped_{false};
    ReportQueueResult reports_;
    ProgramUpdateOutcome programOutcome_ = ProgramUpdateOutcome::None;
    int failedDownloads_ = 0;
};

}  // namespace quorfw
