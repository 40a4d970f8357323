#pragma once

#include <QProgressBar>

#include <cstdint>
#include <functional>

class QTimer;

namespace quorfw {

// The main window's progress bar: set by the running operation, and while timer 1 runs,
// following the percentage of the transfer in progress once a second.
class SessionProgressBar final : public QProgressBar {
    Q_OBJECT

public:
    // percent: the running transfer's percentage (thread-safe, 0 without a session).
    SessionProgressBar(std::function<std::uint32_t()> percent, QWidget* parent);

    void StartFollowing();
    void StopFollowing();
    // Timer 1: the running transfer's percentage into the bar.
    void ShowSessionProgress();
    void SetPercent(std::uint32_t percent) { setValue(static_cast<int>(percent)); }

private:
    std::function<std::uint32_t()> percent_;
    QTimer* timer_ = nullptr;  // timer 1
};

}  // namespace quorfw
