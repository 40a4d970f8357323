#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliJson.h"

namespace quorfw {

// What the file system says about the device node of a tty converter. ProbeDevice gathers
// it from the machine; tests give their own.
struct DeviceFacts {
    bool exists = true;
    // errno of access(R_OK | W_OK); 0 when the user may read and write the node.
    int accessError = 0;
    // errno of a trial open without waiting (EBUSY: another program holds the line, or an
    // exclusive lock); 0 when it opened or was not tried.
    int openError = 0;
    std::string group;      // the group owning the node
    std::string ttyPath;    // the node the path resolves to (a by-id name is a link)
    std::string usbSerial;  // the USB serial number of the adapter; empty when unknown
};

using DeviceProbe = std::function<DeviceFacts(const std::string& path)>;

// One converter as `converters` lists it.
struct ConverterEntry {
    std::string kind;  // "ftdi", "tty" or "sim"
    std::string id;    // what --converter takes
    std::string tty;   // the device node; empty when there is none
    std::string byId;  // the stable /dev/serial/by-id name; empty when the id is not one
    std::string usbSerial;
    bool canOpen = true;
    // Why not: "permission" (group: whose members may), "busy", "missing" or "error".
    std::string reason;
    std::string group;
    std::string detail;  // the same in words
};

// Decides what the user may do with the converter of that id from the facts of its node.
[[nodiscard]] ConverterEntry DescribeConverter(const std::string& id, const DeviceProbe& probe);

// The facts of the machine's node at path: stat, access, a trial open, and sysfs.
[[nodiscard]] DeviceFacts ProbeDevice(const std::string& path);

[[nodiscard]] CliJson ConverterJson(const ConverterEntry& entry);

// The converters as a table with a heading, one line each.
void WriteConverterTable(std::ostream& out, const std::vector<ConverterEntry>& entries);

}  // namespace quorfw
