#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/Clock.h"
#include "bus/BusMessage.h"
#include "bus/ConverterHub.h"
#include "sim/InstallationConfig.h"
#include "sim/SimConverter.h"
#include "sim/SimInstallation.h"

namespace quorfw::test {

// A simulated installation on a clock of the test's own (virtual time unless told), what
// reaches it through simulated converters, and what its stations understood.
template <typename ClockType = VirtualClock>
struct BasicSimulatedBus {
    explicit BasicSimulatedBus(const InstallationConfig& config = InstallationConfig::Default(), std::uint64_t seed = 1)
        : installation(std::make_shared<SimInstallation>(config, seed))
    {
    }

    // A converter to this installation, for a hub or a model to own.
    [[nodiscard]] std::unique_ptr<SimConverter> NewConverter()
    {
        return std::make_unique<SimConverter>(clock, installation);
    }

    // This installation as the hub's converter "sim" (replacing one served before).
    [[nodiscard]] bool ServeOn(ConverterHub& hub)
    {
        return hub.Register(ConverterHub::Kind::Simulated, NewConverter());
    }

    // Another installation from now on; converters made before keep serving the old one.
    void Replace(const InstallationConfig& config, std::uint64_t seed)
    {
        installation = std::make_shared<SimInstallation>(config, seed);
    }

    // The requests a station understood, oldest first, that satisfy `keep`.
    [[nodiscard]] std::vector<BusMessage> RequestsTo(std::uint32_t station,
                                                     const std::function<bool(const BusMessage&)>& keep = nullptr) const
    {
        std::vector<BusMessage> found;
        for (const SimRequestRecord& record : installation->Requests()) {
            if (record.station == station && (!keep || keep(record.message))) {
                found.push_back(record.message);
            }
        }
        return found;
    }

    [[nodiscard]] std::vector<BusMessage> CommandsTo(std::uint32_t station, std::uint8_t command) const
    {
        return RequestsTo(station,
                          [command](const BusMessage& m) { return !m.IsHeaderOnly() && m.Command() == command; });
    }

    // Discards what was logged so far, so a test looks only at what follows.
    void ForgetTraffic() { installation->ClearLogs(); }

    ClockType clock;
    std::shared_ptr<SimInstallation> installation;
};

using SimulatedBus = BasicSimulatedBus<>;

// The same with one converter of the test's own, opened as the tool opens it.
template <typename ClockType = VirtualClock>
struct BasicSimulatedLine : BasicSimulatedBus<ClockType> {
    explicit BasicSimulatedLine(const InstallationConfig& config = InstallationConfig::Default(),
                                std::uint64_t seed = 1)
        : BasicSimulatedBus<ClockType>(config, seed),
          converter(this->clock, this->installation),
          opened(converter.Open(SimConverter::kId, 115200))
    {
    }

    SimConverter converter;
    bool opened;
};

using SimulatedLine = BasicSimulatedLine<>;

}  // namespace quorfw::test
