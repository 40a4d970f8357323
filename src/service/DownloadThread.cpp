#include "service/DownloadThread.h"

#include <chrono>

#include "base/ProgramVersion.h"
#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "packages/UpdateFile.h"
#include "service/CProgrammUpdate.h"
#include "service/DownloadObserver.h"
#include "service/UpdateServiceClient.h"

namespace quorfw {

namespace {

std::int64_t NowMs()
{
    // The download run talks to the network in real time; it has no other clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Passes everything on to the front end's observer and keeps the names of the packages that
// arrived whole, for the site book.
class FetchedPackages final : public DownloadObserver {
public:
    explicit FetchedPackages(DownloadObserver* next) : next_(next) {}

    void Requesting(std::string_view code) override { Pass(&DownloadObserver::Requesting, code); }
    void AddressRefused(std::string_view code, std::string_view address) override
    {
        if (next_ != nullptr) {
            next_->AddressRefused(code, address);
        }
    }
    void DownloadStarted(const std::string& fileName) override { Pass(&DownloadObserver::DownloadStarted, fileName); }
    void DownloadEnded(const std::string& fileName, DownloadStatus status) override
    {
        if (status == DownloadStatus::Complete && collecting) {
            names.push_back(fileName);
        }
        if (next_ != nullptr) {
            next_->DownloadEnded(fileName, status);
        }
    }
    void ReportSent(bool acknowledged) override { Pass(&DownloadObserver::ReportSent, acknowledged); }
    void ProgramUpdateEnded(ProgramUpdateOutcome outcome) override
    {
        Pass(&DownloadObserver::ProgramUpdateEnded, outcome);
    }

    // Off for the program update, which is no package.
    bool collecting = true;
    std::vector<std::string> names;

private:
    template <typename Member, typename Arg>
    void Pass(Member member, const Arg& arg)
    {
        if (next_ != nullptr) {
            (next_->*member)(arg);
        }
    }

    DownloadObserver* next_;
};

}  // namespace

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
    const std::int64_t startMs = NowMs();
    FetchedPackages fetched(observer_);
    UpdateServiceClient service(client_, setup_.service.host + std::string(kServicePath), setup_.packageFolder,
                                &fetched);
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
    bool programFound = false;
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
        fetched.collecting = false;
        programFound = !stopping() && service.RequestPackage(kProgramCode, true) == 1;
        if (programFound && !stopping()) {
            InstallProgramUpdate(service);
        }
    }
    failedDownloads_ = service.FailedDownloads();
    stopped_.store(stopping());
    RecordInSiteBook(startMs, fetched.names, programFound);
    running_.store(false);
}

void DownloadThread::RecordInSiteBook(std::int64_t startMs, const std::vector<std::string>& fetched, bool programFound)
{
    if (!setup_.siteBook) {
        return;
    }
    OperationRecord record;
    record.kind = OperationKind::Download;
    record.startMs = startMs;
    record.endMs = NowMs();
    record.technician = setup_.technician;
    record.programVersion = kProgramVersion;
    record.outcome = stopped_.load()                ? OperationOutcome::Stopped
                     : downloadResult_.load() == -1 ? OperationOutcome::Failed
                                                    : OperationOutcome::Verified;
    if (record.outcome == OperationOutcome::Failed) {
        record.messageId = kTextServiceUnreachable;
        record.messageText = LoadUiString(kTextServiceUnreachable);
    }
    DownloadRecord download;
    for (const std::string& name : fetched) {
        const std::filesystem::path path = setup_.packageFolder / name;
        UpdateFile package;
        const std::string title = package.Load(path.string(), true) ? package.GetTitle() : std::string();
        download.packages.push_back({name, title, FileSha256Hex(path).value_or("")});
    }
    download.reportsSent = static_cast<std::uint32_t>(reports_.sent);
    download.reportsKept = static_cast<std::uint32_t>(reports_.kept);
    download.programUpdateFound = programFound;
    download.programUpdateInstalled = programUpdated_.load();
    record.download = std::move(download);
    const SiteBookWrite written = setup_.siteBook->Record(record);
    if (!written.notice.empty() && observer_ != nullptr) {
        observer_->SiteBookNotice(written.notice);
    }
}

}  // namespace quorfw
