/*
 * Reads a control unit's Wiegand settings and, when setting options are given, changes and writes
 * them. Blank option values are refused before CliOperation::Prepare opens a converter. A scan
 * then fills the model, and the unit must be present and of type kUnitTypeWiegand. Without setting
 * options the scanned settings are only reported. Otherwise ApplyOptions feeds the values into a
 * WiegandForm in the dialog's order, Accept checks them, consent and the question follow, and
 * StartWiegand writes. The helpers name a refused field three ways for the error: as an option, as
 * a JSON key and as the text that was typed.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "operations/ScanUpdateOperation.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "cli/CliJson.h"
#include "cli/CliOperation.h"
#include "cli/CliQuestion.h"
#include "cli/CliVerbs.h"
#include "bus/DeviceTypes.h"
#include "model/MainCommands.h"
#include "operations/WiegandOperation.h"
#include "model/WiegandForm.h"
#include "model/WiegandSettings.h"
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

using Json = CliJson;

// Label texts end with a colon in the dialog; so do they here.
std::string Label(std::uint32_t id)
{
    return LoadUiString(id);
}

// How the command line names an edit: by the option that sets it.
std::string OptionOfField(const WiegandFieldRef& ref)
{
    // The command line counts scanners from 1, so ref.scanner 0 becomes "--scanner 1". The string
    // is built before the switch even when the field is not a scanner field.
    const std::string scanner = "--scanner " + std::to_string(ref.scanner + 1);
    switch (ref.field) {
    case WiegandField::OemCodeLength:
        return "--oem-length";
    case WiegandField::OemCode:
        return "--oem-code";
    case WiegandField::FacilityCodeLength:
        return "--facility-length";
    case WiegandField::UserIdLength:
        return "--user-id-length";
    case WiegandField::FacilityCode:
        return "--facility-code";
    case WiegandField::ScannerSerial:
        return scanner + " (serial number)";
    case WiegandField::ScannerFacilityCode:
        return scanner + " (facility code)";
    }
    // Reached only for a field value none of the cases lists; the caller then prints an empty
    // option name.
    return {};
}

// The same edit as the settings' JSON names it.
std::string KeyOfField(const WiegandFieldRef& ref)
{
    // Unlike OptionOfField, the index stays 0-based here, matching the "scanners" array of
    // SettingsJson: scanner 0 is "scanners[0].serial" here and "--scanner 1" there.
    switch (ref.field) {
    case WiegandField::OemCodeLength:
        return "oemCodeLength";
    case WiegandField::OemCode:
        return "oemCode";
    case WiegandField::FacilityCodeLength:
        return "facilityCodeLength";
    case WiegandField::UserIdLength:
        return "userIdLength";
    case WiegandField::FacilityCode:
        return "facilityCode";
    case WiegandField::ScannerSerial:
        return "scanners[" + std::to_string(ref.scanner) + "].serial";
    case WiegandField::ScannerFacilityCode:
        return "scanners[" + std::to_string(ref.scanner) + "].facilityCode";
    }
    return {};
}

// The refused field's text as it stands in the form's edits, quoted back to the user. The scanner
// arrays use at(), so an index beyond them throws std::out_of_range rather than reading past the
// end.
std::string TextOfField(const WiegandEdits& edits, const WiegandFieldRef& ref)
{
    switch (ref.field) {
    case WiegandField::OemCodeLength:
        return edits.oemCodeLength;
    case WiegandField::OemCode:
        return edits.oemCode;
    case WiegandField::FacilityCodeLength:
        return edits.facilityCodeLength;
    case WiegandField::UserIdLength:
        return edits.userIdLength;
    case WiegandField::FacilityCode:
        return edits.facilityCode;
    case WiegandField::ScannerSerial:
        return edits.scannerSerial.at(ref.scanner);
    case WiegandField::ScannerFacilityCode:
        return edits.scannerFacilityCode.at(ref.scanner);
    }
    return {};
}

// The keys match KeyOfField, so an "invalid.field" value can be found in this object. "scanners"
// always has kWiegandScanners entries, including those whose serial is empty.
Json SettingsJson(const WiegandSettings& s)
{
    Json scanners = Json::array();
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        scanners.push_back({{"serial", s.scannerSerial[i]}, {"facilityCode", s.scannerFacilityCode[i]}});
    }
    return {{"oemCodeLength", s.oemCodeLength},
            {"oemCode", s.oemCode},
            {"facilityCodeLength", s.facilityCodeLength},
            {"userIdLength", s.userIdLength},
            {"facilityCode", s.facilityCode},
            {"totalBits", TotalFrameBits(s.totalBits)},
            {"scanners", scanners}};
}

// The length and code members are printed through int{}, so a narrow integer type comes out as a
// number, not as a character.
void WriteSettingsText(std::ostream& out, const WiegandSettings& s)
{
    out << Label(kTextWiegandSerialLabel) << ' ' << s.serialNumber << '\n';
    out << Label(kTextWiegandVersionLabel) << ' ' << s.unitVersionText << '\n';
    out << Label(kTextWiegandOemCodeLengthLabel) << ' ' << int{s.oemCodeLength} << '\n';
    out << Label(kTextWiegandOemCodeLabel) << ' ' << int{s.oemCode} << '\n';
    out << Label(kTextWiegandFacilityCodeLengthLabel) << ' ' << int{s.facilityCodeLength} << '\n';
    out << Label(kTextWiegandUserIdLengthLabel) << ' ' << int{s.userIdLength} << '\n';
    out << "Total frame length: " << TotalFrameLengthText(s.totalBits) << '\n';
    out << Label(kTextWiegandProtocolGroup) << ": ";
    // In single-code mode only the one facility code is printed. In per-scanner mode each scanner
    // slot gets a line, with "-" for an empty serial.
    if (!s.PerScannerMode()) {
        out << "one facility code\n  FacilityCode: " << s.facilityCode << '\n';
        return;
    }
    out << Label(kTextWiegandPerScannerRadio) << '\n';
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        // The label of scanner i is kTextWiegandScanner1Label + i, so the four scanner label ids
        // must be consecutive.
        out << "  " << Label(kTextWiegandScanner1Label + static_cast<std::uint32_t>(i)) << ' ';
        if (s.scannerSerial[i].empty()) {
            out << "-\n";
        } else {
            out << s.scannerSerial[i] << "  " << Label(kTextWiegandFacilityCodeColumn) << ' '
                << s.scannerFacilityCode[i] << '\n';
        }
    }
}

// The setting options applied to the form as a user would type them into the dialog:
// lengths first, then the OEM code, then the mode with its codes. A usage error is
// returned as its message.
std::optional<std::string> ApplyOptions(const std::vector<CliSetting>& settings, WiegandForm& form)
{
    // First pass: each length option is applied at once, in the order given, with its Edited call
    // as if typed into the dialog. The codes are only remembered and applied after all lengths,
    // which they depend on.
    const CliSetting* oemCode = nullptr;
    const CliSetting* facilityCode = nullptr;
    std::vector<const CliSetting*> scanners;
    for (const CliSetting& setting : settings) {
        if (setting.name == "oem-length") {
            form.edits.oemCodeLength = setting.value;
            form.OemCodeLengthEdited();
        } else if (setting.name == "facility-length") {
            form.edits.facilityCodeLength = setting.value;
            form.FacilityCodeLengthEdited();
        } else if (setting.name == "user-id-length") {
            form.edits.userIdLength = setting.value;
            form.UserIdLengthEdited();
        } else if (setting.name == "oem-code") {
            // A repeated --oem-code or --facility-code keeps only the last one given, because the
            // pointer is overwritten.
            oemCode = &setting;
        } else if (setting.name == "facility-code") {
            facilityCode = &setting;
        } else if (setting.name == "scanner") {
            scanners.push_back(&setting);
        }
    }
    if (oemCode != nullptr) {
        // Checked after every length was applied, so "--oem-length 0 --oem-code 5" is refused in
        // either order.
        if (!form.OemCodeEnabled()) {
            return "--oem-code: the OEM code length is 0, so there is no OEM code to set";
        }
        form.edits.oemCode = oemCode->value;
    }
    // The exclusion is checked before either mode is selected, so a refused pair leaves the form's
    // mode as scanned.
    if (facilityCode != nullptr && !scanners.empty()) {
        return "--facility-code (one code for all) and --scanner (a code per finger scanner) exclude each other";
    }
    if (facilityCode != nullptr) {
        form.SelectMode(false);
        form.edits.facilityCode = facilityCode->value;
    }
    if (scanners.empty()) {
        return std::nullopt;
    }
    // Per-scanner mode clears every serial and code first: a scanner not named on the command line
    // ends up empty, not with its scanned value.
    form.SelectMode(true);
    form.edits.scannerSerial.fill({});
    form.edits.scannerFacilityCode.fill({});
    // Marks each K already given, so that a second "--scanner K" is refused.
    std::array<bool, kWiegandScanners> named{};
    for (const CliSetting* scanner : scanners) {
        const std::string& value = scanner->value;
        const std::size_t equals = value.find('=');
        const std::string number = value.substr(0, equals);
        // The number is everything before the first '=' and must be one digit from 1 to 4.
        // "2=9123:45" gives k 1, while "12=9123:45" is refused because its number has two
        // characters.
        if (equals == std::string::npos || number.size() != 1 || number[0] < '1' || number[0] > '4') {
            return "--scanner needs K=SERIAL:CODE with K from 1 to 4: " + value;
        }
        const auto k = static_cast<std::size_t>(number[0] - '1');
        if (named[k]) {
            return "--scanner " + number + " is given twice";
        }
        named[k] = true;
        const std::string rest = value.substr(equals + 1);
        // The last colon splits serial from code, so a serial may contain colons: "1=a:b:7" gives
        // serial "a:b" and code "7".
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            return "--scanner needs K=SERIAL:CODE (the facility code after a colon): " + value;
        }
        form.edits.scannerSerial[k] = rest.substr(0, colon);
        form.edits.scannerFacilityCode[k] = rest.substr(colon + 1);
    }
    return std::nullopt;
}

// True for an empty text and for one made only of spaces and tabs.
bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// The dialog reads an empty edit as 0; on the command line an empty value is a mistake
// (`--facility-code ''` from an unset variable), refused before the converter is opened.
std::optional<std::string> EmptyValue(const std::vector<CliSetting>& settings)
{
    for (const CliSetting& setting : settings) {
        if (setting.name != "scanner") {
            if (Blank(setting.value)) {
                return "--" + setting.name + ": the value is empty; a number is needed.";
            }
            continue;
        }
        // Scanner values without '=' or ':', or with the last ':' before '=' (as in "1:2=3"), are
        // let through here. ApplyOptions refuses them after the scan.
        const std::size_t equals = setting.value.find('=');
        const std::size_t colon = setting.value.rfind(':');
        if (equals == std::string::npos || colon == std::string::npos || colon < equals) {
            continue;  // the form's own message follows once the unit was read
        }
        const std::string option = "--scanner " + setting.value.substr(0, equals);
        // The serial lies between '=' and the last ':'. "3=9001:" has serial "9001" and an empty
        // code, so it is refused for the facility code.
        if (Blank(setting.value.substr(equals + 1, colon - equals - 1))) {
            return option + ": the serial number is empty.";
        }
        if (Blank(setting.value.substr(colon + 1))) {
            return option + ": the facility code is empty; a number is needed.";
        }
    }
    return std::nullopt;
}

// The settings to be written, in short, for the question before writing.
std::string SettingsSummary(const WiegandSettings& s)
{
    // With OEM length 8, OEM code 12, facility code length 8 and user id length 16, the text
    // starts "OEM 8/12, facility code length 8, user id length 16, " followed by the frame length
    // text.
    std::string text = "OEM " + std::to_string(int{s.oemCodeLength}) + "/" + std::to_string(int{s.oemCode}) +
                       ", facility code length " + std::to_string(int{s.facilityCodeLength}) + ", user id length " +
                       std::to_string(int{s.userIdLength}) + ", " + TotalFrameLengthText(s.totalBits);
    if (!s.PerScannerMode()) {
        return text + ", facility code " + std::to_string(s.facilityCode);
    }
    for (std::size_t i = 0; i < kWiegandScanners; ++i) {
        // Scanners with an empty serial are left out of the summary.
        if (!s.scannerSerial[i].empty()) {
            text += ", " + s.scannerSerial[i] + ":" + std::to_string(s.scannerFacilityCode[i]);
        }
    }
    return text;
}

Json UnitJson(const MainModel& model)
{
    return {{"serial", model.displayed.unit.serial},
            {"version", VersionText(model.displayed.unit.version)},
            {"type", model.displayed.unit.type}};
}

}  // namespace

// quorfwupdate wiegand: the unit's Wiegand settings as the last scan read them; with
// setting options, those settings changed, checked as the dialog checks them, and written.
int RunWiegandVerb(const CliArguments& arguments, CliContext& context)
{
    // Runs before Prepare, so a blank value never opens the converter.
    if (const auto empty = EmptyValue(arguments.settings)) {
        context.err << "quorfwupdate wiegand: " << *empty << " Nothing was sent.\n";
        return kExitUsage;
    }
    int exitCode = kExitOk;
    CliHost::Options hostOptions;
    hostOptions.json = arguments.json;
    hostOptions.terminal = context.terminal;
    // On failure Prepare returns nothing and leaves the status to return in exitCode.
    auto operation = CliOperation::Prepare(arguments, context, hostOptions, exitCode);
    if (!operation) {
        return exitCode;
    }
    MainModel& model = operation->model();
    CliHost& host = operation->host();
    // As in the window, the settings come from the unit the scan read, also when the scan
    // counts as failed because no package fits the installation.
    (void)operation->RunToEnd(StartScan(model, host));
    // With no unit present, the result carries the converter and "written": false but no "unit"
    // member.
    if (model.displayed.unit.present == 0) {
        context.err << "quorfwupdate wiegand: no control unit was found (see the update log for the details); nothing "
                       "was sent\n";
        context.result = {{"converter", operation->converter()}, {"written", false}};
        return kExitFailed;
    }
    // A unit of another type is a usage error, and no result members are set for it.
    if (model.displayed.unit.type != kUnitTypeWiegand) {
        context.err << "quorfwupdate wiegand: the control unit " << model.displayed.unit.serial << " is of type "
                    << model.displayed.unit.type << "; only control units of type " << kUnitTypeWiegand
                    << " have Wiegand settings. Nothing was sent.\n";
        return kExitUsage;
    }

    const WiegandSettings scanned = WiegandSettingsFromUnit(model.displayed);
    // Without setting options the verb only reports the scanned settings and exits with kExitOk.
    if (arguments.settings.empty()) {
        context.result = {{"converter", operation->converter()},
                          {"unit", UnitJson(model)},
                          {"written", false},
                          {"settings", SettingsJson(scanned)}};
        if (!arguments.json) {
            context.out << "Converter " << operation->converter() << '\n';
            WriteSettingsText(context.out, scanned);
        }
        return kExitOk;
    }

    // The form starts from the scanned settings, so every value not given as an option keeps what
    // the unit holds.
    WiegandForm form(scanned);
    if (const auto usage = ApplyOptions(arguments.settings, form)) {
        context.err << "quorfwupdate wiegand: " << *usage << '\n';
        return kExitUsage;
    }
    // Accept yields the refused field when the edited values do not pass the dialog's checks. The
    // JSON result then names it by string id, key, option and typed value.
    if (const auto failed = form.Accept()) {
        const std::string message = LoadUiString(kTextWiegandInvalid);
        const std::string text = TextOfField(form.edits, *failed);
        context.err << message << '\n' << "quorfwupdate wiegand: ";
        // In per-scanner mode the single facility code is not typed by the user, so the message
        // blames its length instead.
        if (failed->field == WiegandField::FacilityCode && form.PerScannerMode()) {
            // The one facility code is 0 then: only its length can be what is refused.
            context.err << "--facility-length: \"" << form.edits.facilityCodeLength
                        << "\" leaves no room for a facility code.";
        } else {
            context.err << OptionOfField(*failed) << ": \"" << text << "\" is not accepted.";
        }
        context.err << " Nothing was sent.\n";
        context.result = {{"converter", operation->converter()},
                          {"written", false},
                          {"invalid",
                           {{"id", kTextWiegandInvalid},
                            {"text", message},
                            {"field", KeyOfField(*failed)},
                            {"option", OptionOfField(*failed)},
                            {"value", text}}}};
        return kExitUsage;
    }

    // Availability is checked only after the values, so a mistyped value is reported first.
    if (!CanEditWiegand(model)) {
        context.err << "quorfwupdate wiegand: the Wiegand command is not available now\n";
        return kExitFailed;
    }
    // Checked once the values were: a mistyped value is told as such, not as a missing --yes.
    if (const int refused = RefuseWithoutConsent("wiegand", arguments, context, {}); refused != kExitOk) {
        return refused;
    }
    // The question shows the unit's serial and SettingsSummary of exactly the settings that will
    // be sent.
    if (!AskBeforeWriting(arguments, context,
                          FormatUiString(kTextCliAskWiegand, model.displayed.unit.serial,
                                         SettingsSummary(form.Settings())))) {
        context.err << "quorfwupdate wiegand: not confirmed; nothing was sent.\n";
        return kExitUsage;
    }
    // The settings come from form.Settings(), which holds the validated values rather than the raw
    // edits.
    const bool written = operation->RunToEnd(StartWiegand(model, host, form.Settings()));
    const CliHost::Outcome outcome = host.LastOutcome();
    // What the displayed unit now holds is what was sent (a serial that does not start
    // with '9' was dropped).
    const WiegandSettings sent = WiegandSettingsFromUnit(model.displayed);
    context.result = {{"converter", operation->converter()},
                      {"unit", UnitJson(model)},
                      {"written", written},
                      {"settings", SettingsJson(sent)}};
    // An outcome goes into the result and the text output only when the host reported one. The
    // exit status below ignores it.
    if (outcome.reported) {
        context.result["outcome"] = {{"id", outcome.stringId}, {"text", outcome.text}, {"code", outcome.code}};
    }
    if (!arguments.json) {
        context.out << "Converter " << operation->converter() << '\n';
        WriteSettingsText(context.out, sent);
        if (outcome.reported) {
            context.out << outcome.text << '\n';
        }
        context.out << (written ? "Wiegand settings: written\n" : "Wiegand settings: not written\n");
    }
    // The exit status follows only whether the write ran to its end successfully.
    return written ? kExitOk : kExitFailed;
}

}  // namespace quorfw
