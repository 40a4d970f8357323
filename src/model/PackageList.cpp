/*
 * Connects the model's package list and converter state to the window. It loads the list from the
 * package folder, reacts to a pick in the package selector, and builds the converter texts the
 * user sees. Each function updates the model first and then tells UpdateHost.
 */
#include "model/PackageList.h"

#include <utility>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "model/MainModel.h"
#include "model/PackageAvailability.h"
#include "model/UpdateHost.h"
#include "bus/ConverterHub.h"
#include "packages/PackageFolder.h"

namespace quorfw {

namespace {

// Article number of the bus converter, shown in front of its serial number.
constexpr const char* kConverterArticle = "930105";

}  // namespace

void LoadPackageList(MainModel& model, UpdateHost& host)
{
    PackageFolderRead read = ReadPackageFolder(model.packageFolder);
    // The list is replaced by whatever the read returned, even when it also reports a failure.
    model.packages = std::move(read.packages);
    if (!read.failure.empty()) {
        const std::string text = FormatUiString(kTextPackageFolderUnreadable, model.packageFolder, read.failure);
        host.SetStatusText(text);
        // The same text goes to the status bar and to a message box whose look is chosen by the
        // string id.
        host.ShowMessage(kTextPackageFolderUnreadable, text);
    }
}

void ReloadPackageList(MainModel& model, UpdateHost& host)
{
    // Selector entries hold indices into `packages`, so the selector is emptied first; otherwise
    // its entries could point past the end of the new list.
    model.selector.clear();
    model.selectorIndex = -1;
    host.SetPackageSelector({});
    model.packages.clear();
    LoadPackageList(model, host);
}

void SelectPackageEntry(MainModel& model, UpdateHost& host, int index)
{
    model.selectorIndex = index;
    // Negative item data marks an entry without a package; nothing is decided for it.
    if (model.SelectedItemData() < 0) {
        model.infoEnabled = false;
        host.EnableInfoButton(false);
        return;
    }
    ShowAvailability(model, host, true);
}

const UpdateFile* PackageForInfo(const MainModel& model)
{
    return model.PackageOfItem(model.SelectedItemData());
}

std::string ConverterEntryText(const std::string& converterId)
{
    if (ConverterHub::KindOfId(converterId) == ConverterHub::Kind::Ftdi) {
        // The article number is put directly in front of the id, with no separator.
        return kConverterArticle + converterId;
    }
    return converterId;
}

std::pair<std::uint32_t, std::string> ConverterFailureText(const MainModel& model)
{
    // An index outside the converter list gives an empty converter name in the text.
    const std::string converter =
        model.converterIndex >= 0 && model.converterIndex < static_cast<int>(model.converters.size())
            ? ConverterEntryText(model.converters[static_cast<std::size_t>(model.converterIndex)])
            : std::string();
    const std::string reason =
        model.converterFailure.empty() ? LoadUiString(kTextConverterGivesNoReason) : model.converterFailure;
    // The first member is the string id, which chooses the message's look; the choice depends on
    // whether a source file set the baud rate.
    if (model.baudRateSource.empty()) {
        return {kTextConverterNotOpenedDefaultRate,
                FormatUiString(kTextConverterNotOpenedDefaultRate, converter, model.baudRate, reason)};
    }
    return {kTextConverterNotOpenedRateFromFile, FormatUiString(kTextConverterNotOpenedRateFromFile, converter,
                                                                model.baudRate, model.baudRateSource, reason)};
}

}  // namespace quorfw
