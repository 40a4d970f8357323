// Package decryption throughput beside Crypto++'s RC6 on the same data, and the start-up
// folder scan of 100 packages of 1 MiB (time and peak memory).
#include <benchmark/benchmark.h>

#include <crypto++/algparam.h>
#include <crypto++/argnames.h>
#include <crypto++/rc6.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "packages/PackageCipher.h"
#include "packages/PackageContainer.h"
#include "packages/PackageFolder.h"
#include "tests/support/ScratchFolder.h"
#include "tools/PackageWriter.h"

namespace quorfw {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;
// The same key word is used for every container, image section and cipher benchmark in this file.
constexpr std::uint32_t kKeyWord = 0x5EC0DE40;

// The fixed seed 42 means every call with the same size returns the same bytes. Each byte is the
// low 8 bits of one 32-bit draw.
std::vector<std::uint8_t> RandomBytes(std::size_t size)
{
    std::mt19937 random(42);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

// Peak resident memory since the last reset, from /proc.
long PeakRssKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The line looks like "VmHWM:   12345 kB". After the six-character prefix, stol skips the
        // spaces and stops at " kB", giving 12345. The result is -1 if the field or /proc is
        // missing.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

void ResetPeakRss()
{
    // Writing 5 to clear_refs is the Linux way to reset the VmHWM peak to the current resident
    // size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

long CurrentRssKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Registered first so that the peak memory it reports is its own.
void BM_LoadPackageFolder100x1MiB(benchmark::State& state)
{
    const test::ScratchFolder scratch;
    const std::filesystem::path folder = scratch.Path();
    {
        PackageRecordContent content;
        // Four image sections each hold 262144 − 64 = 262080 random bytes, encrypted, for 1048320
        // payload bytes in total. The package_MiB counter reports the real size after the record
        // and the outer encryption.
        content.formatVersion = 7;
        content.articles = {"100301", "200501", "200601", "300701"};
        content.title = "Bench";
        content.name = "Bench";
        const int imageSections[] = {0, 3, 7, 12};
        for (const int s : imageSections) {
            content.sections[s].version = "1.2.3.4";
            content.sections[s].data = EncryptContainer(RandomBytes(kMiB / 4 - 64), kKeyWord, ContainerHeader::Long);
        }
        std::vector<std::uint8_t> record;
        std::string error;
        if (!BuildPackageRecord(content, record, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The whole record is encrypted again as the outer container, and the same bytes are
        // written to all 100 files, p0.qup through p99.qup.
        const std::vector<std::uint8_t> package = EncryptContainer(record, kKeyWord, ContainerHeader::Long);
        for (int i = 0; i < 100; ++i) {
            std::ofstream out(folder / ("p" + std::to_string(i) + ".qup"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
        }
        state.counters["package_MiB"] = static_cast<double>(package.size()) / kMiB;
    }
    long peakAboveStart = 0;
    // Each iteration subtracts the resident size before the load from the peak after it. The
    // largest such growth across iterations is kept.
    for (auto _ : state) {
        const long before = CurrentRssKiB();
        ResetPeakRss();
        std::vector<UpdateFile> packages = LoadPackageFolder(folder);
        benchmark::DoNotOptimize(packages.data());
        // Any count other than 100 means some file failed to load, so the run is marked as an
        // error rather than timed.
        if (packages.size() != 100) {
            state.SkipWithError("not every package loaded");
            break;
        }
        peakAboveStart = std::max(peakAboveStart, PeakRssKiB() - before);
    }
    state.counters["peak_MiB_above_start"] = static_cast<double>(peakAboveStart) / 1024;
    // Throughput is counted as a nominal 100 MiB per iteration, not the exact file sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 100 * static_cast<std::int64_t>(kMiB));
}
// Timed by wall clock, which includes time spent waiting on file reads that CPU time would leave
// out.
BENCHMARK(BM_LoadPackageFolder100x1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecryptPackageData(benchmark::State& state)
{
    // The container is built once, outside the timed loop. The plain vector is declared outside
    // the loop too, so every iteration decrypts into the same vector.
    const std::vector<std::uint8_t> container =
        EncryptContainer(RandomBytes(static_cast<std::size_t>(state.range(0))), kKeyWord, ContainerHeader::Long);
    std::vector<std::uint8_t> plain;
    for (auto _ : state) {
        if (!DecryptPackageData(container, plain)) {
            state.SkipWithError("decryption failed");
            break;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecryptPackageData)->Arg(kMiB);

void BM_CipherPortable(benchmark::State& state)
{
    std::vector<std::uint8_t> data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    PackageCipher cipher;
    cipher.SetKey(kKeyWord);
    for (auto _ : state) {
        // The cipher works in place, so each iteration transforms the previous iteration's output.
        cipher.ApplyPortable(data.data(), data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CipherPortable)->Arg(kMiB);

void BM_CipherVector(benchmark::State& state)
{
    // The vector benchmark reports an error instead of running when HasVectorPath is false. This
    // benchmark thus runs Apply only where HasVectorPath holds.
    if (!PackageCipher::HasVectorPath()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    std::vector<std::uint8_t> data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    PackageCipher cipher;
    cipher.SetKey(kKeyWord);
    for (auto _ : state) {
        cipher.Apply(data.data(), data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CipherVector)->Arg(kMiB);

// The same transform by Crypto++ (RC6 encryption, 16 rounds, the package's 4-byte key),
// through its bulk block interface.
void BM_CryptoppRc6(benchmark::State& state)
{
    std::vector<std::uint8_t> data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    // The derived 32-bit key is laid out least significant byte first as the 4 key bytes.
    const std::uint32_t key = PackageCipher::DeriveKey(kKeyWord);
    const CryptoPP::byte keyBytes[4] = {static_cast<CryptoPP::byte>(key), static_cast<CryptoPP::byte>(key >> 8),
                                        static_cast<CryptoPP::byte>(key >> 16), static_cast<CryptoPP::byte>(key >> 24)};
    CryptoPP::RC6::Encryption encryption;
    // UncheckedSetKey accepts the 4-byte key and the 16-round parameter without Crypto++'s
    // key-length checks.
    encryption.UncheckedSetKey(keyBytes, 4, CryptoPP::MakeParameters(CryptoPP::Name::Rounds(), 16));
    for (auto _ : state) {
        // Processes the whole buffer in place in one call, with no XOR input and no flags. 1 MiB
        // is exactly 65536 RC6 blocks of 16 bytes.
        encryption.AdvancedProcessBlocks(data.data(), nullptr, data.data(), data.size(), 0);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CryptoppRc6)->Arg(kMiB);

}  // namespace
}  // namespace quorfw
