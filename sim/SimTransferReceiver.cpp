/*
 * Serves as the station side of a firmware transfer. OnRequest routes start, block, end and commit
 * commands to handlers that share one set of transfer state. OnStart clears that state and reads
 * the mode from the NUL-terminated name. Each block has its form fixed once by DecideForm, is
 * checked by BlockChecksOut and is appended or accepted as a repeat by TakeBlock. Unit and keypad
 * images are verified at the end by CRC-8; archives are verified at the commit and then unpacked,
 * which also locates the image's version. Abort only clears active_, so later blocks, ends and
 * commits are refused until the next start.
 */
#include "sim/SimTransferReceiver.h"

#include <lzo/lzo1f.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "bus/BusCommandCodes.h"
#include "bus/Crc8.h"
#include "base/LittleEndian.h"
#include "programming/CRC_32.h"

namespace quorfw {
namespace {

// Command and answer codes, the end marker and the module bit are the bus's own. The block
// and image layouts below are kept apart from the tool's on purpose: the station checks what
// the tool builds against its own reading of them, as an independent oracle.
constexpr std::size_t kCrc32Length = 4;

// Where the station's firmware expects its configuration area, by the generation of the
// version found there: checksum offset, start of the summed range, configuration area.
struct Layout {
    // Offsets from the image start. The information block begins 4 bytes after config. The word at
    // checksum must equal the word sum from sumStart up to the end named at kSumEndWord.
    std::size_t checksum, sumStart, config;
};
// The entries are indexed like LayoutIndexForVersion's result, so a layout only counts when the
// version found in it selects that same entry.
constexpr std::array<Layout, 3> kLayouts{{{0x24, 0x28, 0x38}, {0x3C, 0x40, 0x50}, {0x1040, 0x1044, 0x1054}}};
constexpr std::size_t kSumEndWord = 0x20;
// 4 prefix bytes plus the 388-byte information block that Configuration returns.
constexpr std::size_t kConfigArea = 4 + 388;
// A candidate layout is accepted only when the information block's first word holds this length.
constexpr std::uint32_t kInformationLength = 404;

// Device container: 12-byte pack header, then the container with the BCD version here.
constexpr std::size_t kPackHeader = 12;
// The image must reach this offset plus 4 bytes before the BCD version is read from it.
constexpr std::size_t kContainerVersionOffset = 1048584;

// For example, 5000000 gives 0, 5049999 gives 1 and 5050000 gives 2.
std::size_t LayoutIndexForVersion(std::uint32_t version)
{
    return version <= 5000000 ? 0 : version < 5050000 ? 1 : 2;
}

// Adds little-endian 32-bit words starting every 4 bytes from start while below end, wrapping
// modulo 2^32. A word that runs past the span's end takes zero for its missing bytes. For example,
// bytes 01 00 00 00 02 summed from 0 to 5 give 1 + 2 = 3.
std::uint32_t WordSum(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end)
{
    std::uint32_t sum = 0;
    for (std::size_t pos = start; pos < end; pos += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4 && pos + i < bytes.size(); ++i)
            word |= static_cast<std::uint32_t>(bytes[pos + i]) << (8 * i);
        sum += word;
    }
    return sum;
}

// Where a patched module image keeps its information block: the configuration area of the
// layout its own version selects, with an intact checksum.
std::optional<std::size_t> ConfigurationOffset(std::span<const std::uint8_t> image)
{
    // Layouts are tried in table order, and the first one that fits the image and passes all its
    // checks wins.
    for (std::size_t i = 0; i < kLayouts.size(); ++i) {
        const Layout& layout = kLayouts[i];
        if (image.size() < layout.config + kConfigArea)
            continue;
        const std::uint8_t* info = &image[layout.config + 4];
        const std::uint32_t version = ReadLe32(info + 8);
        // The end of the summed range comes from the same fixed word for every layout, and it must
        // lie within the image.
        const std::size_t end = ReadLe32(&image[kSumEndWord]);
        if (ReadLe32(info) != kInformationLength || LayoutIndexForVersion(version) != i || end > image.size())
            continue;
        if (ReadLe32(&image[layout.checksum]) == WordSum(image, layout.sumStart, end))
            return layout.config + 4;
    }
    return std::nullopt;
}

// Each of the four bytes, highest first, adds two decimal digits. For example, 0x05040312 builds
// 5, 504, 50403 and finally 5040312.
std::uint32_t BcdToVersion(std::uint32_t bcd)
{
    std::uint32_t version = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const std::uint32_t byte = (bcd >> shift) & 0xFF;
        version = version * 100 + (byte >> 4) * 10 + (byte & 0xF);
    }
    return version;
}

