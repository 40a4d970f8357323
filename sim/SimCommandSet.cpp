/*
 * Fills the unit's store, then registers handler lambdas on the unit and on each module; the
 * lambdas capture `this` and the module by reference, so both must outlive the stations that call
 * them. OnHeader sees every header before a station does and deals with roll calls, scan polls,
 * acknowledgements and link resets itself, sending bare answers through `transmit_`. The handlers
 * build answers with Answer or PaddedAnswer, read and change `store_`, and log each write for the
 * tests. `usersBeingWritten_` links consecutive user writes across DataBlockRead and
 * DataBlockWrite calls.
 */
#include "sim/SimCommandSet.h"

#include <algorithm>
#include <utility>

#include "bus/BusCommandCodes.h"
#include "base/LittleEndian.h"
#include "sim/FaultPlan.h"
#include "sim/SimModule.h"
#include "sim/SimUnit.h"
#include "sim/StationLink.h"

namespace quorfw {

namespace {

// Data-block and template answers carry one byte at payload byte 9 before their data.
constexpr std::uint8_t kAnswerPadByte = 0;

// The result of StationLink::FillAnswer is not checked, so the message is returned as FillAnswer
// left it.
BusMessage Answer(const BusMessage& request, std::uint8_t code, std::uint32_t operand1, std::uint32_t operand2,
                  std::span<const std::uint8_t> data = {})
{
    BusMessage answer;
    (void)StationLink::FillAnswer(request, answer, code, operand1, operand2, data);
    return answer;
}

// An answer whose data follows the byte at payload byte 9.
BusMessage PaddedAnswer(const BusMessage& request, std::uint8_t code, std::uint32_t operand1, std::uint32_t operand2,
                        std::span<const std::uint8_t> data)
{
    // Pad byte first, then the data: three data bytes d0 d1 d2 become four, 0 d0 d1 d2.
    std::vector<std::uint8_t> padded;
    padded.reserve(data.size() + 1);
    padded.push_back(kAnswerPadByte);
    padded.insert(padded.end(), data.begin(), data.end());
    return Answer(request, code, operand1, operand2, padded);
}

// The request's data: what follows the operands, less `trailer` bytes at the end.
std::vector<std::uint8_t> RequestData(const BusMessage& request, std::size_t trailer)
{
    const auto data = request.DataBytes();
    // Clamped so a short request yields no data rather than a negative size: 5 data bytes with
    // trailer 1 give 4, and 1 byte with trailer 1 gives 0.
    const std::size_t size = data.size() > trailer ? data.size() - trailer : 0;
    return std::vector<std::uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<std::uint8_t> SerialField(const std::string& serial)
{
    // Fixed width of kSerialBytes: a shorter serial is padded with zero bytes, a longer one is cut
    // off.
    std::vector<std::uint8_t> field(SimModule::kSerialBytes, 0);
    std::copy_n(serial.begin(), std::min(serial.size(), field.size()), field.begin());
    return field;
}

std::vector<std::uint8_t> NulText(const std::string& text)
{
    // Text plus a terminating zero; an empty text gives the single byte 0.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<SimStation*> BusOrder(SimUnit& unit, const std::vector<SimModule*>& modules)
{
    // The unit comes first, then the modules in the order given; this is the order the roll call
    // is built with.
    std::vector<SimStation*> stations{&unit};
    stations.insert(stations.end(), modules.begin(), modules.end());
    return stations;
}

std::vector<std::uint32_t> Addresses(const std::vector<SimModule*>& modules)
{
    std::vector<std::uint32_t> addresses;
    for (const SimModule* module : modules) {
        addresses.push_back(module->Address());
    }
    return addresses;
}

}  // namespace

SimCommandSet::SimCommandSet(SimUnit& unit, const std::vector<SimModule*>& modules, const FaultPlan& faults,
                             Transmit transmit, const SimStoreConfig* store)
    : unit_(unit),
      modules_(modules),
      faults_(faults),
      transmit_(std::move(transmit)),
      rollCall_(BusOrder(unit, modules)),
      store_(unit.Config().version)
{
    // Null selects the demo contents; either way the store learns the module addresses in module
    // order.
    if (store != nullptr) {
        store_.Fill(*store, Addresses(modules));
    } else {
        store_.FillDemo(Addresses(modules));
    }
    // Handlers are registered only after the store is filled, since they read it.
    RegisterUnit();
    for (SimModule* module : modules_) {
        RegisterModule(*module);
        // Keypads hold their codes as group-12 templates and acknowledge parts with 0x05.
        templateAnswer_[module->Address()] = module->IsKeypad() ? kAnsPartAccepted : kAnsDone;
    }
}

void SimCommandSet::RegisterUnit()
{
    unit_.Handle(kCmdIdentity, [this](const BusMessage& r) { return UnitIdentity(r); });
    unit_.Handle(kCmdInformationRead, [this](const BusMessage& r) { return UnitInformation(r); });
    unit_.Handle(kCmdDataBlockRead, [this](const BusMessage& r) { return DataBlockRead(r); });
    unit_.Handle(kCmdDataBlockWrite, [this](const BusMessage& r) { return DataBlockWrite(r); });
    // The unit shares ParameterWrite with the modules, passing itself as the station.
    unit_.Handle(kCmdParameterWrite, [this](const BusMessage& r) { return ParameterWrite(unit_, r); });
}

void SimCommandSet::RegisterModule(SimModule& module)
{
    module.Handle(kCmdIdentity, [this, &module](const BusMessage& r) { return ModuleIdentity(module, r); });
    // Keypads register no information-read handler.
    if (!module.IsKeypad()) {
        // Echoes the requested operand and returns the module's information block.
        module.Handle(kCmdInformationRead, [&module](const BusMessage& r) -> std::optional<BusMessage> {
            return Answer(r, kAnsInformation, r.Operand1(), 0, module.Information());
        });
    }
    module.Handle(kCmdTemplateRead, [this, &module](const BusMessage& r) { return TemplateRead(module, r); });
    module.Handle(kCmdTemplateWrite, [this, &module](const BusMessage& r) { return TemplateWrite(module, r); });
    module.Handle(kCmdParameterWrite, [this, &module](const BusMessage& r) { return ParameterWrite(module, r); });
}

bool SimCommandSet::OnHeader(const BusMessage& header, std::uint64_t arrivedUs)
{
    // Tested before the body check, so any frame from the tool to the unit, with or without a
    // body, ends the announcements.
    if (header.Source() == kToolAddressForUnit && header.Destination() == unit_.Address()) {
        nextAnnounceUs_.reset();  // the tool has answered the unit's call
    }
    // The link reset carries no body; read as a request it would look like an empty key
    // announcement, so it is taken here and only noted.
    if (!header.IsHeaderOnly() && header.Length() == BusMessage::kHeaderOnlyLength &&
        header.FrameFlags() == kFlagsLinkReset && header.Source() == kToolAddressForUnit) {
        // Returning true keeps the reset away from the station; only its destination is recorded.
        linkResets_.push_back(header.Destination());
        return true;
    }
    // Frames with a body are left to the addressed station.
    if (!header.IsHeaderOnly()) {
        return false;
    }
    // A bare header for one station: an acknowledgement moves that station on in the roll call,
    // but false lets the station still read it.
    if (header.Destination() != 0) {
        if (header.FrameFlags() == kFlagsAcknowledge) {
            rollCall_.Acknowledged(header.Destination());
        }
        return false;
    }
    // Broadcast bare headers (destination 0) are all taken here: a roll-call flag starts a new
    // roll call, an acknowledge flag is a scan poll, any other flag is dropped.
    if (header.FrameFlags() == kFlagsRollCall) {
        rollCall_.Begin();
    } else if (header.FrameFlags() == kFlagsAcknowledge) {
        // The roll call picks which station answers, given the fault plan and the arrival in
        // milliseconds (1,234,567 us gives 1234).
        if (SimStation* station = rollCall_.Responder(header.LinkMode(), faults_, arrivedUs / 1000)) {
            SendHeaderOnly(*station, header.Source(), header.LinkMode(), arrivedUs);
        }
    }
    return true;
}

void SimCommandSet::SendHeaderOnly(SimStation& station, std::uint32_t to, std::uint8_t linkMode, std::uint64_t atUs)
{
    // A bare header from the station: accepted by the tool without checksum or sequence.
    BusMessage from;
    from.SetLinkMode(linkMode);
    from.SetSource(to);
    from.SetDestination(station.Address());
    // A frame that fails to encode or is abandoned is not sent and nothing reports it.
    const EncodedFrame frame = station.Link().EncodeHeaderOnly(from, 0);
    if (frame.status == kSendOk && !frame.abandoned) {
        transmit_(std::vector<std::uint8_t>(frame.Bytes().begin(), frame.Bytes().end()), atUs);
    }
}

void SimCommandSet::StartUnitAnnouncements(std::uint64_t nowUs)
{
    // Due now, so the Tick below makes the first call at once.
    nextAnnounceUs_ = nowUs;
    Tick(nowUs);
}

void SimCommandSet::UnitRestarted(std::uint64_t nowUs)
{
    // Does nothing unless SetAnnounceAfterRestart(true) was called.
    if (announceAfterRestart_) {
        StartUnitAnnouncements(nowUs);
    }
}

void SimCommandSet::Tick(std::uint64_t nowUs)
{
    // Nothing pending, or the next call is not due yet.
    if (!nextAnnounceUs_ || *nextAnnounceUs_ > nowUs) {
        return;
    }
    // Calls missed while nobody listened are not made up: one call, then the period again.
    SendHeaderOnly(unit_, kToolAddressForUnit, LINK_SCRAMBLED, nowUs);
    // Counted from now, not from the missed due time: due at 0 and ticked at 600,000 gives one
    // call and the next at 850,000.
    nextAnnounceUs_ = nowUs + kAnnouncePeriodUs;
}

std::optional<BusMessage> SimCommandSet::UnitIdentity(const BusMessage& request)
{
    // Only the identity operand is answered; other operands get no answer.
    if (request.Operand1() != kIdentityOperand) {
        return std::nullopt;
    }
    const StationConfig& config = unit_.Config();
    return Answer(request, kAnsIdentity, config.version, config.hardwareCode, SerialField(config.serial));
}

std::optional<BusMessage> SimCommandSet::UnitInformation(const BusMessage& request)
{
    // Only the information and extra blocks exist on the unit; other operands get no answer.
    switch (request.Operand1()) {
    case kUnitInformationOperand:
        return Answer(request, kAnsInformation, kUnitInformationOperand, 0, unit_.Information());
    case kUnitExtraOperand:
        return Answer(request, kAnsInformation, kUnitExtraOperand, 0, unit_.ExtraBlock());
    default:
        return std::nullopt;
    }
}

std::uint8_t SimCommandSet::BlockAnswerCode(std::uint32_t selector) const
{
    // The store can override the answer code per selector; otherwise the ordinary data-block code
    // applies.
    const auto code = store_.blockAnswerCodes.find(selector);
    return code == store_.blockAnswerCodes.end() ? kAnsDataBlock : code->second;
}

std::optional<BusMessage> SimCommandSet::DataBlockRead(const BusMessage& request)
{
    const std::uint32_t block = request.Operand1();
    const std::uint32_t selector = request.Operand2();
    std::vector<std::uint8_t> data;
    // Any read ends a run of user writes, so the next user write replaces the list.
    usersBeingWritten_ = false;
    if (selector == 1 || selector == 5) {
        const std::size_t count = selector == 1 ? store_.users.size() : store_.log.size();
        // Selectors 1 (users) and 5 (log) are paged by record: with 4 records per page and 10
        // users, block 2 gives records 8 and 9, and block 3 clamps to an empty page.
        const std::size_t first = std::min<std::size_t>(std::size_t{block} * store_.recordsPerPage, count);
        const std::size_t last = std::min(first + store_.recordsPerPage, count);
        for (std::size_t i = first; i < last; ++i) {
            const auto record = selector == 1 ? std::span<const std::uint8_t>(store_.users[i])
                                              : std::span<const std::uint8_t>(store_.log[i]);
            data.insert(data.end(), record.begin(), record.end());
        }
        return PaddedAnswer(request, BlockAnswerCode(selector), block, selector, data);
    }
    if (selector == 10) {
        // The unit hands out the next page whatever the tool asks for, and an empty page
        // at the end, after which it starts again.
        const std::size_t start = std::size_t{store_.nextPage} * SimUnitStore::kPageBytes;
        // The page handed out is named in operand1 and its byte count in operand2, regardless of
        // the block requested.
        const std::uint32_t page = store_.nextPage;
        // Past the area the unit answers an empty page and wraps to page 0 for the next read.
        if (start >= SimUnitStore::kPageAreaBytes) {
            store_.nextPage = 0;
            return PaddedAnswer(request, kAnsDataBlock, page, 0, {});
        }
        const std::size_t size = std::min(SimUnitStore::kPageBytes, SimUnitStore::kPageAreaBytes - start);
        ++store_.nextPage;
        return PaddedAnswer(request, kAnsDataBlock, page, static_cast<std::uint32_t>(size),
                            std::span<const std::uint8_t>(store_.pageArea).subspan(start, size));
    }
    // Any other selector is a fixed block from the store; an unknown one is refused with zero
    // operands.
    const auto found = store_.blocks.find(selector);
    if (found == store_.blocks.end()) {
        return Answer(request, kAnsRefused, 0, 0);
    }
    return PaddedAnswer(request, BlockAnswerCode(selector), block, selector, found->second);
}

std::optional<BusMessage> SimCommandSet::DataBlockWrite(const BusMessage& request)
{
    const std::uint32_t selector = request.Operand1();
    const std::uint32_t operand2 = request.Operand2();
    // The last byte of the request data is left out; the write is logged before it is checked, so
    // refused writes also appear in BlockWrites.
    std::vector<std::uint8_t> data = RequestData(request, 1);
    blockWrites_.push_back({selector, operand2, data});
    bool stored = false;
    if (selector == 1) {
        const std::size_t size = store_.UserRecordBytes();
        // operand2 is the record count and the data must be exactly that many records: 3 records
        // of 20 bytes need 60 bytes. A count of 0 with no data passes and, at the start of a run,
        // empties the list.
        if (data.size() == std::size_t{operand2} * size) {
            // The first batch of a run of user writes replaces the list; the rest extend it.
            if (!usersBeingWritten_) {
                store_.users.clear();
            }
            usersBeingWritten_ = true;
            for (std::size_t offset = 0; offset < data.size(); offset += size) {
                store_.users.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                          data.begin() + static_cast<std::ptrdiff_t>(offset + size));
            }
            stored = true;
        }
    } else if (selector == 10) {
        // operand2 is a page index; computed in 64 bits, and the whole write must fit inside the
        // page area or it is refused.
        const std::uint64_t start = std::uint64_t{operand2} * SimUnitStore::kPageBytes;
        if (start + data.size() <= SimUnitStore::kPageAreaBytes) {
            std::copy(data.begin(), data.end(), store_.pageArea.begin() + static_cast<std::ptrdiff_t>(start));
            stored = true;
        }
    } else if (const auto readSelector = SimUnitStore::ReadSelectorOfWrite(selector);
               readSelector && store_.BlockBytes(*readSelector) == data.size()) {
        store_.blocks[*readSelector] = data;
        stored = true;
    }
    if (selector != 1) {
        usersBeingWritten_ = false;
    }
    // Both operands are echoed; the code alone tells whether the write was kept.
    return Answer(request, stored ? kAnsDone : kAnsRefused, selector, operand2);
}

std::optional<BusMessage> SimCommandSet::ParameterWrite(SimStation& station, const BusMessage& request)
{
    // Logged always, even when writes are not applied, so tests can compare what was sent with
    // what is held.
    parameterWrites_.push_back(
        {station.Address(), request.Source(), request.Operand1(), request.FrameFlags(), RequestData(request, 0)});
    if (parameterWritesApplied_) {
        station.HoldParameter(request.Operand1(), parameterWrites_.back().value);
    }
    // The unit's configuration is handed over whether or not parameter writes are applied, and its
    // result is ignored; the answer is done in every case.
    if (&station == &unit_ && request.Operand1() == kUnitConfigurationOperand) {
        (void)unit_.TakeConfiguration(parameterWrites_.back().value);
    }
    return Answer(request, kAnsDone, request.Operand1(), 0);
}

std::optional<BusMessage> SimCommandSet::ModuleIdentity(const SimModule& module, const BusMessage& request)
{
    const StationConfig& config = module.Config();
    if (request.Operand1() == kIdentityOperand) {
        // Keypads give their serial number as a text, the others as the fixed field.
        const auto serial = module.IsKeypad() ? NulText(config.serial) : SerialField(config.serial);
        return Answer(request, kAnsIdentity, config.version, config.hardwareCode, serial);
    }
    // Keypads have no name; they, and any other operand, get no answer.
    if (request.Operand1() == kModuleNameOperand && !module.IsKeypad()) {
        return Answer(request, kAnsIdentity, 0, 0, NulText(config.name));
    }
    return std::nullopt;
}

std::optional<BusMessage> SimCommandSet::TemplateRead(const SimModule& module, const BusMessage& request)
{
    const std::uint32_t selector = request.Operand1();
    const std::uint32_t part = request.Operand2();
    const auto found = store_.templates.find({module.Address(), selector});
    // Parts are fixed-size slices: a 100-byte template with 64-byte parts gives 64 bytes for part
    // 0, 36 for part 1, and an answer without data for part 2.
    const std::uint64_t start = std::uint64_t{part} * store_.templatePartBytes;
    if (found == store_.templates.end() || start >= found->second.size()) {
        return Answer(request, kAnsTemplate, selector, part);
    }
    const std::size_t size = std::min<std::size_t>(store_.templatePartBytes, found->second.size() - start);
    return PaddedAnswer(request, kAnsTemplate, selector, part,
                        std::span<const std::uint8_t>(found->second).subspan(start, size));
}

std::optional<BusMessage> SimCommandSet::TemplateWrite(const SimModule& module, const BusMessage& request)
{
    const std::uint32_t selector = request.Operand1();
    const std::uint32_t part = request.Operand2();
    std::vector<std::uint8_t> data = RequestData(request, 0);
    templateWrites_.push_back({module.Address(), selector, part, data});
    // operator[] creates the template on first write; part 0 starts it afresh and every other part
    // is appended in arrival order, so a repeated part is stored twice.
    std::vector<std::uint8_t>& stored = store_.templates[{module.Address(), selector}];
    if (part == 0) {
        stored.clear();
    }
    stored.insert(stored.end(), data.begin(), data.end());
    // The code is set per module in the constructor, or changed later by SetTemplateAnswer.
    return Answer(request, templateAnswer_[module.Address()], selector, part);
}

}  // namespace quorfw
