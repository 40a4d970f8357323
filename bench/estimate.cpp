// The estimate against the run it estimates, in virtual time on the simulated installation:
// an update of the demo package (data/demo-installation.qupm) on the default installation,
// a backup of 500 users with two 800-byte templates each, and the demo update of a unit
// holding those 500 users with its safety backup first (the site book knowing the unit's
// last backup). Counters give both side by side; the estimate should stay within 10 % of the
// run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/Clock.h"
#include "model/MainModel.h"
#include "operations/BackupOperation.h"
#include "operations/ScanUpdateOperation.h"
#include "operations/UpdateEstimate.h"
#include "packages/PackageFolder.h"
#include "sitebook/SiteBook.h"
#include "sim/SimConverter.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/SimulatedBus.h"
#include "tests/support/UserStoreFill.h"
#include "tools/PackageManifest.h"

namespace quorfw {
namespace {

// Fixture for one run: the simulated bus plus a MainModel bound to its converter, and a scratch
// folder for packages, backups and the site book. The destructor deletes that folder and
// everything in it, so copying is disabled: two copies would both delete the same folder.
struct Bench : test::SimulatedBus {
    std::filesystem::path folder;
    std::unique_ptr<SimConverter> converter;
    std::unique_ptr<MainModel> model;
    test::RecordingHost host;

