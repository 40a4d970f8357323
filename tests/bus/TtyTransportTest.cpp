// These tests drive a real pseudo-terminal, so they run in real time: every wait is a few
// tens of milliseconds, and only a failing test waits out a read time-out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "bus/TtyTransport.h"
#include "base/Clock.h"
#include "tests/bus/TransportFrameTestUtil.h"

namespace quorfw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LengthWordForEtxAt;
using test::MakeFrame;

// Read time-out for tests that expect a frame; a second is long next to kSettle, so a frame sent
// in pieces is whole well before it runs out.
constexpr std::uint32_t kReadTimeoutMs = 1000;
// Pause between pieces, long enough that each piece reaches the tool as a separate arrival rather
// than one block.
constexpr auto kSettle = std::chrono::milliseconds(30);

// The installation side of a pseudo-terminal pair.
class PtyPeer {
public:
    // If any of the open, grant or unlock steps fails, slavePath_ stays empty and Ok() reports
    // false; the master is made non-blocking so Receive can poll it without hanging.
    PtyPeer()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            slavePath_ = ::ptsname(master_);
            ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        }
    }
    // Copying is deleted because two copies would both close the same master descriptor.
    ~PtyPeer() { CloseMaster(); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return !slavePath_.empty(); }
    // The id form TtyTransport::Open takes: the "tty:" prefix followed by the device path.
    std::string Id() const { return "tty:" + slavePath_; }
    const std::string& SlavePath() const { return slavePath_; }

    void Send(const Bytes& bytes) const
    {
        // A short write fails the test and returns from Send at once.
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the tool wrote, once count bytes are there or a second has passed.
    Bytes Receive(std::size_t count) const
    {
        // Returns fewer than count bytes if the deadline passes, so a comparison with the expected
        // bytes fails instead of hanging.
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t chunk[256];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            // With the master non-blocking, an empty queue gives n <= 0; the loop sleeps 1 ms and
            // tries again until the deadline.
            if (n > 0) {
                got.insert(got.end(), chunk, chunk + n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return got;
    }
    // Waits until the tool's side holds count unread bytes; the input queue belongs to the
    // terminal, so a second descriptor of it sees the same count.
    bool WaitQueuedAtTool(int count) const
    {
        const int fd = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        int queued = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // The loop also stops if the ioctl fails; queued then keeps its last value, so the result
        // is false unless enough bytes were already counted.
        while (::ioctl(fd, FIONREAD, &queued) == 0 && queued < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
        return queued >= count;
    }
    // Setting master_ to -1 makes a second call, and the destructor, close nothing.
    void CloseMaster()
    {
        if (master_ >= 0) {
            ::close(master_);
        }
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Members are built in declaration order, so clock exists before tty takes it and peer is open
// before SetUp; in reverse order, tty is destroyed before peer closes the master.
class TtyTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body.
        ASSERT_TRUE(peer.Ok());
        ASSERT_TRUE(tty.Open(peer.Id(), 115200));
    }

    SystemClock clock;
    PtyPeer peer;
    TtyTransport tty{clock};
};

TEST_F(TtyTransportTest, SetsUpARaw8N1LineWithoutFlowControl)
{
    // Terminal attributes belong to the terminal, so a second descriptor sees what TtyTransport
    // set through its own.
    const int fd = ::open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    // No parity, one stop bit, no hardware flow control.
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    // No software flow control, no CR-to-NL mapping and no stripping of the eighth bit.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // SetUp opened the line at 115200.
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B115200));
}

TEST_F(TtyTransportTest, WritesEveryByteUnchanged)
{
    Bytes request = MakeFrame(16);
    request.insert(request.begin() + 5, {0x0A, 0x0D, 0x11, 0x13, 0x7F});  // bytes a cooked line would touch
    ASSERT_TRUE(tty.Write(request));
    // Receive waits for all 21 bytes: the 16 of the frame plus the five inserted.
    EXPECT_EQ(peer.Receive(request.size()), request);
}

TEST_F(TtyTransportTest, SkipsGarbageAndAssemblesAFrameSplitAcrossWrites)
{
    const Bytes frame = MakeFrame(60);
    // Three leading bytes that are not the frame's start, followed by the frame's first two bytes;
    // the reader must drop the three and keep the two.
    Bytes first = {0xFF, 0x03, 0x55};
    first.insert(first.end(), frame.begin(), frame.begin() + 2);
    peer.Send(first);
    // The remaining 58 bytes arrive in two pieces kSettle apart, after ReadFrame has begun
    // waiting; the thread is joined before the frame it captures by reference is compared.
    std::thread late([&] {
        std::this_thread::sleep_for(kSettle);
        peer.Send(Bytes(frame.begin() + 2, frame.begin() + 30));
        std::this_thread::sleep_for(kSettle);
        peer.Send(Bytes(frame.begin() + 30, frame.end()));
    });
    const auto got = tty.ReadFrame(kReadTimeoutMs);
    late.join();
    EXPECT_EQ(got, frame);
}

TEST_F(TtyTransportTest, LeavesAFollowingFrameForTheNextRead)
{
    const Bytes first = MakeFrame(16, 0x11);
    const Bytes second = MakeFrame(30, 0x22);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    // Both frames arrive in one write; the first read must stop at the first frame's end and keep
    // the rest for the second read.
    peer.Send(both);
    EXPECT_EQ(tty.ReadFrame(kReadTimeoutMs), first);
    EXPECT_EQ(tty.ReadFrame(kReadTimeoutMs), second);
}

TEST_F(TtyTransportTest, ImpossibleLengthWordReturnsAtOnce)
{
    const std::uint16_t word = LengthWordForEtxAt(4);  // a total of 5
    peer.Send(Bytes{0x02, static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), 0x81, 0x03});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tty.ReadFrame(5000).has_value());
    // A wait near the 5000 ms time-out would fail this bound, so the read must reject the length
    // word as soon as it sees it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_F(TtyTransportTest, WritePurgesAnAnswerThatArrivedBefore)
{
    const Bytes late = MakeFrame(16, 0x11);
    const Bytes answer = MakeFrame(16, 0x22);
    peer.Send(late);
    // The stale frame must already be queued at the tool before Write runs, or the purge could run
    // before it arrives and the test would prove nothing.
    ASSERT_TRUE(peer.WaitQueuedAtTool(static_cast<int>(late.size())));

    ASSERT_TRUE(tty.Write(MakeFrame(16, 0x33)));
    EXPECT_EQ(peer.Receive(16), MakeFrame(16, 0x33));
    peer.Send(answer);
    // The read returns the answer, not the stale frame that Write discarded.
    EXPECT_EQ(tty.ReadFrame(kReadTimeoutMs), answer);
}

