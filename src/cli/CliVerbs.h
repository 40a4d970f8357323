#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/CliContext.h"
#include "cli/CliJson.h"

namespace quorfw {

using CliVerbRun = int (*)(const CliArguments& arguments, CliContext& context);

struct CliVerb {
    std::string_view name;
    unsigned options;  // CliOptionBits the verb accepts
    std::string_view synopsis;
    CliVerbRun run;
};

// One function per verb, each in its own file.
int RunConvertersVerb(const CliArguments& arguments, CliContext& context);
int RunPackagesVerb(const CliArguments& arguments, CliContext& context);
int RunScanVerb(const CliArguments& arguments, CliContext& context);
int RunUpdateVerb(const CliArguments& arguments, CliContext& context);
int RunBackupVerb(const CliArguments& arguments, CliContext& context);
int RunExportVerb(const CliArguments& arguments, CliContext& context);
int RunRestoreVerb(const CliArguments& arguments, CliContext& context);
int RunWiegandVerb(const CliArguments& arguments, CliContext& context);
int RunDeviceFirmwareVerb(const CliArguments& arguments, CliContext& context);
int RunDownloadVerb(const CliArguments& arguments, CliContext& context);
int RunInstallationsVerb(const CliArguments& arguments, CliContext& context);
int RunHistoryVerb(const CliArguments& arguments, CliContext& context);
int RunServiceReportVerb(const CliArguments& arguments, CliContext& context);

struct UpdateOutcome;
// The exit status of `update` from how its run ended: kExitOk only when every programmed
// station is verified, kExitNothingToDo when no station was offered, else kExitFailed.
[[nodiscard]] int UpdateExitStatus(bool succeeded, const UpdateOutcome& outcome);

// Every verb of the program.
[[nodiscard]] std::span<const CliVerb> CliVerbs();

// The usage text listing every verb.
[[nodiscard]] std::string CliUsage();

// The one result event a --json run ends with: "ok" is true exactly when the exit status is
// 0; the verb's members follow; a run that did not succeed adds "error": its code by the exit
// status ("failed", "usage", "nothing-to-do", ...) and the reason.
[[nodiscard]] std::string ResultEventLine(int status, const CliJson& members, const std::string& reason);

// Runs the verb named by words[0] with the rest of the words; kExitUsage with the usage
// on context.err for an unknown verb or refused options. The verb's status is settled with
// what the run owes besides (CliRunState::ExitStatus): a stop by signal, a log or report
// line not written, a failed standard output.
[[nodiscard]] int RunCliVerb(const std::vector<std::string>& words, CliContext& context);

}  // namespace quorfw
