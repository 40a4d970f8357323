/*
 * Runs the bus session's request and answer exchanges over the transport and the clock. SendFrame
 * encodes through the link's codec and writes the bytes, ReceiveFrame reads and decodes, and
 * AwaitAnswer sorts the result of one wait for Transact and TransactTimed. Both transaction loops
 * try up to kAttempts waits. They answer a busy reply with a continue request and other
 * header-only replies with a re-request, and they record the outcome in lastFailure_ while telling
 * the observer each step. AnnounceLinkKey builds a fresh key announcement and sends it to the unit
 * and each present module through TransactTimed, and the announcing_ flag stops TransactTimed from
 * starting a nested pass. A closed link state stops every loop at its next check.
 */
#include "bus/BusSession.h"

#include <algorithm>
#include <limits>

#include "bus/BusCommandCodes.h"
#include "bus/FrameCodec.h"
#include "bus/LinkScrambling.h"

namespace quorfw {

namespace {

// Command code and length of the continue request that SendContinue sends after a busy answer.
constexpr std::uint8_t kContinueCommand = 0x22;
constexpr std::uint16_t kContinueLength = 27;

// Answers to a key announcement that end the wait for that module: "announce again",
// "done" and "accepted".
bool IsAnnouncementAnswer(std::uint8_t code)
{
    return code == 0x80 || code == 0x81 || code == 0x82;
}

// Time-outs plus their fixed extras, without wrapping for absurd callers' values.
std::uint32_t AddMs(std::uint32_t a, std::uint32_t b)
{
    // Sums in 64 bits and clamps to the 32-bit maximum, so 0xFFFFFFF0 + 50 yields 0xFFFFFFFF
    // instead of wrapping to 34.
    const std::uint64_t sum = std::uint64_t{a} + b;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

// Marks a running key announcement pass for its whole extent, also on early returns.
class AnnouncingScope {
public:
    // Saves the flag's prior value and sets it; the destructor restores that value rather than
    // clearing it, so a nested scope leaves an outer pass still marked.
    explicit AnnouncingScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~AnnouncingScope() { flag_ = previous_; }
    AnnouncingScope(const AnnouncingScope&) = delete;
    AnnouncingScope& operator=(const AnnouncingScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

}  // namespace

BusSession::BusSession(Transport& transport, Clock& clock) : transport_(transport), clock_(clock) {}

// The seed goes to the link, which holds the random source for seeds and keys.
BusSession::BusSession(Transport& transport, Clock& clock, std::uint32_t randomSeed)
    : link(randomSeed), transport_(transport), clock_(clock)
{
}

std::uint32_t BusSession::SendFrame(BusMessage& message)
{
    // Only an open link sends; otherwise the codec is never reached, nothing is written and the
    // message is left as it was.
    if (link.state.load() != kStateOpen) {
        return kSendSessionClosed;
    }
    // EncodeFrame works from the link's sequence counter and key; any status other than kSendOk is
    // passed straight back.
    const EncodedFrame frame = EncodeFrame(link, message);
    if (frame.status != kSendOk) {
        return frame.status;
    }
    // Nothing went out, so no answer can come: say so instead of reporting a send.
    if (frame.abandoned) {
        return kSendUnencodable;
    }
    // A write result of zero means success; any other value becomes kSendWriteFailed.
    return transport_.WriteBytes(frame.buffer.data(), frame.size) == 0 ? kSendOk : kSendWriteFailed;
}

bool BusSession::ReceiveFrame(BusMessage& message, std::uint32_t timeoutMs)
{
    // Unlike SendFrame, only the closed state refuses here; any state other than closed still
    // reads and decodes.
    if (link.state.load() == kStateClosed) {
        return false;
    }
    const std::optional<std::vector<std::uint8_t>> frame = transport_.ReadFrame(timeoutMs);
    if (!frame) {
        return false;
    }
    // DecodeFrame decides whether the frame is accepted and may update the link; a rejected frame
    // returns false just as a timeout does.
    return DecodeFrame(link, *frame, message);
}

BusSession::Heard BusSession::AwaitAnswer(BusMessage& answer, std::uint32_t waitMs, std::uint32_t destination,
                                          std::uint32_t source)
{
    if (!ReceiveFrame(answer, waitMs)) {
        return Heard::Nothing;
    }
    // Only the addressed station answering us counts; anything else uses up the wait.
    if (answer.Destination() != source || answer.Source() != destination) {
        return Heard::Nothing;
    }
    // A frame with a payload is the answer; header-only frames are sorted by their flags, and busy
    // wins when both the busy and refused bits are set.
    if (!answer.IsHeaderOnly()) {
        return Heard::Full;
    }
    if ((answer.FrameFlags() & kFrameBusy) != 0) {
        return Heard::Busy;
    }
    if ((answer.FrameFlags() & kFrameRefused) != 0) {
        return Heard::Refused;
    }
    return Heard::OtherHeaderOnly;
}

void BusSession::SendContinue(BusMessage& request, std::uint32_t source, std::uint32_t destination)
{
    // Reuses the request buffer: the continue gets a fixed command and length but keeps the frame
    // flags and kind the request currently carries.
    FillRequest(link, request, kContinueLength, source, destination, kContinueCommand, 0, 0, request.FrameFlags(),
                request.Kind());
    (void)SendFrame(request);  // an unsent continue shows as the next wait running out
}

void BusSession::SendReRequest(BusMessage& request, std::uint32_t source, std::uint32_t destination)
{
    // Also overwrites the request buffer, this time with a zero-length header; its send status is
    // ignored just like the continue's.
    FillRequest(link, request, 0, source, destination, 0, 0, 0, kFlagsReRequest, kKindSeedScrambled);
    (void)SendFrame(request);
}

TransactionFailure::Kind BusSession::KindOfSendStatus(std::uint32_t status)
{
    // Only the two statuses that mean nothing could ever go out get their own kinds; a write
    // failure and any other status map to SendFailed.
    switch (status) {
    case kSendSessionClosed:
        return TransactionFailure::Kind::NotOpen;
    case kSendUnencodable:
        return TransactionFailure::Kind::TooLong;
    default:
        return TransactionFailure::Kind::SendFailed;
    }
}

BusMessage* BusSession::Fail(TransactionFailure::Kind kind, std::uint8_t lastFlags, std::uint32_t attempts,
                             std::uint32_t station, std::uint8_t command)
{
    // The observer hears of the failure before lastFailure_ changes. attempts is stored in 8 bits;
    // every caller passes 0 to kAttempts (3).
    Observe(BusStep::Kind::Failed, station, command, attempts, TransactionFailure::Text(kind));
    lastFailure_.kind = kind;
    lastFailure_.lastAnswerFlags = lastFlags;
    lastFailure_.attempts = static_cast<std::uint8_t>(attempts);
    return nullptr;
}

void BusSession::Observe(BusStep::Kind kind, std::uint32_t station, std::uint8_t command, std::uint32_t wait,
                         const char* reason) const
{
    // A null observer drops the step; the BusStep is built on the stack for this one call.
    if (observer != nullptr) {
        observer->OnBusStep(BusStep{kind, station, command, wait, reason});
    }
}

const char* BusSession::HeardText(Heard heard)
{
    // Full falls out of the switch to the common return, so every enumerator yields a text.
    switch (heard) {
    case Heard::Nothing:
        return "no answer";
    case Heard::Busy:
        return "busy, continue sent";
    case Heard::Refused:
        return "refused, asked again";
    case Heard::OtherHeaderOnly:
        return "header only, asked again";
    case Heard::Full:
        break;
    }
    return "answered";
}

BusMessage* BusSession::Transact(BusMessage& request)
{
    using Kind = TransactionFailure::Kind;
    // These addresses match incoming answers and address the continues and re-requests sent back.
    const std::uint32_t destination = request.Destination();
    const std::uint32_t source = request.Source();
    // Sending scrambles the request in place.
    const std::uint8_t command = request.Command();
    // An over-long request fails before anything is sent, with zero attempts and no answer flags.
    if (request.Length() > kMaxRequestLength) {
        return Fail(Kind::TooLong, 0, 0, destination, command);
    }
    const std::uint32_t sent = SendFrame(request);
    // A transport failure is left to the waits below; a frame that cannot exist is not.
    if (sent == kSendSessionClosed || sent == kSendUnencodable) {
        return Fail(KindOfSendStatus(sent), 0, 0, destination, command);
    }
    // last remembers only non-empty outcomes, so busy on wait 1 followed by silence on waits 2 and
    // 3 still ends as Kind::Busy.
    Heard last = Heard::Nothing;
    std::uint8_t lastFlags = 0;
    BusMessage answer;
    // After a busy or header-only reply, the continue or re-request goes out within the same wait,
    // and the next wait listens for the reply to it.
    for (std::uint32_t wait = 1; wait <= kAttempts; ++wait) {
        const Heard heard = AwaitAnswer(answer, kTransactWaitMs, destination, source);
        if (heard == Heard::Full) {
            request = answer;
            // Cleared so that LastFailure() after a success describes no failure.
            lastFailure_ = {};
            Observe(BusStep::Kind::Answered, destination, command, wait, HeardText(heard));
            return &request;
        }
        if (heard != Heard::Nothing) {
            last = heard;
            lastFlags = answer.FrameFlags();
        }
        if (heard == Heard::Busy) {
            clock_.SleepMs(kBusyPauseMs);
            SendContinue(request, source, destination);
        } else if (heard != Heard::Nothing) {
            clock_.SleepMs(kReRequestPauseMs);
            SendReRequest(request, source, destination);
        }
        // Checked after every wait, so a Close from another thread ends the transaction within one
        // wait plus any pause.
        if (!IsOpen()) {
            return Fail(Kind::NotOpen, lastFlags, wait, destination, command);
        }
        // The last wait gets no Retry step, because the Failed step follows instead.
        if (wait < kAttempts) {
            Observe(BusStep::Kind::Retry, destination, command, wait, HeardText(heard));
        }
    }
    // An OtherHeaderOnly last outcome reports NoAnswer, just as a run where nothing was heard
    // does.
    const Kind kind = last == Heard::Busy ? Kind::Busy : last == Heard::Refused ? Kind::Refused : Kind::NoAnswer;
    return Fail(kind, lastFlags, kAttempts, destination, command);
}

BusMessage* BusSession::TransactTimed(BusMessage& request, std::uint32_t timeoutMs, std::uint32_t delayMs)
{
    using Kind = TransactionFailure::Kind;
    const std::uint32_t destination = request.Destination();
    const std::uint32_t source = request.Source();
    const std::uint8_t command = request.Command();
    if (request.Length() > kMaxRequestLength) {
        return Fail(Kind::TooLong, 0, 0, destination, command);
    }
    const std::uint32_t sent = SendFrame(request);
    // Unlike Transact, any send failure ends the transaction at once, a write failure included,
    // with zero attempts.
    if (sent != kSendOk) {
        return Fail(KindOfSendStatus(sent), 0, 0, destination, command);
    }
    // delayMs is paid once, before the first wait.
    clock_.SleepMs(delayMs);
    Heard last = Heard::Nothing;
    std::uint8_t lastFlags = 0;
    BusMessage answer;
    for (std::uint32_t attempt = 1; attempt <= kAttempts; ++attempt) {
        // Each wait lasts timeoutMs + 50 ms, saturated by AddMs; with the announcement's 100 ms
        // time-out that is 150 ms.
        const Heard heard = AwaitAnswer(answer, AddMs(timeoutMs, kTimedExtraWaitMs), destination, source);
        if (heard == Heard::Full) {
            request = answer;
            lastFailure_ = {};
            Observe(BusStep::Kind::Answered, destination, command, attempt, HeardText(heard));
            return &request;
        }
        if (heard != Heard::Nothing) {
            last = heard;
            lastFlags = answer.FrameFlags();
        }
        if (heard == Heard::Busy) {
            clock_.SleepMs(kBusyPauseMs);
            SendContinue(request, source, destination);
        } else if (heard == Heard::Refused) {
            // A refused reply ends the transaction here with its attempt number, skipping the
            // out-of-sync announcement and the close check below.
            return Fail(Kind::Refused, lastFlags, attempt, destination, command);
        } else if (heard == Heard::OtherHeaderOnly) {
            // Before re-requesting it pauses timeoutMs + 100 ms, e.g. 200 ms for a 100 ms
            // time-out.
            clock_.SleepMs(AddMs(timeoutMs, kTimedReRequestExtraMs));
            SendReRequest(request, source, destination);
        }
        if (attempt < kAttempts) {
            Observe(BusStep::Kind::Retry, destination, command, attempt, HeardText(heard));
        }
        // A pass that is already announcing must not start another: on a bus where no
        // module answers, that would never end.
        if (!link.inSync && !announcing_) {
            (void)AnnounceLinkKey(kAnnounceAll);
        }
        if (!IsOpen()) {
            return Fail(Kind::NotOpen, lastFlags, attempt, destination, command);
        }
        // Every attempt that did not end the transaction is followed by this pause, the last one
        // too, so a silent, in-sync run takes up to delayMs + 3 × (2 × timeoutMs + 50): 50 + 3 ×
        // 250 = 800 ms for an announcement.
        clock_.SleepMs(timeoutMs);
    }
    // Refused never reaches here because it returns at once; an OtherHeaderOnly last outcome is
    // reported as NoAnswer.
    return Fail(last == Heard::Busy ? Kind::Busy : Kind::NoAnswer, lastFlags, kAttempts, destination, command);
}

bool BusSession::AnnounceToSlot(const BusMessage& pristine, std::uint32_t address)
{
    // The deadline is checked only after each whole TransactTimed, so one slot can run past 3000
    // ms by up to one transaction.
    const std::uint64_t deadlineMs = clock_.NowMs() + kAnnounceSlotDeadlineMs;
    while (true) {
        // Each try starts from the pristine copy, because sending scrambles the message and a
        // success overwrites it with the answer.
        BusMessage message = pristine;
        message.SetSource(link.ownAddress);
        message.SetDestination(address);
        const BusMessage* answer = TransactTimed(message, kAnnounceTimeoutMs, kAnnounceDelayMs);
        // The deadline is checked before the answer, so an acceptable answer that arrives after it
        // still returns false.
        if (clock_.NowMs() > deadlineMs) {
            return false;
        }
        // Closed: nothing can be sent any more, so waiting out the deadline only delays the stop.
        if (!IsOpen()) {
            return false;
        }
        clock_.SleepMs(kAnnouncePauseMs);
        // Only an answer whose command is one of the three announcement answers counts; any other
        // answer, or a failure, leads to a 400 ms pause and another try.
        if (answer != nullptr && IsAnnouncementAnswer(answer->Command())) {
            clock_.SleepMs(kAnnouncePauseMs);
            return true;
        }
        clock_.SleepMs(kAnnounceRetryPauseMs);
    }
}

bool BusSession::AnnounceLinkKey(std::uint8_t target)
{
    // Marks the pass so that TransactTimed, reached through AnnounceToSlot, does not start a
    // nested announcement; the mark is restored on every return.
    AnnouncingScope scope(announcing_);
    // Building it draws the new key and restarts the sequence counter at once.
    announcement.emplace();
    BuildKeyAnnouncement(link, *announcement);
    // Copied before any send because sending scrambles messages in place; every recipient gets a
    // fresh copy of it.
    const BusMessage pristine = *announcement;

    // The unit is included only for kAnnounceAll and kAnnounceUnitOnly, and only when it is
    // present; a failed send does not change the result.
    if ((target == kAnnounceAll || target == kAnnounceUnitOnly) && unit.present != 0) {
        BusMessage message = pristine;
        message.SetSource(link.ownAddress);
        message.SetDestination(unit.address);
        (void)SendFrame(message);  // the unit's answer is not awaited
        clock_.SleepMs(kAnnouncePauseMs);
    }
    // The unit-only target, and any slot number from 4 upward other than kAnnounceAll, returns
    // true without reaching any module; e.g. target 7 sends nothing at all.
    if (target == kAnnounceUnitOnly || (target >= kModuleSlots && target != kAnnounceAll)) {
        return true;
    }
    // A slot number covers that slot and every higher one, so target 2 covers slots 2 and 3, while
    // kAnnounceAll covers all four.
    const std::size_t first = target == kAnnounceAll ? 0 : target;
    for (std::size_t slot = first; slot < kModuleSlots; ++slot) {
        const ModuleInfo& module = modules[slot];
        // Empty slots and slots with address 0 are skipped; moduleCount is not consulted.
        if (module.present == 0 || module.address == 0) {
            continue;
        }
        // The first module that never gives an acceptable answer stops the pass, and higher slots
        // are not tried.
        if (!AnnounceToSlot(pristine, module.address)) {
            return false;
        }
    }
    return true;
}

bool BusSession::AwaitFrame()
{
    const std::uint64_t startMs = clock_.NowMs();
    BusMessage message;
    (void)ReceiveFrame(message, kAwaitPollMs);  // whatever was waiting is not the frame awaited
    // Ends on the time limit or a closed link; the first frame that decodes returns true, while
    // frames that fail to decode are dropped and polling goes on.
    while (clock_.NowMs() - startMs < kAwaitFrameMs && link.state.load() != kStateClosed) {
        // beforeMs shows whether the poll used up any clock time.
        const std::uint64_t beforeMs = clock_.NowMs();
        const std::optional<std::vector<std::uint8_t>> frame = transport_.ReadFrame(kAwaitPollMs);
        if (frame) {
            if (DecodeFrame(link, *frame, message)) {
                return true;
            }
            continue;
        }
        // A transport that gives up at once (closed, cannot reopen) would otherwise spin
        // without the clock moving.
        if (clock_.NowMs() == beforeMs) {
            clock_.SleepMs(1);
        }
    }
    return false;
}

std::size_t CountedSlots(const BusSession& session)
{
    // Clamps in signed 32 bits before converting, so a count of -1 gives 0 and 9 gives 4.
    return static_cast<std::size_t>(std::clamp<std::int32_t>(session.moduleCount, 0, BusSession::kModuleSlots));
}

}  // namespace quorfw