    // The process id in the folder name keeps runs that happen at the same time from writing into
    // each other's folders.
    Bench() : folder(std::filesystem::temp_directory_path() / ("quorfw-bench-estimate-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
        installation->SetLogLimits(10'000'000, 10'000'000);
        converter = NewConverter();
        model = std::make_unique<MainModel>(*converter, clock);
        // The model sees exactly one converter, the simulated one, and index 0 selects it.
        model->converters = {SimConverter::kId};
        model->converterIndex = 0;
        model->packageFolder = folder.string() + "/";
    }
    ~Bench() { std::filesystem::remove_all(folder); }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Reads the demo manifest from the folder named by QUORFW_SOURCE_DIR, or from the compiled-in
    // QUORFW_BENCH_SOURCE_DIR if that is unset. It builds the package, writes it to demo.qup and
    // reloads the model's package list from the folder. It returns false if the build fails, the
    // write fails or the folder yields no packages.
    bool AddDemoPackage()
    {
        const char* source = std::getenv("QUORFW_SOURCE_DIR");
        std::ifstream in(std::string(source != nullptr ? source : QUORFW_BENCH_SOURCE_DIR) +
                         "/data/demo-installation.qupm");
        std::stringstream manifest;
        manifest << in.rdbuf();
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!BuildPackageFromManifest(manifest.str(), folder, false, bytes, error)) {
            return false;
        }
        std::ofstream out(folder / "demo.qup", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the fail check makes a failed flush count as a failed write. It also
        // ensures the file is complete before LoadPackageFolder reads it.
        out.close();
        model->packages = LoadPackageFolder(folder);
        return !out.fail() && !model->packages.empty();
    }

    // Waits only when the operation actually started, so a refused start never blocks. The result
    // is the model's own success flag.
    bool Run(MainModel::StartResult started)
    {
        if (started != MainModel::StartResult::Started) {
            return false;
        }
        model->WaitForOperation();
        return model->lastOperationSucceeded;
    }

    // Scans, keeps the scan's estimate, updates and measures the update in virtual time; the
    // reason on failure.
    std::string ScanAndUpdate(double& estimated, double& measured, double& backupPart)
    {
        // Without an update estimate there is nothing to compare, so a scan that yields none
        // counts as a failure even if it ran.
        if (!Run(StartScan(*model, host)) || !model->updateEstimate) {
            return "scan offered nothing";
        }
        estimated = model->updateEstimate->updateSeconds;
        backupPart = model->updateEstimate->safetyBackupSeconds;
        // The clock is read after the scan, so the measurement covers only the update, including
        // any safety backup it makes first.
        const std::uint64_t startMs = clock.NowMs();
        if (!Run(StartUpdate(*model, host))) {
            return "update failed";
        }
        // Virtual milliseconds become seconds: 45230 ms gives 45.23 s.
        measured = static_cast<double>(clock.NowMs() - startMs) / 1000;
        return {};
    }
};

// A ratio of 1 means the estimate was exact. For example, 47 s estimated against 50 s measured
// gives 0.94, which is inside the 10 % band.
void Report(benchmark::State& state, double estimatedS, double measuredS)
{
    state.counters["estimate_s"] = estimatedS;
    state.counters["measured_s"] = measuredS;
    state.counters["ratio"] = estimatedS / measuredS;
}

// Each benchmark runs one iteration on a fresh Bench, so the virtual clock and installation start
// clean. The results live outside the loop so that Report can read them afterwards.
void BM_EstimateDemoUpdate(benchmark::State& state)
{
    double estimated = 0;
    double measured = 0;
    for (auto _ : state) {
        Bench bench;
        double backupPart = 0;
        const std::string failure =
            bench.AddDemoPackage() ? bench.ScanAndUpdate(estimated, measured, backupPart) : "no package";
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            // Returning here also skips Report, so a failed run publishes no counters.
            return;
        }
    }
    Report(state, estimated, measured);
}
BENCHMARK(BM_EstimateDemoUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EstimateBackup500Users(benchmark::State& state)
{
    constexpr std::size_t kUsers = 500;
    double estimated = 0;
    double measured = 0;
    for (auto _ : state) {
        Bench bench;
        // The users are filled before the clock is read, so filling them is not part of the
        // measured backup.
        test::FillUserStore(bench.installation->Commands().Store(), kUsers, 800, 0x70123456);
        const std::uint64_t startMs = bench.clock.NowMs();
        if (!bench.Run(StartBackup(*bench.model, bench.host, (bench.folder / "backup.bin").string()))) {
            state.SkipWithError("backup failed");
            return;
        }
        measured = static_cast<double>(bench.clock.NowMs() - startMs) / 1000;
        // The estimate is asked for 500 users and 1000 templates, two per user, which matches the
        // fill above.
        estimated = EstimateBackupSeconds(kUsers, 2 * kUsers, true, 4);
    }
    Report(state, estimated, measured);
}
BENCHMARK(BM_EstimateBackup500Users)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EstimateDemoUpdateWithSafetyBackup500Users(benchmark::State& state)
{
    constexpr std::size_t kUsers = 500;
    double estimated = 0;
    double measured = 0;
    double backupPart = 0;
    for (auto _ : state) {
        Bench bench;
        test::FillUserStore(bench.installation->Commands().Store(), kUsers, 800, 0x70123456);
        // The site book lives in the scratch folder, so the earlier backup is recorded there and
        // is removed together with the folder.
        bench.model->siteBook = std::make_shared<SiteBook>(bench.folder / "sitebook.sqlite", bench.clock);
        // The unit's last backup, so that the estimate knows its users and templates.
        if (!bench.AddDemoPackage() ||
            !bench.Run(StartBackup(*bench.model, bench.host, (bench.folder / "earlier.bin").string()))) {
            state.SkipWithError("the earlier backup failed");
            return;
        }
        // The safety backup is turned on only after the earlier backup, so it applies to the
        // update alone. Its store sits in the scratch folder.
        bench.model->safetyBackup.enabled = true;
        bench.model->safetyBackup.store = bench.folder / "Backups";
        // The measured time includes the safety backup, while backupPart holds the estimate's
        // share for that backup, reported separately below.
        if (const std::string failure = bench.ScanAndUpdate(estimated, measured, backupPart); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    Report(state, estimated, measured);
    state.counters["safety_backup_estimate_s"] = backupPart;
}
BENCHMARK(BM_EstimateDemoUpdateWithSafetyBackup500Users)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorfw
