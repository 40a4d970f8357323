/*
 * Decides which toolbar commands are enabled, and which commands must ask before stopping a
 * running update. CommandStateOf takes a snapshot of the main model. CommandEnabled applies each
 * command's rule to that snapshot alone, so the rules need no model.
 */
#include "model/MainCommands.h"

#include "base/UiStringIds.h"
#include "bus/DeviceTypes.h"
#include "model/MainModel.h"

namespace quorfw {

bool IsDeviceFirmwareSerial(std::string_view serial)
{
    // When the serial is shorter than the article, substr yields the whole serial, which can never
    // equal the article.
    return serial.substr(0, kDeviceFirmwareArticle.size()) == kDeviceFirmwareArticle;
}

CommandState CommandStateOf(const MainModel& model)
{
    CommandState state;
    state.busy = model.Busy();
    state.anyOffered = model.AnyOffered();
    // While busy, the selector and displayed fields keep their defaults (no entries, type 0, empty
    // serial). downloadRunning and visitRunning are never set here.
    if (!state.busy) {
        state.selectorHasEntries = !model.selector.empty();
        state.unitType = model.displayed.unit.type;
        state.module0Serial = model.displayed.modules[kDeviceFirmwareSlot].serial;
    }
    return state;
}

std::optional<bool> CommandEnabled(std::uint32_t command, const CommandState& state)
{
    const bool readsOnly = command == kCommandVersions || command == kCommandHelp || command == kCommandAbout;
    if (state.visitRunning && !readsOnly) {
        // During a visit, every command except the three read-only ones is disabled. The recursion
        // with a default state only tells whether the id is a toolbar command, so unknown ids
        // still give nullopt. The default state has visitRunning false, so the recursion ends
        // after one step.
        return CommandEnabled(command, CommandState{}).has_value() ? std::optional<bool>(false) : std::nullopt;
    }
    switch (command) {
    case kCommandScan:
    case kCommandOptions:
    case kCommandExit:
        return !state.busy;
    case kCommandUpdate:
        return !state.busy && state.selectorHasEntries && state.anyOffered && !state.downloadRunning;
    case kCommandBackup:
    case kCommandRestore:
    case kCommandExport:
    case kCommandVersions:
    case kCommandHelp:
    case kCommandAbout:
    // Only reads the book, which the running operation may write meanwhile (WAL).
    case kCommandSiteBook:
        return true;
    case kCommandWiegand:
        return !state.busy && state.unitType == kUnitTypeWiegand;
    case kCommandDeviceFirmware:
        return !state.busy && IsDeviceFirmwareSerial(state.module0Serial);
    case kCommandServiceVisit:
        // It updates: not while a download takes the update reports from their file.
        return !state.busy && !state.downloadRunning;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint32_t> StopQuestionBefore(std::uint32_t command, const MainModel& model)
{
    const bool stopsOperation = command == kCommandBackup || command == kCommandRestore || command == kCommandExport;
    // Only backup, restore and export ask, and only while UpdateProgramming is set. A scan or an
    // update that has not begun programming stops without a question.
    if (stopsOperation && model.UpdateProgramming()) {
        return kTextStopUpdateQuestion;
    }
    return std::nullopt;
}

bool CanEditWiegand(const MainModel& model)
{
    return !model.Busy() && model.displayed.unit.type == kUnitTypeWiegand;
}

bool CanProgramDeviceFirmware(const MainModel& model)
{
    return !model.Busy() && IsDeviceFirmwareSerial(model.displayed.modules[kDeviceFirmwareSlot].serial);
}

}  // namespace quorfw
