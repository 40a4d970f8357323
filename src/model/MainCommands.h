#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/ToolbarCommands.h"

namespace quorfw {

class MainModel;

// The commands and their toolbar order are in ui/ToolbarCommands.h (kCommand...).

// The article number of the finger scanners that take device firmware.
inline constexpr std::string_view kDeviceFirmwareArticle = "932455";
// The module slot device firmware is programmed into.
inline constexpr unsigned kDeviceFirmwareSlot = 0;

// True for a serial number of the finger scanners that take device firmware.
[[nodiscard]] bool IsDeviceFirmwareSerial(std::string_view serial);

// What the enabling rules look at.
struct CommandState {
    bool busy = false;                // an operation's session exists
    bool selectorHasEntries = false;  // the package selector lists at least one package
    bool anyOffered = false;          // some row was marked as offered since start
    std::uint32_t unitType = 0;       // type of the displayed unit
    std::string module0Serial;        // serial number of displayed module 0
    // A download run goes on (left in the background by the options dialog's Cancel). It
    // takes the update reports from their file, so no update may add one meanwhile.
    bool downloadRunning = false;
    // A service visit runs: between its operations too (while its question is open), no
    // other command may take the bus or change what the visit works on.
    bool visitRunning = false;
};

// The state of the model as the rules see it. While an operation runs only the thread-safe
// parts are read (the rest belongs to the worker and does not matter then).
[[nodiscard]] CommandState CommandStateOf(const MainModel& model);

// The enabling rule of a command; nullopt for an id that is not a toolbar command.
[[nodiscard]] std::optional<bool> CommandEnabled(std::uint32_t command, const CommandState& state);

// Backup, restore and export stop a running operation to take the bus. While an update
// programs, that stop needs the user's yes: the question to ask first (string id), or
// nullopt when the command may go ahead without one.
[[nodiscard]] std::optional<std::uint32_t> StopQuestionBefore(std::uint32_t command, const MainModel& model);

// The Wiegand command is enabled while no operation runs and the displayed unit is of
// type 9.
[[nodiscard]] bool CanEditWiegand(const MainModel& model);

// The device firmware command is enabled while no operation runs and the displayed
// module in slot 0 is a finger scanner of the device firmware article (its serial number
// starts with 932455).
[[nodiscard]] bool CanProgramDeviceFirmware(const MainModel& model);

}  // namespace quorfw
