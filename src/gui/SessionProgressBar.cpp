/*
 * A 0–100 progress bar without text. While started, its timer polls percent_ once a second and
 * shows the value, and SetPercent lets the running operation set the bar directly in between.
 */
#include "gui/SessionProgressBar.h"

#include <QTimer>

#include <chrono>

#include "gui/ControlIds.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {

constexpr std::chrono::milliseconds kProgressPeriod{1000};

}  // namespace

SessionProgressBar::SessionProgressBar(std::function<std::uint32_t()> percent, QWidget* parent)
    : QProgressBar(parent), percent_(std::move(percent))
{
    setObjectName(ControlName(controlid::window::kProgress));
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
    // The timer is a child of the bar and is deleted with it; it ticks only between StartFollowing
    // and StopFollowing.
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timer1"));
    timer_->setInterval(kProgressPeriod);
    connect(timer_, &QTimer::timeout, this, &SessionProgressBar::ShowSessionProgress);
}

void SessionProgressBar::StartFollowing()
{
    timer_->start();
}

void SessionProgressBar::StopFollowing()
{
    timer_->stop();
}

void SessionProgressBar::ShowSessionProgress()
{
    SetPercent(percent_());
}

}  // namespace quorfw
