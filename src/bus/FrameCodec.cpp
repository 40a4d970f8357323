/*
 * Turns bus messages into wire frames and back. EncodeFrame checksums the payload, scrambles it or
 * marks it plain, compacts the header on a compact link, folds address bits out of reach of the
 * frame bytes and run-length escapes the body. DecodeFrameChecked undoes these steps in reverse
 * order, then checks the checksum and the sequence against the shared LinkState. It advances the
 * sequence there and updates the inSync flag and the key parameters. Each step changes the message
 * in place.
 */
#include "bus/FrameCodec.h"

#include <algorithm>
#include <cstring>

#include "bus/BusCommandCodes.h"
#include "bus/Crc8.h"
#include "bus/LinkScrambling.h"

namespace quorfw {
namespace {

// Setting bit 7 of the three low address bytes keeps each of them off 0x02, 0x03 and 0x3F. The
// mask clears those bits again before the saved ones are put back.
constexpr std::uint32_t kFoldedAddressBits = 0x808080;
constexpr std::uint32_t kRestoredAddressMask = 0xFF7F7F7F;
constexpr std::uint8_t kAddressBitsMarker = 0x80;

bool TakesModuleOperandBit(std::uint8_t command, std::uint32_t destination)
{
    const std::uint8_t base = command & 0xBF;
    const bool listed = base == 0x17 || base == 0x18 || base == 0x38 || base == 0x39;
    const std::uint32_t role = destination >> 28;
    return listed && role != 0x2 && role != 0x4;
}

// Bits 23, 15 and 7 of an address as three bits, bit 23 highest.
std::uint8_t LowByteTopBits(std::uint32_t address)
{
    // Example: 0x30800080 has bits 23 and 7 set and bit 15 clear, giving 0b101 = 5.
    return static_cast<std::uint8_t>(((address >> 21) & 0x4) | ((address >> 14) & 0x2) | ((address >> 7) & 0x1));
}

std::uint32_t WithLowByteTopBits(std::uint32_t address, std::uint8_t bits)
{
    return (address & kRestoredAddressMask) | (static_cast<std::uint32_t>(bits & 0x4) << 21) |
           (static_cast<std::uint32_t>(bits & 0x2) << 14) | (static_cast<std::uint32_t>(bits & 0x1) << 7);
}

bool IsWireSpecial(std::uint8_t b)
{
    return b == kStx || b == kEtx || b == kEscape;
}

// A message shorter than the fixed part reads zeros there, not what an earlier message left.
void ClearPastLength(BusMessage& message)
{
    const std::size_t length = std::min<std::size_t>(message.Length(), BusMessage::kDataOffset);
    std::fill(message.bytes.begin() + static_cast<std::ptrdiff_t>(length),
              message.bytes.begin() + BusMessage::kDataOffset, std::uint8_t{0});
}

void RunAnswerProgram(const LinkState& link, BusMessage& message)
{
    // The low bits of the kind name a scramble program, and on receipt its inverse runs over the
    // payload. Kinds outside 1..kLastAnswerProgram run none.
    const std::uint8_t program = message.Kind() & kKindProgramMask;
    if (program >= 1 && program <= kLastAnswerProgram)
        RunProgram(message.Payload(), link.programs.Inverse(program), true, false, link.programs);
}

}  // namespace

void FillRequest(const LinkState& link, BusMessage& message, std::uint16_t length, std::uint32_t source,
                 std::uint32_t destination, std::uint8_t command, std::uint32_t operand1, std::uint32_t operand2,
                 std::uint8_t frameFlags, std::uint8_t kind)
{
    if (TakesModuleOperandBit(command, destination))
        operand2 |= kOperand2ModuleBit;
    message.SetLength(length);
    message.SetLinkMode(link.linkMode);
    message.SetFrameFlags(frameFlags);
    message.SetKind(kind);
    message.SetDestination(destination);
    message.SetSource(source);
    message.SetSequence(link.sequence);
    message.SetSeedHigh(0);
    message.SetSeedLow(0);
    message.SetCommand(command);
    message.SetOperand1(operand1);
    message.SetOperand2(operand2);
}

void StoreChecksum(BusMessage& message)
{
    message.SetChecksum(Crc8(message.Payload()));
}

void MarkPlain(BusMessage& message)
{
    message.SetSeedLow(0);
    message.SetSeedHigh(0);
    message.SetKind(kKindPlain);
}

void SeedScramble(BusMessage& message, std::uint16_t random15, std::uint32_t multiplier, std::uint32_t increment)
{
    // The seeds are written before scrambling because MessageSeed reads them back. random15 0x1234
    // stores low 0x34 and high 0x12, giving seed 0x3412 plus the sequence.
    message.SetSeedLow(static_cast<std::uint8_t>(random15 & 0xFF));
    message.SetSeedHigh(static_cast<std::uint8_t>((random15 >> 8) & 0xFF));
    Scramble(message.Payload(), MessageSeed(message), multiplier, increment);
    message.SetKind(kKindSeedScrambled);
}

void CompactHeader(BusMessage& message)
{
    const std::size_t payloadLength = message.PayloadLength();
    // The checksum takes its compact place before the payload moves down over the header bytes
    // from byte 15 on.
    message.bytes[BusMessage::kCompactChecksumOffset] = message.Checksum();
    std::memmove(message.bytes.data() + BusMessage::kCompactPayloadOffset,
                 message.bytes.data() + BusMessage::kHeaderLength, payloadLength);
    // Three bytes fewer whatever the length: a bare header sent without the header-only flag
    // (the link reset) keeps an empty body rather than gaining the checksum byte.
    const std::uint16_t length = message.Length();
    message.SetLength(length > BusMessage::kCompactSaving
                          ? static_cast<std::uint16_t>(length - BusMessage::kCompactSaving)
                          : std::uint16_t{0});
}

bool ExpandCompactHeader(BusMessage& message)
{
    const std::size_t length = message.Length();
    if (length < BusMessage::kCompactPayloadOffset || length + BusMessage::kCompactSaving > kMaxMessageLength)
        return false;
    const std::uint8_t checksum = message.bytes[BusMessage::kCompactChecksumOffset];
    std::memmove(message.bytes.data() + BusMessage::kHeaderLength,
                 message.bytes.data() + BusMessage::kCompactPayloadOffset, length - BusMessage::kCompactPayloadOffset);
    // Example: a compact length of 20 holds 5 payload bytes from byte 15 and grows back to 23,
    // with those bytes at byte 18.
    message.SetLength(static_cast<std::uint16_t>(length + BusMessage::kCompactSaving));
    message.SetChecksum(checksum);
    // The compact form carries no sequence or seeds, so they read as 0 and the message as plain.
    // This keeps the unscramble step of the decoder from running.
    message.SetSequence(0);
    MarkPlain(message);
    ClearPastLength(message);
    return true;
}

void FoldAddresses(BusMessage& message)
{
    const std::uint32_t destination = message.Destination();
    const std::uint32_t source = message.Source();
    // addressBits is 0x80, with the destination's three saved bits in bits 3-5 and the source's in
    // bits 0-2. Destination 0x30800080 adds 0x28.
    message.SetAddressBits(
        static_cast<std::uint8_t>(kAddressBitsMarker | (LowByteTopBits(destination) << 3) | LowByteTopBits(source)));
    message.SetDestination(destination | kFoldedAddressBits);
    message.SetSource(source | kFoldedAddressBits);
}

void RestoreAddresses(BusMessage& message)
{
    const std::uint8_t bits = message.AddressBits();
    message.SetDestination(WithLowByteTopBits(message.Destination(), static_cast<std::uint8_t>(bits >> 3)));
    message.SetSource(WithLowByteTopBits(message.Source(), bits));
}

bool WireHeaderIsValid(const BusMessage& message)
{
    return std::none_of(message.bytes.begin() + BusMessage::kLinkModeOffset,
                        message.bytes.begin() + BusMessage::kHeaderOnlyLength, IsWireSpecial);
}

bool EscapeBody(std::span<const std::uint8_t> body, std::span<std::uint8_t, kMaxFrameLength> frame, std::size_t& offset)
{
    if (body.empty())
        return true;
    const std::size_t last = body.size() - 1;
    // Example: 41 41 41 41 41 00 becomes 3F 05 41 00, and 02 02 becomes 3F 41 3F 41.
    std::size_t p = 0;
    while (p <= last) {
        if (offset >= kFrameAbandonOffset)
            return false;
        const std::uint8_t b = body[p];
        // The run never takes in the body's last byte: that byte is always a token of its own.
        std::size_t count = 1;
        // kMaxRunLength 62 keeps a count inside the token's low six bits, so a plain run token's
        // top two bits stay 0.
        while (p + count < last && count < kMaxRunLength && body[p + count] == b)
            ++count;
        // The escaped classes are 0x40 plus the count for STX, 0x80 for ETX and 0xC0 for the
        // escape byte itself. These match the two top bits the decoder switches on.
        std::uint8_t specialBase = 0;
        if (b == kStx)
            specialBase = 0x40;
        else if (b == kEtx)
            specialBase = 0x80;
        else if (b == kEscape)
            specialBase = 0xC0;
        if (specialBase != 0) {
            frame[offset++] = kEscape;
            frame[offset++] = static_cast<std::uint8_t>(specialBase + count);
            p += count;
        } else if (count <= 3) {
            // Short runs cost no more as literals; the next token counts the rest again.
            frame[offset++] = b;
            p += 1;
        } else {
            frame[offset++] = kEscape;
            frame[offset++] = static_cast<std::uint8_t>(count);
            frame[offset++] = b;
            p += count;
        }
    }
    return true;
}

void WriteFrame(const BusMessage& message, EncodedFrame& out)
{
    out.size = 0;
    out.abandoned = false;
    std::size_t offset = 0;
    out.buffer[offset++] = kStx;
    offset += 2;  // length word, filled in once the ETX offset is known
    std::copy(message.bytes.begin() + BusMessage::kLinkModeOffset,
              message.bytes.begin() + BusMessage::kHeaderOnlyLength, out.buffer.begin() + offset);
    offset += BusMessage::kHeaderOnlyLength - BusMessage::kLinkModeOffset;
    if (!message.IsHeaderOnly()) {
        const std::size_t length = std::min<std::size_t>(message.Length(), kMaxMessageLength);
        const std::size_t bodyLength =
            length > BusMessage::kHeaderOnlyLength ? length - BusMessage::kHeaderOnlyLength : 0;
        const std::span<const std::uint8_t> body(message.bytes.data() + BusMessage::kHeaderOnlyLength, bodyLength);
        if (!EscapeBody(body, out.buffer, offset)) {
            out.abandoned = true;
            return;
        }
    }
    const std::size_t etxOffset = offset;
    out.buffer[offset++] = kEtx;
    // The length word holds the ETX offset minus 1 in bits 2-12, and the 0x2001 bits fall outside
    // what the decoder reads. Example: a header-only frame has ETX at 15, so the word is 0x2039.
    WriteLe16(&out.buffer[1], static_cast<std::uint16_t>(((etxOffset - 1) << 2) | 0x2001));
    out.size = offset;
}

EncodedFrame EncodeFrame(LinkState& link, BusMessage& message)
{
    EncodedFrame out;
    if (link.state.load() != kStateOpen) {
        out.status = kSendSessionClosed;
        return out;
    }
    if (message.Length() > kMaxMessageLength) {
        out.status = kSendUnencodable;
        return out;
    }
    // The checksum covers the payload before scrambling, so the decoder compares it only after
    // unscrambling.
    StoreChecksum(message);
    const std::uint8_t command = message.Command();
    // Commands 0x00 and 0x90, and messages already marked plain, always go unscrambled. Other
    // messages are seed-scrambled only on a scrambled link and otherwise keep the kind they were
    // filled with.
    if (command == 0x00 || command == 0x90 || message.Kind() == kKindPlain)
        MarkPlain(message);
    else if (link.linkMode == LINK_SCRAMBLED)
        SeedScramble(message, link.Random15(), link.multiplier, link.increment);
    if (link.linkMode == LINK_COMPACT && !message.IsHeaderOnly())
        CompactHeader(message);
    FoldAddresses(message);
    // The check comes after folding, so it sees the header exactly as it will be sent.
    if (!WireHeaderIsValid(message)) {
        out.status = kSendUnencodable;
        return out;
    }
    WriteFrame(message, out);
    return out;
}

bool UnescapeFrame(std::span<const std::uint8_t> frame, BusMessage& out)
{
    if (frame.size() < kMinFrameLength)
        return false;
    // Example: word 0x2039 gives ETX offset 15 and frame length 16.
    const std::size_t etxOffset = ((ReadLe16(&frame[1]) >> 2) & 0x7FF) + 1;
    const std::size_t frameLength = etxOffset + 1;
    if (frameLength < kMinFrameLength || frameLength > kMaxFrameLength)
        return false;
    if (frameLength > frame.size())
        return false;  // the length word claims more than arrived
    std::size_t in = 3;
    std::size_t at = BusMessage::kLinkModeOffset;
    auto put = [&](std::uint8_t value, std::size_t count) {
        if (count > kMaxMessageLength - at)
            return false;
        std::fill_n(out.bytes.begin() + static_cast<std::ptrdiff_t>(at), count, value);
        at += count;
        return true;
    };
    while (in < etxOffset) {
        const std::uint8_t b = frame[in++];
        if (b != kEscape) {
            if (!put(b, 1))
                return false;
            continue;
        }
        if (in >= etxOffset)
            return false;  // escape without its count
        const std::uint8_t token = frame[in++];
        // The top two bits pick the class: 0 repeats the following byte, 1 writes STX, 2 ETX and 3
        // the escape byte, each count times; a count of 0 writes nothing.
        const std::size_t count = token & 0x3F;
        bool ok = false;
        switch (token >> 6) {
        case 0:
            if (in >= etxOffset)
                return false;  // run without its byte
            ok = put(frame[in++], count);
            break;
        case 1:
            ok = put(kStx, count);
            break;
        case 2:
            ok = put(kEtx, count);
            break;
        default:
            ok = put(kEscape, count);
            break;
        }
        if (!ok)
            return false;
    }
    if (at < BusMessage::kHeaderOnlyLength)
        return false;  // addresses and flags would be whatever the record held before
    out.SetLength(static_cast<std::uint16_t>(at));
    ClearPastLength(out);
    return true;
}

DecodeResult DecodeFrameChecked(LinkState& link, std::span<const std::uint8_t> frame, BusMessage& out)
{
    if (!UnescapeFrame(frame, out))
        return DecodeResult::Malformed;
    // Addresses are restored first, so every later step, including the unit-address exemption,
    // sees the real addresses.
    RestoreAddresses(out);
    // Header-only frames are accepted without a checksum or sequence check and leave the sequence
    // count where it was.
    if (out.IsHeaderOnly())
        return DecodeResult::Accepted;
    if (link.linkMode == LINK_COMPACT && !ExpandCompactHeader(out))
        return DecodeResult::Malformed;
    // The answer program's inverse runs on the still scrambled payload, before the seed
    // permutation is undone.
    RunAnswerProgram(link, out);
    if (IsSeedScrambledKind(out.Kind()))
        Unscramble(out.Payload(), MessageSeed(out), link.multiplier, link.increment);
    if (Crc8(out.Payload()) != out.Checksum()) {
        link.inSync = false;
        return DecodeResult::ChecksumMismatch;
    }
    // A command 0x00 answer replaces the multiplier and increment here, even when the sequence
    // check below then rejects it.
    if (out.Command() == 0x00)
        (void)ExtractKeyParameters(link, out);
    // Messages to or from a unit address skip the sequence check but still advance the count.
    if (out.Sequence() != link.sequence && !IsUnitAddress(out.Destination()) && !IsUnitAddress(out.Source())) {
        link.inSync = false;
        return DecodeResult::SequenceMismatch;
    }
    ++link.sequence;
    // Kinds 0x80 and up, scrambled and plain alike, set inSync; an accepted message of a lower
    // kind leaves it as it was.
    if (out.Kind() & 0x80)
        link.inSync = true;
    return DecodeResult::Accepted;
}

bool DecodeFrame(LinkState& link, std::span<const std::uint8_t> frame, BusMessage& out)
{
    return DecodeFrameChecked(link, frame, out) == DecodeResult::Accepted;
}

}  // namespace quorfw
