/*
 * Puts up to three registered transports behind one Transport interface. Enumerate joins their
 * ids, and Open picks a transport by the id's prefix and remembers it in active_. Every later call
 * then goes to that transport until another Open. Register may swap a transport only while nothing
 * is open, and it clears active_ when active_ points at the transport being replaced.
 */
#include "bus/ConverterHub.h"

#include "bus/CUSBD2xx.h"
#include "bus/TtyTransport.h"

namespace quorfw {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Closes the remembered transport before the owning pointers destroy it.
ConverterHub::~ConverterHub()
{
    Close();
}

std::unique_ptr<ConverterHub> ConverterHub::WithHardware(Clock& clock,
                                                         const std::optional<std::filesystem::path>& deviceFolder)
{
    auto hub = std::make_unique<ConverterHub>();
    if (!deviceFolder) {
        (void)hub->Register(Kind::Ftdi, std::make_unique<CUSBD2xx>(clock));
    }
    (void)hub->Register(Kind::Tty, std::make_unique<TtyTransport>(clock, deviceFolder.value_or("/dev")));
    return hub;
}

bool ConverterHub::Register(Kind kind, std::unique_ptr<Transport> transport)
{
    if (IsOpen()) {
        return false;
    }
    std::unique_ptr<Transport>& slot = kind == Kind::Ftdi ? ftdi_ : kind == Kind::Tty ? tty_ : simulated_;
    // The move below destroys the old transport, so a remembered pointer to it must not outlive
    // it.
    if (active_ == slot.get()) {
        active_ = nullptr;
    }
    slot = std::move(transport);
    return true;
}

ConverterHub::Kind ConverterHub::KindOfId(const std::string& id)
{
    if (StartsWith(id, "tty:")) {
        return Kind::Tty;
    }
    if (id == "sim" || StartsWith(id, "sim:")) {
        return Kind::Simulated;
    }
    return Kind::Ftdi;
}

Transport* ConverterHub::TransportOf(Kind kind) const
{
    switch (kind) {
    case Kind::Ftdi:
        return ftdi_.get();
    case Kind::Tty:
        return tty_.get();
    case Kind::Simulated:
        return simulated_.get();
    }
    return nullptr;
}

std::vector<std::string> ConverterHub::Enumerate()
{
    std::vector<std::string> ids;
    // Each kind's ids follow all ids of the kind before it, and a kind with nothing registered
    // adds none.
    for (Kind kind : {Kind::Ftdi, Kind::Tty, Kind::Simulated}) {
        if (Transport* transport = TransportOf(kind)) {
            for (std::string& id : transport->Enumerate()) {
                ids.push_back(std::move(id));
            }
        }
    }
    return ids;
}

bool ConverterHub::Open(const std::string& id, std::uint32_t baud)
{
    if (IsOpen()) {
        return false;
    }
    // active_ is set before Open runs, so after a failed Open, OpenFailure still asks that
    // transport why. An id whose kind has no registered transport leaves active_ null, and
    // OpenFailure then gives the fixed message.
    active_ = TransportOf(KindOfId(id));
    return active_ != nullptr && active_->Open(id, baud);
}

std::string ConverterHub::OpenFailure() const
{
    return active_ != nullptr ? active_->OpenFailure() : std::string("no converter of this kind can be opened here");
}

void ConverterHub::Close()
{
    if (active_ != nullptr) {
        active_->Close();
    }
}

bool ConverterHub::IsOpen() const
{
    return active_ != nullptr && active_->IsOpen();
}

bool ConverterHub::Write(std::span<const std::uint8_t> bytes)
{
    return active_ != nullptr && active_->Write(bytes);
}

std::optional<std::vector<std::uint8_t>> ConverterHub::ReadFrame(std::uint32_t timeoutMs)
{
    if (active_ == nullptr) {
        return std::nullopt;
    }
    return active_->ReadFrame(timeoutMs);
}

}  // namespace quorfw
