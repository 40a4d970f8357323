#include "cli/CliVerbs.h"

#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>

#include "base/ProgramVersion.h"

namespace quorfw {

namespace {

constexpr unsigned kScanOptions = kCliOptionJson | kCliOptionSimulate | kCliOptionFolder | kCliOptionConverter;

constexpr CliVerb kVerbs[] = {
    {"converters", kCliOptionJson | kCliOptionSimulate, "converters [--simulate[=FILE]] [--json]", RunConvertersVerb},
    {"packages", kCliOptionJson | kCliOptionFolder, "packages [--folder DIR] [--json]", RunPackagesVerb},
    {"scan", kScanOptions, "scan [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunScanVerb},
    {"update", kScanOptions | kCliOptionPackage | kCliOptionYes,
     "update [--yes] [--converter ID] [--simulate[=FILE]] [--folder DIR] [--package INDEX|FILE] [--json]",
     RunUpdateVerb},
    {"backup", kScanOptions | kCliOptionFile,
     "backup FILE [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunBackupVerb},
    {"export", kScanOptions | kCliOptionFile,
     "export FILE [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunExportVerb},
    {"restore", kScanOptions | kCliOptionFile | kCliOptionYes,
     "restore FILE [--yes] [--converter ID] [--simulate[=FILE]] [--folder DIR] [--json]", RunRestoreVerb},
    {"wiegand", kCliOptionJson | kCliOptionSimulate | kCliOptionConverter | kCliOptionWiegand | kCliOptionYes,
     "wiegand [--converter ID] [--simulate[=FILE]] [--json] [--yes] [--oem-length N] [--oem-code N] [--facility-length "
     "N] "
     "[--user-id-length N] [--facility-code N | --scanner K=SERIAL:CODE ...]",
     RunWiegandVerb},
    {"device-firmware", kScanOptions | kCliOptionPackage | kCliOptionYes,
     "device-firmware [--folder DIR] [--json] [--package ROW|FILE [--yes] [--converter ID] [--simulate[=FILE]]]",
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

namespace {

// Passes stderr on unchanged and keeps its lines, so that a failure's result event can carry
// the reason the verb gave there. Worker threads write too: the kept text has a lock.
class StderrKeeper final : public std::streambuf {
public:
    explicit StderrKeeper(std::ostream& err) : err_(err), next_(err.rdbuf(this)) {}
    ~StderrKeeper() override { err_.rdbuf(next_); }
    StderrKeeper(const StderrKeeper&) = delete;
    StderrKeeper& operator=(const StderrKeeper&) = delete;

    // The last line that says why: not the usage synopsis, not an indented detail line, and
    // without the program's "quorfwupdate VERB: " prefix.
    [[nodiscard]] std::string Reason() const
    {
        std::lock_guard lock(mutex_);
        std::istringstream lines(kept_);
        std::string reason;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.rfind("usage:", 0) == 0 || line.front() == ' ') {
                continue;
            }
            reason = line;
        }
        if (reason.rfind("quorfwupdate", 0) == 0) {
            if (const std::size_t colon = reason.find(": "); colon != std::string::npos) {
                reason.erase(0, colon + 2);
            }
        }
        return reason;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char ch = traits_type::to_char_type(c);
        Keep(&ch, 1);
        return next_->sputc(ch);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        Keep(text, count);
        return next_->sputn(text, count);
    }
    int sync() override { return next_->pubsync(); }

private:
    void Keep(const char* text, std::streamsize count)
    {
        std::lock_guard lock(mutex_);
        kept_.append(text, static_cast<std::size_t>(count));
    }

    std::ostream& err_;
    std::streambuf* next_;
    mutable std::mutex mutex_;
    std::string kept_;
};

// --json anywhere before "--": a usage error is then answered with a result event too.
bool AsksForJson(const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        if (word == "--") {
            return false;
        }
        if (word == "--json" || word == "-j") {
            return true;
        }
    }
    return false;
}

const char* ErrorCode(int status)
{
    switch (status) {
    case kExitUsage:
        return "usage";
    case kExitNothingToDo:
        return "nothing-to-do";
    case kExitOutputFailed:
        return "output-failed";
    case kExitInterrupted:
        return "interrupted";
    case kExitTerminated:
        return "terminated";
    default:
        return "failed";
    }
}

struct VerbRun {
    int status = kExitOk;
    bool ran = false;        // the verb ran: the run state settles its status
    bool resultDue = false;  // a verb or usage error: --json ends with a result event
};

VerbRun RunWords(const std::vector<std::string>& words, CliContext& context)
{
    if (words.empty()) {
        context.err << CliUsage();
        return {kExitUsage, false, false};
    }
    if (words[0] == "help" || words[0] == "--help" || words[0] == "-h") {
        context.out << CliUsage();
        return {kExitOk, false, false};
    }
    if (words[0] == "--version") {
        context.out << "quorfwupdate " << kProgramVersion << '\n';
        return {kExitOk, false, false};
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
            return {kExitUsage, false, true};
        }
        return {verb.run(*parsed.arguments, context), true, true};
    }
    context.err << "quorfwupdate: unknown command: " << words[0] << '\n' << CliUsage();
    return {kExitUsage, false, true};
}

}  // namespace

std::string ResultEventLine(int status, const CliJson& members, const std::string& reason)
{
    CliJson result = CliJson::object();
    result["ok"] = status == kExitOk;
    for (const auto& [key, value] : members.items()) {
        if (key != "ok" && key != "error") {
            result[key] = value;
        }
    }
    if (status != kExitOk) {
        result["error"] = {{"code", ErrorCode(status)}, {"message", reason}};
    }
    return EventLine("result", result);
}

int RunCliVerb(const std::vector<std::string>& words, CliContext& context)
{
    if (!AsksForJson(words)) {
        const VerbRun run = RunWords(words, context);
        if (!run.ran) {
            return run.status;
        }
        // A closed pipe on stdout ended the printing, never the operation; the status says so.
        context.out.flush();
        return context.run.ExitStatus(run.status, !context.out.good(), context.err);
    }
    std::optional<StderrKeeper> keeper(std::in_place, context.err);
    const VerbRun run = RunWords(words, context);
    const std::string reason = keeper->Reason();
    keeper.reset();
    if (!run.resultDue) {
        return run.status;
    }
    // The status as it will be, but for the output that may yet fail: what decides it
    // (a stop by signal, a log not written) is the result's reason.
    std::ostringstream settling;
    const int settled = run.ran ? context.run.ExitStatus(run.status, false, settling) : run.status;
    std::string why = !context.resultError.empty() ? context.resultError : reason;
    if (settled != run.status) {
        std::string first;
        std::getline(std::istringstream(settling.str()), first);
        why = first.rfind("quorfwupdate: ", 0) == 0 ? first.substr(14) : first;
    }
    if (why.empty()) {
        why =
            settled == kExitInterrupted || settled == kExitTerminated ? "stopped by a signal" : "the operation failed";
    }
    context.out << ResultEventLine(settled, context.result, why) << '\n';
    context.out.flush();
    return run.ran ? context.run.ExitStatus(run.status, !context.out.good(), context.err) : run.status;
}

}  // namespace quorfw
