#include "operations/ScanUpdateOperation.h"
#include "cli/CliOperation.h"
#include "cli/CliOutput.h"
#include "cli/CliVerbs.h"
#include "cli/CliJson.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/RunEstimate.h"

#include <string>

namespace quorfw {

namespace {

// Everything but the result line: the installation, the estimate, a note on the folder.
void WriteScanText(std::ostream& out, const MainModel& model, const std::string& converter)
{
    out << "Converter " << converter << '\n';
    WriteInstallationText(out, model);
    if (model.updateEstimate) {
        WriteEstimateText(out, *model.updateEstimate);
    }
    // The update log has the same line; a technician at a terminal should not need it.
    if (model.packages.empty()) {
        out << "The package folder " << model.packageFolder << " holds no packages (*.qup).\n";
    }
    out << std::flush;
}

}  // namespace

// quorfwupdate scan: one scan run; the stations found, what the fitting packages offer. The
// installation is printed as soon as the bus is read, before the scan's closing wait.
int RunScanVerb(const CliArguments& arguments, CliContext& context)
{
    int exitCode = kExitOk;
    CliHost::Options hostOptions;
    hostOptions.json = arguments.json;
    hostOptions.terminal = context.terminal;
    auto operation = CliOperation::Prepare(arguments, context, hostOptions, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    CliHost& host = operation->host();
    bool printed = false;
    if (!arguments.json) {
        // On the worker's thread, which alone touches the model until the run ends.
        host.SetScanReadHandler([&](bool) {
            WriteScanText(context.out, model, operation->converter());
            printed = true;
        });
    }
    const bool ok = operation->RunToEnd(StartScan(model, host));
    // Read fine, and no package fits: nothing to do, not a failure of the bus.
    const bool nothingFits = !ok && host.BusRead() && model.selector.empty();

    if (arguments.json) {
        CliJson& json = context.result;
        json["converter"] = operation->converter();
        WriteInstallationJson(json, model);
        if (model.updateEstimate) {
            json["estimate"] = EstimateJson(*model.updateEstimate);
        }
        if (model.packages.empty()) {
            json["note"] = "The package folder " + model.packageFolder + " holds no packages (*.qup).";
        }
        if (nothingFits) {
            context.resultError = "No package fits every station found.";
        }
    } else {
        if (!printed) {
            WriteScanText(context.out, model, operation->converter());
        }
        context.out << (ok            ? "Scan: ok\n"
                        : nothingFits ? "Scan: no package fits; nothing to update\n"
                                      : "Scan: failed (see the update log for the details)\n");
    }
    return ok ? kExitOk : nothingFits ? kExitNothingToDo : kExitFailed;
}

}  // namespace quorfw