TEST_F(TtyTransportTest, VanishedPeerEndsTheReadAndStaysClosed)
{
    // With the master closed, the tool's side loses its peer: the read must end well inside its
    // 5000 ms, and the transport must close itself so a later Write fails.
    peer.CloseMaster();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tty.ReadFrame(5000).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(tty.IsOpen());
    EXPECT_FALSE(tty.Write(MakeFrame(16)));
}

TEST(TtyTransportOpen, RefusesWhatItCannotDrive)
{
    SystemClock clock;
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    TtyTransport tty(clock);
    // One refusal per line: a missing path, a non-terminal, an empty path, a missing prefix, a
    // non-standard rate and a zero rate.
    EXPECT_FALSE(tty.Open("tty:/nonexistent/ttyUSB0", 115200));
    EXPECT_FALSE(tty.Open("tty:/dev/null", 115200)) << "not a terminal";
    EXPECT_FALSE(tty.Open("tty:", 115200));
    EXPECT_FALSE(tty.Open(peer.SlavePath(), 115200)) << "no tty: prefix";
    EXPECT_FALSE(tty.Open(peer.Id(), 12345)) << "not a standard rate";
    EXPECT_FALSE(tty.Open(peer.Id(), 0));
    EXPECT_FALSE(tty.IsOpen());
    // Each standard rate must open; Close returns the object to closed before the next rate is
    // tried.
    for (std::uint32_t baud : {9600u, 57600u, 115200u, 230400u, 921600u}) {
        EXPECT_TRUE(tty.Open(peer.Id(), baud)) << baud;
        tty.Close();
    }
}

