/*
 * Fills and describes the simulated unit's stored data: user records, templates keyed by module
 * address and selector, log entries, read blocks by selector and a page area. The record format is
 * fixed at construction from the unit version and decides record sizes, template selectors and
 * whether extra masks are kept. FillDemo adds fixed sample data on top of what is already held.
 * Fill replaces users, templates, log, blocks and page area from a configuration, optionally
 * adding generated users.
 */
#include "sim/SimUnitStore.h"

#include <algorithm>
#include <cstring>

#include "base/LittleEndian.h"
#include "sim/SimRandom.h"
#include "userdata/RecordFormat.h"
#include "userdata/TemplateSlots.h"

namespace quorfw {

namespace {

// Byte i is seed + 7·i modulo 256. For example, seed 0x11 gives 0x11, 0x18, 0x1F.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    }
    return bytes;
}

// Layout: byte 0 is the number, bytes 2 to 5 the template mask and bytes 6 to 14 the name, cut to
// 9 bytes with the rest left zero. The extra mask goes to bytes 16 and 17 only in records of 18
// bytes or more. size must cover the 15 bytes written.
std::vector<std::uint8_t> UserRecord(std::size_t size, std::uint8_t number, std::uint32_t templateMask,
                                     std::uint16_t extraMask, const char* name)
{
    std::vector<std::uint8_t> record(size, 0);
    record[0] = number;
    WriteLe32(&record[2], templateMask);
    std::memcpy(&record[6], name, std::min<std::size_t>(std::strlen(name), 9));
    if (size >= 18) {
        WriteLe16(&record[16], extraMask);
    }
    return record;
}

// Only bytes 3, 8, 36 and 37 depend on index. For example, index 5 gives 6, '5', '1' and 0x02.
std::array<std::uint8_t, SimUnitStore::kLogRecordBytes> LogEntry(std::uint8_t index)
{
    std::array<std::uint8_t, SimUnitStore::kLogRecordBytes> entry{};
    entry[3] = static_cast<std::uint8_t>(index + 1);
    std::memcpy(&entry[4], "USER", 4);
    entry[8] = static_cast<std::uint8_t>('0' + index);
    std::memcpy(&entry[16], "0815", 4);
    std::memcpy(&entry[21], "01062026", 8);
    entry[30] = 1;
    std::memcpy(&entry[31], "DOOR", 4);
    entry[36] = static_cast<std::uint8_t>('0' + index % 4);
    entry[37] = static_cast<std::uint8_t>(1u << (index % 4));
    return entry;
}

}  // namespace

// Each read block is created zero-filled at its fixed size, and Fill later keeps those sizes.
// Block 4's size comes from Block2Bytes.
SimUnitStore::SimUnitStore(std::uint32_t unitVersion) : newFormat_(UsesNewRecordFormat(unitVersion))
{
    blocks[2] = std::vector<std::uint8_t>(40, 0);
    blocks[3] = std::vector<std::uint8_t>(104, 0);
    blocks[4] = std::vector<std::uint8_t>(Block2Bytes(), 0);
    blocks[8] = std::vector<std::uint8_t>(1, 0);
    blocks[9] = std::vector<std::uint8_t>(161, 0);
}

void SimUnitStore::FillDemo(const std::vector<std::uint32_t>& moduleAddresses)
{
    // The first module in list order that takes each group holds its templates. With no such
    // module those templates are skipped.
    std::optional<std::uint32_t> fingerModule;
    std::optional<std::uint32_t> bit31Module;
    for (const std::uint32_t address : moduleAddresses) {
        if (!fingerModule && ModuleTakesTemplateGroup(0, address)) {
            fingerModule = address;
        }
        if (!bit31Module && ModuleTakesTemplateGroup(kBit31ModuleGroup, address)) {
            bit31Module = address;
        }
    }
    const std::size_t size = UserRecordBytes();
    // Slot 0 (mask group 0) and slot 2 (group 2); the third user also has slot 15 (group 12).
    users.push_back(UserRecord(size, 1, 0x001, 0, "ANNA"));
    users.push_back(UserRecord(size, 2, 0x041, 0, "BERT"));
    // The third user's extra mask is only set when the format keeps extra masks and a module takes
    // the bit-31 group.
    users.push_back(UserRecord(size, 7, 0x001, newFormat_ && bit31Module ? 0x020 : 0, "CLARA"));
    if (fingerModule) {
        templates[{*fingerModule, 0x100}] = Pattern(700, 0x11);
        templates[{*fingerModule, 0x200}] = Pattern(420, 0x22);
        templates[{*fingerModule, 0x220}] = Pattern(1250, 0x33);
        templates[{*fingerModule, 0x700}] = Pattern(64, 0x44);
    }
    if (newFormat_ && bit31Module) {
        templates[{*bit31Module, 0x7C1}] = Pattern(32, 0x55);
    }
    for (std::uint8_t i = 0; i < 5; ++i) {
        log.push_back(LogEntry(i));
    }
    // Existing blocks are overwritten with patterns seeded 0x40 plus the selector, keeping their
    // sizes.
    for (auto& [selector, block] : blocks) {
        block = Pattern(block.size(), static_cast<std::uint8_t>(0x40 + selector));
    }
    const auto area = Pattern(kPageAreaBytes, 0x90);
    std::copy(area.begin(), area.end(), pageArea.begin());
}

