/*
 * Sends requests to the modules of a bus session without checking their answers. The restart and
 * command 35 go to each present module slot in turn, with a 100 ms pause after each.
 * SendModuleText sends one module a text.
 */
#include "bus/Broadcasts.h"

#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/CommandFrames.h"
#include "bus/FrameCodec.h"

namespace quorfw {

namespace {

constexpr std::uint8_t kFlagsBroadcast = 0x80;
constexpr std::uint32_t kAfterEachMs = 100;
constexpr std::uint32_t kTextFlagA = 1;
constexpr std::uint32_t kTextFlagB = 0x10000000;
constexpr std::uint32_t kTextFlagBOperand2 = 0x80000000;
// The text, its 0 byte and the request head.
constexpr std::size_t kTextOverhead = 28;

template <typename Fill>
void SendToEachModule(BusSession& session, const Fill& fill)
{
    for (const ModuleInfo& module : session.modules) {
        // All slots are walked, not just moduleCount; a slot is skipped when its present flag is
        // cleared.
        if (module.present == 0) {
            continue;
        }
        BusMessage request;
        fill(request, module.address);
        (void)session.SendFrame(request);
        session.clock().SleepMs(kAfterEachMs);
    }
}

}  // namespace

void RestartAllModules(BusSession& session)
{
    SendToEachModule(session, [&session](BusMessage& request, std::uint32_t address) {
        FillRequest(session.link, request, kBareRequestLength, session.link.ownAddress, address, kCmdRestart, 0,
                    kRestartOperand, kFlagsBroadcast, kKindSeedScrambled);
    });
}

void BroadcastCommand35(BusSession& session)
{
    SendToEachModule(session, [&session](BusMessage& request, std::uint32_t address) {
        FillCommand35Request(session.link, request, address, Command35Form::Bare);
    });
}

void SendModuleText(BusSession& session, std::uint8_t slot, std::u16string_view text, bool flagA, bool flagB)
{
    // An out-of-range slot or a text that would overflow the request is dropped silently. With the
    // 28-byte overhead, up to 1160 characters fit in kMaxRequestLength.
    if (slot >= BusSession::kModuleSlots || text.size() + kTextOverhead > kMaxRequestLength) {
        return;
    }
    // flagB takes precedence: it gives operands 0x10000000 and 0x80000000, flagA alone gives 1 and
    // 0, and neither gives 0 and 0.
    const std::uint32_t operand1 = flagB ? kTextFlagB : (flagA ? kTextFlagA : 0);
    const std::uint32_t operand2 = flagB ? kTextFlagBOperand2 : 0;
    BusMessage request;
    FillRequest(session.link, request, static_cast<std::uint16_t>(text.size() + kTextOverhead), session.link.ownAddress,
                session.modules[slot].address, kCmdModuleText, operand1, operand2, kFlagsBroadcast, kKindSeedScrambled);
    std::uint8_t* data = request.Data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit is narrowed to its low byte.
        data[i] = static_cast<std::uint8_t>(text[i]);
    }
    data[text.size()] = 0;
    (void)session.TransactTimed(request, 0, 50);
}

}  // namespace quorfw