// lzo_init runs once per process. The output buffer starts at capacity and is cut to the decoded
// length. The safe decoder reports an error instead of writing past capacity, and anything other
// than LZO_E_OK yields nothing.
std::optional<std::vector<std::uint8_t>> Decompress(std::span<const std::uint8_t> packed, std::size_t capacity)
{
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready || packed.empty())
        return std::nullopt;
    std::vector<std::uint8_t> out(capacity);
    lzo_uint outLength = out.size();
    if (lzo1f_decompress_safe(packed.data(), packed.size(), out.data(), &outLength, nullptr) != LZO_E_OK)
        return std::nullopt;
    out.resize(outLength);
    return out;
}

// The match is case-sensitive, and "IE" is tested first, so a name containing both strings counts
// as Unit. Any other name is an archive.
SimTransferReceiver::Mode ModeFromName(std::string_view name)
{
    if (name.find("IE") != std::string_view::npos)
        return SimTransferReceiver::Mode::Unit;
    if (name.find("keypad") != std::string_view::npos)
        return SimTransferReceiver::Mode::Keypad;
    return SimTransferReceiver::Mode::Archive;
}

}  // namespace

std::optional<SimTransferReceiver::Answer> SimTransferReceiver::OnRequest(const BusMessage& request)
{
    switch (request.Command()) {
    case kCmdTransferStart:
        return OnStart(request);
    case kCmdTransferBlock:
        return OnBlock(request);
    case kCmdTransferEnd:
        return OnEnd(request);
    case kCmdImageCommit:
        return OnCommit(request);
    default:
        return std::nullopt;
    }
}

void SimTransferReceiver::Abort()
{
    active_ = false;
}

// Clears verified_ and returns the version found during unpacking. That is nothing for unit and
// keypad images, because OnStart resets it and only Unpack sets it.
std::optional<std::uint32_t> SimTransferReceiver::TakeVerifiedVersion()
{
    verified_ = false;
    return imageVersion_;
}

// A view into unpacked_ that is valid until the next start or unpack. It is empty unless Unpack
// matched a layout.
std::span<const std::uint8_t> SimTransferReceiver::Configuration() const
{
    if (!configurationOffset_)
        return {};
    return std::span<const std::uint8_t>(unpacked_).subspan(*configurationOffset_, kConfigArea - 4);
}

// Every start is counted, even a refused one. Clearing active_ first means a malformed start also
// ends a transfer in progress.
SimTransferReceiver::Answer SimTransferReceiver::OnStart(const BusMessage& request)
{
    ++counters_.starts;
    const auto data = request.DataBytes();
    const auto nul = std::find(data.begin(), data.end(), 0);
    active_ = false;
    // The data must be the name plus exactly one trailing NUL. "abc\0" is accepted, while "abc"
    // and "abc\0x" are refused.
    if (nul == data.end() || data.size() != static_cast<std::size_t>(nul - data.begin()) + 1)
        return {kAnsRefused};
    name_.assign(data.begin(), nul);
    mode_ = ModeFromName(name_);
    form_ = mode_ == Mode::Keypad ? Form::Keypad : Form::Unknown;
    announced_ = request.Operand1();
    // The module bit is stripped so the stored type is the same for unit and module targets.
    transferType_ = request.Operand2() & ~kOperand2ModuleBit;
    received_.clear();
    unpacked_.clear();
    imageVersion_.reset();
    configurationOffset_.reset();
    compressed_ = deviceContainer_ = verified_ = false;
    nextBlock_ = 0;
    lastBlockOffset_ = lastBlockLength_ = 0;
    active_ = true;
    return {kAnsAccepted};
}

