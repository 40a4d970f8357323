/*
 * Decides whether a verb that writes may go on. RefuseWithoutConsent runs before the verb touches
 * anything. AskBeforeWriting runs later, once the target is known. It asks on stderr and reads one
 * line from context.in, and it marks context.run as asking while it waits so that a signal ends
 * the program at once. The answer is trimmed and lower-cased, so " Yes " counts as consent.
 */
#include "cli/CliQuestion.h"

#include <algorithm>
#include <cctype>
#include <istream>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"

namespace quorfw {

namespace {

// Strips leading and trailing whitespace and lower-cases the rest. An all-blank line becomes
// empty, which matches neither accepted answer.
std::string Trimmed(std::string text)
{
    // Passing each char as unsigned char keeps std::isspace and std::tolower defined for bytes
    // above 127.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    // The reverse iterator's base() points just past the last non-blank character, so this erase
    // removes only the trailing blanks.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

int RefuseWithoutConsent(std::string_view verb, const CliArguments& arguments, CliContext& context,
                         const std::string& warning)
{
    // --yes alone is enough; otherwise both an interactive input and a stream to read it from are
    // needed.
    if (arguments.yes || (context.inputTerminal && context.in != nullptr)) {
        return kExitOk;
    }
    if (!warning.empty()) {
        context.err << "quorfwupdate " << verb << ": " << warning << '\n';
    }
    context.err << "quorfwupdate " << verb << ": " << LoadUiString(kTextCliNeedsYes) << '\n';
    return kExitUsage;
}

bool AskBeforeWriting(const CliArguments& arguments, CliContext& context, const std::string& question)
{
    if (arguments.yes) {
        return true;
    }
    if (!context.inputTerminal || context.in == nullptr) {
        return false;  // refused before the verb started; never written without a yes
    }
    context.err << question << " [y/N] " << std::flush;
    // The flag is set before the read blocks and cleared right after it, whether or not a line
    // arrived. The signal watcher ends the program at once only while the flag is set.
    context.run.SetAsking(true);
    std::string answer;
    const bool read = static_cast<bool>(std::getline(*context.in, answer));
    context.run.SetAsking(false);
    // End of input or a read error counts as a no. The newline keeps the next stderr line off the
    // prompt line.
    if (!read) {
        context.err << '\n';
        return false;
    }
    const std::string said = Trimmed(answer);
    return said == "y" || said == "yes";
}

}  // namespace quorfw
