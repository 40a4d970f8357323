/*
 * Lists or programs finger scanner device firmware. Without a package choice it only loads the
 * package folder and prints the rows with firmware, with no bus work. With one, it prepares an
 * operation, finds the row by index or file name and scans. It then checks that module slot 0 can
 * take the firmware, asks for consent and confirmation, programs, and rescans until slot 0 reports
 * a new version. The result goes to the JSON result and, without --json, as text on stdout.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "operations/ScanUpdateOperation.h"
#include "base/Clock.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliJson.h"
#include "cli/CliOperation.h"
#include "cli/CliPackageFolder.h"
#include "cli/CliQuestion.h"
#include "cli/CliVerbs.h"
#include "model/MainCommands.h"
#include "operations/DeviceFirmwareOperation.h"
#include "model/DeviceFirmwareList.h"
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

using Json = CliJson;

// packages.at checks the row's package index and throws when it is out of range.
Json RowJson(std::size_t index, const DeviceFirmwareRow& row, const std::vector<UpdateFile>& packages)
{
    return {{"index", index},
            {"title", row.title},
            {"name", row.name},
            {"version", row.version},
            {"file", std::filesystem::path(packages.at(row.packageIndex).GetPath()).filename().string()}};
}

// Three scans two seconds apart: about six seconds of waiting at most, plus the time of the scans.
constexpr int kRestartScans = 3;
constexpr std::uint32_t kBeforeRestartScanMs = 2000;

// After a programming: scans until the scanner in slot 0 is back with another version
// than before, as a technician would look; its version then, or 0 (no version).
std::uint32_t VersionAfterRestart(CliOperation& operation, CliContext& context, const std::string& serial,
                                  std::uint32_t before)
{
    MainModel& model = operation.model();
    for (int scan = 0; scan < kRestartScans; ++scan) {
        context.clock.SleepMs(kBeforeRestartScanMs);
        (void)operation.RunToEnd(StartScan(model, operation.host()));
        // The scan's own result is ignored; only the slot it leaves in the model is looked at.
        const ModuleInfo& slot = model.displayed.modules[kDeviceFirmwareSlot];
        // The same serial keeps a different scanner that appeared in the slot from being taken for
        // the programmed one.
        if (slot.present != 0 && slot.serial == serial && slot.version != before) {
            return slot.version;
        }
    }
    return 0;
}

int ListRows(const CliArguments& arguments, CliContext& context)
{
    std::string error;
    const auto folder = ResolvePackageFolder(arguments, context, error);
    if (!folder) {
        context.err << "quorfwupdate device-firmware: " << error << '\n';
        return kExitUsage;
    }
    const auto packages = LoadCliPackages(*folder, context.err);
    if (!packages) {
        return kExitFailed;
    }
    // Each row names its package by an index into the loaded packages, which RowJson resolves to a
    // file name.
    const std::vector<DeviceFirmwareRow> rows = DeviceFirmwareList(*packages);
    if (arguments.json) {
        Json list = Json::array();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            list.push_back(RowJson(i, rows[i], *packages));
        }
        context.result = {{"folder", *folder}, {"rows", list}};
        return kExitOk;
    }
    context.out << "Finger scanner device firmware in " << *folder << ": " << rows.size() << '\n';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        context.out << i << "  " << rows[i].title << "  |  " << rows[i].name << "  |  " << rows[i].version << '\n';
    }
    if (!rows.empty()) {
        context.out << "Program one with: quorfwupdate device-firmware --package N\n";
    }
    return kExitOk;
}

}  // namespace

// quorfwupdate device-firmware: the packages with finger scanner device firmware; with
// --package, that row programmed into the finger scanner in module slot 0.
int RunDeviceFirmwareVerb(const CliArguments& arguments, CliContext& context)
{
    if (!arguments.packageIndex && !arguments.packageFile) {
        return ListRows(arguments, context);
    }
    int exitCode = kExitOk;
    const CliHost::Options hostOptions = CliOperation::EventHostOptions(arguments, context);
    auto operation = CliOperation::Prepare(arguments, context, hostOptions, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    CliHost& host = operation->host();
    const std::vector<DeviceFirmwareRow> rows = DeviceFirmwareList(model.packages);
    // rows.size() serves as the not-found mark: with three rows, an unmatched file leaves index at
    // 3.
    std::size_t index = arguments.packageIndex ? static_cast<std::size_t>(*arguments.packageIndex) : rows.size();
    if (arguments.packageFile) {
        // The loop ends at the first match, because index then differs from rows.size().
        for (std::size_t i = 0; i < rows.size() && index == rows.size(); ++i) {
            if (IsNamedPackage(model.packages[rows[i].packageIndex].GetPath(), *arguments.packageFile)) {
                index = i;
            }
        }
        if (index == rows.size()) {
            context.err << "quorfwupdate device-firmware: --package " << *arguments.packageFile
                        << ": no package of that file holds device firmware (list them without --package)\n";
            return kExitUsage;
        }
    }
    // Also catches an explicit index beyond the rows, e.g. 5 when the folder holds three.
    if (index >= rows.size()) {
        context.err << "quorfwupdate device-firmware: --package " << index << ": the package folder holds "
                    << rows.size() << " package(s) with device firmware (rows from 0; list them without --package)\n";
        return kExitUsage;
    }
    const DeviceFirmwareRow& row = rows[index];

    // The scan comes first so that slot 0 and its version are current before anything is asked or
    // written.
    if (!operation->RunToEnd(StartScan(model, host))) {
        context.err << "quorfwupdate device-firmware: the scan failed (see the update log for the details); nothing "
                       "was programmed\n";
        return kExitFailed;
    }
    const ModuleInfo& slot = model.displayed.modules[kDeviceFirmwareSlot];
    if (!CanProgramDeviceFirmware(model)) {
        context.err << "quorfwupdate device-firmware: module slot 0 "
                    << (slot.present != 0 ? "holds " + slot.serial : std::string("is empty"))
                    << "; device firmware is for the finger scanners of article " << kDeviceFirmwareArticle
                    << ". Nothing was programmed.\n";
        return kExitUsage;
    }
    // Consent is checked before the question; a refused confirmation programs nothing and is a
    // usage error.
    if (const int refused = RefuseWithoutConsent("device-firmware", arguments, context, {}); refused != kExitOk) {
        return refused;
    }
    if (!AskBeforeWriting(arguments, context,
                          FormatUiString(kTextCliAskDeviceFirmware, row.title, row.version, slot.serial))) {
        context.err << "quorfwupdate device-firmware: not confirmed; nothing was programmed.\n";
        return kExitUsage;
    }
    if (!arguments.json) {
        context.err << "Programming " << row.title << " (" << row.version << ") into " << slot.serial << " ...\n";
    }
    // Serial and version are copied because slot refers into the model, which the scans after
    // programming may refresh.
    const std::string serial = slot.serial;
    const std::uint32_t before = slot.version;
    const bool ok = operation->RunToEnd(StartDeviceFirmware(model, host, model.packages[row.packageIndex]));
    const CliHost::Outcome outcome = host.LastOutcome();
    // When the host reported no outcome, the code is kDeviceFirmwareNotConnected and no outcome
    // text is added.
    const int code = outcome.reported ? outcome.code : kDeviceFirmwareNotConnected;
    // Rescans only after a code of 0; otherwise after stays 0 and no new version is reported.
    const std::uint32_t after = code == 0 ? VersionAfterRestart(*operation, context, serial, before) : 0;
    context.result = {{"converter", operation->converter()},
                      {"package", RowJson(index, row, model.packages)},
                      {"code", code}};
    if (outcome.reported) {
        context.result["text"] = outcome.text;
    }
    if (after != 0) {
        context.result["versionAfterRestart"] = VersionText(after);
    }
    if (!arguments.json) {
        context.out << "Converter " << operation->converter() << '\n';
        context.out << "Module slot 0: " << serial << ", version " << VersionText(before) << '\n';
        context.out << "Package " << index << ": " << row.title << " (" << row.version << ")\n";
        if (outcome.reported) {
            context.out << outcome.text << '\n';
        }
        if (after != 0) {
            context.out << "After its restart module slot 0 reports version " << VersionText(after) << ".\n";
        } else if (code == 0) {
            context.out << "Module slot 0 has not reported a new version yet; scan again once it has restarted.\n";
        }
        context.out << "Device firmware: " << (ok ? "programmed" : "failed") << " (code " << code << ")\n";
    }
    // The exit status follows the code, not ok alone.
    return code == 0 ? kExitOk : kExitFailed;
}

}  // namespace quorfw
