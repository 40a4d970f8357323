#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QTimer;

namespace quorfw {

class MainModel;
class Transport;

// The converter selector and the model's converter list, kept up with converters plugged in
// and pulled out: a timer polls the enumeration while the window is idle, and the converter
// the user chose is selected again by its id whenever it is listed (FollowConverterList).
class ConverterFollower final : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 2000;

    // idle: no operation holds a converter, so the list may change.
    ConverterFollower(QComboBox& selector, MainModel& model, Transport& transport, std::function<bool()> idle,
                      QObject* parent);

    // At start: the converters listed now, the stored id ("Converter") selected when listed,
    // else the stored index ("USB"), else the first; the stored id is followed even so.
    void Fill(const std::string& storedId, int storedIndex);
    // One poll, as the timer makes it; nothing while the window is not idle.
    void Poll();
    // The user picked an entry: its converter is the one followed from now on.
    void Chosen(int index);
    void Stop();
    [[nodiscard]] const QTimer& Timer() const { return *timer_; }

signals:
    // The list was replaced after a plug or unplug.
    void listChanged();

private:
    void Show(const std::vector<std::string>& converters, int index);

    QComboBox& selector_;
    MainModel& model_;
    Transport& transport_;
    std::function<bool()> idle_;
    QTimer* timer_ = nullptr;
    std::string wanted_;
};

}  // namespace quorfw