void SimUnitStore::Fill(const SimStoreConfig& config, const std::vector<std::uint32_t>& moduleAddresses)
{
    users.clear();
    templates.clear();
    log.assign(config.log.begin(), config.log.end());
    // The first four module addresses fill the slots, and missing slots stay 0.
    std::array<std::uint32_t, 4> slots{};
    std::copy_n(moduleAddresses.begin(), std::min<std::size_t>(moduleAddresses.size(), slots.size()), slots.begin());
    const std::size_t size = UserRecordBytes();
    // In the old format the selector is user << 8 | slot << 4, so user 3 slot 2 gives 0x320. A
    // template is dropped when no holder slot or selector results or the holder's address is 0. A
    // later template with the same key replaces an earlier one.
    auto addTemplate = [&](std::uint8_t user, unsigned slot, std::vector<std::uint8_t> data) {
        const auto holder = TemplateHolderSlot(slot, newFormat_, slots);
        const auto selector = newFormat_ ? TemplateSelector(user, slot)
                                         : std::optional<std::uint32_t>((std::uint32_t{user} << 8) | (slot << 4));
        if (holder && selector && slots[*holder] != 0) {
            templates[{slots[*holder], *selector}] = std::move(data);
        }
    };
    for (const SimStoreUser& user : config.users) {
        users.push_back(
            UserRecord(size, user.number, user.templateMask, newFormat_ ? user.extraMask : 0, user.name.c_str()));
        // Byte 1 is set after the record is built, since UserRecord leaves it zero.
        users.back()[1] = user.byte1;
    }
    for (const SimStoreTemplate& t : config.templates) {
        addTemplate(t.user, t.slot, t.data);
    }
    // Generated users come after the configured ones, with no extra mask and at most 10 templates
    // each. Slot s sets mask bit 3·s, so 3 templates give 0x49.
    if (config.generate) {
        const SimStoreGenerate& g = *config.generate;
        SimRandom random(g.seed);
        for (std::uint32_t i = 1; i <= g.users; ++i) {
            const auto number = static_cast<std::uint8_t>(i);
            std::uint32_t mask = 0;
            for (std::uint32_t slot = 0; slot < std::min<std::uint32_t>(g.templatesPerUser, 10); ++slot) {
                mask |= 1u << (3 * slot);
                std::vector<std::uint8_t> data(g.templateBytes);
                for (std::uint8_t& b : data) {
                    b = static_cast<std::uint8_t>(random.Below(256));
                }
                addTemplate(number, slot, std::move(data));
            }
            const std::string name = "USER" + std::to_string(i);
            users.push_back(UserRecord(size, number, mask, 0, name.c_str()));
        }
    }
    // Pairs of configuration tag and read selector. Each block is zeroed and then filled from the
    // given data, cut to the block's size, so shorter data leaves trailing zeros.
    const std::pair<std::uint16_t, std::uint32_t> tags[] = {{1, 3}, {2, 4}, {3, 2}, {4, 8}, {9, 9}};
    for (const auto& [tag, selector] : tags) {
        std::vector<std::uint8_t>& block = blocks[selector];
        std::fill(block.begin(), block.end(), std::uint8_t{0});
        if (const auto given = config.blocks.find(tag); given != config.blocks.end()) {
            std::copy_n(given->second.begin(), std::min(given->second.size(), block.size()), block.begin());
        }
    }
    pageArea.fill(0);
    // Tag 10 fills the page area in the same way.
    if (const auto given = config.blocks.find(10); given != config.blocks.end()) {
        std::copy_n(given->second.begin(), std::min(given->second.size(), pageArea.size()), pageArea.begin());
    }
}

// Maps a write selector to the read block it changes. Write 3, 4 and 5 change read 2, 3 and 4, and
// 8 and 9 map to themselves; others change none.
std::optional<std::uint32_t> SimUnitStore::ReadSelectorOfWrite(std::uint32_t writeSelector)
{
    switch (writeSelector) {
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 8:
        return 8;
    case 9:
        return 9;
    default:
        return std::nullopt;
    }
}

// An unknown selector gives 0 rather than adding an entry.
std::size_t SimUnitStore::BlockBytes(std::uint32_t readSelector) const
{
    const auto found = blocks.find(readSelector);
    return found == blocks.end() ? 0 : found->second.size();
}

}  // namespace quorfw
