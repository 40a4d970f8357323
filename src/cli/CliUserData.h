#pragma once

#include <memory>
#include <string>

#include "cli/CliJson.h"
#include "cli/CliOperation.h"

namespace quorfw {

// What the backup, export and restore verbs share: the operation prepared with the host
// printing progress and messages as they come, the result event, and the update log
// lines of a run that failed.
[[nodiscard]] std::unique_ptr<CliOperation> PrepareUserDataOperation(const CliArguments& arguments, CliContext& context,
                                                                     int& exitCode);

// Checks an output FILE of backup or export before anything is sent: an existing target that
// is no regular file is refused, and "-" (standard output) cannot share stdout with --json.
// kExitOk when the verb may go on, else the exit status after a line on stderr.
[[nodiscard]] int CheckOutputFile(const char* verb, const CliArguments& arguments, CliContext& context);

// Prints the result: with --json the members of the result event (converter, then `fields`;
// RunCliVerb writes it), else
// the text lines, and after a failure the update log entries of the run. With FILE "-" the
// text goes to stderr: stdout carries the file.
void WriteUserDataResult(const CliArguments& arguments, CliContext& context, CliOperation& operation, bool ok,
                         const CliJson& fields, const std::string& text);

}  // namespace quorfw
