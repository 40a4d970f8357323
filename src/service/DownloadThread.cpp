#include "service/DownloadThread.h"

#include "service/CProgrammUpdate.h"
#include "service/DownloadObserver.h"
#include "service/UpdateServiceClient.h"

namespace quorfw {

DownloadThread::DownloadThread(DownloadSetup setup, DownloadObserver* observer)
    : setup_(std::move(setup)), observer_(observer)
{
    client_.SetPort(setup_.service.port);
    client_.SetTimeouts(setup_.timeouts);
}

DownloadThread::~DownloadThread()
{
    Join();
}

bool DownloadThread::Start()
{
    if (running_.exchange(true)) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join();  // the earlier run has ended: only its thread object is left
    }
    programUpdated_.store(false);
    stopped_.store(false);
    client_.stop.store(false);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DownloadThread::Join()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DownloadThread::RequestStop()
{
    client_.stop.store(true);
}

bool DownloadThread::WaitForEnd(std::chrono::milliseconds timeout)
{
    // The run clears its mark as its last action; polled, as the thread has no other signal.
    constexpr std::chrono::milliseconds kPoll{5};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running_.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPoll);
    }
    if (running_.load()) {
        return false;
    }
    Join();
    return true;
}

void DownloadThread::InstallProgramUpdate(const UpdateServiceClient& service)
{
    // A download that did not complete has already gone; the next run fetches it again.
    if (service.LastDownloadStatus() != DownloadStatus::Complete) {
        return;
    }
    std::error_code ec;
    if (setup_.packagedProgramFolder(setup_.programFolder)) {
        // Replacing files the package manager owns would fight it: the file is kept for
        // the user, and the package manager installs the new version.
        std::filesystem::rename(service.LastDownloadPath(), service.LastDownloadFinalPath(), ec);
        programOutcome_ = ProgramUpdateOutcome::LeftToPackageManager;
    } else {
        if (setup_.killAtInstallFile == 0) {
            return;
        }
        CProgrammUpdate installer(setup_.programFolder);
        if (setup_.killAtInstallFile > 0) {
            installer.StopAfterFiles(setup_.killAtInstallFile);
        }
        const bool installed = installer.Install(service.LastDownloadPath(), service.LastDownloadFinalPath());
        if (setup_.killAtInstallFile > 0) {
            return;
        }
        if (!installed) {
            // Not kept under its name: the next run fetches it and tries again.
            std::filesystem::remove(service.LastDownloadPath(), ec);
        }
        programUpdated_.store(installed);
        programOutcome_ = installed ? ProgramUpdateOutcome::Installed : ProgramUpdateOutcome::NotInstalled;
    }
    if (observer_ != nullptr) {
        observer_->ProgramUpdateEnded(programOutcome_);
    }
}

void DownloadThread::Run()
{
    UpdateServiceClient service(client_, setup_.service.host + std::string(kServicePath), setup_.packageFolder,
                                observer_);
    const auto stopping = [this] { return client_.stop.load(); };
    programOutcome_ = ProgramUpdateOutcome::None;
    // What a killed run left: an installation half done is finished first (it may still
    // need its downloaded file), then the cut-off downloads go.
    (void)CompleteInterruptedProgramUpdate(setup_.programFolder);
    RemovePartialDownloads(setup_.packageFolder);
    int combined = 0;
    for (const std::string_view code : kHardwareCodes) {
        if (stopping()) {
            break;
        }
        combined |= service.RequestPackage(code);
    }
    if (!stopping()) {
        (void)service.RequestPackage(kBasePackageCode);
    }
    downloadResult_.store(combined);
    reports_ = {};
    // A stop during the report step leaves the lines not yet sent queued: each send then
    // fails at once and its line is kept for the next run.
    if (combined != -1 && !stopping()) {
        reports_ = SendReportQueue(setup_.packageFolder, [&](std::string_view line) {
            const bool acknowledged = service.ReportUpdate(line);
            if (observer_ != nullptr) {
                observer_->ReportSent(acknowledged);
            }
            return acknowledged;
        });
        if (!stopping() && service.RequestPackage(kProgramCode, true) == 1 && !stopping()) {
            InstallProgramUpdate(service);
        }
    }
    failedDownloads_ = service.FailedDownloads();
    stopped_.store(stopping());
    running_.store(false);
}

}  // namespace quorfw
