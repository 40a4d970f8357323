/*
 * Carries each UpdateHost call onto the dialog's thread. Every public method wraps its work in a
 * lambda and hands it to OnWindowThread. On the window thread the lambda runs at once. Otherwise a
 * pointer to it is parked in pending_, ServeHostCall is posted, and the caller blocks on handled_
 * until ServePending has run it on the window thread and set done_. The lambdas capture the
 * caller's arguments by reference, so the caller must stay blocked while the call runs; Detach
 * ends later calls at once.
 */
#include "gui/WindowHost.h"

#include <QMetaObject>
#include <QThread>

#include "gui/CModuleUpdate2Dlg.h"
#include "gui/InstallationGrid.h"

namespace quorfw {

void WindowHost::OnWindowThread(const std::function<void(CModuleUpdate2Dlg&)>& call)
{
    // After Detach nothing reaches the window, so Confirm keeps its false answer.
    if (detached_.load()) {
        return;
    }
    // On the window's own thread, posting and then waiting would never end. The queued event could
    // only be handled after this call returned.
    if (QThread::currentThread() == dlg_.thread()) {
        call(dlg_);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // pending_ points at the caller's own function object. It stays valid only because this
        // thread waits below before returning.
        pending_ = &call;
        done_ = false;
    }
    // By name: the framework makes the queued event itself; it carries no data of ours. Sent
    // without the lock held, so the window's thread never waits for this one to get to its wait.
    QMetaObject::invokeMethod(&dlg_, "ServeHostCall", Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    // A detached window no longer serves; a call it is running is waited for all the same,
    // since it refers to this thread's values.
    handled_.wait(lock, [this] { return done_ || (detached_.load() && !serving_); });
    // pending_ is cleared before the lock is released. A ServeHostCall event still queued then
    // finds nothing to run and returns.
    pending_ = nullptr;
}

void WindowHost::ServePending()
{
    const std::function<void(CModuleUpdate2Dlg&)>* call = nullptr;
    {
        std::lock_guard lock(mutex_);
        // serving_ stops a second ServeHostCall, delivered during the call (for instance by a
        // modal box's event loop), from running the same call twice. pending_ is still set while
        // it runs.
        if (detached_.load() || pending_ == nullptr || serving_) {
            return;
        }
        call = pending_;
        serving_ = true;
    }
    (*call)(dlg_);
    {
        std::lock_guard lock(mutex_);
        serving_ = false;
        // done_ is set under the lock only after the call has finished. The waiting worker then
        // sees every result the call wrote, such as Confirm's answer.
        done_ = true;
    }
    handled_.notify_all();
}

void WindowHost::Detach()
{
    {
        std::lock_guard lock(mutex_);
        // detached_ is stored under the mutex, so a waiter cannot check its predicate between the
        // store and the notify and miss the wake-up.
        detached_.store(true);
    }
    handled_.notify_all();
}

void WindowHost::ResetDisplay()
{
    OnWindowThread([](CModuleUpdate2Dlg& dlg) { dlg.OnResetDisplay(); });
}

void WindowHost::ShowRow(int row, const RowIdentity& identity, bool visible)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Grid().ShowRow(row, identity, visible); });
}

void WindowHost::SetAvailableVersion(int row, const std::string& text)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Grid().SetAvailableVersion(row, text); });
}

void WindowHost::SetUpdateStateText(int row, const std::string& text)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Grid().SetUpdateStateText(row, text); });
}

void WindowHost::ShowAvailabilityCells(int row, bool visible)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Grid().ShowAvailabilityCells(row, visible); });
}

void WindowHost::SetRestartCheck(int row, RestartCheck check)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Grid().SetRestartCheck(row, check); });
}

void WindowHost::SetPackageSelector(const std::vector<SelectorEntry>& entries)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnSetPackageSelector(entries); });
}

void WindowHost::SelectPackage(int index)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnSelectPackage(index); });
}

void WindowHost::SetPackageDescription(const std::string& text)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnSetPackageDescription(text); });
}

void WindowHost::EnableInfoButton(bool enabled)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnEnableInfoButton(enabled); });
}

void WindowHost::EnableSelectors(bool enabled)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnEnableSelectors(enabled); });
}

void WindowHost::ShowSteps(int done, int total)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnShowSteps(done, total); });
}

void WindowHost::StartProgressTimer()
{
    OnWindowThread([](CModuleUpdate2Dlg& dlg) { dlg.Progress().StartFollowing(); });
}

void WindowHost::StopProgressTimer()
{
    OnWindowThread([](CModuleUpdate2Dlg& dlg) { dlg.Progress().StopFollowing(); });
}

void WindowHost::SetProgress(std::uint32_t percent)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Progress().SetPercent(percent); });
}

void WindowHost::ShowTimeLeft(double seconds)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnShowTimeLeft(seconds); });
}

void WindowHost::SetStatusText(const std::string& text)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnSetStatusText(text); });
}

void WindowHost::ShowMessage(std::uint32_t stringId, const std::string& text)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.Runner().ShowMessage(stringId, text); });
}

bool WindowHost::Confirm(std::uint32_t stringId, const std::string& text)
{
    bool answer = false;
    // answer is written on the window thread and read here after the wait on handled_. The mutex
    // orders the write before the read.
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { answer = dlg.Runner().Confirm(stringId, text); });
    return answer;
}

void WindowHost::Logged(std::uint32_t stringId, const std::string& text)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnLogged(stringId, text); });
}

void WindowHost::FileNotWritten(const std::string& reason)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnFileNotWritten(reason); });
}

void WindowHost::ReportOutcome(std::uint32_t stringId, const std::string& text, int code)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnReportOutcome(stringId, text, code); });
}

void WindowHost::OperationEnded(bool succeeded)
{
    OnWindowThread([&](CModuleUpdate2Dlg& dlg) { dlg.OnOperationEnded(succeeded); });
}

}  // namespace quorfw
