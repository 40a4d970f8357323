/*
 * Sends the template read and write commands over a bus session. ReadTemplate drives a PagedRead
 * against one module slot. Each part request is built from the selector and the part number, and
 * the data of each answer is appended to the caller's vector up to the read limit. WriteTemplate
 * sends one part to each present module whose address takes the selector's group. All of those
 * modules share one unanswered-attempt budget, and the write stops at the first module that does
 * not accept.
 */
#include "userdata/TemplateCommands.h"

#include <algorithm>

#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "bus/FrameCodec.h"
#include "bus/PagedRead.h"
#include "bus/UnansweredBudget.h"
#include "userdata/TemplateSlots.h"

namespace quorfw {

namespace {

constexpr std::uint16_t kTemplateEmptyLength = 27;
constexpr std::uint8_t kFlagsTemplateRead = 0x81;
constexpr std::uint8_t kFlagsTemplateWrite = 0x80;
// The most payload bytes a write request can carry beyond the bare request, so that the whole
// request stays within kMaxRequestLength.
constexpr std::size_t kMaxPart = kMaxRequestLength - kBareRequestLength;

}  // namespace

bool ReadTemplate(BusSession& session, std::uint8_t slot, std::uint32_t templateSelector,
                  std::vector<std::uint8_t>& bytes)
{
    if (slot >= BusSession::kModuleSlots || session.modules[slot].address == 0) {
        return false;
    }
    const std::uint32_t address = session.modules[slot].address;
    // The vector is emptied even when the read later fails, so on failure it holds only the parts
    // taken before that point.
    bytes.clear();
    PagedRead read;
    read.fill = [&session, address, templateSelector](BusMessage& request, std::uint32_t part) {
        FillRequest(session.link, request, kReadRequestLength, session.link.ownAddress, address, kCmdTemplateRead,
                    templateSelector, part, kFlagsTemplateRead, kKindSeedScrambled);
    };
    read.blockAnswer = kAnsTemplate;
    read.emptyLength = kTemplateEmptyLength;
    read.take = [&bytes](std::span<const std::uint8_t> data) {
        // The check is written as a subtraction because bytes.size() never exceeds the limit, so
        // it cannot wrap. For example, with 1800 bytes held, a 300-byte part fails because 300 >
        // 200, and nothing of it is appended.
        if (data.size() > kTemplateReadLimitBytes - bytes.size()) {
            return false;
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
        return true;
    };
    return RunPagedRead(session, read);
}

bool WriteTemplate(BusSession& session, std::uint32_t templateSelector, std::uint32_t part,
                   std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxPart) {
        return false;
    }
    const std::uint32_t group = TemplateSelectorGroup(templateSelector);
    // The budget is created once, before the loop, so unanswered attempts add up across all
    // modules rather than per module.
    UnansweredBudget budget(session);
    for (const ModuleInfo& module : session.modules) {
        if (module.present == 0 || !ModuleTakesTemplateGroup(group, module.address)) {
            continue;
        }
        const bool accepted = budget.SendUntilAnswered(
            [&](BusMessage& request) {
                // The length is the bare request plus the payload. This is at most
                // kMaxRequestLength because of the size check at the top.
                FillRequest(session.link, request, static_cast<std::uint16_t>(kBareRequestLength + bytes.size()),
                            session.link.ownAddress, module.address, kCmdTemplateWrite, templateSelector, part,
                            kFlagsTemplateWrite, kKindSeedScrambled);
                std::copy(bytes.begin(), bytes.end(), request.Data());
            },
            [](std::uint8_t code) { return code == kAnsDone || code == kAnsPartAccepted; });
        // A module that does not accept ends the write at once, and the modules after it are not
        // sent the part.
        if (!accepted) {
            return false;
        }
    }
    return true;
}

}  // namespace quorfw
