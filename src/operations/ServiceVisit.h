#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "model/UpdateOutcome.h"

namespace quorfw {

class MainModel;
class SiteBook;
struct ServiceVisit;

// A service visit: scan, the plan and its question, the update (with its restart check) and
// the report of the visit. The command line's `service` and the window's "Service visit" run
// the same steps; which comes next and how the visit ended is decided here.
enum class VisitStep { Scan, Confirm, Update, Report, Done };

// How one step ended. RestartCheck is not a step of its own on the bus: the update run checks
// the programmed stations after their restart, and the visit lists that check apart.
enum class VisitStepName { Scan, Confirm, Update, RestartCheck, Report };
enum class VisitStepEnd { Ok, Failed, NothingToDo, Declined, Stopped };

struct VisitStepResult {
    VisitStepName step = VisitStepName::Scan;
    VisitStepEnd end = VisitStepEnd::Ok;
};

// Verified: every step ended verified. NothingToDo: the scan offered no station; the report of
// what was found is still written (a failed report makes it Failed).
enum class VisitOutcome { Verified, NothingToDo, Failed, Declined, Stopped };

class ServiceVisitSteps {
public:
    [[nodiscard]] VisitStep Current() const { return current_; }

    // Each returns the step that comes next. A stop (signal, close) ends the visit at once,
    // without a report: the user asked for nothing more to happen.
    VisitStep ScanEnded(bool succeeded, bool updateOffered, bool stopped);
    VisitStep Answered(bool yes);
    VisitStep UpdateEnded(bool succeeded, const UpdateOutcome& outcome, bool stopped);
    // The update did not start: the user said no to its own question, or the converter could
    // not be opened. Nothing was written, and there is nothing new to report.
    VisitStep UpdateNotStarted(bool declined);
    VisitStep ReportEnded(bool written);

    [[nodiscard]] const std::vector<VisitStepResult>& Results() const { return results_; }
    // Meaningful once Current() is Done.
    [[nodiscard]] VisitOutcome Outcome() const;

private:
    VisitStep Record(VisitStepName step, VisitStepEnd end, VisitStep next);

    VisitStep current_ = VisitStep::Scan;
    std::vector<VisitStepResult> results_;
};

// "scan", "restart-check", ...; "ok", "failed", "nothing-to-do", ...: as the JSON result names them.
[[nodiscard]] const char* VisitStepWord(VisitStepName step);
[[nodiscard]] const char* VisitStepEndWord(VisitStepEnd end);

// One station the update will program: from the version it runs to the one offered.
struct VisitPlanRow {
    int row = 0;       // kUnitRow for the unit
    std::string name;  // its own, else as the report names it ("Control unit", "Module 2")
    std::string serial;
    std::string fromVersion;
    std::string toVersion;
};

// The stations the last scan offered an update to, unit first.
[[nodiscard]] std::vector<VisitPlanRow> VisitPlanOf(const MainModel& model);

// Where a visit's report goes without a file of the user's: the unit's folder of the backup
// store, <UTC yyyymmddThhmmss>Z-visit.pdf. The folders are made (0700). nullopt with `error`
// when there is no home folder, the folders cannot be made, or the serial is not one that
// can name a folder (a station answers with bytes of its own choosing).
[[nodiscard]] std::optional<std::filesystem::path> VisitReportStoreFile(const EnvironmentLookup& env,
                                                                        const std::string& unitSerial,
                                                                        std::int64_t nowMs, std::string& error);

// Writes the report of one visit to a file in the form its extension names: the front
// end's writer (HTML as it is, PDF through its PDF writer). False with `error` set.
using VisitReportWriter = std::function<bool(const ServiceVisit& visit, const std::filesystem::path& file,
                                             std::int64_t writtenMs, std::string& error)>;

// The report of the newest visit at the unit, from the site book, written to `file` by
// `write`. Empty on success, else why not.
[[nodiscard]] std::string WriteVisitReport(SiteBook& book, const std::string& unitSerial,
                                           const std::filesystem::path& file, std::int64_t nowMs,
                                           const VisitReportWriter& write);

}  // namespace quorfw
