/*
 * Prepares and drives the operation that the scan and update verbs share. Prepare checks the
 * command line in a fixed order: the converter hub, the package folder, the converter choice, a
 * trial open at the chosen baud rate, and the packages. It then fills the MainModel from the
 * settings as the window would, returning the operation or null with an exit code. The constructor
 * makes the operation the run state's stop target, so a signal asks the model to stop; the
 * destructor removes that target. RunToEnd explains start failures, polls the model while the host
 * redraws progress, and logs a signal stop; SelectPackage applies --package after a scan.
 */
#include "cli/CliOperation.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/BaudRateFile.h"
#include "base/SettingsStore.h"
#include "base/StopSignals.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/PackageAvailability.h"
#include "model/UpdateLog.h"
#include "cli/CliConverterHub.h"
#include "cli/CliPackageFolder.h"
#include "cli/CliSiteBook.h"
#include "cli/CliTrace.h"
#include "model/SafetyBackupSettings.h"

namespace quorfw {

namespace {

// How long RunToEnd waits for the operation before it redraws the progress, which gives four
// redraws a second.
constexpr std::chrono::milliseconds kTickPeriod{250};

// Builds the list for error messages, separated by commas: {"a", "b"} gives "a, b", and an empty
// list gives "none".
std::string JoinIds(const std::vector<std::string>& ids)
{
    std::string joined;
    for (const std::string& id : ids) {
        // No separator goes before the first id, because joined is still empty at that point.
        joined += joined.empty() ? "" : ", ";
        joined += id;
    }
    return joined.empty() ? "none" : joined;
}

// A tty given by path counts as a converter even where the listing does not show it
// (pseudo-terminals, adapters under other names).
bool IsExistingTty(const std::string& id)
{
    const std::string prefix = "tty:";
    std::error_code ec;
    // rfind at position 0 only tests for the prefix. For "tty:/dev/pts/3" the existence of
    // "/dev/pts/3" is checked, and an error from exists counts as absent.
    return id.rfind(prefix, 0) == 0 && std::filesystem::exists(id.substr(prefix.size()), ec);
}

// -q and the verbose stream apply to every verb's host.
CliHost::Options WithCommonOptions(CliHost::Options options, const CliContext& context)
{
    // These overwrite whatever the caller set, so no verb can turn off -q or the trace for its own
    // host.
    options.quiet = context.quiet;
    options.trace = context.trace;
    return options;
}

// Where the run's baud rate came from, for the lines that name it.
std::string BaudRateSource(const CliArguments& arguments, const CliContext& context)
{
    std::error_code ignored;
    // This follows the order Prepare uses for the baud rate: --baud first, then the file.
    if (arguments.baud) {
        return "from --baud";
    }
    // The file is named only when it exists. An error while checking counts as missing, and the
    // line then speaks of the default.
    return std::filesystem::exists(context.baudRateFile, ignored) ? "from " + context.baudRateFile.string()
                                                                  : std::string("the default");
}

}  // namespace

// The model is built from *hub_, so hub_ must be declared, and therefore initialised, before
// model_.
CliOperation::CliOperation(CliContext& context, std::unique_ptr<ConverterHub> hub, CliHost::Options hostOptions)
    : context_(context),
      hub_(std::move(hub)),
      host_(context.out, context.err, WithCommonOptions(hostOptions, context), &context.run),
      model_(std::make_unique<MainModel>(*hub_, context.clock))
{
    // Bus traffic is passed to the trace only while the trace is active.
    if (context.trace != nullptr && context.trace->Active()) {
        model_->busObserver = context.trace;
    }
    // From here on a signal stops the operation the cooperative way instead of the program.
    context_.run.SetStopTarget([this] { model_->RequestStop(); }, [this] { return host_.Where(); });
}

CliOperation::~CliOperation()
{
    // The stop callbacks capture this. Without clearing them, a later signal would call into a
    // destroyed model and host.
    context_.run.ClearStopTarget();
}

// Quiet and trace are left unset here; the constructor adds them through WithCommonOptions.
CliHost::Options CliOperation::EventHostOptions(const CliArguments& arguments, const CliContext& context)
{
    CliHost::Options options;
    options.json = arguments.json;
    options.events = true;
    options.terminal = context.terminal;
    return options;
}

std::unique_ptr<CliOperation> CliOperation::Prepare(const CliArguments& arguments, CliContext& context,
                                                    CliHost::Options hostOptions, int& exitCode)
{
    std::string error;
    // A hub that cannot be made ends the run as a usage error, before anything else is touched.
    auto hub = MakeCliConverterHub(arguments, context, error);
    if (!hub) {
        context.err << "quorfwupdate: " << error << '\n';
        exitCode = kExitUsage;
        return nullptr;
    }
    const auto folder = ResolvePackageFolder(arguments, context, error);
    if (!folder) {
        context.err << "quorfwupdate: " << error << '\n';
        exitCode = kExitUsage;
        return nullptr;
    }

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<CliOperation> operation(new CliOperation(context, std::move(hub), hostOptions));
    MainModel& model = operation->model();
    // The converter list is enumerated once; every index below refers into this list.
    model.converters = operation->hub_->Enumerate();

    int index = -1;
    // The converter is chosen in this order: --converter, then the simulated converter for
    // --simulate, then the stored setting.
    if (arguments.converter) {
        const auto found = std::find(model.converters.begin(), model.converters.end(), *arguments.converter);
        if (found != model.converters.end()) {
            index = static_cast<int>(found - model.converters.begin());
        } else if (IsExistingTty(*arguments.converter)) {
            // Appending the path gives it a valid index, so an existing tty works even when the
            // listing was empty.
            model.converters.push_back(*arguments.converter);
            index = static_cast<int>(model.converters.size()) - 1;
        } else {
            context.err << "quorfwupdate: unknown converter: " << *arguments.converter
                        << " (connected: " << JoinIds(model.converters) << ")\n";
            exitCode = kExitUsage;
            return nullptr;
        }
    } else if (arguments.simulate) {
        const auto found = std::find(model.converters.begin(), model.converters.end(), kCliSimulatedConverter);
        // When the simulated converter is not listed, the index is -1, and the range check below
        // then reports that no converter is selected.
        index = found != model.converters.end() ? static_cast<int>(found - model.converters.begin()) : -1;
    } else {
        // The stored index can be stale, for example 2 when only two converters are connected; the
        // range check below catches this.
        index = context.settings.ReadInt(kSettingUsb, kDefaultUsb);
    }
    if (model.converters.empty()) {
        context.err << "quorfwupdate: no bus converter found. Connect one, or use --simulate.\n";
        exitCode = kExitFailed;
        return nullptr;
    }
    // For example, a stored 2 with converters {a, b} fails here and names 2 and "a, b".
    if (index < 0 || index >= static_cast<int>(model.converters.size())) {
        context.err << "quorfwupdate: no converter selected (the stored selection is " << index
                    << "; connected: " << JoinIds(model.converters) << "). Choose one with --converter.\n";
        exitCode = kExitUsage;
        return nullptr;
    }
    model.converterIndex = index;
    operation->converter_ = model.converters[static_cast<std::size_t>(index)];

    // --baud overrides the baud rate file.
    model.baudRate = arguments.baud ? *arguments.baud : ReadBaudRateFile(context.baudRateFile);
    // The window starts an operation on a converter that does not open and finds nothing;
    // here the user learns the real reason.
    if (!operation->hub_->Open(operation->converter_, model.baudRate)) {
        context.err << "quorfwupdate: cannot open the converter " << operation->converter_ << " at " << model.baudRate
                    << " baud (" << BaudRateSource(arguments, context) << ')';
        if (const std::string reason = operation->hub_->OpenFailure(); !reason.empty()) {
            context.err << ": " << reason;
        }
        context.err << '\n';
        exitCode = kExitFailed;
        return nullptr;
    }
    // The converter is closed again after the trial; a started operation opens it itself, which is
    // why RunToEnd handles ConverterNotOpened.
    operation->hub_->Close();
    if (context.trace != nullptr) {
        context.trace->Line("converter " + operation->converter_ + " at " + std::to_string(model.baudRate) + " baud (" +
                            BaudRateSource(arguments, context) + ')');
    }

    model.packageFolder = *folder;
    // An unreadable folder ends the run. Single packages that fail to load are only named on err
    // and left out.
    auto packages = LoadCliPackages(*folder, context.err);
    if (!packages) {
        exitCode = kExitFailed;
        return nullptr;
    }
    model.packages = std::move(*packages);
    model.userName = context.settings.ReadString(kSettingUsername, kDefaultUsername);
    // The site book is optional; when none opens, the model keeps its own value.
    if (auto book = OpenCliSiteBook(context)) {
        model.siteBook = std::move(book);
    }
    model.downgradeAllowed =
        context.settings.ReadInt(kSettingDowngradePossible, kDefaultDowngradePossible) == kDowngradeEnabledValue;
    // No one to ask when the safety backup fails: the verb ends and names the option instead.
    model.safetyBackup = ReadSafetyBackupSettings(context.settings, context.env);
    // --no-safety-backup can only turn the backup off; it never turns it on.
    model.safetyBackup.enabled = model.safetyBackup.enabled && !arguments.noSafetyBackup;
    return operation;
}

bool CliOperation::RunToEnd(MainModel::StartResult started)
{
    switch (started) {
    case MainModel::StartResult::Started:
        break;
    case MainModel::StartResult::NoConverter:
        context_.err << "quorfwupdate: no converter selected\n";
        return false;
    case MainModel::StartResult::ConverterNotOpened:
        // Opened once already while preparing; it may have gone since.
        context_.err << "quorfwupdate: cannot open the converter: " << model_->converterFailure << '\n';
        return false;
    case MainModel::StartResult::PreviousStillRunning:
        context_.err << "quorfwupdate: the previous operation did not end\n";
        return false;
    case MainModel::StartResult::Cancelled:
        context_.err << "quorfwupdate: cancelled\n";
        return false;
    case MainModel::StartResult::NothingToDo:
        return false;  // the host has said so
    }
    // A signal that came before this session existed found nothing to close.
    if (context_.run.StopSignal() != 0) {
        model_->RequestStop();
    }
    // WaitForOperation returns true once the operation has ended; until then the progress is
    // redrawn after every period that runs out.
    while (!model_->WaitForOperation(kTickPeriod)) {
        host_.Tick(model_->SessionProgress());
    }
    // The progress line is closed before any log line is printed, so the two do not share a line.
    host_.FinishProgressLine();
    // The stop is logged only when a signal arrived and TakeStopLogEntry grants the entry.
    if (const int signal = context_.run.StopSignal(); signal != 0 && context_.run.TakeStopLogEntry()) {
        LogStop(signal);
    }
    return model_->lastOperationSucceeded;
}

int CliOperation::SelectPackage(const CliArguments& arguments, const char* verb)
{
    std::optional<int> packageIndex = arguments.packageIndex;
    if (arguments.packageFile) {
        // The loop stops at the first selector entry whose package matches. When an index was also
        // given, the loop does not run at all and the index wins.
        for (std::size_t i = 0; i < model_->selector.size() && !packageIndex; ++i) {
            const UpdateFile* package = model_->PackageOfItem(model_->selector[i].itemData);
            if (package != nullptr && IsNamedPackage(package->GetPath(), *arguments.packageFile)) {
                packageIndex = static_cast<int>(i);
            }
        }
        if (!packageIndex) {
            context_.err << "quorfwupdate " << verb << ": --package " << *arguments.packageFile
                         << ": no package of that file fits this installation (see `scan`)\n";
            return kExitUsage;
        }
    }
    if (packageIndex) {
        const int index = *packageIndex;
        if (index >= static_cast<int>(model_->selector.size())) {
            context_.err << "quorfwupdate " << verb << ": --package " << index << ": the selector lists "
                         << model_->selector.size() << " package(s) for this installation (indexes from 0)\n";
            return kExitUsage;
        }
        // As if the user picked the entry: the rows are decided again for that package.
        model_->selectorIndex = index;
        host_.SelectPackage(index);
        ShowAvailability(*model_, host_, true);
    }
    return kExitOk;
}

void CliOperation::LogStop(int signal)
{
    // The text names the signal and where the host reported the operation was.
    const std::string text = FormatUiString(kTextStoppedBySignal, StopSignals::Name(signal), context_.run.StopWhere());
    if (const FileWriteResult written = UpdateLog(model_->packageFolder, context_.clock).AppendUpdateLog(text);
        !written) {
        // A log file that cannot be written is reported, and the host still receives the text.
        host_.FileNotWritten(written.failure);
    }
    host_.Logged(kTextStoppedBySignal, text);
}

}  // namespace quorfw
