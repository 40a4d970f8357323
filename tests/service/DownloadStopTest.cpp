/*
 * Checks that RequestStop ends a DownloadThread run within kStopBound, both in the middle of a
 * file and while the service keeps its answer back. The run must leave no partial file, ask
 * nothing further and leave the report queue as it was. WaitForRequest polls the simulator every 5
 * ms until a request for a given path arrives. The first test then restarts the same thread object
 * to show that a stopped run does not hinder the next whole one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "serviceformats/UpdateReport.h"
#include "service/DownloadThread.h"
#include "service/UpdateServiceClient.h"
#include "tests/service/ServiceTestSupport.h"

namespace quorfw::test {
namespace {

// Without a stop a held transfer would only end at the stall limit (a minute).
constexpr auto kStopBound = std::chrono::seconds(10);

std::string Report(const std::string& serial)
{
    return BuildReportLine(kUpdateServiceNamespace, serial, "tech", "3.0.4.20");
}

// This returns false at the deadline, so the caller's ASSERT fails instead of waiting for ever.
bool WaitForRequest(const ServiceSimulator& simulator, const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + kStopBound;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ServiceRequestRecord& request : simulator.Received()) {
            if (request.path == path) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(DownloadStop, AStopMidFileEndsTheRunSoonAndLeavesNoCutOffFile)
{
    LocalService service;
    ScratchFolder packages;
    service.files.Write("zq.qup", std::string(200'000, 'z'));
    service.simulator.Offer("ZQ", "zq.qup");
    service.simulator.Offer("QBX", "qbx.qup");
    service.files.Write("qbx.qup", "qbx");
    // With this set, the simulator sends half of each file and then holds the rest back.
    service.simulator.HoldFilesAtHalf(true);
    const std::string queue = Report("10030100000001") + Report("10030100000002");
    packages.Write("UpdateLog-Report.txt", queue);

    DownloadThread run(DownloadSetup{{"127.0.0.1", service.port}, packages.Path(), packages.Path(), {}});
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(WaitForRequest(service.simulator, "/files/zq.qup"));
    // The first half is in the file: the transfer is under way when the stop comes.
    const auto deadline = std::chrono::steady_clock::now() + kStopBound;
    // Progress reaches 50.0 once the first half of zq.qup is in, and stays there while the rest is
    // held.
    while (run.Progress() < 50.0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(run.Progress(), 50.0);

    const auto stopAt = std::chrono::steady_clock::now();
    run.RequestStop();
    EXPECT_TRUE(run.WaitForEnd(kStopBound));
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, kStopBound);
    EXPECT_TRUE(run.Stopped());
    EXPECT_FALSE(std::filesystem::exists(packages / "zq.qup"));
    // Nothing after the stop: no further code asked, the reports still queued as they were.
    EXPECT_FALSE(std::filesystem::exists(packages / "qbx.qup"));
    // Neither the QBX code nor any report was asked, so the stop ended the run before the codes
    // after ZQ and before the report queue.
    for (const ServiceRequestRecord& request : service.simulator.Received()) {
        EXPECT_NE(request.argument, "QBX");
        EXPECT_NE(request.operation, "FirmwareUpdated");
    }
    EXPECT_EQ(packages.Read("UpdateLog-Report.txt"), queue);

    // The next run is a whole one again and fetches the file.
    service.simulator.HoldFilesAtHalf(false);
    // The same object starts a fresh run that fetches both packages. DownloadResult is 1, not 2,
    // because it marks only that something new arrived.
    ASSERT_TRUE(run.Start());
    run.Join();
    EXPECT_FALSE(run.Stopped());
    EXPECT_EQ(run.DownloadResult(), 1);
    EXPECT_EQ(packages.Read("zq.qup"), std::string(200'000, 'z'));
    EXPECT_EQ(packages.Read("qbx.qup"), "qbx");
    EXPECT_FALSE(std::filesystem::exists(packages / "UpdateLog-Report.txt"));
}

TEST(DownloadStop, AStopWhileTheServiceKeepsItsAnswerEndsTheRunSoon)
{
    LocalService service;
    // The answer is delayed a minute, so only the stop can end the run within kStopBound.
    service.simulator.SetFaults({.slowMs = 60'000});
    ScratchFolder packages;
    DownloadThread run(DownloadSetup{{"127.0.0.1", service.port}, packages.Path(), packages.Path(), {}});
    ASSERT_TRUE(run.Start());
    run.RequestStop();
    const auto stopAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(run.WaitForEnd(kStopBound));
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, kStopBound);
    EXPECT_TRUE(run.Stopped());
    // Nothing at all was written to the package folder.
    EXPECT_TRUE(std::filesystem::is_empty(packages.Path()));
}

}  // namespace
}  // namespace quorfw::test
