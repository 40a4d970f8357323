/*
 * Checks how a converter id, together with the facts probed for its device node, becomes a
 * ConverterEntry, and how entries are rendered. Machine builds a fake probe from a map, so each
 * case sets whether a node exists, its access and open errors, group, tty path and serial without
 * touching /dev. DescribeConverter picks the kind, whether the converter can be opened, and a
 * reason. WriteConverterTable and ConverterJson then render the same entries; the table adds one
 * detail line for each entry that cannot be opened.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliConverterList.h"

namespace quorfw::test {
namespace {

// Used only as a map key. The facts for this name supply the tty node and serial it stands for.
const char* const kById = "/dev/serial/by-id/usb-Maker_RS485_A1B2C3-if00-port0";

// The facts a machine could report, by node path; a path not listed does not exist.
DeviceProbe Machine(std::map<std::string, DeviceFacts> nodes)
{
    // The map is moved into the lambda, and each probe returns a copy of the listed facts.
    return [nodes = std::move(nodes)](const std::string& path) {
        const auto found = nodes.find(path);
        if (found == nodes.end()) {
            // All other fields keep their defaults; only exists is false.
            DeviceFacts gone;
            gone.exists = false;
            return gone;
        }
        return found->second;
    };
}

// An existing node that reports its group, tty path and serial. Both errors are errno values, and
// 0 means the call succeeded.
DeviceFacts Node(int accessError, int openError)
{
    DeviceFacts facts;
    facts.accessError = accessError;
    facts.openError = openError;
    facts.group = "dialout";
    facts.ttyPath = "/dev/ttyUSB0";
    facts.usbSerial = "A1B2C3";
    return facts;
}

TEST(CliConverterList, DecidesFromTheNodesFacts)
{
    const struct {
        const char* id;
        DeviceFacts facts;
        const char* kind;
        bool canOpen;
        const char* reason;
        const char* group;
    } cases[] = {
        {"sim", {}, "sim", true, "", ""},
        {"FT1A2B3C", {}, "ftdi", true, "", ""},
        {"tty:/dev/ttyUSB0", Node(0, 0), "tty", true, "", ""},
        {"tty:/dev/ttyUSB0", Node(EACCES, 0), "tty", false, "permission", "dialout"},
        // access() allows, the open does not (an ACL or a security module): still permission.
        {"tty:/dev/ttyUSB0", Node(0, EPERM), "tty", false, "permission", "dialout"},
        {"tty:/dev/ttyUSB0", Node(0, EBUSY), "tty", false, "busy", ""},
        {"tty:/dev/ttyUSB0", Node(0, EIO), "tty", false, "error", ""},
        {"tty:/dev/ttyUSB0", Node(ENOENT, 0), "tty", false, "error", ""},
    };
    // Every case is probed against facts for /dev/ttyUSB0; the sim and FT ids need no node and
    // still open.
    for (const auto& c : cases) {
        // The trace adds both error numbers, since several cases share the same id.
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.facts.accessError) + "/" +
                     std::to_string(c.facts.openError));
        const ConverterEntry entry = DescribeConverter(c.id, Machine({{"/dev/ttyUSB0", c.facts}}));
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.id, c.id);
        EXPECT_EQ(entry.canOpen, c.canOpen);
        EXPECT_EQ(entry.reason, c.reason);
        // A group is reported only for a permission refusal.
        EXPECT_EQ(entry.group, c.group);
        // A detail text is present exactly when the converter cannot be opened.
        EXPECT_EQ(entry.detail.empty(), c.canOpen);
    }
    // For an FT id the serial is taken from the id itself, even with no nodes at all.
    EXPECT_EQ(DescribeConverter("FT1A2B3C", Machine({})).usbSerial, "FT1A2B3C");

    // A by-id name: its node and serial come from the facts, the name is kept as byId.
    const ConverterEntry byId = DescribeConverter(std::string("tty:") + kById, Machine({{kById, Node(0, 0)}}));
    EXPECT_EQ(byId.tty, "/dev/ttyUSB0");
    EXPECT_EQ(byId.byId, kById);
    EXPECT_EQ(byId.usbSerial, "A1B2C3");
    EXPECT_TRUE(byId.canOpen);
    // A by-id name with no node gives "missing", unlike ENOENT from an existing node, which gives
    // "error".
    const ConverterEntry gone = DescribeConverter(std::string("tty:") + kById, Machine({}));
    EXPECT_EQ(gone.reason, "missing");
    EXPECT_FALSE(gone.canOpen);
}

TEST(CliConverterList, TableAndJsonShowTheSame)
{
    // The second node is a busy node with no USB serial, so the table must show "-" for it.
    const DeviceProbe machine = Machine({{"/dev/ttyUSB0", Node(EACCES, 0)}, {"/dev/ttyACM0", [] {
                                                                                 DeviceFacts f = Node(0, EBUSY);
                                                                                 f.ttyPath = "/dev/ttyACM0";
                                                                                 f.usbSerial.clear();
                                                                                 return f;
                                                                             }()}});
    const std::vector<ConverterEntry> entries = {DescribeConverter("sim", machine),
                                                 DescribeConverter("tty:/dev/ttyUSB0", machine),
                                                 DescribeConverter("tty:/dev/ttyACM0", machine)};
    std::ostringstream out;
    WriteConverterTable(out, entries);
    // Each column is padded to its widest value, header included, plus two spaces; "USB SERIAL"
    // (10) gives 12. Absent values print as "-", and the detail lines follow the rows, each
    // prefixed by its id.
    const std::string expected =
        "ID                KIND  TTY           USB SERIAL  ACCESS\n"
        "sim               sim   -             -           yes\n"
        "tty:/dev/ttyUSB0  tty   /dev/ttyUSB0  A1B2C3      no: permission (group dialout)\n"
        "tty:/dev/ttyACM0  tty   /dev/ttyACM0  -           no: busy\n"
        "tty:/dev/ttyUSB0: members of the group 'dialout' may open it (add the user to "
        "'dialout' and log in again)\n"
        "tty:/dev/ttyACM0: another program holds /dev/ttyACM0 open\n";
    EXPECT_EQ(out.str(), expected);

    // The JSON has a fixed key order, and absent values are written as null rather than left out,
    // as the sim entry shows.
    EXPECT_EQ(ConverterJson(entries[1]).dump(),
              R"({"kind":"tty","id":"tty:/dev/ttyUSB0","tty":"/dev/ttyUSB0","byId":null,"usbSerial":"A1B2C3",)"
              R"("canOpen":false,"reason":"permission","group":"dialout","detail":"members of the group 'dialout' )"
              R"x(may open it (add the user to 'dialout' and log in again)"})x");
    EXPECT_EQ(ConverterJson(entries[0]).dump(),
              R"({"kind":"sim","id":"sim","tty":null,"byId":null,"usbSerial":null,"canOpen":true,"reason":null,)"
              R"("group":null,"detail":null})");
}

}  // namespace
}  // namespace quorfw::test
