#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorfw {

// Options a verb may accept, as bits.
enum CliOptionBits : unsigned {
    kCliOptionJson = 1u << 0,
    kCliOptionSimulate = 1u << 1,
    kCliOptionFolder = 1u << 2,
    kCliOptionConverter = 1u << 3,
    kCliOptionPackage = 1u << 4,
    kCliOptionYes = 1u << 5,
    // One word that is not an option: the file the verb reads or writes (required).
    kCliOptionFile = 1u << 6,
    kCliOptionService = 1u << 7,
    // The Wiegand setting options: --oem-length, --oem-code, --facility-length,
    // --user-id-length, --facility-code and --scanner (repeatable).
    kCliOptionWiegand = 1u << 10,
    // The history's filters: --since DATE and --kind KIND.
    kCliOptionHistory = 1u << 11,
    // --unit SERIAL: the installation a site-book verb reads.
    kCliOptionUnit = 1u << 12,
    // The service report's --visit DATE, --last and --out FILE.
    kCliOptionReport = 1u << 13,
    // --baud N: the bus rate of this run instead of the one in quorFWupdate.ini.
    kCliOptionBaud = 1u << 20,
    // Words that are not options, in order (config: what to do, the name and the value).
    kCliOptionWords = 1u << 21,
    // -q, -v, --log FILE and -h/--help: every verb takes them.
    kCliOptionCommon = 1u << 22,
    // The service visit's --report FILE.
    kCliOptionVisitReport = 1u << 24,
    // --no-safety-backup: update and restore write without the backup before.
    kCliOptionSafety = 1u << 14,
    // --latest: the restore takes the newest backup of the connected unit instead of FILE.
    kCliOptionLatest = 1u << 15,
};

// One option of the command line: its names, the verbs' bit that admits it and the line
// the help shows. A new option is one more row of CliOptions().
struct CliOption {
    std::string_view name;  // "--json"
    char shortName;         // 'j', or 0 without a short form
    unsigned bit;
    bool takesValue;
    // How the help writes its value: " DIR", or "[=FILE]" for --simulate's optional one.
    std::string_view valueText;
    std::string_view description;
};

// Every option, in the order the help lists them.
[[nodiscard]] std::span<const CliOption> CliOptions();
[[nodiscard]] const CliOption* FindCliOption(std::string_view name);
// An option rather than a word: starts with '-' and is not "-" alone (standard output).
[[nodiscard]] bool IsCliOptionWord(std::string_view word);

// One Wiegand setting option as given: its name without the dashes and its text.
struct CliSetting {
    std::string name;
    std::string value;
};

// The command line after the verb, parsed.
struct CliArguments {
    bool json = false;
    bool simulate = false;
    std::string simulationFile;  // empty: the built-in installation
    std::optional<std::string> folder;
    std::optional<std::string> converter;
    // --package: an index into the list the verb shows (update: the packages that fit, as
    // `scan` lists them; device-firmware: its rows), or a package file name.
    std::optional<int> packageIndex;
    std::optional<std::string> packageFile;
    bool yes = false;
    std::string file;
    // In the order given; the verb reads and checks the values.
    std::vector<CliSetting> settings;
    std::optional<std::string> service;  // HOST or HOST:PORT
    // The history's filters as given; the verb reads and checks them.
    std::optional<std::string> unit;
    std::optional<std::string> since;
    std::optional<std::string> kind;
    // The service report's visit and file as given.
    std::optional<std::string> visit;
    bool last = false;
    std::optional<std::string> out;
    // Said on stderr: -q only the result and errors, -v also every bus step and retry.
    bool quiet = false;
    bool verbose = false;
    // --log FILE: the verbose stream into this file, whatever the terminal shows.
    std::optional<std::string> log;
    std::optional<std::uint32_t> baud;
    bool help = false;
    // The words that are not options (kCliOptionWords), in order.
    std::vector<std::string> words;
    // The service visit's report file as given; without it the visit's report goes into the
    // backup store.
    std::optional<std::string> report;
    bool noSafetyBackup = false;
    bool latest = false;
};

struct CliParseResult {
    std::optional<CliArguments> arguments;
    std::string error;  // why the command line was refused
};

// Parses the words after the verb. "--name VALUE" and "--name=VALUE" are both accepted
// for options with a value; --simulate takes its file only in the "=" form, so that a
// following word is never mistaken for it. Short flags may be joined ("-jy"); "-" is a
// word (standard output), and after "--" every word is one, even when it starts with '-'.
// The common options are always allowed.
[[nodiscard]] CliParseResult ParseCliArguments(const std::vector<std::string>& words, unsigned allowed);

}  // namespace quorfw
