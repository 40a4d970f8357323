/*
 * Entry point. It first finishes an interrupted program update and loads the UI strings, then
 * builds the shared CLI context: streams, settings, environment, clock, a baud-rate file in the
 * current folder, the converter hub factory and terminal flags. Any argument other than a
 * --simulate option runs a CLI verb. No arguments, or only --simulate, open the desktop window
 * when the build has one; otherwise the program prints usage and exits.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/BaudRateFile.h"
#include "base/Environment.h"
#include "main/QtSettingsStore.h"
#include "base/StartupFiles.h"
#include "base/UiStrings.h"
#include "bus/ConverterHub.h"
#include "cli/CliConverterHub.h"
#include "cli/CliSignalWatch.h"
#include "cli/CliVerbs.h"
#include "service/CProgrammUpdate.h"
#include "base/Clock.h"
#if QUORFW_DESKTOP_WINDOW
#include "cli/ServiceReportFile.h"
#include "gui/DesktopWindow.h"
#endif

namespace {

// The window opens without a verb; its only option is the simulated converter. Anything
// else is the command line's ("--simulate scan" scans).
bool WantsWindow(const std::vector<std::string>& words)
{
    // all_of is true for an empty list, so no arguments opens the window. "--simulate=FILE"
    // passes, "scan" does not.
    return std::all_of(words.begin(), words.end(),
                       [](const std::string& word) { return word.starts_with("--simulate"); });
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorfw;
    const std::vector<std::string> words(argv + 1, argv + argc);

    // A program update killed half way is finished before this program does anything else.
    (void)CompleteInterruptedProgramUpdate(ProgramFolder());
    (void)SetUpUiStrings(LanguageFolder(ProgramFolder()));
    SystemClock clock;
    QtSettingsStore settings;
    const EnvironmentLookup environment = SystemEnvironment();
    // Tests list converters from a scratch folder only: never the host's devices.
    std::optional<std::filesystem::path> deviceFolder;
    // Only a set, non-empty variable redirects the hub to that folder; an empty value counts as
    // unset.
    if (auto folder = environment(ConverterHub::kDeviceFolderVariable); folder && !folder->empty()) {
        deviceFolder = *folder;
    }
    // The hub is made later by the factory, which captures deviceFolder by value and uses the
    // clock it is given. The last flag counts as interactive only when both stdin and stderr are
    // terminals.
    CliContext context{
        std::cout,
        std::cerr,
        settings,
        environment,
        clock,
        std::filesystem::current_path() / std::string(kBaudRateFileName),
        [deviceFolder](Clock& hubClock) { return ConverterHub::WithHardware(hubClock, deviceFolder); },
        isatty(STDERR_FILENO) != 0,
        &std::cin,
        isatty(STDIN_FILENO) != 0 && isatty(STDERR_FILENO) != 0,
    };
    if (!WantsWindow(words)) {
        // signalWatch lives until RunCliVerb returns.
        const CliSignalWatch signalWatch(context.run, context.terminal);
        return RunCliVerb(words, context);
    }
#if QUORFW_DESKTOP_WINDOW
    // The window accepts only the simulate option. Anything the parser rejects prints the error
    // and usage and returns kExitUsage.
    const CliParseResult parsed = ParseCliArguments(words, kCliOptionSimulate);
    if (!parsed.arguments) {
        std::cerr << "quorfwupdate: " << parsed.error << "\nusage: quorfwupdate [--simulate[=FILE]]\n" << CliUsage();
        return kExitUsage;
    }
    std::string error;
    // On failure MakeCliConverterHub returns an empty hub and fills error, which is printed before
    // exiting with kExitUsage.
    auto hub = MakeCliConverterHub(*parsed.arguments, context, error);
    if (!hub) {
        std::cerr << "quorfwupdate: " << error << '\n';
        return kExitUsage;
    }
    return RunDesktopWindow(argc, argv, DesktopWindowSetup{settings, context.env, clock, *hub, context.baudRateFile, WriteServiceReportFile});
#else
    std::cerr << "quorfwupdate: this build has no window; use a command:\n" << CliUsage();
    return kExitUsage;
#endif
}
