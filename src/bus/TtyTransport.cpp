/*
 * Drives a kernel serial tty as the byte stream under StreamTransport. Enumerate lists device
 * nodes as "tty:PATH" ids, and OpenDevice opens the path non-blocking and sets the line raw at the
 * asked rate. The read, write, queue-size and purge overrides map onto read, write, ioctl, poll
 * and tcflush on the one descriptor fd_, which is -1 whenever no device is open. openFailure_
 * keeps the text of the last refused open. Reads never block, so the one timed wait here is the
 * bounded poll in WriteSome.
 */
#include "bus/TtyTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <system_error>
#include <utility>

namespace quorfw {

namespace {

// How long a full output queue may hold a write up, as the converter's own write time-out.
constexpr int kWriteStallMs = 1500;
// Upper bound of what a purge reads away, so a line that never falls silent cannot hold it.
constexpr std::size_t kMaxDrainBytes = 64 * 1024;

// Maps a rate onto its termios speed constant by exact match. Any rate outside the table, such as
// 14400, gives nothing, which OpenDevice reports before it opens the node.
std::optional<speed_t> SpeedOfBaud(std::uint32_t baud)
{
    static constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto& [rate, speed] : kSpeeds) {
        if (rate == baud) {
            return speed;
        }
    }
    return std::nullopt;
}

// Device nodes of one directory whose names start with prefix, ttyUSB2 before ttyUSB10.
std::vector<std::filesystem::path> NodesWithPrefix(const std::filesystem::path& dir, const std::string& prefix)
{
    std::vector<std::filesystem::path> nodes;
    std::error_code ec;
    // A missing or unreadable directory sets ec and yields no entries, so the result is then empty
    // instead of an exception. A name must be longer than the prefix, so the bare prefix is left
    // out and an empty prefix admits every entry.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            nodes.push_back(entry.path());
        }
    }
    // Shorter names sort first and equal lengths sort as text. So ttyUSB2 (7 characters) comes
    // before ttyUSB10 (8), where plain text order would put ttyUSB10 first.
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
        const std::string na = a.filename().string();
        const std::string nb = b.filename().string();
        return na.size() != nb.size() ? na.size() < nb.size() : na < nb;
    });
    return nodes;
}

// A dangling link or a vanished path gives nothing instead of throwing.
std::optional<std::filesystem::path> Resolved(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return resolved;
}

}  // namespace

TtyTransport::TtyTransport(Clock& clock, std::filesystem::path devRoot)
    : StreamTransport(clock), devRoot_(std::move(devRoot))
{
}

TtyTransport::~TtyTransport()
{
    Close();
}

// Each device is listed once. covered collects the canonical target of every by-id link taken, and
// a later link or plain node resolving to a covered target is skipped. A plain node that cannot be
// resolved is still listed.
std::vector<std::string> TtyTransport::Enumerate()
{
    std::vector<std::string> ids;
    std::vector<std::filesystem::path> covered;
    for (const auto& link : NodesWithPrefix(devRoot_ / "serial" / "by-id", "")) {
        const std::optional<std::filesystem::path> target = Resolved(link);
        if (!target) {
            continue;  // the device behind a stale name is gone
        }
        if (std::find(covered.begin(), covered.end(), *target) != covered.end()) {
            continue;
        }
        covered.push_back(*target);
        // The id names the link itself, not the ttyUSB or ttyACM node it points to now.
        ids.push_back(kIdPrefix + link.string());
    }
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        for (const auto& node : NodesWithPrefix(devRoot_, prefix)) {
            const std::optional<std::filesystem::path> target = Resolved(node);
            if (target && std::find(covered.begin(), covered.end(), *target) != covered.end()) {
                continue;
            }
            ids.push_back(kIdPrefix + node.string());
        }
    }
    return ids;
}

// For a refused permission, the node's group is found through stat. A gid with no group entry is
// shown as its number, and a failed stat leaves only the OS message.
std::string TtyOpenFailureText(const std::filesystem::path& path, int error)
{
    std::string text = path.string() + ": " + std::generic_category().message(error);
    if (error != EACCES && error != EPERM) {
        return text;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return text;
    }
    const group* owner = ::getgrgid(status.st_gid);
    const std::string name = owner != nullptr ? owner->gr_name : std::to_string(status.st_gid);
    return text + "; members of the group '" + name + "', which owns the device, may open it (add the user to '" +
           name + "' and log in again)";
}

