#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "model/UpdateHost.h"

namespace quorfw {

class CModuleUpdate2Dlg;

// The host the window's operations report through. A call from the worker thread is
// carried onto the window's thread and waits there until the window has handled it, as a
// synchronous window message does; a call made on the window's thread runs at once. The
// window keeps serving these calls while it waits for a worker, so neither waits on the
// other. Once detached (the window is going away without its worker having ended) every
// call returns at once and a question is answered no.
class WindowHost final : public UpdateHost {
public:
    explicit WindowHost(CModuleUpdate2Dlg& dlg) : dlg_(dlg) {}

    void Detach();
    // On the window's thread: runs the call a worker is waiting for, if there is one.
    void ServePending();

    void ResetDisplay() override;
    void ShowRow(int row, const RowIdentity& identity, bool visible) override;
    void SetAvailableVersion(int row, const std::string& text) override;
    void SetUpdateStateText(int row, const std::string& text) override;
    void ShowAvailabilityCells(int row, bool visible) override;
    void SetRestartCheck(int row, RestartCheck check) override;
    void SetPackageSelector(const std::vector<SelectorEntry>& entries) override;
    void SelectPackage(int index) override;
    void SetPackageDescription(const std::string& text) override;
    void EnableInfoButton(bool enabled) override;
    void EnableSelectors(bool enabled) override;
    void ShowSteps(int done, int total) override;
    void StartProgressTimer() override;
    void StopProgressTimer() override;
    void SetProgress(std::uint32_t percent) override;
    void SetStatusText(const std::string& text) override;
    void ShowTimeLeft(double seconds) override;
    void ShowMessage(std::uint32_t stringId, const std::string& text) override;
    [[nodiscard]] bool Confirm(std::uint32_t stringId, const std::string& text) override;
    void Logged(std::uint32_t stringId, const std::string& text) override;
    void FileNotWritten(const std::string& reason) override;
    void ReportOutcome(std::uint32_t stringId, const std::string& text, int code) override;
    void OperationEnded(bool succeeded) override;

private:
    void OnWindowThread(const std::function<void(CModuleUpdate2Dlg&)>& call);

    CModuleUpdate2Dlg& dlg_;
    std::atomic<bool> detached_{false};
    // The hand-over of one call: the worker leaves it here and waits until the window thread
    // has run it. Our own lock, not the framework's blocking call, so that the order of the
    // two threads' accesses is visible to the thread sanitizer too.
    std::mutex mutex_;
    std::condition_variable handled_;
    const std::function<void(CModuleUpdate2Dlg&)>* pending_ = nullptr;
    bool serving_ = false;
    bool done_ = false;
};

}  // namespace quorfw
