/*
 * Turns the words after a verb into a CliArguments record in two passes over kOptions, the one
 * table of options. The first pass only rewrites joined short flags into their long names,
 * tracking "--" and which word is an option's value so that neither is split. The second pass
 * sends plain words to the file or the word list. It checks options against the verb's allowed
 * bits and against repeats, takes each value inline or from the next word, and stores it by the
 * option's bit. Checks across options come last.
 */
#include "cli/CliArguments.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/BaudRateFile.h"

namespace quorfw {

namespace {

// Each row gives the name, short letter, admitting bit, whether a value follows, and the help
// text. --simulate has takesValue false, so its file can only come after '='. --log is the one
// kCliOptionCommon row with a value, which is how the switch tells it apart.
constexpr CliOption kOptions[] = {
    {"--json", 'j', kCliOptionJson, false, "", "print JSON (one event per line) on standard output instead of text"},
    {"--yes", 'y', kCliOptionYes, false, "", "answer the question before writing with yes (needed without a terminal)"},
    {"--quiet", 'q', kCliOptionCommon, false, "", "only the result and errors: no progress on standard error"},
    {"--verbose", 'v', kCliOptionCommon, false, "",
     "also every bus step and retry, with station and command, on standard error"},
    {"--log", 0, kCliOptionCommon, true, " FILE", "append the verbose stream to FILE, whatever -q or -v show"},
    {"--help", 'h', kCliOptionCommon, false, "", "show this help and exit"},
    {"--simulate", 0, kCliOptionSimulate, false, "[=FILE]",
     "add the simulated installation (built in, or described in FILE) as converter \"sim\""},
    {"--converter", 0, kCliOptionConverter, true, " ID", "the bus converter to use (see `quorfwupdate converters`)"},
    {"--baud", 0, kCliOptionBaud, true, " N", "the bus baud rate for this run, instead of quorFWupdate.ini"},
    {"--folder", 0, kCliOptionFolder, true, " DIR", "the package folder, instead of the \"Path\" setting"},
    {"--package", 0, kCliOptionPackage, true, " INDEX|FILE", "the package to use: its number in the list, or its file"},
    {"--oem-length", 0, kCliOptionWiegand, true, " N", "Wiegand: bits of the OEM code"},
    {"--oem-code", 0, kCliOptionWiegand, true, " N", "Wiegand: the OEM code"},
    {"--facility-length", 0, kCliOptionWiegand, true, " N", "Wiegand: bits of the facility code"},
    {"--user-id-length", 0, kCliOptionWiegand, true, " N", "Wiegand: bits of the user id"},
    {"--facility-code", 0, kCliOptionWiegand, true, " N", "Wiegand: one facility code for every scanner"},
    {"--scanner", 0, kCliOptionWiegand, true, " K=SERIAL:CODE",
     "Wiegand: scanner K's serial and facility code (repeatable)"},
    {"--service", 0, kCliOptionService, true, " HOST[:PORT]",
     "the update service, instead of the \"ServiceHost\" setting"},
    {"--unit", 0, kCliOptionUnit, true, " SERIAL", "the installation, by its unit's serial number"},
    {"--since", 0, kCliOptionHistory, true, " DATE", "only entries from DATE (YYYY-MM-DD) on"},
    {"--kind", 0, kCliOptionHistory, true, " KIND", "only entries of this kind (scan, update, backup, ...)"},
    {"--visit", 0, kCliOptionReport, true, " DATE", "the visit of that day (YYYY-MM-DD)"},
    {"--last", 0, kCliOptionReport, false, "", "the last visit"},
    {"--out", 0, kCliOptionReport, true, " FILE", "the report file: .html, or .pdf"},
    {"--report", 0, kCliOptionVisitReport, true, " FILE", "the visit's report file (.pdf or .html) instead of the backup store"},
    {"--no-safety-backup", 0, kCliOptionSafety, false, "", "write without taking the verified safety backup first"},
    {"--latest", 0, kCliOptionLatest, false, "", "restore the newest backup of the connected unit from the backup store"},
};

// Options that may be given more than once.
bool Repeatable(std::string_view name)
{
    // Each repeated --scanner adds one more setting, in order.
    return name == "--scanner";
}

const CliOption* FindShortOption(char name)
{
    for (const CliOption& option : kOptions) {
        // The shortName check keeps rows without a short form, whose letter is 0, from matching.
        if (option.shortName != 0 && option.shortName == name) {
            return &option;
        }
    }
    return nullptr;
}

// Accepts only a non-negative decimal with nothing after it. "3" gives 3, while "3a" (end short of
// the text), "-1" (negative), "" and a number too large for int (error set) give nothing.
std::optional<int> ParseIndex(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

CliParseResult Refuse(std::string message)
{
    return CliParseResult{std::nullopt, std::move(message)};
}

}  // namespace

std::span<const CliOption> CliOptions()
{
    return kOptions;
}

const CliOption* FindCliOption(std::string_view name)
{
    for (const CliOption& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

bool IsCliOptionWord(std::string_view word)
{
    return word.size() > 1 && word[0] == '-';
}

CliParseResult ParseCliArguments(const std::vector<std::string>& input, unsigned allowed)
{
    // The common options are added here, so a verb need not name them in its bits.
    allowed |= kCliOptionCommon;
    // Joined short flags are taken apart first ("-jy" is "-j -y"), each as its long name.
    // A value is left as it is ("--oem-code -5" is the verb's to refuse).
    std::vector<std::string> words;
    bool optionsEnded = false;
    bool valueNext = false;
    for (const std::string& word : input) {
        // A word is copied unchanged after "--", when it is the value of the option just before,
        // when it is not an option word, or when it is a long option; only other dash words are
        // split. valueNext is set only by an exact name that takes a value, so "--baud=9600" does
        // not claim the next word.
        if (optionsEnded || valueNext || !IsCliOptionWord(word) || word.starts_with("--")) {
            const CliOption* option = optionsEnded || valueNext ? nullptr : FindCliOption(word);
            // "--" ends the options only when it is not a value. In "--log --" it is the log file,
            // and the words after it are still read as options.
            optionsEnded = optionsEnded || (!valueNext && word == "--");
            valueNext = option != nullptr && option->takesValue;
            words.push_back(word);
            continue;
        }
        // Every letter after the dash must be a short flag. "-jy" becomes "--json" and "--yes",
        // and "-jx" is refused whole at the 'x'.
        for (std::size_t at = 1; at < word.size(); ++at) {
            const CliOption* option = FindShortOption(word[at]);
            if (option == nullptr) {
                std::string refusal = "unknown option: " + word;
                if ((allowed & (kCliOptionFile | kCliOptionWords)) != 0) {
                    refusal += " (a file whose name starts with '-' goes after --)";
                }
                return Refuse(std::move(refusal));
            }
            words.emplace_back(option->name);
        }
    }

    CliArguments arguments;
    std::vector<std::string_view> seen;
    optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        // The first "--" outside a value switches to plain words and is itself dropped.
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !IsCliOptionWord(word)) {
            // Verbs that take words collect every plain word in order. A file verb takes exactly
            // one non-empty word, and "-" counts as such a word. Any other verb refuses plain
            // words.
            if ((allowed & kCliOptionWords) != 0) {
                arguments.words.emplace_back(word);
                continue;
            }
            if ((allowed & kCliOptionFile) == 0) {
                return Refuse("unknown option: " + std::string(word));
            }
            if (!arguments.file.empty()) {
                return Refuse("more than one file given: " + std::string(word));
            }
            if (word.empty()) {
                return Refuse("the file name is empty");
            }
            arguments.file = std::string(word);
            continue;
        }
        // The name ends at the first '='. "--baud=9600" gives "--baud" with value "9600", and
        // "--json=" gives an empty value that still counts as a value and is refused below.
        const std::size_t equals = word.find('=');
        const std::string_view name = word.substr(0, equals);
        const CliOption* spec = FindCliOption(name);
        if (spec == nullptr || (allowed & spec->bit) == 0) {
            return Refuse("unknown option: " + std::string(word));
        }
        // Short flags were already turned into long names, so "-j --json" counts as given twice.
        if (std::find(seen.begin(), seen.end(), spec->name) != seen.end() && !Repeatable(spec->name)) {
            return Refuse("option given twice: " + std::string(name));
        }
        seen.push_back(spec->name);

        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = std::string(word.substr(equals + 1));
        } else if (spec->takesValue) {
            if (i + 1 >= words.size()) {
                return Refuse("option needs a value: " + std::string(name));
            }
            value = words[++i];
        }

        switch (spec->bit) {
        case kCliOptionJson:
            if (value) {
                return Refuse("option takes no value: --json");
            }
            arguments.json = true;
            break;
        case kCliOptionYes:
            if (value) {
                return Refuse("option takes no value: --yes");
            }
            arguments.yes = true;
            break;
        case kCliOptionCommon:
            // takesValue guarantees a value here; an empty text and "-" are both refused as a
            // file.
            if (spec->takesValue) {  // --log
                if (value->empty() || *value == "-") {
                    return Refuse("--log needs a file (-v shows the same stream on standard error)");
                }
                arguments.log = *value;
                break;
            }
            if (value) {
                return Refuse("option takes no value: " + std::string(spec->name));
            }
            (spec->name == "--quiet"     ? arguments.quiet
             : spec->name == "--verbose" ? arguments.verbose
                                         : arguments.help) = true;
            break;
        case kCliOptionBaud:
            // ParseBaudRate decides which texts are rates, and an empty result is refused with the
            // allowed range.
            arguments.baud = ParseBaudRate(*value);
            if (!arguments.baud) {
                return Refuse("--baud needs a rate from " + std::to_string(kMinimumBaudRate) + " to " +
                              std::to_string(kMaximumBaudRate) + ", not \"" + *value + "\"");
            }
            break;
        case kCliOptionSimulate:
            arguments.simulate = true;
            // Only "--simulate=FILE" brings a value. "--simulate=" with nothing after it is
            // refused, and a bare --simulate keeps the built-in installation.
            if (value) {
                if (value->empty()) {
                    return Refuse("--simulate= needs a file name");
                }
                arguments.simulationFile = *value;
            }
            break;
        case kCliOptionFolder:
            // Options with takesValue always reach the switch with a value, so only the empty text
            // needs checking.
            if (value->empty()) {
                return Refuse("--folder needs a folder name");
            }
            arguments.folder = *value;
            break;
        case kCliOptionConverter:
            if (value->empty()) {
                return Refuse("--converter needs a converter id");
            }
            arguments.converter = *value;
            break;
        case kCliOptionPackage:
            // An index into the list the verb shows, or a package file of the folder.
            arguments.packageIndex = ParseIndex(*value);
            if (!arguments.packageIndex) {
                if (value->empty()) {
                    return Refuse("--package needs an index (0, 1, ...) or a package file name");
                }
                arguments.packageFile = *value;
            }
            break;
        case kCliOptionWiegand:
            // substr(2) drops the dashes, so "--oem-code 7" is stored as oem-code with text 7, in
            // the order given.
            arguments.settings.push_back({std::string(spec->name.substr(2)), *value});
            break;
        case kCliOptionService:
            if (value->empty()) {
                return Refuse("--service needs a host, optionally with :PORT");
            }
            arguments.service = *value;
            break;
        case kCliOptionHistory:
        case kCliOptionUnit:
            // An empty value is refused. The name then picks unit or since, and --kind falls
            // through to kind.
            if (value->empty()) {
                return Refuse(std::string(spec->name) + " needs a value");
            }
            (spec->name == "--unit"    ? arguments.unit
             : spec->name == "--since" ? arguments.since
                                       : arguments.kind) = *value;
            break;
        case kCliOptionReport:
            // --last is the one flag of this group and takes no value; --visit and --out need
            // non-empty text.
            if (spec->name == "--last") {
                if (value) {
                    return Refuse("option takes no value: --last");
                }
                arguments.last = true;
                break;
            }
            if (value->empty()) {
                return Refuse(std::string(spec->name) + " needs a value");
            }
            (spec->name == "--visit" ? arguments.visit : arguments.out) = *value;
            break;
        case kCliOptionVisitReport:
            if (value->empty()) {
                return Refuse("--report needs a file name (.pdf or .html)");
            }
            arguments.report = *value;
            break;
        case kCliOptionSafety:
        case kCliOptionLatest:
            if (value) {
                return Refuse("option takes no value: " + std::string(spec->name));
            }
            (spec->bit == kCliOptionSafety ? arguments.noSafetyBackup : arguments.latest) = true;
            break;
        default:
            break;
        }
    }
    // These checks run only after every word is read, so the order of the options on the command
    // line does not matter.
    if (arguments.quiet && arguments.verbose) {
        return Refuse("--quiet and --verbose contradict each other");
    }
    if (arguments.latest && !arguments.file.empty()) {
        return Refuse("give FILE or --latest, not both");
    }
    // A file verb may go without its file only for --help, or when --latest stands in for it.
    if ((allowed & kCliOptionFile) != 0 && arguments.file.empty() && !arguments.help && !arguments.latest) {
        return Refuse("a file is needed");
    }
    return CliParseResult{arguments, {}};
}

}  // namespace quorfw
