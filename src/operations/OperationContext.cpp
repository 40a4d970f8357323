#include "operations/OperationContext.h"

#include <algorithm>
#include <utility>

#include "model/GridRows.h"
#include "model/MainModel.h"
#include "bus/BusCommandCodes.h"
#include "bus/BusSession.h"
#include "packages/VersionNumber.h"

namespace quorfw {

namespace {

// Byte of a module's information block whose bit 3 says the module has a name to show.
constexpr std::size_t kNameFlagsOffset = 265;
constexpr std::uint8_t kHasNameBit = 0x08;

}  // namespace

OperationContext::OperationContext(MainModel& model, UpdateHost& host, BusSession& session)
    : model(model),
      host(host),
      session(session),
      log_(model.packageFolder, session.clock()),
      report_(model.packageFolder, model.userName)
{
}

void OperationContext::LogText(std::uint32_t id, const std::string& text)
{
    // A log that cannot be written must not stop an update; the user is told instead.
    if (const FileWriteResult written = log_.AppendUpdateLog(text); !written) {
        FileNotWritten(written);
    }
    host.Logged(id, text);
}

void OperationContext::Step(std::uint32_t id)
{
    const std::string text = LoadUiString(id);
    LogText(id, text);
    ShowStatus(text);
}

void OperationContext::ShowStatus(std::string text)
{
    while (text.ends_with('\n')) {
        text.pop_back();
    }
    host.SetStatusText(text);
}

bool OperationContext::Report(const std::string& serialNumber, const std::string& versionText)
{
    const FileWriteResult written = report_.AppendReportLine(serialNumber, versionText);
    if (!written) {
        FileNotWritten(written);
    }
    return written.written;
}

void OperationContext::FileNotWritten(const FileWriteResult& failed)
{
    // A full disk fails every line after the first; the user needs to hear it once.
    if (std::find(toldFailures_.begin(), toldFailures_.end(), failed.failure) != toldFailures_.end()) {
        return;
    }
    toldFailures_.push_back(failed.failure);
    host.FileNotWritten(failed.failure);
}

FileFailureSink OperationContext::FileFailures()
{
    return [this](const FileWriteResult& failed) { FileNotWritten(failed); };
}

void OperationContext::Message(std::uint32_t id)
{
    host.ShowMessage(id, LoadUiString(id));
}

void OperationContext::ReportOutcome(std::uint32_t id, const std::string& text, int code)
{
    // Log texts end with a line break; these texts are also shown, so they carry none.
    LogText(id, text.ends_with('\n') ? text : text + '\n');
    host.ReportOutcome(id, text, code);
}

void OperationContext::ShowRow(int row, bool visible)
{
    RowCells& cells = model.Cells(row);
    if (visible) {
        if (row == kUnitRow) {
            cells.identity.serial = session.unit.serial;
            cells.identity.version = VersionText(session.unit.version);
            cells.identity.hasName = false;
            cells.address = session.unit.address;
            cells.type = session.unit.type;
        } else if (row >= 0 && row < static_cast<int>(BusSession::kModuleSlots)) {
            const ModuleInfo& slot = session.modules[static_cast<std::size_t>(row)];
            cells.identity.serial = slot.serial;
            cells.identity.version = VersionText(slot.version);
            cells.address = slot.address;
            cells.type = slot.type;
            if ((slot.information[kNameFlagsOffset] & kHasNameBit) != 0) {
                cells.identity.hasName = true;
                cells.identity.name = slot.moduleName;
            }
        }
    }
    cells.identityVisible = visible;
    host.ShowRow(row, cells.identity, visible);
}

void OperationContext::End(bool succeeded)
{
    host.SetProgress(0);
    model.lastOperationSucceeded = succeeded;
    model.EndOperation();
    host.OperationEnded(succeeded);
}

MainModel::Worker OperationWorker(UpdateHost& host, std::function<void(OperationContext&)> run)
{
    return [&host, run = std::move(run)](MainModel& model, BusSession& session) {
        OperationContext context(model, host, session);
        run(context);
    };
}

void ResetDisplay(MainModel& model, UpdateHost& host)
{
    model.infoEnabled = false;
    model.packageDescription.clear();
    model.Cells(kUnitRow).identityVisible = false;
    for (int row = 0; row < kScannedModuleRows; ++row) {
        model.Cells(row).identityVisible = false;
    }
    host.ResetDisplay();
}

MainModel::StartResult StartOnUserDataFile(MainModel& model, UpdateHost& host, const std::string& path, bool mode,
                                           void (*run)(OperationContext&))
{
    model.userDataPath = path;
    ResetDisplay(model, host);
    return model.StartOperation(mode, kToolAddress, OperationWorker(host, run));
}

void EndUserDataOperation(OperationContext& context, bool succeeded)
{
    context.model.userData.EmptyUserList();
    context.End(succeeded);
}

}  // namespace quorfw