// Always true. Only the first block after a start decides the form, so later blocks are checked
// against it. A block shorter than 4 bytes, or one that fails either check, makes the transfer
// keypad form. The CRC-8 test here applies only to unit transfers, because keypad transfers
// already have their form from OnStart.
bool SimTransferReceiver::DecideForm(const BusMessage& request)
{
    if (form_ != Form::Unknown)
        return true;
    const auto data = request.DataBytes();
    const std::uint32_t crc8 = request.Operand2() & ~kOperand2ModuleBit;
    const bool crc8Checked = mode_ != Mode::Archive;
    if (data.size() >= kCrc32Length) {
        const auto rest = data.subspan(kCrc32Length);
        if (ReadLe32(data.data()) == CRC_32::Checksum(rest) && (!crc8Checked || crc8 == Crc8(rest))) {
            form_ = Form::Standard;
            return true;
        }
    }
    form_ = Form::Keypad;
    return true;
}

// In standard form the leading CRC-32 is verified and removed first. The CRC-8 in operand2
// therefore covers the data without it, while in keypad form it covers the whole data.
bool SimTransferReceiver::BlockChecksOut(const BusMessage& request) const
{
    const auto data = request.DataBytes();
    const std::uint32_t operand2 = request.Operand2() & ~kOperand2ModuleBit;
    std::span<const std::uint8_t> block = data;
    if (form_ == Form::Standard) {
        if (data.size() < kCrc32Length)
            return false;
        block = data.subspan(kCrc32Length);
        if (ReadLe32(data.data()) != CRC_32::Checksum(block))
            return false;
    }
    // Unit and keypad transfers put the block's CRC-8 into operand2; archives put 0 there.
    const std::uint32_t expected = mode_ == Mode::Archive ? 0 : Crc8(block);
    return operand2 == expected;
}

// In standard form operand1 is a byte offset, and the block is next when that offset equals the
// bytes received so far. In keypad form operand1 is a block number compared with nextBlock_, and
// data is always appended. For example, after two 256-byte standard blocks, offset 512 is taken,
// offset 256 may be a repeat and any other offset is refused.
bool SimTransferReceiver::TakeBlock(const BusMessage& request)
{
    auto data = request.DataBytes();
    if (form_ == Form::Standard)
        data = data.subspan(kCrc32Length);
    const std::size_t at = form_ == Form::Standard ? request.Operand1() : received_.size();
    const bool next = form_ == Form::Standard ? at == received_.size() : request.Operand1() == nextBlock_;
    const bool again = form_ == Form::Standard ? (at == lastBlockOffset_ && nextBlock_ > 0)
                                               : (nextBlock_ > 0 && request.Operand1() + 1 == nextBlock_);
    if (next) {
        // A block that would push the image past kMaxImageBytes is refused, and nothing of it is
        // stored.
        if (received_.size() + data.size() > kMaxImageBytes)
            return false;
        lastBlockOffset_ = received_.size();
        lastBlockLength_ = data.size();
        received_.insert(received_.end(), data.begin(), data.end());
        ++nextBlock_;
        ++counters_.blocks;
        return true;
    }
    // The tool sends a block again when our answer was lost; it must be the same block.
    if (again && data.size() == lastBlockLength_ &&
        std::equal(data.begin(), data.end(), received_.begin() + static_cast<std::ptrdiff_t>(lastBlockOffset_))) {
        ++counters_.duplicateBlocks;
        return true;
    }
    return false;
}

