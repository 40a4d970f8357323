// The site book's cost: recording one update (what an operation adds to its run), and the
// reads behind `history --unit` and `installations` in a book of 100,000 operations over
// 2,000 installations (built once per run, in a scratch folder). The book's size on disk is
// reported as a counter.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "base/Clock.h"
#include "sitebook/SiteBook.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SiteBookSamples.h"

namespace quorfw {
namespace {

constexpr int kInstallations = 2000;
constexpr int kOperations = 100'000;

std::string Serial(int installation)
{
    std::string digits = std::to_string(installation);
    return "A" + std::string(7 - digits.size(), '0') + digits;
}

// A realistic mix: mostly scans, then updates, backups and the rest.
OperationKind KindOf(int operation)
{
    static constexpr OperationKind kMix[] = {OperationKind::Scan,    OperationKind::Scan,
                                             OperationKind::Scan,    OperationKind::Update,
                                             OperationKind::Backup,  OperationKind::Export,
                                             OperationKind::Restore, OperationKind::Wiegand,
                                             OperationKind::Scan,    OperationKind::DeviceFirmware};
    return kMix[operation % std::size(kMix)];
}

struct FullBook {
    FullBook() : book(folder / "sitebook.sqlite", clock)
    {
        std::int64_t start = 1'700'000'000'000;
        for (int i = 0; i < kOperations; ++i) {
            const int installation = i % kInstallations;
            OperationRecord r = test::SampleRecord(KindOf(i), Serial(installation), start += 1000);
            // Versions change now and then, so that each installation has a few states.
            r.found = test::SampleInstallation(Serial(installation), 3000000 + static_cast<std::uint32_t>(i / 20000));
            (void)book.Record(r);
        }
    }

    test::ScratchFolder folder;
    VirtualClock clock;
    SiteBook book;
};

FullBook& Book()
{
    static FullBook full;
    return full;
}

void SizeCounter(benchmark::State& state, const std::filesystem::path& file)
{
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    std::filesystem::path wal = file;
    wal += "-wal";
    size += std::filesystem::exists(wal, ec) ? std::filesystem::file_size(wal, ec) : 0;
    state.counters["book_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}

// One update of four stations with its state, package and station rows, into the full book.
void BM_RecordUpdate(benchmark::State& state)
{
    FullBook& full = Book();
    std::int64_t start = 1'800'000'000'000;
    int i = 0;
    for (auto _ : state) {
        OperationRecord r = test::SampleRecord(OperationKind::Update, Serial(i++ % kInstallations), start += 1000);
        benchmark::DoNotOptimize(full.book.Record(r).written);
    }
    SizeCounter(state, full.book.File());
}
BENCHMARK(BM_RecordUpdate)->Unit(benchmark::kMillisecond);

void BM_HistoryOfOneUnit(benchmark::State& state)
{
    FullBook& full = Book();
    std::mt19937 random(7);
    std::size_t entries = 0;
    for (auto _ : state) {
        std::string error;
        const auto history = full.book.History({Serial(static_cast<int>(random() % kInstallations)), {}, {}}, error);
        entries = history ? history->size() : 0;
        benchmark::DoNotOptimize(entries);
    }
    state.counters["operations"] = static_cast<double>(entries);
    SizeCounter(state, full.book.File());
}
BENCHMARK(BM_HistoryOfOneUnit)->Unit(benchmark::kMillisecond);

void BM_Installations(benchmark::State& state)
{
    FullBook& full = Book();
    std::size_t listed = 0;
    for (auto _ : state) {
        std::string error;
        const auto list = full.book.Installations(error);
        listed = list ? list->size() : 0;
        benchmark::DoNotOptimize(listed);
    }
    state.counters["installations"] = static_cast<double>(listed);
}
BENCHMARK(BM_Installations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorfw
