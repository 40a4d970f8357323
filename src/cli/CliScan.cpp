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

// quorfwupdate scan: one scan run; the stations found, what the fitting packages offer.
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
    const bool ok = operation->RunToEnd(StartScan(model, operation->host()));

    // The update log has the same line; a technician at a terminal should not need it.
    const std::string noPackages =
        model.packages.empty() ? "The package folder " + model.packageFolder + " holds no packages (*.qup)." : "";
    if (arguments.json) {
        CliJson json = CliJson::object();
        json["ok"] = ok;
        json["converter"] = operation->converter();
        WriteInstallationJson(json, model);
        if (model.updateEstimate) {
            json["estimate"] = EstimateJson(*model.updateEstimate);
        }
        if (!noPackages.empty()) {
            json["note"] = noPackages;
        }
        context.out << JsonLine(json) << '\n';
    } else {
        context.out << "Converter " << operation->converter() << '\n';
        WriteInstallationText(context.out, model);
        if (model.updateEstimate) {
            WriteEstimateText(context.out, *model.updateEstimate);
        }
        if (!noPackages.empty()) {
            context.out << noPackages << '\n';
        }
        context.out << (ok ? "Scan: ok\n" : "Scan: failed (see the update log for the details)\n");
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace quorfw
