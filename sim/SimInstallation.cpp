/*
 * Runs one simulated installation: a unit with its modules, a fault plan, a command set and
 * firmware updates, all derived from one seed. Bytes from the tool pass through ReceiveFromTool
 * into the frame assembler. Each frame goes to the addressed station, and its reply, after faults,
 * is queued on line_ with the time it reaches the tool. Every write, count and read first advances
 * installation time, which opens and closes fault windows and restarts stations. Requests and
 * events go to logs that drop their oldest entries beyond their limits.
 */
#include "sim/SimInstallation.h"

#include <algorithm>
#include <utility>

#include "bus/FrameCodec.h"
#include "bus/StreamTransport.h"

namespace quorfw {

namespace {

// Each station gets its own dice for answer seeds, so one station's traffic does not
// shift another's.
std::uint32_t StationSeed(std::uint64_t seed, std::size_t index)
{
    // Salt index + 1 gives the unit salt 1 and module i salt i + 2, each from the same base seed.
    SimRandom r = SimRandom(seed).Fork(index + 1);
    return static_cast<std::uint32_t>(r.Next());
}

constexpr std::uint64_t kFaultSalt = 0xFA;

}  // namespace

SimInstallation::SimInstallation(const InstallationConfig& config, std::uint64_t seed)
    : config_(config), seed_(seed), faults_(config.faults, SimRandom(seed).Fork(kFaultSalt).Next())
{
    std::vector<std::uint32_t> addresses;
    for (const StationConfig& m : config_.modules) {
        addresses.push_back(m.address);
    }
    // The unit is given every module address in configuration order.
    unit_ = std::make_unique<SimUnit>(config_.unit, addresses, StationSeed(seed, 0));
    for (std::size_t i = 0; i < config_.modules.size(); ++i) {
        modules_.push_back(std::make_unique<SimModule>(config_.modules[i], StationSeed(seed, i + 1)));
    }
    std::vector<SimModule*> modules;
    for (const std::unique_ptr<SimModule>& m : modules_) {
        modules.push_back(m.get());
    }
    commands_ = std::make_unique<SimCommandSet>(
        *unit_, modules, faults_,
        [this](std::vector<std::uint8_t> frame, std::uint64_t sentUs) {
            // Answers the command set sends itself leave after the processing time plus the wire
            // time. Example: sent at 2000 us with processingMs 3, they are ready at 5000 us plus
            // WireUs.
            const std::uint64_t atUs = sentUs + std::uint64_t{config_.processingMs} * 1000 + WireUs(frame.size());
            QueueToTool(std::move(frame), atUs);
        },
        config_.store ? &*config_.store : nullptr);
    // Built after the command set. SimStation::Handle replaces by command, so any command both
    // register is served by the firmware handler.
    firmware_ = std::make_unique<SimFirmwareUpdates>(*unit_, modules, faults_, config_.restartDownMs);
}

SimStation* SimInstallation::FindStation(std::uint32_t address)
{
    if (unit_->Address() == address) {
        return unit_.get();
    }
    for (const std::unique_ptr<SimModule>& m : modules_) {
        if (m->Address() == address) {
            return m.get();
        }
    }
    return nullptr;
}

std::uint64_t SimInstallation::WireUs(std::size_t bytes) const
{
    const std::uint64_t baud = std::max<std::uint64_t>(config_.baud, 1);
    // Rounds up, so any nonempty frame costs at least one microsecond; a zero baud is treated as 1
    // instead of dividing by zero.
    return (static_cast<std::uint64_t>(bytes) * kBitsPerByte * 1'000'000 + baud - 1) / baud;
}

void SimInstallation::Log(const SimEvent& event)
{
    events_.push_back(event);
    // The oldest events go first once the limit is passed.
    while (events_.size() > eventLimit_) {
        events_.pop_front();
    }
}

void SimInstallation::ClearLogs()
{
    requests_.clear();
    events_.clear();
}

void SimInstallation::SetLogLimits(std::size_t requests, std::size_t events)
{
    requestLimit_ = requests;
    eventLimit_ = events;
    while (requests_.size() > requestLimit_) {
        requests_.pop_front();
    }
    while (events_.size() > eventLimit_) {
        events_.pop_front();
    }
}

void SimInstallation::AdvanceTo(std::uint64_t nowUs)
{
    // A time earlier than the last advance is ignored, so window edges are taken once and in time
    // order.
    if (nowUs < lastAdvanceUs_) {
        return;
    }
    lastAdvanceUs_ = nowUs;
    for (const FaultPlan::WindowEdge& edge : faults_.TakeEdges(nowUs / 1000)) {
        const FaultRule& rule = faults_.Rules()[edge.rule];
        // Station 0 in the event means the rule names no single station.
        const std::uint32_t station = rule.station.value_or(0);
        Log({edge.timeMs * 1000, edge.begins ? SimEvent::Type::WindowBegins : SimEvent::Type::WindowEnds, station, 0,
             static_cast<std::uint32_t>(edge.rule)});
        // Only the end of a restart window acts here; opening it just makes the station silent.
        if (rule.type != FaultType::Restart || edge.begins) {
            continue;
        }
        // Back from the power cycle: every station the rule names has forgotten its key.
        if (faults_.AppliesTo(edge.rule, unit_->Address())) {
            unit_->Restart();
            // The command set is told of the unit's restart at the edge's time, not at the current
            // time.
            commands_->UnitRestarted(edge.timeMs * 1000);
            firmware_->Restarted(*unit_, edge.timeMs);
        }
        for (const std::unique_ptr<SimModule>& m : modules_) {
            if (faults_.AppliesTo(edge.rule, m->Address())) {
                m->Restart();
                firmware_->Restarted(*m, edge.timeMs);
            }
        }
    }
    // Ticked after the edges, so it sees stations already restarted.
    commands_->Tick(nowUs);
}

void SimInstallation::ReceiveFromTool(std::span<const std::uint8_t> bytes, std::uint64_t arrivedUs)
{
    // Advancing first makes a window that opened by the arrival time apply to this frame.
    AdvanceTo(arrivedUs);
    for (const std::vector<std::uint8_t>& frame : ear_.Feed(bytes)) {
        HandleFrame(frame, arrivedUs);
    }
}

void SimInstallation::HandleFrame(std::span<const std::uint8_t> frame, std::uint64_t arrivedUs)
{
    // Every station sees the header; only the addressed one reads further, so only it
    // learns a key announced to it.
    BusMessage header;
    if (!UnescapeFrame(frame, header)) {
        // Logged against station 0, since no address could be read.
        Log({arrivedUs, SimEvent::Type::Undecodable, 0, 0, static_cast<std::uint32_t>(DecodeResult::Malformed)});
        return;
    }
    RestoreAddresses(header);
    if (commands_->OnHeader(header, arrivedUs)) {
        return;  // roll call and scan polls (for every station), link resets
    }
    SimStation* station = FindStation(header.Destination());
    if (station == nullptr) {
        return;  // nobody at that address (broadcasts are answered by nobody yet)
    }
    const std::uint32_t address = station->Address();
    // Silence is judged by whole milliseconds of installation time.
    if (faults_.IsSilent(address, arrivedUs / 1000)) {
        Log({arrivedUs, SimEvent::Type::Silent, address, 0, 0});
        return;
    }
    BusMessage request;
    // Decoding happens only at the addressed station, which is where a key announcement is
    // learned.
    const DecodeResult decoded = station->Decode(frame, request);
    if (decoded != DecodeResult::Accepted) {
        Log({arrivedUs, SimEvent::Type::Undecodable, address, 0, static_cast<std::uint32_t>(decoded)});
        return;
    }
    // Header-only requests are logged with command 0.
    const std::uint8_t command = request.IsHeaderOnly() ? 0 : request.Command();
    requests_.push_back({arrivedUs, address, request});
    while (requests_.size() > requestLimit_) {
        requests_.pop_front();
    }
    Log({arrivedUs, SimEvent::Type::Request, address, command, request.FrameFlags()});
    const std::optional<SimReply> reply = station->Respond(request, faults_);
    // Runs after Respond, so restarts the handlers queued for this request become fault windows at
    // its arrival time.
    firmware_->ScheduleRestarts(arrivedUs);
    if (!reply) {
        Log({arrivedUs, SimEvent::Type::Unanswered, address, command, 0});
        return;
    }
    SendReply(*station, *reply, command, arrivedUs);
}

void SimInstallation::SendReply(SimStation& station, const SimReply& reply, std::uint8_t command,
                                std::uint64_t arrivedUs)
{
    const std::uint32_t address = station.Address();
    const EncodedFrame encoded = station.Encode(reply);
    // A frame that could not be encoded is logged as unanswered, with the encoder's status as
    // detail.
    if (encoded.status != kSendOk || encoded.abandoned) {
        Log({arrivedUs, SimEvent::Type::Unanswered, address, command, encoded.status});
        return;
    }
    std::vector<std::uint8_t> frame(encoded.Bytes().begin(), encoded.Bytes().end());
    const SimEvent::Type type = reply.kind == SimReply::Kind::Busy      ? SimEvent::Type::Busy
                                : reply.kind == SimReply::Kind::Refused ? SimEvent::Type::Refused
                                                                        : SimEvent::Type::Answer;
    // Busy and refused answers carry no command code.
    const std::uint8_t code = reply.kind == SimReply::Kind::Full ? reply.message.Command() : 0;
    Log({arrivedUs, type, address, code, static_cast<std::uint32_t>(frame.size())});

    // The answer is logged as sent before it is lost, and the station still holds it for a
    // re-request.
    if (faults_.DropsAnswer(address, command)) {
        Log({arrivedUs, SimEvent::Type::Dropped, address, code, 0});
        return;
    }
    // The line order is garbage, then foreign answers, then the real frame, each adding its own
    // wire time. With processing 4 ms, arrival at 1000 us and garbage of wire time 50 us, the
    // garbage is ready at 5050 us.
    std::uint64_t atUs = arrivedUs + std::uint64_t{config_.processingMs} * 1000;
    if (const std::uint32_t count = faults_.GarbageBytes(address, command); count > 0) {
        std::vector<std::uint8_t> noise = Garbage(count);
        atUs += WireUs(noise.size());
        Log({atUs, SimEvent::Type::Garbage, address, code, count});
        QueueToTool(std::move(noise), atUs);
    }
    const FaultRule* foreignRule = nullptr;
    if (const std::uint32_t count = faults_.ForeignAnswers(address, command, &foreignRule);
        count > 0 && reply.kind == SimReply::Kind::Full) {
        // Without an address in the rule, the impostor uses the answer's source with the lowest
        // bit flipped.
        const std::uint32_t foreign = foreignRule->address.value_or(reply.message.Source() ^ 1U);
        SimReply impostor = reply;
        impostor.message.SetSource(foreign);
        const EncodedFrame other = station.Encode(impostor);
        // Stops at once if the impostor frame cannot be encoded.
        for (std::uint32_t i = 0; i < count && other.status == kSendOk && !other.abandoned; ++i) {
            atUs += WireUs(other.size);
            Log({atUs, SimEvent::Type::Foreign, address, code, foreign});
            QueueToTool(std::vector<std::uint8_t>(other.Bytes().begin(), other.Bytes().end()), atUs);
        }
    }
    // Corruption is applied after the impostor was built, so foreign copies stay intact; its event
    // is stamped with the arrival time.
    if (const std::uint32_t count = faults_.CorruptedBytes(address, command); count > 0) {
        Corrupt(frame, count);
        Log({arrivedUs, SimEvent::Type::Corrupted, address, code, count});
    }
    atUs += WireUs(frame.size());
    // The real frame is queued last, so at equal times it comes after the noise and impostors.
    QueueToTool(std::move(frame), atUs);
}

std::vector<std::uint8_t> SimInstallation::Garbage(std::uint32_t count)
{
    // Line noise that the converter's hunt for STX must skip; an STX in it would start a
    // bogus frame and swallow the answer, which is another fault.
    std::vector<std::uint8_t> noise(count);
    for (std::uint8_t& b : noise) {
        do {
            // Draws again until the byte differs from STX.
            b = static_cast<std::uint8_t>(faults_.Random().Below(256));
        } while (b == StreamTransport::kStx);
    }
    return noise;
}

void SimInstallation::Corrupt(std::vector<std::uint8_t>& frame, std::uint32_t count)
{
    // Damage lands inside the frame (never STX, the length word or ETX), in the body when
    // there is one, so that the tool sees a frame that fails its checks rather than none.
    const std::size_t bodyStart = frame.size() > kHeaderOnlyFrameLength ? kFrameBodyOffset : 3;
    // At least one byte must lie between bodyStart and the final byte, or there is nothing to
    // damage.
    if (frame.size() < bodyStart + 2) {
        return;
    }
    const std::size_t span = frame.size() - 1 - bodyStart;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = bodyStart + faults_.Random().Below(static_cast<std::uint32_t>(span));
        // XOR with 1..255 always changes the chosen byte; positions range from bodyStart to the
        // byte before the last.
        frame[at] ^= static_cast<std::uint8_t>(1 + faults_.Random().Below(255));
    }
}

