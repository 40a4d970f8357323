/*
 * Renders the model's installation for the command line, either as a fixed-width text table or as
 * JSON members, and renders an update estimate. ModuleRows keeps the rows the window would list,
 * as Listed decides. ViewOf merges each row's cells from this run with the displayed installation
 * into one RowView. RowJson and WriteRowText format that same view, so text and JSON show the same
 * values. Selector entries are printed with their index, which --package accepts.
 */
#include "cli/CliOutput.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <string>
#include <vector>

#include "model/GridRows.h"
#include "model/MainModel.h"
#include "model/RunEstimate.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"

namespace quorfw {

namespace {

// One row already decided for output: the address and type are chosen by ViewOf, and empty strings
// mean the value is not known.
struct RowView {
    // For kUnitRow the JSON has no "slot" member and the text prints "unit".
    int row = kUnitRow;
    std::string address;  // empty when not known
    std::optional<std::uint32_t> type;
    std::string version;
    std::string serial;
    std::string name;
    std::string available;
    std::string state;
    std::string stateCode;
    bool offered = false;
    RestartCheck restart = RestartCheck::None;
};

// Eight uppercase hex digits, zero-padded: 0x1A gives "0x0000001A". The result is 10 characters
// plus the terminator, which fits in 16.
std::string HexAddress(std::uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", address);
    return text;
}

// None maps to the empty string; both writers print a word only when the check is not None.
const char* RestartWord(RestartCheck check)
{
    switch (check) {
    case RestartCheck::Verified:
        return "verified";
    case RestartCheck::NotBack:
        return "not-confirmed";
    case RestartCheck::OtherVersion:
        return "other-version";
    case RestartCheck::None:
        break;
    }
    return "";
}

// The row's identity cells were filled in this run and show a station.
bool ShownThisRun(const RowCells& cells)
{
    // A visible identity with neither a serial nor a version does not count as shown.
    return cells.identityVisible && (!cells.identity.serial.empty() || !cells.identity.version.empty());
}

// What the window shows: the rows the scan filled in, also when the run ended before the
// installation was taken over (no package fits), and the rows of the displayed installation.
bool Listed(const MainModel& model, int row)
{
    // The unit row always has a displayed row; a module row is read only below moduleCount.
    const bool displayed = row == kUnitRow || row < model.displayed.moduleCount;
    return ShownThisRun(model.Cells(row)) || (displayed && model.displayed.Row(row).present != 0);
}

RowView ViewOf(const MainModel& model, int row)
{
    const ModuleInfo& info = model.displayed.Row(row);
    const RowCells& cells = model.Cells(row);
    RowView view;
    view.row = row;
    // Every run takes the unit over into the displayed installation, with its type refined
    // by its information block. Module rows are taken over only once a package fits; until
    // then the station the cells were filled from is the one the bus holds now, and the
    // displayed row may still be that of an earlier scan.
    if (row != kUnitRow && ShownThisRun(cells) && cells.address != 0) {
        // An address of 0 in the cells falls back to the displayed row, if that row is present.
        view.address = HexAddress(cells.address);
        view.type = cells.type;
    } else if (info.present != 0) {
        view.address = HexAddress(info.address);
        view.type = info.type;
    }
    // What the grid shows: after an update, what the station reported once it was back.
    view.version = cells.identity.version;
    // The serial falls back to the displayed row's serial; the version does not, so a station that
    // reported no version shows as "-" or "".
    view.serial = cells.identity.serial.empty() ? info.serial : cells.identity.serial;
    view.name = cells.identity.hasName ? cells.identity.name : std::string();
    view.available = cells.available;
    view.state = cells.state;
    view.stateCode = cells.stateCode;
    // A row that is not present in the displayed installation is never marked as offered.
    view.offered = info.present != 0 && model.displayed.UpdateOffered(row);
    view.restart = cells.restartCheck;
    return view;
}

std::vector<RowView> ModuleRows(const MainModel& model)
{
    std::vector<RowView> rows;
    // Module rows are visited in slot order from 0, so the output lists them by slot.
    for (int row = 0; row < kScannedModuleRows; ++row) {
        if (Listed(model, row)) {
            rows.push_back(ViewOf(model, row));
        }
    }
    return rows;
}

CliJson RowJson(const RowView& view)
{
    CliJson json = CliJson::object();
    if (view.row != kUnitRow) {
        json["slot"] = view.row;
    }
    // Unknown values become JSON null for address, type, stateCode and restart; the other strings
    // stay "" when empty.
    json["address"] = view.address.empty() ? CliJson() : CliJson(view.address);
    json["type"] = view.type ? CliJson(*view.type) : CliJson();
    json["version"] = view.version;
    json["serial"] = view.serial;
    json["name"] = view.name;
    json["available"] = view.available;
    json["state"] = view.state;
    json["stateCode"] = view.stateCode.empty() ? CliJson() : CliJson(view.stateCode);
    json["offered"] = view.offered;
    json["restart"] = view.restart != RestartCheck::None ? CliJson(RestartWord(view.restart)) : CliJson();
    return json;
}

void WriteRowText(std::ostream& out, const RowView& view)
{
    // The columns are left-aligned to fixed widths that match the header; a longer value pushes
    // the following columns along. The restart column appears only when a check exists, and the
    // name comes last without padding.
    out << std::left << std::setw(6) << (view.row == kUnitRow ? std::string("unit") : std::to_string(view.row))
        << std::setw(12) << (view.address.empty() ? "-" : view.address) << std::setw(6)
        << (view.type ? std::to_string(*view.type) : std::string("-")) << std::setw(16) << view.serial << std::setw(12)
        << (view.version.empty() ? "-" : view.version) << std::setw(12)
        << (view.available.empty() ? "-" : view.available) << std::setw(8) << (view.offered ? "yes" : "no")
        << std::setw(20) << (view.state.empty() ? "-" : view.state);
    if (view.restart != RestartCheck::None) {
        out << std::setw(15) << RestartWord(view.restart);
    }
    if (!view.name.empty()) {
        out << view.name;
    }
    // std::left persists on the stream, so right alignment is restored for whatever the caller
    // writes next.
    out << std::right << '\n';
}

std::string PackageFile(const MainModel& model, int itemData)
{
    const UpdateFile* package = model.PackageOfItem(itemData);
    // Only the file name is used; the result is empty when the selector item has no package.
    return package != nullptr ? std::filesystem::path(package->GetPath()).filename().string() : std::string();
}

}  // namespace

void WriteInstallationText(std::ostream& out, const MainModel& model)
{
    const bool unitPresent = Listed(model, kUnitRow);
    const std::vector<RowView> modules = ModuleRows(model);
    // The package lines follow even when no station was found.
    if (!unitPresent && modules.empty()) {
        out << "No station found.\n";
    } else {
        out << "slot  address     type  serial          version     available   offer   state\n";
        if (unitPresent) {
            WriteRowText(out, ViewOf(model, kUnitRow));
        }
        for (const RowView& view : modules) {
            WriteRowText(out, view);
        }
    }
    if (model.selector.empty()) {
        out << "No package fits every station found.\n";
        return;
    }
    out << "Packages that fit (selector index, name, file):\n";
    for (std::size_t i = 0; i < model.selector.size(); ++i) {
        const SelectorEntry& entry = model.selector[i];
        // "*" marks the selected entry, for example "  * 0  Title  (a.qup)".
        out << (static_cast<int>(i) == model.selectorIndex ? "  * " : "    ") << i << "  " << entry.text << "  ("
            << PackageFile(model, entry.itemData) << ")\n";
    }
    if (!model.packageDescription.empty()) {
        out << "Selected package: " << model.packageDescription << '\n';
    }
}

void WriteInstallationJson(CliJson& json, const MainModel& model)
{
    json["unit"] = Listed(model, kUnitRow) ? RowJson(ViewOf(model, kUnitRow)) : CliJson();
    CliJson& modules = json["modules"] = CliJson::array();
    for (const RowView& view : ModuleRows(model)) {
        modules.push_back(RowJson(view));
    }
    CliJson& packages = json["packages"] = CliJson::array();
    for (std::size_t i = 0; i < model.selector.size(); ++i) {
        const SelectorEntry& entry = model.selector[i];
        CliJson package = CliJson::object();
        package["index"] = i;
        package["name"] = entry.text;
        package["file"] = PackageFile(model, entry.itemData);
        packages.push_back(std::move(package));
    }
    // A selector index outside the list, such as -1, is written as null.
    const bool selected = model.selectorIndex >= 0 && model.selectorIndex < static_cast<int>(model.selector.size());
    json["selected"] = selected ? CliJson(model.selectorIndex) : CliJson();
}

CliJson EstimateJson(const UpdateEstimate& estimate)
{
    CliJson perStation = CliJson::array();
    for (const StationEstimate& station : estimate.perStation) {
        perStation.push_back({{"row", station.row}, {"serial", station.serial}, {"seconds", station.seconds}});
    }
    return {{"updateSeconds", estimate.updateSeconds},
            {"perStation", perStation},
            {"safetyBackupSeconds", estimate.safetyBackupSeconds}};
}

void WriteEstimateText(std::ostream& out, const UpdateEstimate& estimate)
{
    // The text form leaves out the safety backup time, which the JSON form includes.
    out << FormatUiString(kTextUpdateEstimate, DurationText(estimate.updateSeconds)) << '\n';
    for (const StationEstimate& station : estimate.perStation) {
        out << FormatUiString(kTextStationEstimate, station.serial, DurationText(station.seconds)) << '\n';
    }
}

}  // namespace quorfw
