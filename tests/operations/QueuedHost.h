/*
 * Lets tests drive an UpdateHost from a worker thread while every report runs on one dedicated
 * thread, as a window's event thread would. UiThread owns that thread. Its Call queues a task and
 * blocks the caller until the thread has run it, and between tasks the thread runs its idle
 * function. QueuedHost forwards each UpdateHost method through Call to a target host. The target
 * is then only touched on the UI thread, and each report has finished before the reporting code
 * goes on.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/UpdateHost.h"

namespace quorfw::test {

// A stand-in for the window's thread: runs posted calls one after the other and, between
// them, an idle function about once a millisecond (the window's timer).
class UiThread {
public:
    // The thread starts here and enters Loop at once, so every field Loop touches must already be
    // built; that is why thread_ is declared last.
    explicit UiThread(std::function<void()> idle) : idle_(std::move(idle)), thread_([this] { Loop(); }) {}
    ~UiThread()
    {
        {
            std::lock_guard lock(mutex_);
            // stop_ is set under the lock so Loop sees it on its next check; tasks already queued
            // still run, because the inner loop drains the queue before stop_ is tested again.
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Runs `call` on this thread and waits for it, as a blocking queued call does.
    void Call(std::function<void()> call)
    {
        // Must not be called from the UI thread itself, since it would wait for a task that only
        // this thread can run.
        std::packaged_task<void()> task(std::move(call));
        std::future<void> done = task.get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_all();
        // Returns once the task has run, whether it returned or threw; wait does not rethrow, and
        // it orders the task's writes before the caller goes on.
        done.wait();
    }

private:
    // The lock is held except while a task or the idle function runs, so Call can queue new work
    // meanwhile.
    void Loop()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // Wakes on a new task or on stop, otherwise after 1 ms, which sets the idle rhythm;
            // with tasks already pending the predicate holds and it returns at once.
            wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stop_ || !tasks_.empty(); });
            // Tasks run in the order queued, and all of them run before the next idle call.
            while (!tasks_.empty()) {
                std::packaged_task<void()> task = std::move(tasks_.front());
                tasks_.pop_front();
                lock.unlock();
                task();
                lock.lock();
            }
            lock.unlock();
            idle_();
            lock.lock();
        }
    }

    std::function<void()> idle_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> tasks_;
    bool stop_ = false;
    // Built after everything Loop uses; ~UiThread joins it before any other field is destroyed.
    std::thread thread_;
};

// Hands every report to `target` on the UI thread and waits until it has been handled.
class QueuedHost final : public UpdateHost {
public:
    // Both are held by reference, so the UiThread and the target must outlive this host.
    QueuedHost(UiThread& ui, UpdateHost& target) : ui_(ui), target_(target) {}

    void ResetDisplay() override
    {
        // Each forwarder captures its arguments by reference; that holds only because Call returns
        // after the target has run, while the parameters are still alive.
        ui_.Call([&] { target_.ResetDisplay(); });
    }
    void ShowRow(int row, const RowIdentity& identity, bool visible) override
    {
        ui_.Call([&] { target_.ShowRow(row, identity, visible); });
    }
    void SetAvailableVersion(int row, const std::string& text) override
    {
        ui_.Call([&] { target_.SetAvailableVersion(row, text); });
    }
    void SetUpdateStateText(int row, const std::string& text) override
    {
        ui_.Call([&] { target_.SetUpdateStateText(row, text); });
    }
    void ShowAvailabilityCells(int row, bool visible) override
    {
        ui_.Call([&] { target_.ShowAvailabilityCells(row, visible); });
    }
    void SetRestartCheck(int row, RestartCheck check) override
    {
        ui_.Call([&] { target_.SetRestartCheck(row, check); });
    }
    void SetPackageSelector(const std::vector<SelectorEntry>& entries) override
    {
        ui_.Call([&] { target_.SetPackageSelector(entries); });
    }
    void SelectPackage(int index) override
    {
        ui_.Call([&] { target_.SelectPackage(index); });
    }
    void SetPackageDescription(const std::string& text) override
    {
        ui_.Call([&] { target_.SetPackageDescription(text); });
    }
    void EnableInfoButton(bool enabled) override
    {
        ui_.Call([&] { target_.EnableInfoButton(enabled); });
    }
    void EnableSelectors(bool enabled) override
    {
        ui_.Call([&] { target_.EnableSelectors(enabled); });
    }
    void ShowSteps(int done, int total) override
    {
        ui_.Call([&] { target_.ShowSteps(done, total); });
    }
    void StartProgressTimer() override
    {
        ui_.Call([&] { target_.StartProgressTimer(); });
    }
    void StopProgressTimer() override
    {
        ui_.Call([&] { target_.StopProgressTimer(); });
    }
    void SetProgress(std::uint32_t percent) override
    {
        ui_.Call([&] { target_.SetProgress(percent); });
    }
    void SetStatusText(const std::string& text) override
    {
        ui_.Call([&] { target_.SetStatusText(text); });
    }
    void ShowMessage(std::uint32_t id, const std::string& text) override
    {
        ui_.Call([&] { target_.ShowMessage(id, text); });
    }
    bool Confirm(std::uint32_t id, const std::string& text) override
    {
        bool answer = false;
        // answer is written on the UI thread and read after Call's wait, which orders the write
        // before the read; it stays false if Confirm throws.
        ui_.Call([&] { answer = target_.Confirm(id, text); });
        return answer;
    }
    void Logged(std::uint32_t id, const std::string& text) override
    {
        ui_.Call([&] { target_.Logged(id, text); });
    }
    void FileNotWritten(const std::string& reason) override
    {
        ui_.Call([&] { target_.FileNotWritten(reason); });
    }
    void OperationEnded(bool succeeded) override
    {
        ui_.Call([&] { target_.OperationEnded(succeeded); });
    }

private:
    UiThread& ui_;
    UpdateHost& target_;
};

}  // namespace quorfw::test
