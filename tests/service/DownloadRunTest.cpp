/*
 * Runs whole download runs of DownloadThread against a local simulated update service, then checks
 * which files land in the package and program folders, what the report queue holds afterwards and
 * what the service was asked. The DownloadRunTest fixture owns a LocalService, two scratch folders
 * and a DownloadSetup that a test may change before each Run. Run copies that setup, points it at
 * the simulator or at a given port, starts the thread and joins it, so every check after it sees a
 * finished run. Asked reads the simulator's log of received requests. The free tests call
 * SendReportQueue, SplitReportLines and IsPackagedProgramFolder directly, and check that a second
 * Start is refused while a run is going.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "serviceformats/UpdateReport.h"
#include "packages/PackageFolder.h"
#include "service/CProgrammUpdate.h"
#include "service/DownloadThread.h"
#include "serviceformats/ProgramUpdateFile.h"
#include "service/ReportQueue.h"
#include "service/UpdateServiceClient.h"
#include "base/Clock.h"
#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "sitebook/SiteBook.h"
#include "tests/service/ServiceTestSupport.h"
#include "tools/PackageManifest.h"

namespace quorfw::test {
namespace {

// Each queue line built here has the same namespace, technician and version and differs only in
// its serial, so expected and actual lines can be compared as exact strings.
std::string Report(const std::string& serial)
{
    return BuildReportLine(kUpdateServiceNamespace, serial, "tech", "3.0.4.20");
}

class DownloadRunTest : public testing::Test {
protected:
    // One whole run against the simulated service (or the given port).
    DownloadThread& Run(int port = -1)
    {
        DownloadSetup setup = setup_;
        // The host stays loopback. A negative port means the simulator's own, so a test that needs
        // an unreachable service passes a closed port instead.
        setup.service = {"127.0.0.1", port < 0 ? service_.port : port};
        // Assigning run_ destroys the thread object of the previous Run, which was already joined,
        // so a reference returned by Run is only valid until the next Run.
        run_ = std::make_unique<DownloadThread>(setup);
        EXPECT_TRUE(run_->Start());
        // Join waits for the end of the run, so DownloadResult, Reports and the folder contents
        // are final when Run returns.
        run_->Join();
        EXPECT_FALSE(run_->Running());
        return *run_;
    }

    std::vector<std::string> Asked(const std::string& operation) const
    {
        std::vector<std::string> arguments;
        // Received lists the requests in arrival order, and a repeated request is kept each time,
        // so a comparison against Asked checks both order and count.
        for (const ServiceRequestRecord& request : service_.simulator.Received()) {
            if (request.operation == operation) {
                arguments.push_back(request.argument);
            }
        }
        return arguments;
    }

    LocalService service_;
    ScratchFolder packages_;
    ScratchFolder program_;
    // What the next Run uses besides the service.
    DownloadSetup setup_{{}, packages_.Path(), program_.Path(), {}};
    std::unique_ptr<DownloadThread> run_;
};

// A package already present is neither fetched again nor overwritten, yet the queued reports are
// still sent and both queue files are removed.
TEST_F(DownloadRunTest, AllPackagesPresentStillSendsTheReports)
{
    service_.simulator.Offer("ZQ", "zq.qup");
    service_.files.Write("zq.qup", "new");
    packages_.Write("zq.qup", "already here");
    packages_.Write("UpdateLog-Report.txt", Report("10030100000001") + Report("10030100000002"));

    DownloadThread& run = Run();
    EXPECT_EQ(run.DownloadResult(), 0);
    EXPECT_FALSE(run.ProgramUpdated());
    EXPECT_EQ(run.Reports().sent, 2);
    EXPECT_EQ(packages_.Read("zq.qup"), "already here");
    EXPECT_FALSE(std::filesystem::exists(packages_ / "UpdateLog-Report.txt"));
    EXPECT_FALSE(std::filesystem::exists(packages_ / "UpdateLog-Reporting.txt"));

    std::vector<std::string> expected(kHardwareCodes.begin(), kHardwareCodes.end());
    // The run asks for every hardware code first, then BaseUpdate and quorFWupdate, and the vector
    // comparison holds it to that order.
    expected.insert(expected.end(), {"BaseUpdate", "quorFWupdate"});
    EXPECT_EQ(Asked("GetFirmwareVersion"), expected);
    EXPECT_EQ(Asked("FirmwareUpdated"), (std::vector<std::string>{Report("10030100000001"), Report("10030100000002")}));
}

// DownloadResult is 1 when a new package arrived. A run that brings only the BaseUpdate package
// still gives 0, although base.qup is written.
TEST_F(DownloadRunTest, NewPackagesAreDownloadedAndTheBasePackageDoesNotCount)
{
    service_.simulator.Offer("BaseUpdate", "base.qup");
    service_.files.Write("base.qup", "base");
    EXPECT_EQ(Run().DownloadResult(), 0);
    EXPECT_EQ(packages_.Read("base.qup"), "base");

    service_.simulator.Offer("QMX", "qmx.qup");
    service_.files.Write("qmx.qup", "qmx");
    // base.qup is already present from the first run, so only qmx.qup is new and the result is 1.
    EXPECT_EQ(Run().DownloadResult(), 1);
    EXPECT_EQ(packages_.Read("qmx.qup"), "qmx");
}

TEST_F(DownloadRunTest, UnreachableServiceLeavesTheQueueUntouched)
{
    const std::string queue = Report("10030100000001");
    packages_.Write("UpdateLog-Report.txt", queue);
    DownloadThread& run = Run(ClosedLoopbackPort());
    // -1 marks a run that reached no service. The queue file is then left byte for byte, and no
    // sending file is created.
    EXPECT_EQ(run.DownloadResult(), -1);
    EXPECT_EQ(packages_.Read("UpdateLog-Report.txt"), queue);
    EXPECT_FALSE(std::filesystem::exists(packages_ / "UpdateLog-Reporting.txt"));
}

TEST_F(DownloadRunTest, AServiceErrorForEveryCodeIsNothingNewNotUnreachable)
{
    service_.simulator.Offer("ZQ", "zq.qup");
    service_.files.Write("zq.qup", "new");
    // A 500 status and an answer without a result element both count as an answer with nothing
    // new, giving 0 and no file. An empty body is treated like no service at all and gives -1.
    for (const ServiceFaults& faults : {ServiceFaults{.status500 = true}, ServiceFaults{.noResultElement = true}}) {
        service_.simulator.SetFaults(faults);
        EXPECT_EQ(Run().DownloadResult(), 0);
        EXPECT_FALSE(std::filesystem::exists(packages_ / "zq.qup"));
    }
    service_.simulator.SetFaults({.emptyBody = true});
    EXPECT_EQ(Run().DownloadResult(), -1);
}

TEST_F(DownloadRunTest, ARefusedReportIsKeptAloneForTheNextRun)
{
    packages_.Write("UpdateLog-Report.txt",
                    Report("10030100000001") + Report("10030100000002") + Report("10030100000003"));
    // Of three lines, the first and third are accepted, so the refused second line becomes the
    // whole queue.
    service_.simulator.SetFaults({.refuseReportsContaining = {"10030100000002"}});
    DownloadThread& run = Run();
    EXPECT_EQ(run.Reports().sent, 2);
    EXPECT_EQ(run.Reports().kept, 1);
    EXPECT_EQ(packages_.Read("UpdateLog-Report.txt"), Report("10030100000002"));
    EXPECT_FALSE(std::filesystem::exists(packages_ / "UpdateLog-Reporting.txt"));
}

TEST_F(DownloadRunTest, ALeftoverSendingFileGoesFirstAndOddLinesAreSentWhole)
{
    const std::string longLine = Report(std::string(400, '7'));
    std::string unterminated = Report("last");
    // This drops the line's last two characters, the line end that the kept queue gets back, so
    // the queue file ends in the middle of a line.
    unterminated.resize(unterminated.size() - 2);
    // The extra line end makes a blank line, which is dropped, so the sending file yields exactly
    // one request.
    packages_.Write("UpdateLog-Reporting.txt", Report("10030100000001") + "\r\n");
    packages_.Write("UpdateLog-Report.txt", Report("10030100000002") + longLine + unterminated);
    service_.simulator.SetFaults({.refuseReportsContaining = {"10030100000002", "last"}});

    DownloadThread& run = Run();
    // The leftover sending file goes first, then the queue lines in order. The 400-digit line goes
    // as one request, and the unterminated line goes without a line end.
    EXPECT_EQ(Asked("FirmwareUpdated"),
              (std::vector<std::string>{Report("10030100000001"), Report("10030100000002"), longLine, unterminated}));
    // Two sent: the leftover line and the long line. The lines holding "10030100000002" and "last"
    // are refused and kept.
    EXPECT_EQ(run.Reports().sent, 2);
    // Kept in order, the unterminated one now ending its line.
    EXPECT_EQ(packages_.Read("UpdateLog-Report.txt"), Report("10030100000002") + unterminated + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(packages_ / "UpdateLog-Reporting.txt"));
}

TEST_F(DownloadRunTest, AddressesThatWouldLeaveThePackageFolderAreRefused)
{
    // The tool's own files of the package folder, in any letter case, and its hidden
    // temporary names are refused as well.
    const char* hostile[] = {"http://127.0.0.1/files/..",
                             "http://127.0.0.1/files/",
                             "http://127.0.0.1/files/a\\..\\..\\x.qup",
                             "http://127.0.0.1/files/..\\x.qup",
                             "http://127.0.0.1/files/UpdateLog.txt",
                             "http://127.0.0.1/files/updatelog-report.TXT",
                             "http://127.0.0.1/files/UpdateLog-Reporting.txt",
                             "http://127.0.0.1/files/Backup.log",
                             "http://127.0.0.1/files/.quorfw-download-zq.qup"};
    // One address is offered per hardware code, indexed by the array's size, so kHardwareCodes
    // must have at least as many entries as there are addresses.
    for (std::size_t k = 0; k < std::size(hostile); ++k) {
        service_.simulator.OfferAddress(std::string(kHardwareCodes[k]), hostile[k]);
    }
    EXPECT_EQ(Run().DownloadResult(), 0);
    // Only POSTs reached the simulator, so none of the refused addresses was even requested with a
    // GET.
    for (const ServiceRequestRecord& request : service_.simulator.Received()) {
        EXPECT_EQ(request.method, "POST") << request.path;
    }
    // The folder ends empty: nothing was written under any refused name.
    EXPECT_TRUE(std::filesystem::is_empty(packages_.Path()));
}

TEST_F(DownloadRunTest, AFileCutOffMidwayLeavesNoFileAndIsFetchedByTheNextRun)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A real package is built from a manifest so that the whole file fetched by the second run
    // passes LoadPackageFolder.
    ASSERT_TRUE(
        BuildPackageFromManifest("format = 1\nkey = 0x11C2D3E0\nheader = long\ntitle = T\nname = N\n"
                                 "articles = 100301\n[section 0]\nversion = 3.0.4.20\n"
                                 "data = generate settings size=20000 seed=3\n",
                                 service_.files.Path(), false, bytes, error))
        << error;
    service_.files.Write("zq.qup", std::string(bytes.begin(), bytes.end()));
    service_.simulator.Offer("ZQ", "zq.qup");
    service_.simulator.SetFaults({.closeMidFile = true});
    // A hidden download name left by an earlier run is removed too, as the empty folder check
    // below shows.
    packages_.Write(".quorfw-download-old.qup", "left by a killed run");

    DownloadThread& broken = Run();
    EXPECT_EQ(broken.DownloadResult(), 0);
    // The cut-off transfer counts as a failed download, while the run's result stays 0.
    EXPECT_EQ(broken.FailedDownloads(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(packages_.Path()));  // neither the name nor a half file

    service_.simulator.SetFaults({});
    DownloadThread& whole = Run();
    EXPECT_EQ(whole.DownloadResult(), 1);
    EXPECT_EQ(whole.FailedDownloads(), 0);
    // Exactly one package loads: the one the second run fetched whole.
    EXPECT_EQ(LoadPackageFolder(packages_.Path()).size(), 1u);
}

TEST_F(DownloadRunTest, AProgramUpdateIsInstalledOnceWithOldCopies)
{
    program_.Write("quorfwupdate", "program 1");
    service_.files.Write("prog-2.upd", EncodeProgramUpdate({{"quorfwupdate", "program 2"}, {"helper.txt", "help"}}));
    service_.simulator.Offer("quorFWupdate", "prog-2.upd");

    EXPECT_TRUE(Run().ProgramUpdated());
    EXPECT_EQ(program_.Read("quorfwupdate"), "program 2");
    // The replaced program is kept with the suffix .old, and a file new to the update, helper.txt,
    // is added.
    EXPECT_EQ(program_.Read("quorfwupdate.old"), "program 1");
    EXPECT_EQ(program_.Read("helper.txt"), "help");
    // The update file stays in the package folder, and the second run takes its presence as the
    // update already done.
    EXPECT_TRUE(std::filesystem::exists(packages_ / "prog-2.upd"));

    // The same update again is already in the folder: nothing is installed a second time.
    EXPECT_FALSE(Run().ProgramUpdated());
    // Still "program 1": a second install would have overwritten the .old copy with "program 2".
    EXPECT_EQ(program_.Read("quorfwupdate.old"), "program 1");
}

TEST_F(DownloadRunTest, AProgramUpdateCutOffMidwayIsNotInstalledAndFetchedAgainLater)
{
    program_.Write("quorfwupdate", "program 1");
    service_.files.Write("prog-2.upd", EncodeProgramUpdate({{"helper.txt", std::string(4000, 'h')},
                                                            {"quorfwupdate", std::string(4000, 'p')}}));
    service_.simulator.Offer("quorFWupdate", "prog-2.upd");
    service_.simulator.SetFaults({.closeMidFile = true});
    EXPECT_FALSE(Run().ProgramUpdated());
    // After a cut-off update there is no update file in the package folder and nothing installed,
    // so the next run fetches and installs it again.
    EXPECT_FALSE(std::filesystem::exists(packages_ / "prog-2.upd"));
    EXPECT_FALSE(std::filesystem::exists(program_ / "helper.txt"));
    EXPECT_EQ(program_.Read("quorfwupdate"), "program 1");

    service_.simulator.SetFaults({});
    EXPECT_TRUE(Run().ProgramUpdated());
    EXPECT_EQ(program_.Read("quorfwupdate"), std::string(4000, 'p'));
}

TEST_F(DownloadRunTest, TheTimeAndSizeLimitsEndADownloadAndKeepNothing)
{
    // 5000 bytes sent one byte per 20 ms would take 100 s, far past the 300 ms total limit of the
    // first case.
    service_.files.Write("zq.qup", std::string(5000, 'z'));
    service_.simulator.Offer("ZQ", "zq.qup");
    struct Case {
        const char* what;
        ServiceFaults faults;
        HttpTimeouts limits;
    };
    // Shortened limits (real time: a real socket); the defaults are ten minutes and 64 MiB.
    const Case cases[] = {
        {"a trickle", {.trickleMs = 20}, {.fileTotalMs = 300}},
        {"too large", {.fileBytes = kMaxPackageFileBytes + 1}, {}},
    };
    for (const Case& c : cases) {
        service_.simulator.SetFaults(c.faults);
        // setup_ persists from one pass to the next, so each case sets its own limits. The second
        // case keeps the defaults and relies on an announced size above kMaxPackageFileBytes.
        setup_.timeouts = c.limits;
        DownloadThread& run = Run();
        EXPECT_EQ(run.DownloadResult(), 0) << c.what;
        EXPECT_EQ(run.FailedDownloads(), 1) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(packages_.Path())) << c.what;
    }
}

TEST_F(DownloadRunTest, AProgramUpdateInterruptedBeforeOrDuringInstallationIsCompletedNext)
{
    const std::string update = EncodeProgramUpdate({{"quorfwupdate", "program 2"}, {"helper.txt", "helper 2"}});
    service_.files.Write("prog-2.upd", update);
    service_.simulator.Offer("quorFWupdate", "prog-2.upd");
    // killAtInstallFile stops the install before the file of that index. At 0 nothing is replaced;
    // at 1 quorfwupdate is already "program 2" while helper.txt is still "helper 1".
    for (const int killAt : {0, 1}) {
        program_.Write("quorfwupdate", "program 1");
        program_.Write("helper.txt", "helper 1");
        // Each pass starts without the update file, so the first run fetches it again.
        std::filesystem::remove(packages_ / "prog-2.upd");

        setup_.killAtInstallFile = killAt;
        EXPECT_FALSE(Run().ProgramUpdated()) << killAt;
        EXPECT_EQ(program_.Read("quorfwupdate"), killAt == 0 ? "program 1" : "program 2") << killAt;
        EXPECT_EQ(program_.Read("helper.txt"), "helper 1") << killAt;
        // Not under its own name yet, or the next run would take the update as done.
        EXPECT_FALSE(std::filesystem::exists(packages_ / "prog-2.upd")) << killAt;

        // The next start finishes what was begun; the next run installs what was not.
        (void)CompleteInterruptedProgramUpdate(program_.Path());
        setup_.killAtInstallFile = -1;
        EXPECT_EQ(Run().ProgramUpdated(), killAt == 0) << killAt;
        EXPECT_EQ(program_.Read("quorfwupdate"), "program 2") << killAt;
        EXPECT_EQ(program_.Read("helper.txt"), "helper 2") << killAt;
        EXPECT_EQ(program_.Read("quorfwupdate.old"), "program 1") << killAt;
        EXPECT_EQ(program_.Read("helper.txt.old"), "helper 1") << killAt;
        EXPECT_EQ(packages_.Read("prog-2.upd"), update) << killAt;
        // No name starting with a dot is left in the program folder after either path.
        for (const auto& entry : std::filesystem::directory_iterator(program_.Path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        }
    }
}

TEST_F(DownloadRunTest, AProgramInAPackagedFolderIsLeftToThePackageManager)
{
    program_.Write("quorfwupdate", "program 1");
    service_.files.Write("prog-2.upd", EncodeProgramUpdate({{"quorfwupdate", "program 2"}}));
    service_.simulator.Offer("quorFWupdate", "prog-2.upd");
    // Owner read and execute only, so the folder cannot be written by an ordinary user.
    std::filesystem::permissions(program_.Path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(program_.Path().c_str(), W_OK) == 0) {
        // This user may write any folder: the decision is made for the run instead.
        setup_.packagedProgramFolder = [](const std::filesystem::path&) { return true; };
    }
    DownloadThread& run = Run();
    // Write permission comes back straight after the run, whatever the checks below find.
    std::filesystem::permissions(program_.Path(), std::filesystem::perms::owner_all);
    EXPECT_FALSE(run.ProgramUpdated());
    // The outcome is LeftToPackageManager: the program and any .old copy are untouched, and the
    // update file is still kept in the package folder.
    EXPECT_EQ(run.ProgramOutcome(), ProgramUpdateOutcome::LeftToPackageManager);
    EXPECT_EQ(program_.Read("quorfwupdate"), "program 1");
    EXPECT_FALSE(std::filesystem::exists(program_ / "quorfwupdate.old"));
    EXPECT_TRUE(std::filesystem::exists(packages_ / "prog-2.upd"));
}

TEST(IsPackagedProgramFolder, UsrAndFoldersTheUserCannotWriteArePackaged)
{
    ScratchFolder own;
    EXPECT_FALSE(IsPackagedProgramFolder(own.Path()));
    // "/usr/local/lib/../bin" leads to /usr/local/bin and is taken as packaged just as the plain
    // paths are.
    for (const char* system : {"/usr/bin", "/usr/local/lib/../bin", "/usr"}) {
        EXPECT_TRUE(IsPackagedProgramFolder(system)) << system;
    }
}

TEST(ReportQueue, ARunKilledWhileSendingResendsAtMostTheLineInFlight)
{
    ScratchFolder packages;
    std::string queue;
    for (int k = 1; k <= 6; ++k) {
        // Serials end in the digits 1 to 6, which keeps all six the same length.
        queue += Report("1003010000000" + std::to_string(k));
    }
    packages.Write("UpdateLog-Report.txt", queue);
    std::vector<std::string> delivered;
    struct Killed {};
    // The service takes the fourth line, and the run dies before it hears so.
    EXPECT_THROW((void)SendReportQueue(packages.Path(),
                                       [&](std::string_view line) {
                                           delivered.emplace_back(line);
                                           if (delivered.size() == 4) {
                                               // The exception escapes SendReportQueue, as
                                               // EXPECT_THROW shows, and stands for a run killed
                                               // after the service took the fourth line.
                                               throw Killed{};
                                           }
                                           return true;
                                       }),
                 Killed);
    const ReportQueueResult next = SendReportQueue(packages.Path(), [&](std::string_view line) {
        delivered.emplace_back(line);
        return true;
    });
    // Lines four to six are sent. Lines one to three are not sent again, so each line leaves the
    // queue as it is accepted.
    EXPECT_EQ(next.sent, 3);
    const std::vector<std::string> lines = SplitReportLines(queue);
    std::vector<std::string> expected(lines.begin(), lines.begin() + 4);
    expected.insert(expected.end(), lines.begin() + 3, lines.end());
    EXPECT_EQ(delivered, expected);
    EXPECT_FALSE(std::filesystem::exists(packages / "UpdateLog-Reporting.txt"));
    EXPECT_FALSE(std::filesystem::exists(packages / "UpdateLog-Report.txt"));
}

// An update appends its report line while a download takes the queue over: the line waits
// for the lock and lands in the fresh queue instead of being swept away with the old one.
TEST(ReportQueue, ALineAppendedWhileTheQueueIsTakenOverIsKept)
{
    for (const bool leftover : {false, true}) {
        ScratchFolder packages;
        if (leftover) {
            packages.Write("UpdateLog-Reporting.txt", Report("10030100000001"));
        }
        packages.Write("UpdateLog-Report.txt", Report("10030100000002"));
        // The UpdateReport appends to the same package folder that the queue is being sent from.
        const UpdateReport report(packages.Path(), "tech");
        std::thread appender;
        std::vector<std::string> sent;
        (void)SendReportQueue(
            packages.Path(),
            [&](std::string_view line) {
                sent.emplace_back(line);
                return true;
            },
            [&] {
                std::promise<void> appended;
                auto done = appended.get_future();
                // report is captured by reference and must outlive the thread, which the join
                // below ensures.
                appender = std::thread([&report, promise = std::move(appended)]() mutable {
                    EXPECT_TRUE(report.AppendReportLine("10030100000003", "3.0.4.20"));
                    promise.set_value();
                });
                // Unlocked, the append would land here, in the file about to go. A bounded
                // wait, not an assertion: locked, it cannot land before the merge is done.
                (void)done.wait_for(std::chrono::milliseconds(300));
            });
        // Joined before report and packages go out of scope at the end of the pass.
        appender.join();
        const std::string line3 = Report("10030100000003");
        const bool wasSent = std::find(sent.begin(), sent.end(), line3) != sent.end();
        const bool isQueued = packages.Read("UpdateLog-Report.txt") == line3;
        // The appended line is neither lost nor doubled: it is either sent or left as the whole
        // queue, not both.
        EXPECT_TRUE(wasSent != isQueued) << leftover;
        // Only the lines present before the hook are sent, one without a leftover file and two
        // with it, so the appended line waits for a later run.
        EXPECT_EQ(sent.size(), leftover ? 2u : 1u) << leftover;
    }
}

// The site book keeps each run: the packages that arrived with their fingerprints, the
// reports sent and kept, and a run that reached no service as failed.
TEST_F(DownloadRunTest, EachRunIsRecordedInTheSiteBook)
{
    service_.simulator.Offer("QMX", "qmx.qup");
    service_.files.Write("qmx.qup", "qmx");
    packages_.Write("UpdateLog-Report.txt", Report("10030100000001"));
    // The VirtualClock stands in for real time in the site book.
    VirtualClock clock;
    auto book = std::make_shared<SiteBook>(program_ / "sitebook.sqlite", clock);
    // The first run reaches the simulator and the second a closed port.
    for (const int port : {service_.port, ClosedLoopbackPort()}) {
        DownloadSetup setup{{"127.0.0.1", port}, packages_.Path(), program_.Path(), {}};
        setup.siteBook = book;
        setup.technician = "tech";
        DownloadThread run(setup);
        ASSERT_TRUE(run.Start());
        run.Join();
    }

    std::string error;
    const auto history = book->History({}, error);
    ASSERT_TRUE(history) << error;
    ASSERT_EQ(history->size(), 2u);
    // The fetch ran first yet sits at index 1, so History lists the newest run first.
    const OperationRecord& unreachable = (*history)[0].record;
    EXPECT_EQ(unreachable.outcome, OperationOutcome::Failed);
    EXPECT_EQ(unreachable.messageId, kTextServiceUnreachable);
    const OperationRecord& fetched = (*history)[1].record;
    EXPECT_EQ(fetched.kind, OperationKind::Download);
    EXPECT_EQ(fetched.outcome, OperationOutcome::Verified);
    EXPECT_EQ(fetched.technician, "tech");
    ASSERT_TRUE(fetched.download);
    ASSERT_EQ(fetched.download->packages.size(), 1u);
    EXPECT_EQ(fetched.download->packages[0].fileName, "qmx.qup");
    // The fingerprint is the SHA-256 of the file content "qmx".
    EXPECT_EQ(fetched.download->packages[0].sha256, Sha256Hex("qmx"));
    // One report sent, the single line queued before the run.
    EXPECT_EQ(fetched.download->reportsSent, 1u);
    EXPECT_EQ(fetched.download->reportsKept, 0u);
    EXPECT_FALSE(fetched.download->programUpdateFound);
}

TEST(DownloadThread, ASecondRunDoesNotStartWhileOneGoes)
{
    LocalService service;
    // A 200 ms delay on each answer keeps the first run going while the second Start is tried.
    service.simulator.SetFaults({.slowMs = 200});
    ScratchFolder packages;
    // One scratch folder serves as both package and program folder.
    DownloadThread run(DownloadSetup{{"127.0.0.1", service.port}, packages.Path(), packages.Path(), {}});
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(run.Running());
    EXPECT_FALSE(run.Start());
    service.simulator.SetFaults({});
    run.Join();
    EXPECT_FALSE(run.Running());
    // After Join the same object starts again, so a refused Start blocks nothing later.
    EXPECT_TRUE(run.Start());
    run.Join();
}

TEST(SplitReportLines, CompleteLinesKeepTheirEndsAndBlankOnesGo)
{
    // "\r\n" ends a line and stays with it, a blank "\r\n" line is dropped, and an unterminated
    // last line is kept. A bare "\n" does not split, so "x\ny\r\n" stays one line.
    EXPECT_EQ(SplitReportLines("a\r\n\r\nb\r\nc"), (std::vector<std::string>{"a\r\n", "b\r\n", "c"}));
    EXPECT_EQ(SplitReportLines("x\ny\r\n"), (std::vector<std::string>{"x\ny\r\n"}));
    EXPECT_TRUE(SplitReportLines("").empty());
}

}  // namespace
}  // namespace quorfw::test
