#pragma once

#include <string>
#include <string_view>

#include "cli/CliArguments.h"
#include "cli/CliContext.h"

namespace quorfw {

// The question before a verb writes to the installation (update, wiegand with settings,
// device-firmware --package, restore). With --yes there is none; a person at a terminal is
// asked; anyone else is refused before anything is sent.

// Before the verb starts: kExitOk when it may go on (--yes, or a terminal to ask at), else
// `warning` and the refusal on stderr and kExitUsage.
[[nodiscard]] int RefuseWithoutConsent(std::string_view verb, const CliArguments& arguments, CliContext& context,
                                       const std::string& warning);

// Once what is written where is known: true with --yes; else `question` with " [y/N] " on
// stderr, and true only for an answer "y" or "yes" read from context.in. A signal while the
// question waits ends the program at once (CliRunState::Asking), nothing written.
[[nodiscard]] bool AskBeforeWriting(const CliArguments& arguments, CliContext& context, const std::string& question);

}  // namespace quorfw
