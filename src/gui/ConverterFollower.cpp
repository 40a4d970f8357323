/*
 * Keeps a converter selector and the model's converter list in step with the converters the
 * transport enumerates. Fill lists them, picks the stored converter and starts a timer; each tick,
 * when idle_ allows, Poll enumerates again and FollowConverterList decides whether Show must
 * rewrite the model and the combo box. wanted_ holds the id to follow, set by Fill and Chosen.
 */
#include "gui/ConverterFollower.h"

#include <QComboBox>
#include <QTimer>

#include "bus/Transport.h"
#include "model/ConverterList.h"
#include "model/MainModel.h"
#include "model/PackageList.h"
#include "model/StartupSettings.h"

namespace quorfw {

ConverterFollower::ConverterFollower(QComboBox& selector, MainModel& model, Transport& transport,
                                     std::function<bool()> idle, QObject* parent)
    : QObject(parent), selector_(selector), model_(model), transport_(transport), idle_(std::move(idle))
{
    // Created stopped; Fill starts it and Stop halts it.
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &ConverterFollower::Poll);
}

void ConverterFollower::Fill(const std::string& storedId, int storedIndex)
{
    const std::vector<std::string> converters = transport_.Enumerate();
    // With no stored id and index 1, wanted_ becomes converters[1]; with an empty stored id and
    // index -1 it stays empty.
    const int index = ChooseConverter(converters, storedId, storedIndex);
    // A stored id not listed now is still the one to take when it is plugged in.
    wanted_ = !storedId.empty() || index < 0 ? storedId : converters[static_cast<std::size_t>(index)];
    Show(converters, index);
    timer_->start();
}

void ConverterFollower::Poll()
{
    // While idle_ returns false nothing is enumerated and the selector is left as is.
    if (!idle_()) {
        return;
    }
    const std::vector<std::string> listed = transport_.Enumerate();
    const ConverterListFollow follow = FollowConverterList(model_.converters, model_.converterIndex, listed, wanted_);
    if (follow.changed) {
        Show(listed, follow.index);
        emit listChanged();
    }
}

void ConverterFollower::Chosen(int index)
{
    model_.converterIndex = index;
    // An index of -1 or past the list only records the index; wanted_ keeps the converter it
    // followed.
    if (index >= 0 && index < static_cast<int>(model_.converters.size())) {
        wanted_ = model_.converters[static_cast<std::size_t>(index)];
    }
}

void ConverterFollower::Stop()
{
    timer_->stop();
}

void ConverterFollower::Show(const std::vector<std::string>& converters, int index)
{
    model_.converters = converters;
    selector_.clear();
    for (const std::string& id : model_.converters) {
        selector_.addItem(QString::fromStdString(ConverterEntryText(id)));
    }
    model_.converterIndex = index;
    selector_.setCurrentIndex(model_.converterIndex);
}

}  // namespace quorfw
