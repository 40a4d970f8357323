/*
 * Runs one body on its own std::thread and lets callers wait for it, with or without a timeout.
 * running_, guarded by mutex_ and signalled through ended_, tells when the body has finished. A
 * waiter then moves the thread out of thread_ and joins it outside the lock, and Start refuses
 * until that join has happened.
 */
#include "base/WorkerThread.h"

#include <utility>

namespace quorfw {

WorkerThread::~WorkerThread()
{
    Join();
}

bool WorkerThread::Start(std::function<void()> body)
{
    std::lock_guard lock(mutex_);
    if (running_ || thread_.joinable()) {
        return false;
    }
    running_ = true;
    thread_ = std::thread([this, body = std::move(body)] {
        body();
        std::lock_guard endLock(mutex_);
        running_ = false;
        ended_.notify_all();
    });
    return true;
}

bool WorkerThread::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, timeout, [this] { return !running_; })) {
        return false;
    }
    if (thread_.joinable()) {
        std::thread finished = std::move(thread_);
        // The lock is released before joining so that Running and other waiters are not blocked
        // while the thread exits.
        lock.unlock();
        finished.join();
    }
    return true;
}

void WorkerThread::Join()
{
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return !running_; });
    if (thread_.joinable()) {
        std::thread finished = std::move(thread_);
        lock.unlock();
        finished.join();
    }
}

bool WorkerThread::Running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace quorfw
