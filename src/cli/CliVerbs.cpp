/*
 * Dispatches the command line. A table of verbs, each with its option mask, synopsis, runner,
 * description and example, feeds the usage, the general help, the per-verb help and verb lookup.
 * RunCliVerb finds the verb among the words, parses the remaining words against the verb's option
 * bits, sets up the trace and log, runs the verb and settles the exit status through the run
 * state. With --json it also captures stderr to find a reason, and ends with one result event line
 * on stdout. Help, version and usage errors are answered without running a verb.
 */
#include "cli/CliVerbs.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <sstream>
#include <streambuf>

#include "base/ProgramVersion.h"
#include "cli/CliTrace.h"

namespace quorfw {

namespace {

// Option bits shared by the verbs that scan through a converter with a package folder; the writing
// verbs add their own bits to these.
constexpr unsigned kScanOptions =
    kCliOptionJson | kCliOptionSimulate | kCliOptionFolder | kCliOptionConverter | kCliOptionBaud;

// The order of this table is the order of the usage and help listings, and FindCliVerb returns the
// first entry whose name matches. CliVerbHelp lists an option for a verb when its bit is set in
// the verb's mask or the option is a common one.
constexpr CliVerb kVerbs[] = {
    {"converters", kCliOptionJson | kCliOptionSimulate, "converters [--simulate[=FILE]] [--json]", RunConvertersVerb,
     "list the bus converters that can be opened now", "quorfwupdate converters --simulate"},
    {"packages", kCliOptionJson | kCliOptionFolder, "packages [--folder DIR] [--json]", RunPackagesVerb,
     "list the update packages of the package folder", "quorfwupdate packages --folder ~/packages"},
    {"scan", kScanOptions, "scan [--converter ID] [--baud N] [--simulate[=FILE]] [--folder DIR] [--json]", RunScanVerb,
     "read the installation on the bus and show what the packages offer", "quorfwupdate scan --simulate"},
    {"update", kScanOptions | kCliOptionPackage | kCliOptionSafety | kCliOptionYes,
     "update [--yes] [--converter ID] [--baud N] [--simulate[=FILE]] [--folder DIR] [--package INDEX|FILE] [--no-safety-backup] "
     "[--json]",
     RunUpdateVerb, "program the offered firmware into the stations of the installation",
     "quorfwupdate update --converter tty:/dev/ttyUSB0 --package 0"},
    {"service", kScanOptions | kCliOptionPackage | kCliOptionYes | kCliOptionVisitReport | kCliOptionSafety,
     "service [--converter ID] [--baud N] [--simulate[=FILE]] [--folder DIR] [--package INDEX|FILE] [--report FILE] "
     "[--no-safety-backup] [--yes] [--json]",
     RunServiceVerb, "the whole visit: scan, plan and estimate, question, update, restart check and report",
     "quorfwupdate service --simulate --yes --report visit.pdf"},
    {"backup", kScanOptions | kCliOptionFile,
     "backup FILE [--converter ID] [--baud N] [--simulate[=FILE]] [--folder DIR] [--json]", RunBackupVerb,
     "save the unit's users and templates into FILE (- for standard output)",
     "quorfwupdate backup site-a.bin --converter tty:/dev/ttyUSB0"},
    {"export", kScanOptions | kCliOptionFile,
     "export FILE [--converter ID] [--baud N] [--simulate[=FILE]] [--folder DIR] [--json]", RunExportVerb,
     "write the unit's access log into FILE as CSV (- for standard output)", "quorfwupdate export - --simulate"},
    {"restore", kScanOptions | kCliOptionFile | kCliOptionYes | kCliOptionSafety | kCliOptionLatest,
     "restore FILE|--latest [--yes] [--no-safety-backup] [--converter ID] [--baud N] [--simulate[=FILE]] [--folder DIR] [--json]", RunRestoreVerb,
     "write the users and templates of a backup FILE into the unit", "quorfwupdate restore site-a.bin --yes"},
    {"wiegand", kCliOptionJson | kCliOptionSimulate | kCliOptionConverter | kCliOptionWiegand | kCliOptionBaud | kCliOptionYes,
     "wiegand [--converter ID] [--baud N] [--simulate[=FILE]] [--json] [--yes] [--oem-length N] [--oem-code N] "
     "[--facility-length N] [--user-id-length N] [--facility-code N | --scanner K=SERIAL:CODE ...]",
     RunWiegandVerb, "show the unit's Wiegand output settings, or change them with the options",
     "quorfwupdate wiegand --simulate --facility-code 12"},
    {"device-firmware", kScanOptions | kCliOptionPackage | kCliOptionYes,
     "device-firmware [--folder DIR] [--json] [--package ROW|FILE [--yes] [--converter ID] [--baud N] [--simulate[=FILE]]]",
     RunDeviceFirmwareVerb, "list the scanner programs of the package folder, or program one into the scanners",
     "quorfwupdate device-firmware --package 0 --simulate"},
    {"download", kCliOptionJson | kCliOptionFolder | kCliOptionService,
     "download [--folder DIR] [--service HOST[:PORT]] [--json]", RunDownloadVerb,
     "fetch new packages and program updates from the update service; send the update reports",
     "quorfwupdate download --service updates.example.org:8080"},
    {"installations", kCliOptionJson, "installations [--json]", RunInstallationsVerb,
     "list the installations the site book knows", "quorfwupdate installations --json"},
    {"history", kCliOptionJson | kCliOptionHistory | kCliOptionUnit,
     "history [--unit SERIAL] [--since DATE] [--kind KIND] [--json]", RunHistoryVerb,
     "show what the site book recorded, newest first", "quorfwupdate history --since 2026-01-01 --kind update"},
    {"service-report", kCliOptionJson | kCliOptionUnit | kCliOptionReport,
     "service-report --unit SERIAL [--visit DATE|--last] --out FILE [--json]", RunServiceReportVerb,
     "write the service report of a visit as HTML or PDF",
     "quorfwupdate service-report --unit 10030100001234 --last --out visit.pdf"},
    {"config", kCliOptionWords, "config list | get NAME | set NAME VALUE", RunConfigVerb,
     "show or change the settings: Path, Username, ServiceHost, SafetyBackup, BaudRate",
     "quorfwupdate config set BaudRate 57600"},
};

// The option column of the help, with the short form first ("-j, --json").
std::string OptionColumn(const CliOption& option)
{
    // Options without a short form get four spaces, the width of "-j, ", so the long names line
    // up.
    std::string column = option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string("    ");
    column += option.name;
    column += option.valueText;
    return column;
}

void AppendOptionLine(std::string& text, const CliOption& option)
{
    std::string column = OptionColumn(option);
    // Pads to 26 columns, or to two spaces past a longer column: a 12-character column becomes 26
    // and a 30-character one 32, so the description never touches the name.
    column.resize(std::max<std::size_t>(column.size() + 2, 26), ' ');
    text += "  " + column + std::string(option.description) + '\n';
}

bool IsHelpWord(std::string_view word)
{
    return word == "--help" || word == "-h";
}

// -h or --help among the options (before any "--").
bool HelpAsked(const std::vector<std::string>& words)
{
    // Words after "--" are never read as help, so an operand such as -h may follow it.
    for (const std::string& word : words) {
        if (word == "--") {
            return false;
        }
        if (IsHelpWord(word)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const CliVerb> CliVerbs()
{
    return kVerbs;
}

const CliVerb* FindCliVerb(std::string_view name)
{
    for (const CliVerb& verb : kVerbs) {
        if (verb.name == name) {
            return &verb;
        }
    }
    return nullptr;
}

std::optional<std::size_t> CliVerbPosition(const std::vector<std::string>& words)
{
    // The verb is the first word that is neither an option nor an option's value: in "--folder DIR
    // scan", if --folder takes a value, DIR is skipped and position 2 is returned.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            return std::nullopt;
        }
        if (!IsCliOptionWord(word)) {
            return i;
        }
        // An option word that FindCliOption does not know is treated as taking no value, so the
        // word after it may be found as the verb.
        if (const CliOption* option = FindCliOption(word); option != nullptr && option->takesValue) {
            ++i;  // its value, given as the next word
        }
    }
    return std::nullopt;
}

std::string CliUsage()
{
    std::string usage = "usage:\n";
    for (const CliVerb& verb : kVerbs) {
        usage += "  quorfwupdate ";
        usage += verb.synopsis;
        usage += '\n';
    }
    usage += "  quorfwupdate --help | help [COMMAND] | COMMAND --help\n";
    usage += "  quorfwupdate --version\n";
    usage +=
        "Options may stand before or after the command; every command also takes -q (--quiet),\n"
        "-v (--verbose) and --log FILE. quorfwupdate help lists what each command does.\n";
    return usage;
}

std::string CliHelp()
{
    std::string help =
        "quorfwupdate: firmware service tool for fingerprint access-control installations.\n"
        "Without a command it opens the window.\n\n"
        "usage: quorfwupdate COMMAND [OPTIONS] [FILE]\n\nCommands:\n";
    for (const CliVerb& verb : kVerbs) {
        std::string name(verb.name);
        // Verb names are padded to 17 columns, at least two spaces past the name, so the
        // descriptions align; device-firmware, 15 characters, just fits.
        name.resize(std::max<std::size_t>(name.size() + 2, 17), ' ');
        help += "  " + name + std::string(verb.description) + '\n';
    }
    help += "\nOptions every command takes (before or after the command; -- ends the options):\n";
    for (const CliOption& option : CliOptions()) {
        // Only the common options appear in the general help; each verb's own options are listed
        // by CliVerbHelp.
        if (option.bit == kCliOptionCommon) {
            AppendOptionLine(help, option);
        }
    }
    // RunWords answers --version only when it is the sole word; its help line is built from a
    // CliOption made here with no short form.
    AppendOptionLine(help, CliOption{"--version", 0, 0, false, "", "show the program's version and exit"});
    help +=
        "\nquorfwupdate COMMAND --help (or quorfwupdate help COMMAND) shows a command's options and an\n"
        "example; man quorfwupdate has the whole manual.\n";
    return help;
}

std::string CliVerbHelp(const CliVerb& verb)
{
    std::string description(verb.description);
    // Capitalizes the first letter, so "list the ..." becomes "List the ..."; every description in
    // the table is non-empty.
    description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    std::string help = "usage: quorfwupdate " + std::string(verb.synopsis) + "\n" + description + ".\n\nOptions:\n";
    for (const CliOption& option : CliOptions()) {
        if ((verb.options & option.bit) != 0 || option.bit == kCliOptionCommon) {
            AppendOptionLine(help, option);
        }
    }
    help += "\nExample:\n  " + std::string(verb.example) + "\n\nman quorfwupdate has the whole manual.\n";
    return help;
}

namespace {

// Passes stderr on unchanged and keeps its lines, so that a failure's result event can carry
// the reason the verb gave there. Worker threads write too: the kept text has a lock.
class StderrKeeper final : public std::streambuf {
public:
    // Construction installs this buffer in the stream and keeps the previous one; destruction puts
    // it back, so the keeper must not outlive the stream.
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
            // Skipped: blank lines, the usage synopsis, and lines that start with a space, such as
            // the usage listing's entries.
            if (line.empty() || line.rfind("usage:", 0) == 0 || line.front() == ' ') {
                continue;
            }
            reason = line;
        }
        // The prefix is removed up to the first ": ", so "quorfwupdate update: not confirmed;
        // nothing was programmed." yields "not confirmed; nothing was programmed.".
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
        // An end-of-file value is accepted without being written, as the streambuf contract asks.
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char ch = traits_type::to_char_type(c);
        Keep(&ch, 1);
        // Each character is kept before it is forwarded, so the kept text holds what was attempted
        // even if the wrapped buffer fails.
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
    // Only the raw words are checked, before any parsing, so a usage error found later can still
    // be answered as JSON.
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

// A help answer has neither flag set, a usage error has only resultDue, and a verb that ran has
// both.
struct VerbRun {
    int status = kExitOk;
    bool ran = false;        // the verb ran: the run state settles its status
    bool resultDue = false;  // a verb or usage error: --json ends with a result event
};

// Runs what the words ask for. `trace` is made once the verb's options are known and lives
// on with the caller, who writes the settled exit status into it.
VerbRun RunWords(const std::vector<std::string>& words, CliContext& context, std::optional<CliTrace>& trace)
{
    // No words: the usage goes to stderr and resultDue stays false, since no --json word can be
    // present.
    if (words.empty()) {
        context.err << CliUsage();
        return {kExitUsage, false, false};
    }
    // --version counts only as the sole word; among other words it is left to the verb search and
    // the option parser.
    if (words.size() == 1 && words[0] == "--version") {
        context.out << "quorfwupdate " << kProgramVersion << '\n';
        return {kExitOk, false, false};
    }
    const std::optional<std::size_t> position = CliVerbPosition(words);
    if (!position) {
        // With no verb found, -h or --help gives the general help; anything else is a usage error.
        if (HelpAsked(words)) {
            context.out << CliHelp();
            return {kExitOk, false, false};
        }
        context.err << "quorfwupdate: no command given\n" << CliUsage();
        return {kExitUsage, false, true};
    }
    const std::string& name = words[*position];
    if (name == "help") {
        // help [COMMAND]: the first word after it that is not an option.
        const std::vector<std::string> after(words.begin() + static_cast<std::ptrdiff_t>(*position) + 1, words.end());
        // CliVerbPosition is reused on the words after "help", so options between help and the
        // topic are skipped the same way.
        const std::optional<std::size_t> topic = CliVerbPosition(after);
        if (!topic) {
            context.out << CliHelp();
            return {kExitOk, false, false};
        }
        if (const CliVerb* verb = FindCliVerb(after[*topic])) {
            context.out << CliVerbHelp(*verb);
            return {kExitOk, false, false};
        }
        context.err << "quorfwupdate help: unknown command: " << after[*topic] << '\n' << CliUsage();
        return {kExitUsage, false, true};
    }
    const CliVerb* verb = FindCliVerb(name);
    if (verb == nullptr) {
        context.err << "quorfwupdate: unknown command: " << name << '\n' << CliUsage();
        return {kExitUsage, false, true};
    }
    // A verb's help is answered before parsing, so "update --help --bogus" shows the help rather
    // than an option error.
    if (HelpAsked(words)) {
        context.out << CliVerbHelp(*verb);
        return {kExitOk, false, false};
    }
    std::vector<std::string> rest(words.begin(), words.end());
    // The verb word is removed so the parser sees only options and operands, in their order.
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(*position));
    const CliParseResult parsed = ParseCliArguments(rest, verb->options);
    if (!parsed.arguments) {
        context.err << "quorfwupdate " << verb->name << ": " << parsed.error << "\n"
                    << "usage: quorfwupdate " << verb->synopsis << "\n"
                    << "(quorfwupdate " << verb->name << " --help lists the options)\n";
        return {kExitUsage, false, true};
    }
    const CliArguments& arguments = *parsed.arguments;
    // The trace is made only after parsing succeeds, so only runs that got this far log an exit
    // status line.
    trace.emplace(context.clock, context.run, arguments.verbose);
    if (arguments.log) {
        if (const std::string refusal = trace->OpenLog(*arguments.log); !refusal.empty()) {
            context.err << "quorfwupdate " << verb->name << ": --log: " << refusal << '\n';
            return {kExitUsage, false, true};
        }
    }
    // The full command line, the verb included, opens the log, so a file read later shows what was
    // run.
    std::string commandLine = "quorfwupdate";
    for (const std::string& word : words) {
        commandLine += ' ' + word;
    }
    trace->FileLine("run: " + commandLine);
    context.quiet = arguments.quiet;
    // context.trace is set only when the trace is Active, meaning -v or an open log, and is
    // cleared once the verb returns; the object itself stays alive with the caller for the exit
    // status line.
    context.trace = trace->Active() ? &*trace : nullptr;
    const int status = verb->run(arguments, context);
    context.trace = nullptr;
    return {status, true, true};
}

}  // namespace

std::string ResultEventLine(int status, const CliJson& members, const std::string& reason)
{
    // Status kExitUsage with reason R gives ok false, the members, and error {code "usage",
    // message R}; with kExitOk no error member is added.
    CliJson result = CliJson::object();
    result["ok"] = status == kExitOk;
    for (const auto& [key, value] : members.items()) {
        // Any ok or error among the members is skipped, so the values set here are never
        // overwritten.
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
    std::optional<CliTrace> trace;
    // Writes the final status into the log when a trace was made, then passes the status through
    // unchanged.
    const auto traced = [&trace](int exitStatus) {
        if (trace) {
            trace->FileLine("exit status " + std::to_string(exitStatus));
        }
        return exitStatus;
    };
    if (!AsksForJson(words)) {
        const VerbRun run = RunWords(words, context, trace);
        if (!run.ran) {
            return traced(run.status);
        }
        // A closed pipe on stdout ended the printing, never the operation; the status says so.
        context.out.flush();
        return traced(context.run.ExitStatus(run.status, !context.out.good(), context.err));
    }
    // stderr is captured for the whole run so that Reason can find the last explaining line; the
    // optional lets the keeper be removed early.
    std::optional<StderrKeeper> keeper(std::in_place, context.err);
    const VerbRun run = RunWords(words, context, trace);
    const std::string reason = keeper->Reason();
    // The keeper is removed before the result line, giving stderr back its own buffer for the
    // ExitStatus call at the end.
    keeper.reset();
    if (!run.resultDue) {
        return traced(run.status);
    }
    // The status as it will be, but for the output that may yet fail: what decides it
    // (a stop by signal, a log not written) is the result's reason.
    std::ostringstream settling;
    // ExitStatus writes its explanation into a discarded stream and is told the output has not
    // failed, because the result line has not been written yet.
    const int settled = run.ran ? context.run.ExitStatus(run.status, false, settling) : run.status;
    // A reason the verb set in resultError is preferred over what stderr showed.
    std::string why = !context.resultError.empty() ? context.resultError : reason;
    if (settled != run.status) {
        std::string first;
        std::getline(std::istringstream(settling.str()), first);
        // When the run state changed the status, the first line of its explanation becomes the
        // reason, with a leading "quorfwupdate: " (14 characters) removed.
        why = first.rfind("quorfwupdate: ", 0) == 0 ? first.substr(14) : first;
    }
    if (why.empty()) {
        why =
            settled == kExitInterrupted || settled == kExitTerminated ? "stopped by a signal" : "the operation failed";
    }
    context.out << ResultEventLine(settled, context.result, why) << '\n';
    context.out.flush();
    // Settled again now that stdout has been written, with the real output state and with messages
    // going to stderr; a run that never reached the verb keeps its own status.
    return traced(run.ran ? context.run.ExitStatus(run.status, !context.out.good(), context.err) : run.status);
}

}  // namespace quorfw