SimTransferReceiver::Answer SimTransferReceiver::OnBlock(const BusMessage& request)
{
    // nextBlock_ counts the blocks taken so far, so the planned refusal hits the block that would
    // become number `index`. It fires once and is then cleared.
    const bool faulty = refuseBlock_ && *refuseBlock_ == nextBlock_;
    if (faulty)
        refuseBlock_.reset();
    // DecideForm runs before the checks, so a first block that then fails still fixes the form. An
    // inactive transfer never decides a form.
    if (!faulty && active_ && DecideForm(request) && BlockChecksOut(request) && TakeBlock(request))
        return {blockAnswer_};
    ++counters_.refusedBlocks;
    return {kAnsRefused};
}

SimTransferReceiver::Answer SimTransferReceiver::OnEnd(const BusMessage& request)
{
    ++counters_.ends;
    if (!active_)
        return {kAnsRefused};
    // An archive's end only checks the end marker, and its verification waits for the commit.
    if (mode_ == Mode::Archive)
        return {request.Operand1() == kEndMarker ? kAnsDone : kAnsRefused};
    // A unit or keypad checks the whole image against the end's CRC-8 and takes it.
    if (received_.empty() || request.Operand1() != Crc8(received_))
        return {kAnsRefused};
    // Only the first successful end copies the image, so a repeated end does not copy it again.
    if (!verified_) {
        unpacked_ = received_;
        verified_ = true;
    }
    return {kAnsDone};
}

// The data must be the bare name with no NUL. Operand2 must hold the byte count and operand1 the
// bitwise inverse of the CRC-32.
SimTransferReceiver::Answer SimTransferReceiver::OnCommit(const BusMessage& request)
{
    ++counters_.commits;
    const auto data = request.DataBytes();
    const bool nameMatches = std::string_view(reinterpret_cast<const char*>(data.data()), data.size()) == name_;
    const bool intact = active_ && mode_ == Mode::Archive && nameMatches && !received_.empty() &&
                        request.Operand2() == received_.size() && request.Operand1() == ~CRC_32::Checksum(received_);
    if (intact && !verified_)
        Unpack();
    // A repeated commit after verification answers 1 without unpacking again. A failed unpack
    // answers 0.
    return {kAnsCommit, intact && verified_ ? 1u : 0u};
}

// Without a matching container header the image is always verified, either as LZO output when it
// decodes or as the raw bytes. A container header needs its first word to equal the total length,
// its second to be 0 and its third to give the container length. For example, a 12+N byte input
// whose third word is N is copied raw. Otherwise the payload must decompress to exactly that
// length, or the image stays unverified.
void SimTransferReceiver::Unpack()
{
    const std::span<const std::uint8_t> bytes = received_;
    if (bytes.size() >= kPackHeader && ReadLe32(&bytes[0]) == bytes.size() && ReadLe32(&bytes[4]) == 0) {
        const std::size_t containerLength = ReadLe32(&bytes[8]);
        const auto payload = bytes.subspan(kPackHeader);
        std::optional<std::vector<std::uint8_t>> container;
        if (payload.size() == containerLength)
            container.emplace(payload.begin(), payload.end());
        else if (containerLength <= kMaxImageBytes)
            container = Decompress(payload, containerLength);
        if (!container || container->size() != containerLength)
            return;  // not verified: the commit answers 0
        compressed_ = payload.size() != containerLength;
        deviceContainer_ = true;
        unpacked_ = std::move(*container);
        if (unpacked_.size() >= kContainerVersionOffset + 4)
            imageVersion_ = BcdToVersion(ReadLe32(&unpacked_[kContainerVersionOffset]));
        verified_ = true;
        return;
    }
    if (auto plain = Decompress(bytes, kMaxImageBytes)) {
        compressed_ = true;
        unpacked_ = std::move(*plain);
    } else {
        unpacked_ = received_;
    }
    configurationOffset_ = ConfigurationOffset(unpacked_);
    // The version sits at the same offset that ConfigurationOffset used to select the layout.
    if (configurationOffset_)
        imageVersion_ = ReadLe32(&unpacked_[*configurationOffset_ + 8]);
    verified_ = true;
}

}  // namespace quorfw
