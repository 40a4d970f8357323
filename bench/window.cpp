// Start-up of the main window with 100 packages of 1 MiB in its folder, and the longest
// stall of the window's thread while the simulated installation is updated in real time
// (a 10 ms timer on that thread measures it).
// Usage: QUORFW_BINARY_DIR=build/default bench_window
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "model/MainCommands.h"
#include "tests/gui/WindowFixture.h"
#include "tests/support/ScratchFolder.h"

using namespace quorfw;
using namespace quorfw::test;

namespace {

// Number of package files placed in the start-up folder; StartupMs returns -1 when the window
// lists any other count.
constexpr int kPackageCount = 100;

// Writes the package built from manifest and base to path. Returns false, with the builder's error
// on stderr, when the build fails, and also when the stream is not good after the write, for
// example when the file cannot be created.
bool WritePackage(const std::filesystem::path& path, const std::string& manifest, const std::filesystem::path& base)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!BuildPackageFromManifest(manifest, base, false, bytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// Writes the folder, with a trailing slash, and a download setting of 0 into the store before the
// context is built. The context also gets a text lookup that always yields no value, a file path
// inside the folder that nothing here creates, and a URL handler that always returns false.
WindowContext Context(MemorySettingsStore& settings, Clock& clock, Transport& transport, WindowPrompts& prompts,
                      const std::filesystem::path& folder)
{
    (void)settings.WriteString(kSettingPath, folder.string() + "/");
    (void)settings.WriteInt(kSettingShowDownload, 0);
    return WindowContext{settings,
                         [](const char*) { return std::optional<std::string>{}; },
                         clock,
                         transport,
                         prompts,
                         folder / "no-baud-rate-file",
                         [](const QUrl&) { return false; }};
}

// Returns milliseconds from constructing the window to the end of one event pass after show.
// Returns -1 when the first package cannot be written or when the window lists other than
// kPackageCount packages.
double StartupMs()
{
    const ScratchFolder folder;
    std::string manifest = InstallationPackageManifest("Big", {"2.5.4.0", "6.4.10.0", "3.0.4.20", "1.2.0.5"});
    // The 8 is the length of "size=12K"; its first occurrence becomes "size=1M", which the printed
    // file size then shows.
    manifest.replace(manifest.find("size=12K"), 8, "size=1M");
    const auto first = folder.Path() / "p000.qup";
    if (!WritePackage(first, manifest, folder.Path())) {
        return -1;
    }
    std::printf("package file: %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(first)));
    // Copies the first file to p001.qup to p099.qup; "p%03d.qup" needs at most 9 characters, well
    // within the 16-byte buffer.
    for (int i = 1; i < kPackageCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.qup", i);
        std::filesystem::copy_file(first, folder.Path() / name);
    }
    // Read once so that the figure is the window's work, not the first disk read.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<char> sink(std::istreambuf_iterator<char>(in), {});
    }

    MemorySettingsStore settings;
    SystemClock clock;
    ConverterHub hub;
    (void)hub.Register(ConverterHub::Kind::Simulated, std::make_unique<SimConverter>(clock, 7));
    ScriptedPrompts prompts;
    // The timer starts before the window is constructed, so the figure includes whatever the
    // constructor does with the folder.
    QElapsedTimer timer;
    timer.start();
    CModuleUpdate2Dlg dlg(Context(settings, clock, hub, prompts, folder.Path()));
    dlg.show();
    QCoreApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (dlg.model().packages.size() != kPackageCount) {
        std::fprintf(stderr, "loaded %zu packages\n", dlg.model().packages.size());
        return -1;
    }
    return ms;
}

// Runs one command and returns the success flag of operationEnded. longestGapMs is only ever
// raised, never reset, to the longest interval between timer ticks, measured from the moment
// RunCommand returns.
bool RunAndMeasure(CModuleUpdate2Dlg& dlg, std::uint32_t command, double& longestGapMs)
{
    QEventLoop loop;
    bool succeeded = false;
    // Connected before RunCommand, so an operationEnded emitted inside RunCommand is still
    // recorded; quit on a loop not yet running does no harm.
    QObject::connect(&dlg, &CModuleUpdate2Dlg::operationEnded, &loop, [&](bool ok) {
        succeeded = ok;
        loop.quit();
    });
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    // An idle thread ticks about every 10 ms, so a measured gap of 60 ms means the thread was held
    // for about 50 ms.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longestGapMs = std::max(longestGapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    dlg.RunCommand(command);
    // Started only after RunCommand returns, so work done synchronously inside RunCommand is not
    // part of any gap.
    sinceTick.start();
    tick.start(10);
    // When the command has already ended, the loop is skipped and the flag set by the signal, if
    // any, is returned.
    if (dlg.OperationRunning()) {
        loop.exec();
    }
    return succeeded;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed so the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    (void)UseBuiltEnglishTexts();

    const double startup = StartupMs();
    std::printf("start-up to a usable window, %d x 1 MiB packages: %.1f ms (aim <= 500 ms)\n", kPackageCount, startup);

    const ScratchFolder folder;
    if (!WritePackage(folder.Path() / "p.qup",
                      InstallationPackageManifest("Small", {"2.5.4.0", "6.4.10.0", "3.0.4.20", "1.2.0.5"}),
                      folder.Path())) {
        return 1;
    }
    MemorySettingsStore settings;
    SystemClock clock;
    ConverterHub hub;
    (void)hub.Register(ConverterHub::Kind::Simulated, std::make_unique<SimConverter>(clock, 7));
    ScriptedPrompts prompts;
    CModuleUpdate2Dlg dlg(Context(settings, clock, hub, prompts, folder.Path()));
    dlg.show();
    double scanGap = 0;
    double updateGap = 0;
    QElapsedTimer run;
    run.start();
    const bool scanned = RunAndMeasure(dlg, kCommandScan, scanGap);
    // The update runs only after a successful scan; otherwise updateGap stays 0.
    const bool updated = scanned && RunAndMeasure(dlg, kCommandUpdate, updateGap);
    std::printf("scan and update in real time: %s in %.1f s\n", updated ? "succeeded" : "FAILED",
                static_cast<double>(run.elapsed()) / 1000.0);
    // The stall is the longest gap minus the 10 ms tick interval, for example 37.5 ms gap gives
    // 27.5 ms stall.
    std::printf(
        "longest gap between 10 ms ticks of the window's thread: scan %.1f ms, update %.1f ms; "
        "longest stall %.1f ms (aim <= 50 ms)\n",
        scanGap, updateGap, std::max(scanGap, updateGap) - 10.0);
    // Exits 0 only when start-up was measured and both scan and update succeeded.
    return startup >= 0 && updated ? 0 : 1;
}
