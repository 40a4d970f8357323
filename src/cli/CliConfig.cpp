/*
 * Lists, reads and writes the few settings a technician may change from the command line, each
 * described by one table row of name, kind and expected form. The verb picks list, get or set by
 * its first word and checks the word count; get and set look the name up ignoring letter case. A
 * set value passes CheckedValue first, which may normalize it, and only then Store, so a refused
 * value writes nothing. The baud rate lives in its own file, the others in the settings store.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/BaudRateFile.h"
#include "base/PackageFolderPath.h"
#include "base/SettingsStore.h"
#include "base/Utf8.h"
#include "cli/CliVerbs.h"
#include "service/ServiceEndpoint.h"

namespace quorfw {

namespace {

// Not a value of the settings store: the rate is the first line of quorFWupdate.ini in the
// working directory, where the window reads it too.
constexpr std::string_view kBaudRateName = "BaudRate";
// Counted in bytes, not characters: a UTF-8 letter such as ü takes two of them.
constexpr std::size_t kMaximumUsernameBytes = 64;

// The kind decides how CurrentValue reads a setting, how CheckedValue tests a new value and where
// Store writes it.
enum class ValueKind { Folder, Text, Host, Switch, Baud };

// The settings a technician changes from the command line.
struct ConfigSetting {
    std::string_view name;
    ValueKind kind;
    std::string_view what;  // what a refused value should have been
};

// The table's order is the order of the list output and of the known names in the unknown-setting
// message.
constexpr ConfigSetting kSettings[] = {
    {kSettingPath, ValueKind::Folder, "an existing folder (empty: the default package folder)"},
    {kSettingUsername, ValueKind::Text, "a name of at most 64 bytes, without control characters"},
    {kSettingServiceHost, ValueKind::Host, "HOST or HOST:PORT (port 1 to 65535)"},
    {kSettingSafetyBackup, ValueKind::Switch, "1 (on) or 0 (off)"},
    {kBaudRateName, ValueKind::Baud, "a rate from 9600 to 4000000"},
};

// Compares byte by byte ignoring letter case; with the four-iterator std::equal, names of
// different lengths never match.
bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const ConfigSetting* FindSetting(std::string_view name)
{
    const auto found = std::find_if(std::begin(kSettings), std::end(kSettings),
                                    [&](const ConfigSetting& setting) { return SameName(setting.name, name); });
    // The pointer points into the static table, or is null for an unknown name.
    return found != std::end(kSettings) ? &*found : nullptr;
}

// The value in use: the stored one, or what applies when none is stored.
std::string CurrentValue(const ConfigSetting& setting, const CliContext& context)
{
    switch (setting.kind) {
    case ValueKind::Folder: {
        const std::string path = context.settings.ReadString(kSettingPath, kDefaultPath);
        // An empty stored path means the default package folder, so list and get show that folder
        // rather than nothing.
        return path.empty() ? DefaultPackageFolder(context.env) : path;
    }
    case ValueKind::Text:
        return context.settings.ReadString(kSettingUsername, kDefaultUsername);
    case ValueKind::Host: {
        const ServiceEndpoint endpoint = ServiceEndpointFromSettings(context.settings);
        // The default port is left out, so the shown text has the HOST or HOST:PORT form that set
        // accepts back.
        return endpoint.port == kDefaultServicePort ? endpoint.host
                                                    : endpoint.host + ':' + std::to_string(endpoint.port);
    }
    case ValueKind::Switch:
        // Any non-zero stored number shows as 1.
        return std::to_string(context.settings.ReadInt(kSettingSafetyBackup, kDefaultSafetyBackup) != 0 ? 1 : 0);
    case ValueKind::Baud:
        return std::to_string(ReadBaudRateFile(context.baudRateFile));
    }
    return {};
}

// The value as it will be stored, or nullopt when it is refused.
std::optional<std::string> CheckedValue(const ConfigSetting& setting, const std::string& value)
{
    switch (setting.kind) {
    case ValueKind::Folder: {
        // An empty folder is stored as it is and stands for the default folder.
        if (value.empty()) {
            return value;
        }
        // Stored absolute: the window and later runs start in other folders.
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::absolute(value, ec).lexically_normal();
        if (ec || !std::filesystem::is_directory(folder, ec)) {
            return std::nullopt;
        }
        std::string text = folder.string();
        // A trailing slash is added when missing, so e.g. pkgs given in /home/t is stored as
        // /home/t/pkgs/.
        if (text.back() != '/') {
            text += '/';
        }
        return text;
    }
    case ValueKind::Text: {
        // Bytes below 0x20 and DEL count as control characters; bytes of 0x80 and above pass here
        // and are left to the UTF-8 check.
        const bool control = std::any_of(value.begin(), value.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        if (value.size() > kMaximumUsernameBytes || control || !IsValidUtf8(value)) {
            return std::nullopt;
        }
        return value;
    }
    case ValueKind::Host:
        // The text is stored as given once it parses; the parsed endpoint is not kept.
        return ParseServiceEndpoint(value) ? std::optional(value) : std::nullopt;
    case ValueKind::Switch:
        return value == "0" || value == "1" ? std::optional(value) : std::nullopt;
    case ValueKind::Baud:
        return ParseBaudRate(value) ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

// Empty when written, else why not.
std::string Store(const ConfigSetting& setting, const std::string& value, CliContext& context)
{
    bool written = false;
    switch (setting.kind) {
    case ValueKind::Baud:
        // The value was checked before Store, so it parses here; whatever WriteBaudRateFile
        // returns becomes Store's result.
        return WriteBaudRateFile(context.baudRateFile, *ParseBaudRate(value));
    case ValueKind::Switch:
        // The switch is stored as the number 1 or 0, not as text.
        written = context.settings.WriteInt(setting.name, value == "1" ? 1 : 0);
        break;
    default:
        written = context.settings.WriteString(setting.name, value);
        break;
    }
    return written ? std::string() : "the settings store refused the value";
}

std::string Names()
{
    std::string names;
    for (const ConfigSetting& setting : kSettings) {
        names += names.empty() ? "" : ", ";
        names += setting.name;
    }
    return names;
}

}  // namespace

// quorfwupdate config list | get NAME | set NAME VALUE: the settings the window's options
// dialog and quorFWupdate.ini hold, read and written in the same places.
int RunConfigVerb(const CliArguments& arguments, CliContext& context)
{
    const std::vector<std::string>& words = arguments.words;
    const std::string action = words.empty() ? std::string() : words[0];
    // Each action needs an exact word count, e.g. get Path extra has three words instead of two
    // and is a usage error, as is an unknown action, which maps to 0.
    const std::size_t needed = action == "list" ? 1 : action == "get" ? 2 : action == "set" ? 3 : 0;
    if (needed == 0 || words.size() != needed) {
        context.err << "quorfwupdate config: give list, get NAME or set NAME VALUE\n"
                    << "usage: quorfwupdate " << FindCliVerb("config")->synopsis << '\n';
        return kExitUsage;
    }
    if (action == "list") {
        for (const ConfigSetting& setting : kSettings) {
            context.out << setting.name << '=' << CurrentValue(setting, context) << '\n';
        }
        return kExitOk;
    }
    const ConfigSetting* setting = FindSetting(words[1]);
    if (setting == nullptr) {
        context.err << "quorfwupdate config: unknown setting " << words[1] << " (known: " << Names() << ")\n";
        return kExitUsage;
    }
    if (action == "get") {
        context.out << CurrentValue(*setting, context) << '\n';
        return kExitOk;
    }
    // A refused value is a usage error; a store that fails after the check is a failed run.
    const std::optional<std::string> value = CheckedValue(*setting, words[2]);
    if (!value) {
        context.err << "quorfwupdate config: " << setting->name << " \"" << words[2] << "\" refused: it needs "
                    << setting->what << "; nothing was written\n";
        return kExitUsage;
    }
    if (const std::string failure = Store(*setting, *value, context); !failure.empty()) {
        context.err << "quorfwupdate config: " << setting->name << " not written: " << failure << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace quorfw
