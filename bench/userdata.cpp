// Backup and restore of a newer unit with 500 users of two 800-byte templates each, in
// virtual time, set against the least time the protocol allows for the same traffic: the
// wire time of every request and answer at 115200 baud and the waits the protocol
// prescribes around them (delays before an answer is read, pauses after a step, the ten
// seconds after the modules restart). The data part of each operation is measured, from
// the first user-list read (backup) or the first block write (restore) to the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "model/MainModel.h"
#include "model/UpdateHost.h"
#include "bus/BusCommandCodes.h"
#include "base/Clock.h"
#include "base/LittleEndian.h"
#include "sim/InstallationConfig.h"
#include "sim/SimConverter.h"
#include "sim/SimInstallation.h"
#include "operations/BackupOperation.h"
#include "operations/RestoreOperation.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/SimulatedBus.h"
#include "tests/support/UserStoreFill.h"

#include "BusFloor.h"

namespace quorfw {
namespace {

constexpr std::size_t kUsers = 500;
constexpr std::size_t kTemplateBytes = 800;
constexpr std::uint32_t kBaud = 115200;
// Framing around a message on the line: STX, the length word's own escapes aside, ETX.
constexpr std::size_t kFramingBytes = 2;
constexpr std::uint16_t kCmd35ToModuleLength = 28;
// The restore's fixed pauses: five of 2000 ms after the restart, 1000 ms after the scan and
// after the key announcement.
constexpr double kRestorePausesMs = 5 * 2000 + 1000 + 1000;
// The scan after the restart: roll call pause, five polls with their pause, four stations
// acknowledged (pause before and after), one silent listen.
constexpr double kRestoreScanMs = 150 + 5 * 150 + 4 * (50 + 100) + 300;

double WireMs(std::size_t bytes)
{
    return static_cast<double>(bytes) * 10.0 * 1000.0 / kBaud;
}

void FillUnit(SimUnitStore& store)
{
    test::FillUserStore(store, kUsers, kTemplateBytes, 0x70123456);
}

// The least time of one understood request: its wire time and its answer's, against the
// delay before the answer is read, and the pauses the operation makes after it.
void AddRequestFloor(BusFloor& floor, const BusMessage& m, std::optional<std::uint32_t> answerBytes, double answerMs)
{
    const double request = WireMs(m.Length() + kFramingBytes);
    const double roundTrip = request + (answerBytes ? WireMs(*answerBytes) : 0);
    const double answer = answerBytes ? answerMs : 0;
    switch (m.Command()) {
    case kCmdDataBlockRead:
        floor.AddAnswerWait(50, roundTrip, answer);
        floor.protocolMs += m.Operand2() == 10 ? 200 : 80;
        break;
    case kCmdTemplateRead:
        floor.AddAnswerWait(50, roundTrip, answer);
        floor.protocolMs += 80;
        break;
    case kCmdDataBlockWrite:
        if (m.Operand1() == 1) {
            floor.AddAnswerWait(800, roundTrip, answer);
        } else {
            floor.AddAnswerWait(50, roundTrip, answer);
            floor.protocolMs += m.Operand1() == 10 ? 80 : 0;
        }
        break;
    case kCmdTemplateWrite:
    case kCmdParameterWrite:
        floor.AddAnswerWait(50, roundTrip, answer);
        floor.protocolMs += 100;
        break;
    case kCmdKeyAnnouncement:
        floor.AddAnswerWait(50, roundTrip, answer);
        floor.protocolMs += 50;
        break;
    case kCmd35:
        // To module slot 0 before a backup: three unanswered waits of 50 ms after the delay.
        floor.protocolMs += m.Length() == kCmd35ToModuleLength && !answerBytes ? 50.0 + 3 * 50 : request + 100;
        break;
    case kCmdRestart:
        floor.protocolMs += request + 100;
        break;
    default:
        floor.AddAnswerWait(0, roundTrip, answer);
        break;
    }
}

struct Measure {
    double virtualMs = 0;
    BusFloor floor;
};

// From the first request that `starts` on: the installation time taken, and the floor of
// the requests the stations understood.
template <typename Starts>
Measure MeasureFrom(const SimInstallation& installation, std::uint64_t endUs, Starts starts, double extraFloorMs)
{
    const auto& requests = installation.Requests();
    const auto& events = installation.Events();
    Measure measure;
    std::optional<double> startMs;
    std::size_t e = 0;
    for (const SimRequestRecord& r : requests) {
        if (r.message.IsHeaderOnly()) {
            continue;
        }
        if (!startMs && starts(r.message)) {
            startMs = static_cast<double>(r.timeUs) / 1000 - WireMs(r.message.Length() + kFramingBytes);
        }
        // The answer, if any, is logged at the request's time by the station it went to.
        while (e < events.size() && events[e].timeUs < r.timeUs) {
            ++e;
        }
        std::optional<std::uint32_t> answer;
        for (std::size_t k = e; k < events.size() && events[k].timeUs == r.timeUs; ++k) {
            if (events[k].type == SimEvent::Type::Answer && events[k].station == r.station) {
                answer = events[k].detail;
                break;
            }
        }
        if (startMs) {
            AddRequestFloor(measure.floor, r.message, answer, installation.Config().processingMs);
        }
    }
    measure.floor.protocolMs += extraFloorMs;
    measure.virtualMs = static_cast<double>(endUs) / 1000 - startMs.value_or(0);
    return measure;
}

struct Bench : test::SimulatedBus {
    std::unique_ptr<SimConverter> converter;
    std::unique_ptr<MainModel> model;
    test::RecordingHost host;

