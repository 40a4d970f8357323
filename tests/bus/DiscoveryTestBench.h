#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "bus/BusSession.h"
#include "sim/InstallationConfig.h"
#include "tests/support/SimulatedBus.h"

namespace quorfw {

// A session on a simulated installation behind the simulated converter, in virtual time.
struct DiscoveryTestBench : test::SimulatedLine {
    explicit DiscoveryTestBench(const InstallationConfig& config = InstallationConfig::Default(),
                                std::uint64_t seed = 1)
        : test::SimulatedLine(config, seed), session(converter, clock, 7)
    {
        EXPECT_TRUE(opened);
    }

    SimCommandSet& Commands() { return installation->Commands(); }
    SimUnitStore& Store() { return installation->Commands().Store(); }

    BusSession session;
};

inline StationConfig SimStationAt(std::uint32_t address, std::uint32_t version, const char* serial)
{
    StationConfig station;
    station.address = address;
    station.version = version;
    station.serial = serial;
    return station;
}

// A unit that lists its modules (type 3 by its information) and the given modules.
inline InstallationConfig UnitWithModules(std::vector<StationConfig> modules)
{
    InstallationConfig config = InstallationConfig::Default();
    config.modules = std::move(modules);
    return config;
}

}  // namespace quorfw
