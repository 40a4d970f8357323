// The session against quorfw-sim on a pseudo-terminal, through the tty transport: the way
// the tool reaches hardware. Real time, because the simulator runs as its own process on
// the system clock; kept to a few transactions.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus/BusSession.h"
#include "bus/FrameCodec.h"
#include "bus/TtyTransport.h"
#include "base/Clock.h"
#include "sim/InstallationConfig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

TEST(BusSessionOverPty, TransactionsReachTheSimulatorThroughATty)
{
    const InstallationConfig config = InstallationConfig::Default();
    const std::uint32_t scanner = config.modules[0].address;
    // The faults file below makes the slot-1 station refuse command 0x22 and the slot-2 station
    // answer busy to it once. The expectations on these addresses depend on that.
    const std::uint32_t refusing = config.modules[1].address;
    const std::uint32_t busy = config.modules[2].address;

    const test::ScratchFolder scratch;
    const std::filesystem::path faults = scratch / "faults.json";
    {
        std::ofstream f(faults);
        f << R"([{"type": "refuse", "station": "0x50234567", "command": "0x22"},
                {"type": "busy", "station": "0x80345678", "command": "0x22", "count": 1}])";
    }
    // Seed 3 is passed to the simulator so its run repeats. With --pty it prints the terminal it
    // opened, which Path returns.
    test::SimProcess sim({"--pty", "--seed", "3", "--faults", faults.string()});
    ASSERT_FALSE(sim.Path().empty()) << "quorfw-sim did not print its terminal";

    SystemClock clock;
    TtyTransport tty(clock);
    // The transport id is the tty prefix followed by the pseudo-terminal path, opened at 115200
    // baud.
    ASSERT_TRUE(tty.Open(std::string(TtyTransport::kIdPrefix) + sim.Path(), 115200));
    BusSession session(tty, clock, 99);
    session.unit.present = 1;
    session.unit.address = config.unit.address;
    for (std::size_t i = 0; i < config.modules.size(); ++i) {
        session.modules[i].present = 1;
        session.modules[i].address = config.modules[i].address;
    }

    // Announcing to all stations puts the link in sync, so later polls do not trigger an
    // announcement first.
    ASSERT_TRUE(session.AnnounceLinkKey(BusSession::kAnnounceAll));
    EXPECT_TRUE(session.link.inSync);

    // Builds a 27-byte poll (command 0x22, frame flags 0x81, seed-scrambled) from the tool to the
    // given station.
    const auto poll = [&](std::uint32_t destination) {
        BusMessage m;
        FillRequest(session.link, m, 27, session.link.ownAddress, destination, 0x22, 0, 0, 0x81, kKindSeedScrambled);
        return m;
    };
    BusMessage request = poll(scanner);
    const BusMessage* answer = session.TransactTimed(request, 0, 50);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Command(), 0x81);
    EXPECT_EQ(answer->Source(), scanner);

    request = poll(busy);
    // Transact's default waits cover the single busy answer: a continue is sent and the real
    // answer follows.
    answer = session.Transact(request);
    ASSERT_NE(answer, nullptr) << session.LastFailure().Text();
    EXPECT_EQ(answer->Source(), busy);

    request = poll(refusing);
    const auto refusedAt = std::chrono::steady_clock::now();
    EXPECT_EQ(session.TransactTimed(request, 500, 50), nullptr);
    EXPECT_EQ(session.LastFailure().kind, TransactionFailure::Kind::Refused);
    // A refusal ends TransactTimed at once, well inside its 500 ms timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - refusedAt, std::chrono::milliseconds(500));

    request = poll(0x70999999);
    // No station has this address. With zero timeout and delay, each of the three waits is only
    // the fixed 50 ms.
    EXPECT_EQ(session.TransactTimed(request, 0, 0), nullptr);
    EXPECT_EQ(session.LastFailure().kind, TransactionFailure::Kind::NoAnswer);

    tty.Close();
    // The simulator is expected to stop with 0 once the tty is closed.
    EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace quorfw