    Bench()
    {
        installation->SetLogLimits(10'000'000, 10'000'000);
        converter = NewConverter();
        model = std::make_unique<MainModel>(*converter, clock);
        model->converters = {SimConverter::kId};
        model->converterIndex = 0;
        model->packageFolder = std::filesystem::temp_directory_path().string() + "/";
    }
};

std::string BenchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / ("quorfw-bench-" + std::to_string(::getpid()) + name)).string();
}

void BM_Backup500Users(benchmark::State& state)
{
    const std::string path = BenchFile("-backup.bin");
    Measure measure;
    for (auto _ : state) {
        state.PauseTiming();
        Bench bench;
        FillUnit(bench.installation->Commands().Store());
        state.ResumeTiming();
        if (StartBackup(*bench.model, bench.host, path) != MainModel::StartResult::Started) {
            state.SkipWithError("not started");
            return;
        }
        bench.model->WaitForOperation();
        state.PauseTiming();
        if (!bench.model->lastOperationSucceeded) {
            state.SkipWithError("backup failed");
            return;
        }
        measure = MeasureFrom(
            *bench.installation, bench.clock.NowMs() * 1000,
            [](const BusMessage& m) { return m.Command() == kCmdDataBlockRead && m.Operand2() == 1; }, 0);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.counters["virtual_s"] = measure.virtualMs / 1000;
    state.counters["floor_s"] = measure.floor.TotalMs() / 1000;
    state.counters["sim_answer_s"] = measure.floor.stationAnswerMs / 1000;
    state.counters["ratio"] = measure.virtualMs / measure.floor.TotalMs();
}
BENCHMARK(BM_Backup500Users)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Restore500Users(benchmark::State& state)
{
    const std::string path = BenchFile("-restore.bin");
    {
        Bench source;
        FillUnit(source.installation->Commands().Store());
        if (StartBackup(*source.model, source.host, path) != MainModel::StartResult::Started) {
            state.SkipWithError("backup not started");
            return;
        }
        source.model->WaitForOperation();
    }
    Measure measure;
    for (auto _ : state) {
        state.PauseTiming();
        Bench bench;
        state.ResumeTiming();
        if (StartRestore(*bench.model, bench.host, path) != MainModel::StartResult::Started) {
            state.SkipWithError("not started");
            return;
        }
        bench.model->WaitForOperation();
        state.PauseTiming();
        if (!bench.model->lastOperationSucceeded) {
            state.SkipWithError("restore failed");
            return;
        }
        measure = MeasureFrom(
            *bench.installation, bench.clock.NowMs() * 1000,
            [](const BusMessage& m) { return m.Command() == kCmdDataBlockWrite; }, kRestorePausesMs + kRestoreScanMs);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.counters["virtual_s"] = measure.virtualMs / 1000;
    state.counters["floor_s"] = measure.floor.TotalMs() / 1000;
    state.counters["sim_answer_s"] = measure.floor.stationAnswerMs / 1000;
    state.counters["ratio"] = measure.virtualMs / measure.floor.TotalMs();
}
BENCHMARK(BM_Restore500Users)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quorfw
