/*
 * Tests the service-visit step sequence and where a visit report file is stored. The first test
 * feeds ServiceVisitSteps the ends of the scan, the question, the update and the report, in
 * various orders. It checks the step returned after each end, the current step, the recorded
 * results as text, and the visit's outcome. The second test gives VisitReportStoreFile a fixed
 * environment and time. It checks the path built, the permissions of the folders made, and where
 * odd serials land.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "operations/ServiceVisit.h"
#include "sitebook/SafetyBackupStore.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw::test {
namespace {

// Builds an update outcome from the number of stations programmed and the serials whose restart
// was not confirmed.
UpdateOutcome Programmed(int stations, std::vector<std::string> notConfirmed = {})
{
    UpdateOutcome outcome;
    outcome.programmed = stations;
    outcome.notConfirmed = std::move(notConfirmed);
    return outcome;
}

std::string Words(const ServiceVisitSteps& steps)
{
    // Joins each recorded result as step:end separated by single spaces; a scan that ended ok
    // followed by a declined question gives "scan:ok confirm:declined".
    std::string words;
    for (const VisitStepResult& result : steps.Results()) {
        words +=
            (words.empty() ? "" : " ") + std::string(VisitStepWord(result.step)) + ":" + VisitStepEndWord(result.end);
    }
    return words;
}

// Which step follows which end, and how the visit ends: the report is written after an
// update however it went and after a scan that offered nothing, never after a failed scan,
// a "no" or a stop; only a visit whose every step was verified is Verified.
TEST(ServiceVisitTest, StepsFollowHowEachEnded)
{
    using Run = std::function<std::vector<VisitStep>(ServiceVisitSteps&)>;
    const struct {
        const char* name;
        Run run;
        std::vector<VisitStep> next;
        std::string results;
        VisitOutcome outcome;
    } cases[] = {
        {"everything verified",
         [](ServiceVisitSteps& s) {
             // Four stations programmed and none unconfirmed, so every step, including the restart
             // check, is ok.
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true),
                                s.UpdateEnded(true, Programmed(4), false), s.ReportEnded(true)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Report, VisitStep::Done},
         "scan:ok confirm:ok update:ok restart-check:ok report:ok",
         VisitOutcome::Verified},
        {"a station not back after its restart: reported, failed",
         [](ServiceVisitSteps& s) {
             // An unconfirmed serial makes the restart check fail along with the update.
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true),
                                s.UpdateEnded(false, Programmed(4, {"20050100005678"}), false), s.ReportEnded(true)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Report, VisitStep::Done},
         "scan:ok confirm:ok update:failed restart-check:failed report:ok",
         VisitOutcome::Failed},
        {"the run said ok but a station was not verified",
         [](ServiceVisitSteps& s) {
             // The restart check follows notConfirmed, not the run's own result.
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true),
                                s.UpdateEnded(true, Programmed(2, {"x"}), false), s.ReportEnded(true)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Report, VisitStep::Done},
         "scan:ok confirm:ok update:ok restart-check:failed report:ok",
         VisitOutcome::Failed},
        {"update failed before programming anything: no restart check",
         [](ServiceVisitSteps& s) {
             // With nothing programmed there is no restart-check result at all.
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true),
                                s.UpdateEnded(false, Programmed(0), false), s.ReportEnded(true)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Report, VisitStep::Done},
         "scan:ok confirm:ok update:failed report:ok",
         VisitOutcome::Failed},
        {"verified update, report not written",
         [](ServiceVisitSteps& s) {
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true),
                                s.UpdateEnded(true, Programmed(1), false), s.ReportEnded(false)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Report, VisitStep::Done},
         "scan:ok confirm:ok update:ok restart-check:ok report:failed",
         VisitOutcome::Failed},
        {"nothing offered: the versions found are reported",
         [](ServiceVisitSteps& s) {
             // A scan with nothing offered skips the question and the update and goes straight to
             // the report.
             return std::vector{s.ScanEnded(true, false, false), s.ReportEnded(true)};
         },
         {VisitStep::Report, VisitStep::Done},
         "scan:nothing-to-do report:ok",
         VisitOutcome::NothingToDo},
        {"nothing offered, report not written",
         [](ServiceVisitSteps& s) {
             return std::vector{s.ScanEnded(true, false, false), s.ReportEnded(false)};
         },
         {VisitStep::Report, VisitStep::Done},
         "scan:nothing-to-do report:failed",
         VisitOutcome::Failed},
        {"scan failed",
         [](ServiceVisitSteps& s) { return std::vector{s.ScanEnded(false, true, false)}; },
         {VisitStep::Done},
         "scan:failed",
         VisitOutcome::Failed},
        {"declined",
         [](ServiceVisitSteps& s) {
             return std::vector{s.ScanEnded(true, true, false), s.Answered(false)};
         },
         {VisitStep::Confirm, VisitStep::Done},
         "scan:ok confirm:declined",
         VisitOutcome::Declined},
        {"no to the update's own question",
         [](ServiceVisitSteps& s) {
             // UpdateNotStarted(true) is a no to the update's own question; false means the update
             // could not start.
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true), s.UpdateNotStarted(true)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Done},
         "scan:ok confirm:ok update:declined",
         VisitOutcome::Declined},
        {"the update could not start",
         [](ServiceVisitSteps& s) {
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true), s.UpdateNotStarted(false)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Done},
         "scan:ok confirm:ok update:failed",
         VisitOutcome::Failed},
        {"stopped during the scan",
         [](ServiceVisitSteps& s) { return std::vector{s.ScanEnded(false, false, true)}; },
         {VisitStep::Done},
         "scan:stopped",
         VisitOutcome::Stopped},
        {"stopped during the update: no report",
         [](ServiceVisitSteps& s) {
             // A stop during the update skips the report, even though two stations were
             // programmed.
             return std::vector{s.ScanEnded(true, true, false), s.Answered(true),
                                s.UpdateEnded(false, Programmed(2), true)};
         },
         {VisitStep::Confirm, VisitStep::Update, VisitStep::Done},
         "scan:ok confirm:ok update:stopped",
         VisitOutcome::Stopped},
        // Ends out of turn change nothing; a visit not yet at its end is not verified.
        {"out of turn",
         [](ServiceVisitSteps& s) {
             // Ends that come out of turn leave the step where it was and record nothing; the scan
             // still moves on, and the later report end is ignored at Confirm.
             return std::vector{s.UpdateEnded(true, Programmed(4), false), s.ReportEnded(true),
                                s.ScanEnded(true, true, false), s.ReportEnded(true)};
         },
         {VisitStep::Scan, VisitStep::Scan, VisitStep::Confirm, VisitStep::Confirm},
         "scan:ok",
         VisitOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceVisitSteps steps;
        // The returned steps are compared in order, and the last one must be where the visit now
        // stands.
        EXPECT_EQ(c.run(steps), c.next);
        EXPECT_EQ(steps.Current(), c.next.back());
        EXPECT_EQ(Words(steps), c.results);
        EXPECT_EQ(steps.Outcome(), c.outcome);
    }
}

// The unit's folder of the backup store in the data folder, made private; a serial that
// would leave that folder or name none is refused before anything is made.
TEST(ServiceVisitTest, StoreFileIsInTheUnitsPrivateFolder)
{
    ScratchFolder root;
    const std::string data = (root / "data").string();
    // Only XDG_DATA_HOME is set; every other variable reads as unset, so the store is built under
    // data.
    const EnvironmentLookup env = [&data](const char* name) -> std::optional<std::string> {
        if (std::string_view(name) == "XDG_DATA_HOME") {
            return data;
        }
        return std::nullopt;
    };
    std::string error;
    // 2026-05-28 20:26:40.5 UTC
    const auto file = VisitReportStoreFile(env, "10030100001234", 1'780'000'000'500, error);
    ASSERT_TRUE(file) << error;
    // The name carries the time in whole seconds, so the 500 ms are dropped; it is followed by
    // -visit.pdf and sits in the serial's folder under quor/Backups.
    EXPECT_EQ(file->string(), data + "/quor/Backups/10030100001234/20260528T202640Z-visit.pdf");
    // Both the unit's folder and the Backups folder above it are made with owner-only access.
    for (const std::filesystem::path& folder : {file->parent_path(), file->parent_path().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }

    // A serial is the unit's own text: one that could leave the store or name no folder lands
    // in a folder of its own inside it, as the unit's safety backups do.
    for (const char* serial : {"", "..", "../etc", "a/b"}) {
        error.clear();
        // Time 0 is enough here, since only the folder is checked.
        const auto odd = VisitReportStoreFile(env, serial, 0, error);
        ASSERT_TRUE(odd) << serial << ": " << error;
        EXPECT_EQ(odd->parent_path().parent_path(), std::filesystem::path(data) / "quor" / "Backups") << serial;
        // The folder is the one UnitBackupFolder gives for the same serial, so visit reports and
        // safety backups share it.
        EXPECT_EQ(odd->parent_path(), UnitBackupFolder(std::filesystem::path(data) / "quor" / "Backups", serial));
    }
    // Neither folder would exist had "a/b" or "../etc" been used as a path, so those serials were
    // not taken as paths.
    EXPECT_FALSE(std::filesystem::exists(root / "data" / "quor" / "Backups" / "a"));
    EXPECT_FALSE(std::filesystem::exists(root / "data" / "quor" / "etc"));
}

}  // namespace
}  // namespace quorfw::test
