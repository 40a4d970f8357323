/*
 * Shares the steps of the backup, export and restore verbs. It prepares an operation whose host
 * prints progress directly, and checks the output FILE before the bus is touched. It then prints
 * the result either as JSON members or as text followed by the run's log lines.
 */
#include "cli/CliUserData.h"

#include <vector>

#include "base/AtomicFileWrite.h"
#include "cli/CliJson.h"
#include "cli/CliVerbs.h"

namespace quorfw {

std::unique_ptr<CliOperation> PrepareUserDataOperation(const CliArguments& arguments, CliContext& context,
                                                       int& exitCode)
{
    CliHost::Options hostOptions = CliOperation::EventHostOptions(arguments, context);
    // Direct progress is the one change from the event host options the other verbs use.
    hostOptions.directProgress = true;
    return CliOperation::Prepare(arguments, context, hostOptions, exitCode);
}

int CheckOutputFile(const char* verb, const CliArguments& arguments, CliContext& context)
{
    if (IsStandardOutput(arguments.file) && arguments.json) {
        context.err << "quorfwupdate " << verb << ": --json and FILE \"-\" both need standard output; "
                    << "nothing was sent.\n";
        return kExitUsage;
    }
    if (const auto refusal = OutputTargetRefusal(arguments.file)) {
        context.err << "quorfwupdate " << verb << ": " << *refusal << ".\n";
        return kExitUsage;
    }
    return kExitOk;
}

void WriteUserDataResult(const CliArguments& arguments, CliContext& context, CliOperation& operation, bool ok,
                         const CliJson& fields, const std::string& text)
{
    const std::vector<std::string> logLines = operation.host().TakeLogLines();
    if (arguments.json) {
        context.result["converter"] = operation.converter();
        // Each member of `fields` is merged into the shared result object, replacing a key of the
        // same name.
        for (const auto& [key, value] : fields.items()) {
            context.result[key] = value;
        }
        return;
    }
    std::ostream& textOut = IsStandardOutput(arguments.file) ? context.err : context.out;
    textOut << text;
    // Log lines are drained in every case but printed only after a failure.
    if (!ok && !logLines.empty()) {
        textOut << "Update log:\n";
        for (const std::string& line : logLines) {
            textOut << "  " << line << '\n';
        }
    }
}

}  // namespace quorfw
