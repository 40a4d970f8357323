/*
 * Test fixture that is itself the SimulatedBus, made with seed 7. SetUp builds a MainModel on the
 * hub and the bus's virtual clock. It points the model at a scratch package folder and serves the
 * installation as converter "sim". Tests build packages with AddPackage, then call Scan or Update,
 * which start an operation and block until it ends. They then inspect the RecordingHost and the
 * requests the installation logged. Serve swaps the installation mid-test, and the model is
 * unchanged.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/MainModel.h"
#include "operations/ScanUpdateOperation.h"
#include "base/UiStrings.h"
#include "bus/BusMessage.h"
#include "bus/ConverterHub.h"
#include "packages/PackageFolder.h"
#include "sim/InstallationConfig.h"
#include "sim/SimInstallation.h"
#include "tests/support/BuiltTexts.h"
#include "tests/support/InstallationManifest.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimulatedBus.h"
#include "tools/PackageManifest.h"

namespace quorfw::test {

// The default simulated installation behind a converter hub, a main model on a virtual
// clock, a package folder of its own and a recording host.
class SimulatedInstallationTest : public testing::Test, public SimulatedBus {
protected:
    // Serve uses the same seed 7, so a replaced installation is seeded like the first.
    SimulatedInstallationTest() : SimulatedBus(InstallationConfig::Default(), 7) {}

    // An assertion failure here stops the whole suite before any test runs.
    static void SetUpTestSuite() { ASSERT_TRUE(UseBuiltEnglishTexts()); }

    void SetUp() override
    {
        model = std::make_unique<MainModel>(hub, clock);
        // The folder is given as a string with a trailing separator.
        model->packageFolder = folder_.Path().string() + "/";
        model->userName = "tech";
        // "sim" is the name ServeOn registers the simulated converter under in the hub.
        model->converters = {"sim"};
        model->converterIndex = 0;
        ServeInstallation();
    }

    // The model goes here, while the host and the scratch folder still exist. As a member it would
    // outlive host, which is declared after it.
    void TearDown() override { model.reset(); }

    // Serves this installation as converter "sim" from now on.
    void Serve(const InstallationConfig& config)
    {
        Replace(config, 7);
        ServeInstallation();
    }

    void AddPackage(const std::string& fileName, const std::string& manifest)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A failed ASSERT returns from this void function early: no file is written, and the
        // builder's error is added to the failure message.
        ASSERT_TRUE(BuildPackageFromManifest(manifest, folder_.Path(), false, bytes, error)) << error;
        std::ofstream out(folder_ / fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
        out.close();
        // The whole folder is reloaded, so the model sees the new package together with the
        // earlier ones.
        model->packages = LoadPackageFolder(folder_.Path());
    }

    bool Scan()
    {
        // EXPECT, not ASSERT, because the function returns a value. WaitForOperation blocks until
        // the operation has finished, so lastOperationSucceeded is final.
        EXPECT_EQ(StartScan(*model, host), MainModel::StartResult::Started);
        model->WaitForOperation();
        return model->lastOperationSucceeded;
    }

    bool Update()
    {
        EXPECT_EQ(StartUpdate(*model, host), MainModel::StartResult::Started);
        model->WaitForOperation();
        return model->lastOperationSucceeded;
    }

    // Installation time now, in milliseconds (what fault windows are given in).
    [[nodiscard]] std::uint64_t InstallationMs() { return clock.NowMs() - originMs; }

    // Requests the stations understood with this command, in order, as (station, request).
    [[nodiscard]] std::vector<SimRequestRecord> RequestsWith(std::uint8_t command) const
    {
        std::vector<SimRequestRecord> found;
        // Unlike CommandsTo, this covers every station and keeps the station with each request.
        for (const SimRequestRecord& record : installation->Requests()) {
            if (record.message.Command() == command && !record.message.IsHeaderOnly()) {
                found.push_back(record);
            }
        }
        return found;
    }

    [[nodiscard]] std::string ReadFile(const std::string& name) const { return folder_.Read(name); }

    static constexpr std::uint32_t kUnitAddress = 0x21000001;
    static constexpr std::uint32_t kScanner5Address = 0x70123456;
    static constexpr std::uint32_t kScanner6Address = 0x50234567;
    static constexpr std::uint32_t kKeypadAddress = 0x80345678;

    ConverterHub hub;
    std::unique_ptr<MainModel> model;
    RecordingHost host;
    std::uint64_t originMs = 0;

private:
    void ServeInstallation()
    {
        // Both log limits are raised so that whole update runs keep their traffic for RequestsWith
        // and RequestsTo.
        installation->SetLogLimits(1'000'000, 1'000'000);
        // InstallationMs counts from here, so it restarts whenever Serve swaps the installation.
        originMs = clock.NowMs();
        ASSERT_TRUE(ServeOn(hub));
    }

    ScratchFolder folder_;
};

}  // namespace quorfw::test