// Each failed open says why, in words a technician can act on.
TEST(TtyTransportOpen, SaysWhyAnOpenFailed)
{
    SystemClock clock;
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    test::ScratchFolder folder;
    folder.Write("plain", "x");
    const struct {
        std::string id;
        std::uint32_t baud;
        std::string says;
    } cases[] = {
        {"tty:/nonexistent/ttyUSB0", 115200, "/nonexistent/ttyUSB0: No such file or directory"},
        {"tty:" + (folder / "plain").string(), 115200, (folder / "plain").string() + ": not a serial device"},
        {peer.Id(), 12345, "the baud rate 12345 is not supported"},
        {peer.SlavePath(), 115200, "not a serial tty id"},
    };
    TtyTransport tty(clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FALSE(tty.Open(c.id, c.baud));
        // The expected text only has to appear somewhere in the failure message.
        EXPECT_NE(tty.OpenFailure().find(c.says), std::string::npos) << tty.OpenFailure();
    }
    // A successful open clears the failure text left by the last refused open.
    ASSERT_TRUE(tty.Open(peer.Id(), 115200));
    EXPECT_EQ(tty.OpenFailure(), "");
    tty.Close();
}

// A refused permission names the group that owns the node (usually the serial group),
// the one whose members may open it.
TEST(TtyTransportOpen, PermissionDeniedNamesTheOwningGroup)
{
    test::ScratchFolder folder;
    // A plain file is enough: TtyOpenFailureText is called directly with an errno, so no real
    // permission failure is needed.
    folder.Write("ttyUSB0", "");
    struct stat status {};
    ASSERT_EQ(::stat((folder / "ttyUSB0").c_str(), &status), 0);
    const group* owner = ::getgrgid(status.st_gid);
    // Falls back to the numeric gid when the group has no entry.
    const std::string name = owner != nullptr ? owner->gr_name : std::to_string(status.st_gid);
    const std::string text = TtyOpenFailureText(folder / "ttyUSB0", EACCES);
    EXPECT_NE(text.find("Permission denied"), std::string::npos) << text;
    EXPECT_NE(text.find("group '" + name + "'"), std::string::npos) << text;
    // Only a permission failure names a group.
    EXPECT_EQ(TtyOpenFailureText(folder / "ttyUSB0", ENOENT).find("group"), std::string::npos);
}

TEST(TtyTransportEnumerate, ListsStableNamesFirstWithoutDuplicates)
{
    namespace fs = std::filesystem;
    const test::ScratchFolder scratch;
    const fs::path root = scratch.Path();
    fs::create_directories(root / "serial" / "by-id");
    // Decoys: ttyS0 and the bare ttyUSB, which has no number, must not be listed.
    for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM3", "ttyS0", "ttyUSB"}) {
        std::ofstream(root / node).put('x');
    }
    // Links are relative, so ../../ from serial/by-id points back to the scratch root.
    fs::create_symlink("../../ttyUSB0", root / "serial" / "by-id" / "usb-B");
    fs::create_symlink("../../ttyUSB0", root / "serial" / "by-id" / "usb-A");  // a second name for it
    fs::create_symlink("../../ttyACM3", root / "serial" / "by-id" / "usb-C");
    fs::create_symlink("../../ttyUSB9", root / "serial" / "by-id" / "usb-gone");

    SystemClock clock;
    TtyTransport tty(clock, root);
    const std::string r = root.string();
    // Expected: by-id names first in name order, ttyUSB0 only once under usb-A and the dangling
    // usb-gone left out; then unlinked nodes in numeric order, ttyUSB2 before ttyUSB10.
    EXPECT_EQ(tty.Enumerate(),
              (std::vector<std::string>{"tty:" + r + "/serial/by-id/usb-A", "tty:" + r + "/serial/by-id/usb-C",
                                        "tty:" + r + "/ttyUSB1", "tty:" + r + "/ttyUSB2", "tty:" + r + "/ttyUSB10"}));
    fs::remove_all(root);

    // A root that no longer exists yields an empty list rather than an error.
    TtyTransport nothing(clock, root);
    EXPECT_TRUE(nothing.Enumerate().empty());
}

}  // namespace
}  // namespace quorfw
