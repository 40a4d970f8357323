/*
 * Serves the simulated converter's byte stream from a SimInstallation. OpenDevice picks or builds
 * an installation by id, and the queued-count, read, write and purge calls forward to it with the
 * current installation time. That time is the clock's milliseconds counted from the last Attach,
 * so it only moves in whole milliseconds. Writes are handed over at once with the time the line
 * needs to carry them, and answers become readable only when the installation's time passes their
 * ready time.
 */
#include "sim/SimConverter.h"

#include <utility>

#include "sim/InstallationFile.h"

namespace quorfw {

SimConverter::SimConverter(Clock& clock, std::uint64_t seed) : StreamTransport(clock), seed_(seed) {}

SimConverter::SimConverter(Clock& clock, std::shared_ptr<SimInstallation> installation)
    : StreamTransport(clock), seed_(installation ? installation->Seed() : 1)
{
    if (installation) {
        // Attached under "sim", so the first open of that id finds it already served and keeps it.
        Attach(std::move(installation), kId);
    }
}

SimConverter::~SimConverter()
{
    Close();
}

void SimConverter::Attach(std::shared_ptr<SimInstallation> installation, std::string id)
{
    installation_ = std::move(installation);
    servedId_ = std::move(id);
    // Installation time restarts at zero on every attach; reopening the served id skips Attach and
    // keeps both time and state.
    originMs_ = clock().NowMs();
}

bool SimConverter::OpenDevice(const std::string& id, std::uint32_t)
{
    openError_.clear();
    if (installation_ && id == servedId_) {
        return true;
    }
    if (id == kId) {
        Attach(std::make_shared<SimInstallation>(InstallationConfig::Default(), seed_), id);
        return true;
    }
    const std::string prefix = kFilePrefix;
    // The id must be longer than the prefix, so a bare "sim:" is rejected here.
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) {
        openError_ = id + ": not a simulated converter";
        return false;
    }
    // On failure Load leaves its reason in openError_, which OpenFailure and OpenError then
    // report.
    std::optional<InstallationConfig> config = InstallationFile::Load(id.substr(prefix.size()), openError_);
    if (!config) {
        return false;
    }
    // Cleared after a successful load so that OpenError reports nothing for this open.
    openError_.clear();
    Attach(std::make_shared<SimInstallation>(*config, seed_), id);
    return true;
}

std::uint64_t SimConverter::NowUs()
{
    const std::uint64_t now = clock().NowMs();
    // A clock reading earlier than the origin gives 0 rather than wrapping; with origin 5000 ms
    // and now 5250 ms the result is 250000 us.
    return (now >= originMs_ ? now - originMs_ : 0) * 1000;
}

std::optional<std::size_t> SimConverter::QueuedBytes()
{
    // The installation advances its time to now before counting, so fault windows due by now take
    // effect first.
    return installation_->ArrivedBytes(NowUs());
}

std::optional<std::size_t> SimConverter::ReadSome(std::span<std::uint8_t> into)
{
    return installation_->ReadArrived(NowUs(), into);
}

std::optional<std::size_t> SimConverter::WriteSome(std::span<const std::uint8_t> bytes)
{
    // The write returns at once; the stations have the bytes when the line has carried them.
    installation_->ReceiveFromTool(bytes, NowUs() + installation_->WireUs(bytes.size()));
    // The whole span is always reported as written; nothing is held back on this side.
    return bytes.size();
}

void SimConverter::PurgeBoth()
{
    // Only bytes whose ready time has passed are dropped; answers still on the line arrive later
    // as usual.
    installation_->DiscardArrived(NowUs());
}

}  // namespace quorfw