void SimInstallation::QueueToTool(std::vector<std::uint8_t> bytes, std::uint64_t readyUs)
{
    LineChunk chunk{readyUs, std::move(bytes), 0};
    // Keep the line in arrival order; equal times keep the order they were sent in.
    const auto at = std::upper_bound(line_.begin(), line_.end(), readyUs,
                                     [](std::uint64_t t, const LineChunk& c) { return t < c.readyUs; });
    // upper_bound places the chunk after every chunk with the same time.
    line_.insert(at, std::move(chunk));
}

void SimInstallation::InjectToTool(std::vector<std::uint8_t> bytes, std::uint64_t atUs)
{
    // Lets a caller put arbitrary bytes on the line toward the tool, ordered like any answer.
    QueueToTool(std::move(bytes), atUs);
}

std::size_t SimInstallation::ArrivedBytes(std::uint64_t nowUs)
{
    AdvanceTo(nowUs);
    std::size_t count = 0;
    for (const LineChunk& c : line_) {
        // The line is sorted by ready time, so the first chunk not yet ready ends the count.
        if (c.readyUs > nowUs) {
            break;
        }
        // Part of a chunk may already have been read, so only its rest counts.
        count += c.bytes.size() - c.taken;
    }
    return count;
}

std::size_t SimInstallation::ReadArrived(std::uint64_t nowUs, std::span<std::uint8_t> into)
{
    AdvanceTo(nowUs);
    std::size_t got = 0;
    while (got < into.size() && !line_.empty() && line_.front().readyUs <= nowUs) {
        LineChunk& c = line_.front();
        // A short buffer leaves the rest of the chunk in place, marked by taken, for the next
        // read.
        const std::size_t n = std::min(into.size() - got, c.bytes.size() - c.taken);
        std::copy_n(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.taken), n,
                    into.begin() + static_cast<std::ptrdiff_t>(got));
        c.taken += n;
        got += n;
        if (c.taken == c.bytes.size()) {
            line_.pop_front();
        }
    }
    return got;
}

void SimInstallation::DiscardArrived(std::uint64_t nowUs)
{
    AdvanceTo(nowUs);
    // Whole chunks are dropped, including one that was partly read.
    while (!line_.empty() && line_.front().readyUs <= nowUs) {
        line_.pop_front();
    }
}

std::optional<std::uint64_t> SimInstallation::NextArrivalUs() const
{
    if (line_.empty()) {
        return std::nullopt;
    }
    // The front is the earliest ready time, which may already be past.
    return line_.front().readyUs;
}

}  // namespace quorfw
