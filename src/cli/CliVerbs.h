#pragma once

#include <optional>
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
    std::string_view description;  // one line, for the help
    std::string_view example;      // one command line, for the verb's help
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
int RunConfigVerb(const CliArguments& arguments, CliContext& context);
int RunServiceVerb(const CliArguments& arguments, CliContext& context);

struct UpdateOutcome;
// The exit status of `update` from how its run ended: kExitOk only when every programmed
// station is verified, kExitNothingToDo when no station was offered, else kExitFailed.
[[nodiscard]] int UpdateExitStatus(bool succeeded, const UpdateOutcome& outcome);

struct SafetyBackupOutcome;
// The line of the result that says what the safety backup before `verb` did (empty: none
// was taken); a failed one is also told on stderr with the option that goes on without it.
[[nodiscard]] std::string SafetyBackupNote(const SafetyBackupOutcome& outcome, const char* verb, CliContext& context);

// Every verb of the program.
[[nodiscard]] std::span<const CliVerb> CliVerbs();

// The usage text listing every verb.
[[nodiscard]] std::string CliUsage();

// `help`: every verb with its one-line description, the common options, where to read on.
[[nodiscard]] std::string CliHelp();
// `VERB --help`: the verb's usage, each of its options on a line, an example.
[[nodiscard]] std::string CliVerbHelp(const CliVerb& verb);
[[nodiscard]] const CliVerb* FindCliVerb(std::string_view name);

// Where the verb stands among the words: the first that is neither an option nor an
// option's value, before any "--". Options may stand before the verb as well as after it.
[[nodiscard]] std::optional<std::size_t> CliVerbPosition(const std::vector<std::string>& words);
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
