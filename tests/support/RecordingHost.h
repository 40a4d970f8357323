/*
 * Implements UpdateHost for tests by appending each report to a public vector or map, or by
 * counting it. Display calls that tests do not inspect are accepted and dropped. Logged and
 * ScanRead record first and then run their hooks synchronously on the caller's thread, so a hook
 * already sees its own entry. Confirm records the question and answers with confirmAnswer.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/GridRows.h"
#include "model/UpdateHost.h"

namespace quorfw::test {

// Records what an operation reports. `onLogged` runs on the calling thread right after
// a log entry is recorded (tests use it to change the simulated bus at that moment).
class RecordingHost : public UpdateHost {
public:
    // One (done, total) pair per ShowSteps call, in order.
    std::vector<std::pair<int, int>> steps;
    std::vector<std::uint32_t> messages;
    std::vector<std::uint32_t> logIds;
    std::vector<std::string> logTexts;
    std::vector<std::string> statusTexts;
    // What ShowTimeLeft was given, in order.
    std::vector<double> timesLeft;
    // The three maps below are keyed by row and keep only the last value given for each row.
    std::map<int, std::string> stateTexts;
    std::map<int, std::string> availableTexts;
    std::map<int, RestartCheck> restartChecks;
    std::vector<std::uint32_t> progress;
    int timerStarts = 0;
    int timerStops = 0;
    int resets = 0;
    // ended counts the OperationEnded calls; endedWithSuccess holds only the value of the latest
    // one.
    int ended = 0;
    bool endedWithSuccess = false;
    // The answer every Confirm gives; set it to false before the operation to test a declined
    // question.
    bool confirmAnswer = true;
    std::vector<std::uint32_t> confirmations;
    std::vector<std::string> confirmTexts;
    // Runs after the id and the text have been appended, so logIds already contains the id when it
    // runs.
    std::function<void(std::uint32_t id)> onLogged;
    // ReportOutcome calls as (string id, code).
    std::vector<std::pair<std::uint32_t, int>> outcomes;
    // The reasons of FileNotWritten calls.
    std::vector<std::string> filesNotWritten;
    // ScanRead calls (packageFits), and what runs at each.
    std::vector<bool> scanReads;
    // Runs after packageFits has been appended to scanReads.
    std::function<void(bool packageFits)> onScanRead;

    void ResetDisplay() override { ++resets; }
    void ShowRow(int, const RowIdentity&, bool) override {}
    void SetAvailableVersion(int row, const std::string& text) override { availableTexts[row] = text; }
    void SetUpdateStateText(int row, const std::string& text) override { stateTexts[row] = text; }
    void ShowAvailabilityCells(int, bool) override {}
    void SetRestartCheck(int row, RestartCheck check) override { restartChecks[row] = check; }
    void SetPackageSelector(const std::vector<SelectorEntry>&) override {}
    void SelectPackage(int) override {}
    void SetPackageDescription(const std::string&) override {}
    void EnableInfoButton(bool) override {}
    void EnableSelectors(bool) override {}
    void ShowSteps(int done, int total) override { steps.emplace_back(done, total); }
    void StartProgressTimer() override { ++timerStarts; }
    void StopProgressTimer() override { ++timerStops; }
    void SetProgress(std::uint32_t percent) override { progress.push_back(percent); }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void ShowTimeLeft(double seconds) override { timesLeft.push_back(seconds); }
    void ShowMessage(std::uint32_t id, const std::string&) override { messages.push_back(id); }
    bool Confirm(std::uint32_t id, const std::string& text) override
    {
        confirmations.push_back(id);
        confirmTexts.push_back(text);
        return confirmAnswer;
    }
    void Logged(std::uint32_t id, const std::string& text) override
    {
        logIds.push_back(id);
        logTexts.push_back(text);
        if (onLogged) {
            onLogged(id);
        }
    }
    void FileNotWritten(const std::string& reason) override { filesNotWritten.push_back(reason); }
    void ScanRead(bool packageFits) override
    {
        scanReads.push_back(packageFits);
        if (onScanRead) {
            onScanRead(packageFits);
        }
    }
    void ReportOutcome(std::uint32_t id, const std::string&, int code) override { outcomes.emplace_back(id, code); }
    void OperationEnded(bool succeeded) override
    {
        ++ended;
        endedWithSuccess = succeeded;
    }

    // This overload is told apart from the override by its signature. It is true when the id was
    // logged at any point, found by a linear search over logIds.
    [[nodiscard]] bool Logged(std::uint32_t id) const
    {
        for (const std::uint32_t logged : logIds) {
            if (logged == id) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace quorfw::test
