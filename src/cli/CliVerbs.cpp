#include "cli/CliVerbs.h"

#include "base/ProgramVersion.h"

namespace quorfw {

namespace {

constexpr unsigned kScanOptions = kCliOptionJson | kCliOptionSimulate | kCliOptionFolder | kCliOptionConverter;

constexpr CliVerb kVerbs[] = {
    {"converters", kCliOptionJson | kCliOptionSimulate, "converters [--simulate[=FILE]] [--json]", RunConvertersVerb},
    {"packages", kCliOptionJson | kCliOptionFolder, "packages [--folder DIR] [--json]", RunPackagesVerb},
    {"scan", kScanOptions, "scan [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunScanVerb},
    {"update", kScanOptions | kCliOptionPackage | kCliOptionSafety,
     "update [--converter ID] [--simulate[=FILE]] [--folder DIR] [--package INDEX|FILE] [--no-safety-backup] [--json]",
     RunUpdateVerb},
    {"backup", kScanOptions | kCliOptionFile,
     "backup FILE [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunBackupVerb},
    {"export", kScanOptions | kCliOptionFile,
     "export FILE [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunExportVerb},
    {"restore", kScanOptions | kCliOptionFile | kCliOptionYes | kCliOptionSafety | kCliOptionLatest,
     "restore FILE|--latest [--yes] [--no-safety-backup] [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]",
     RunRestoreVerb},
    {"wiegand", kCliOptionJson | kCliOptionSimulate | kCliOptionConverter | kCliOptionWiegand,
     "wiegand [--converter ID] [--simulate[=FILE]] [--json] [--oem-length N] [--oem-code N] [--facility-length N] "
     "[--user-id-length N] [--facility-code N | --scanner K=SERIAL:CODE ...]",
     RunWiegandVerb},
    {"device-firmware", kScanOptions | kCliOptionPackage,
     "device-firmware [--folder DIR] [--json] [--package ROW|FILE [--converter ID] [--simulate[=FILE]]]",
     RunDeviceFirmwareVerb},
    {"download", kCliOptionJson | kCliOptionFolder | kCliOptionService,
     "download [--folder DIR] [--service HOST[:PORT]] [--json]", RunDownloadVerb},
    {"installations", kCliOptionJson, "installations [--json]", RunInstallationsVerb},
    {"history", kCliOptionJson | kCliOptionHistory | kCliOptionUnit,
     "history [--unit SERIAL] [--since DATE] [--kind KIND] [--json]", RunHistoryVerb},
    {"service-report", kCliOptionJson | kCliOptionUnit | kCliOptionReport,
     "service-report --unit SERIAL [--visit DATE|--last] --out FILE [--json]", RunServiceReportVerb},
};

}  // namespace

std::span<const CliVerb> CliVerbs()
{
    return kVerbs;
}

std::string CliUsage()
{
    std::string usage = "usage:\n";
    for (const CliVerb& verb : kVerbs) {
        usage += "  quorfwupdate ";
        usage += verb.synopsis;
        usage += '\n';
    }
    usage += "  quorfwupdate --version\n";
    return usage;
}

int RunCliVerb(const std::vector<std::string>& words, CliContext& context)
{
    if (words.empty()) {
        context.err << CliUsage();
        return kExitUsage;
    }
    if (words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
        context.out << CliUsage();
        return kExitOk;
    }
    if (words[0] == "--version") {
        context.out << "quorfwupdate " << kProgramVersion << '\n';
        return kExitOk;
    }
    for (const CliVerb& verb : kVerbs) {
        if (verb.name != words[0]) {
            continue;
        }
        const std::vector<std::string> rest(words.begin() + 1, words.end());
        const CliParseResult parsed = ParseCliArguments(rest, verb.options);
        if (!parsed.arguments) {
            context.err << "quorfwupdate " << verb.name << ": " << parsed.error << "\n"
                        << "usage: quorfwupdate " << verb.synopsis << '\n';
            return kExitUsage;
        }
        const int status = verb.run(*parsed.arguments, context);
        // A closed pipe on stdout ended the printing, never the operation; the status says so.
        context.out.flush();
        return context.run.ExitStatus(status, !context.out.good(), context.err);
    }
    context.err << "quorfwupdate: unknown command: " << words[0] << '\n' << CliUsage();
    return kExitUsage;
}

}  // namespace quorfw