// The id must be "tty:" followed by a non-empty path. The rate is checked before the node is
// opened, so a refused rate leaves no descriptor behind.
bool TtyTransport::OpenDevice(const std::string& id, std::uint32_t baud)
{
    openFailure_.clear();
    const std::string prefix = kIdPrefix;
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) {
        openFailure_ = id + ": not a serial tty id (tty:PATH)";
        return false;
    }
    const std::string path = id.substr(prefix.size());
    if (!SpeedOfBaud(baud)) {
        openFailure_ = path + ": the baud rate " + std::to_string(baud) + " is not supported";
        return false;
    }
    // Non-blocking: every wait is the frame reader's own polling through the clock.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        openFailure_ = TtyOpenFailureText(path, errno);
        return false;
    }
    if (!ConfigureLine(baud)) {
        // errno is read here, before close can change it. ENOTTY from tcgetattr marks a node that
        // is not a terminal at all.
        openFailure_ = errno == ENOTTY ? path + ": not a serial device"
                                       : path + ": the line cannot be set up at " + std::to_string(baud) +
                                             " baud: " + std::generic_category().message(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool TtyTransport::ConfigureLine(std::uint32_t baud)
{
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        return false;  // not a terminal
    }
    ::cfmakeraw(&tio);
    // Eight data bits, no parity, one stop bit and no RTS/CTS. CLOCAL ignores the modem lines and
    // CREAD enables the receiver.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN 0 and VTIME 0 let read return at once with whatever is queued, possibly nothing,
    // matching the non-blocking descriptor.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // OpenDevice has already refused rates missing from the table, so this lookup always finds
    // one.
    const speed_t speed = *SpeedOfBaud(baud);
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) {
        return false;
    }
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

void TtyTransport::CloseDevice()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
}

std::optional<std::size_t> TtyTransport::QueuedBytes()
{
    // An unplugged adapter, or a pseudo-terminal whose other side has gone, is hung up:
    // the query fails, and the frame reader's error path takes over.
    int queued = 0;
    if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(queued);
}

std::optional<std::size_t> TtyTransport::ReadSome(std::span<std::uint8_t> into)
{
    const ssize_t got = ::read(fd_, into.data(), into.size());
    if (got > 0) {
        return static_cast<std::size_t>(got);
    }
    // An empty queue or an interrupted call counts as zero bytes, not as a failure, so the reader
    // keeps polling.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return 0;
    }
    return std::nullopt;  // 0 from a raw non-blocking tty is end of file: hung up
}

std::optional<std::size_t> TtyTransport::WriteSome(std::span<const std::uint8_t> bytes)
{
    // The write is retried on EINTR. On a full output queue it waits once, up to kWriteStallMs,
    // for room and then writes again; a second full queue gives 0 bytes. Any other error gives
    // nothing, and a short count is returned as it is.
    for (bool waited = false;;) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put >= 0) {
            return static_cast<std::size_t>(put);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return std::nullopt;
        }
        if (waited) {
            return 0;  // the output queue stayed full for the whole write time-out
        }
        pollfd pfd{fd_, POLLOUT, 0};
        // A poll that times out returns 0 and falls through to the one further write. Only a real
        // poll error ends the write.
        if (::poll(&pfd, 1, kWriteStallMs) < 0 && errno != EINTR) {
            return std::nullopt;
        }
        waited = true;
    }
}

void TtyTransport::PurgeBoth()
{
    ::tcflush(fd_, TCIOFLUSH);
    // Not every terminal driver drops received bytes on a flush; read away what is left.
    std::array<std::uint8_t, 256> scratch{};
    // Each pass reads up to 256 bytes until read gives 0 or an error, such as EAGAIN once the
    // queue is empty. The bound is checked before each read, so at most 64 KiB plus one chunk is
    // drained.
    for (std::size_t drained = 0; drained < kMaxDrainBytes;) {
        const ssize_t got = ::read(fd_, scratch.data(), scratch.size());
        if (got <= 0) {
            break;
        }
        drained += static_cast<std::size_t>(got);
    }
}

}  // namespace quorfw
