/*
 * Describes each converter for the converters verb. DescribeConverter turns an id and the facts a
 * probe gathers into an entry with a kind, its device names and whether the user may open it, plus
 * a reason and a sentence when not. ProbeDevice gathers those facts from the machine by stat,
 * access, a trial open with a lock and sysfs, while tests pass their own probe. The entries then
 * become JSON objects, or a padded table followed by one detail line per refused converter.
 */
#include "cli/CliConverterList.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "bus/ConverterHub.h"
#include "bus/TtyTransport.h"

namespace quorfw {

namespace {

// Any kind other than FTDI and tty, the simulated one included, is shown as sim.
const char* KindName(ConverterHub::Kind kind)
{
    switch (kind) {
    case ConverterHub::Kind::Ftdi:
        return "ftdi";
    case ConverterHub::Kind::Tty:
        return "tty";
    case ConverterHub::Kind::Simulated:
        break;
    }
    return "sim";
}

void Refuse(ConverterEntry& entry, const char* reason, std::string detail)
{
    entry.canOpen = false;
    entry.reason = reason;
    entry.detail = std::move(detail);
}

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

// The adapter's USB serial: the "serial" attribute of the USB device above the tty in sysfs.
std::string UsbSerialOf(const std::filesystem::path& node)
{
    std::error_code ec;
    std::filesystem::path device =
        std::filesystem::canonical(std::filesystem::path("/sys/class/tty") / node.filename() / "device", ec);
    // Walks up at most four folders from the tty's device folder, stopping at an error, an empty
    // path or the root, and returns the first non-empty first line of a serial file.
    for (int up = 0; !ec && up < 4 && !device.empty() && device != device.root_path(); ++up) {
        std::ifstream file(device / "serial");
        std::string serial;
        if (file && std::getline(file, serial) && !serial.empty()) {
            return serial;
        }
        device = device.parent_path();
    }
    return {};
}

}  // namespace

ConverterEntry DescribeConverter(const std::string& id, const DeviceProbe& probe)
{
    ConverterEntry entry;
    entry.id = id;
    const ConverterHub::Kind kind = ConverterHub::KindOfId(id);
    entry.kind = KindName(kind);
    if (kind == ConverterHub::Kind::Ftdi) {
        // Listed only when its USB strings could be read, which needs the same access.
        entry.usbSerial = id;
        return entry;
    }
    // Only tty converters are probed; any other kind keeps the defaults, which say it can be
    // opened.
    if (kind != ConverterHub::Kind::Tty) {
        return entry;
    }
    // The id is the transport prefix followed by the device path.
    const std::string path = id.substr(std::string_view(TtyTransport::kIdPrefix).size());
    if (path.find("/serial/by-id/") != std::string::npos) {
        entry.byId = path;
    }
    const DeviceFacts facts = probe(path);
    entry.tty = facts.ttyPath.empty() ? path : facts.ttyPath;
    entry.usbSerial = facts.usbSerial;
    // The checks run in order: a missing node wins over all else, and a permission refusal from
    // either access or the trial open wins over busy and other errors.
    if (!facts.exists) {
        Refuse(entry, "missing", path + " is gone (unplugged?)");
    } else if (facts.accessError == EACCES || facts.accessError == EPERM || facts.openError == EACCES ||
               facts.openError == EPERM) {
        entry.group = facts.group;
        Refuse(entry, "permission",
               facts.group.empty() ? "no permission to open " + entry.tty
                                   : "members of the group '" + facts.group + "' may open it (add the user to '" +
                                         facts.group + "' and log in again)");
    } else if (facts.accessError != 0) {
        Refuse(entry, "error", ErrorText(facts.accessError));
    } else if (facts.openError == EBUSY) {
        Refuse(entry, "busy", "another program holds " + entry.tty + " open");
    } else if (facts.openError != 0) {
        Refuse(entry, "error", ErrorText(facts.openError));
    }
    return entry;
}

DeviceFacts ProbeDevice(const std::string& path)
{
    DeviceFacts facts;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        facts.exists = false;
        return facts;
    }
    // An unknown group id is shown as its number.
    if (const group* owner = ::getgrgid(status.st_gid)) {
        facts.group = owner->gr_name;
    } else {
        facts.group = std::to_string(status.st_gid);
    }
    std::error_code ec;
    const std::filesystem::path node = std::filesystem::canonical(path, ec);
    // When the path cannot be resolved, the path itself stands as the node.
    facts.ttyPath = ec ? path : node.string();
    // sysfs knows the machine's nodes only; one of a test's device folder has no adapter.
    if (facts.ttyPath.rfind("/dev/", 0) == 0) {
        facts.usbSerial = UsbSerialOf(facts.ttyPath);
    }
    // Without read and write access no open is tried, so openError stays 0.
    if (::access(path.c_str(), R_OK | W_OK) != 0) {
        facts.accessError = errno;
        return facts;
    }
    // A node the user may open can still be held: an exclusive tty refuses the open, a
    // program that locked the node holds the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        facts.openError = errno;
        return facts;
    }
    // A nonblocking exclusive lock tells a held node apart: only EWOULDBLOCK counts as busy, and
    // any other lock error is passed over. Closing the descriptor afterwards also drops the lock
    // when it was taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        facts.openError = EBUSY;
    }
    ::close(fd);
    return facts;
}

CliJson ConverterJson(const ConverterEntry& entry)
{
    // Empty texts become JSON null rather than empty strings.
    const auto orNull = [](const std::string& text) { return text.empty() ? CliJson() : CliJson(text); };
    CliJson json = CliJson::object();
    json["kind"] = entry.kind;
    json["id"] = entry.id;
    json["tty"] = orNull(entry.tty);
    json["byId"] = orNull(entry.byId);
    json["usbSerial"] = orNull(entry.usbSerial);
    json["canOpen"] = entry.canOpen;
    json["reason"] = orNull(entry.reason);
    json["group"] = orNull(entry.group);
    json["detail"] = orNull(entry.detail);
    return json;
}

void WriteConverterTable(std::ostream& out, const std::vector<ConverterEntry>& entries)
{
    const auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    const auto access = [](const ConverterEntry& e) {
        if (e.canOpen) {
            return std::string("yes");
        }
        return "no: " + e.reason + (e.group.empty() ? std::string() : " (group " + e.group + ")");
    };
    std::array<std::string, 5> heading = {"ID", "KIND", "TTY", "USB SERIAL", "ACCESS"};
    std::vector<std::array<std::string, 5>> rows;
    for (const ConverterEntry& e : entries) {
        rows.push_back({e.id, e.kind, shown(e.tty), shown(e.usbSerial), access(e)});
    }
    std::array<std::size_t, 5> width{};
    // Each column is as wide as its widest cell, heading included.
    for (std::size_t c = 0; c < width.size(); ++c) {
        width[c] = heading[c].size();
        for (const auto& row : rows) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    const auto line = [&](const std::array<std::string, 5>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            text += cells[c];
            if (c + 1 < cells.size()) {
                // Cells are padded to their column's width plus two spaces, e.g. ID in a column
                // four wide gets four spaces; the last column is not padded.
                text += std::string(width[c] - cells[c].size() + 2, ' ');
            }
        }
        out << text << '\n';
    };
    line(heading);
    for (const auto& row : rows) {
        line(row);
    }
    // The details of refused converters follow the table, one line each, in the table's order.
    for (const ConverterEntry& e : entries) {
        if (!e.canOpen) {
            out << e.id << ": " << e.detail << '\n';
        }
    }
}

}  // namespace quorfw
