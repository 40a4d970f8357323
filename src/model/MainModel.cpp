/*
 * Holds the main window's state and runs at most one bus operation at a time on a worker thread.
 * StartOperation opens the converter, builds a BusSession under sessionMutex_ and hands it to the
 * worker. The worker ends with EndOperation, which closes the transport and drops the session.
 * Busy, SessionProgress and RequestStop read the session under the same mutex, so the window
 * thread can poll or stop a running worker.
 */
#include "model/MainModel.h"

#include <utility>

#include "bus/BusSession.h"
#include "bus/Transport.h"
#include "base/Clock.h"

namespace quorfw {

MainModel::MainModel(Transport& transport, Clock& clock) : transport_(transport), clock_(clock) {}

MainModel::~MainModel()
{
    // A running worker is asked to stop before the join, so destruction does not wait out a whole
    // operation.
    RequestStop();
    worker_.Join();
}

RowCells& MainModel::Cells(int row)
{
    // The unit row lives in the last of the kModuleRowCount + 1 cells. Other rows go through at(),
    // which throws for an index past the array.
    return row == kUnitRow ? cells_.back() : cells_.at(static_cast<std::size_t>(row));
}

const RowCells& MainModel::Cells(int row) const
{
    return row == kUnitRow ? cells_.back() : cells_.at(static_cast<std::size_t>(row));
}

void MainModel::ClearCells()
{
    cells_.fill(RowCells{});
}

int MainModel::SelectedItemData() const
{
    // Returns -1 both with no selection and with an index left over from a longer selector.
    if (selectorIndex < 0 || selectorIndex >= static_cast<int>(selector.size())) {
        return -1;
    }
    return selector[static_cast<std::size_t>(selectorIndex)].itemData;
}

const UpdateFile* MainModel::PackageOfItem(int itemData) const
{
    if (itemData < 0 || itemData >= static_cast<int>(packages.size())) {
        return nullptr;
    }
    return &packages[static_cast<std::size_t>(itemData)];
}

MainModel::StartResult MainModel::StartOperation(bool mode, std::uint32_t ownAddress, Worker worker,
                                                 const std::function<void()>& prepare)
{
    // When the old worker outlasts the wait, it is asked to stop and this start is refused. Its
    // session is left in place.
    if (!worker_.WaitFor(kPreviousWorkerWait)) {
        RequestStop();
        return StartResult::PreviousStillRunning;
    }
    {
        std::lock_guard lock(sessionMutex_);
        session_.reset();
    }
    if (converterIndex < 0 || converterIndex >= static_cast<int>(converters.size())) {
        return StartResult::NoConverter;
    }
    converterFailure.clear();
    // The failure text is cleared first, so a successful open leaves no stale reason behind.
    if (!transport_.Open(converters[static_cast<std::size_t>(converterIndex)], baudRate)) {
        converterFailure = transport_.OpenFailure();
        return StartResult::ConverterNotOpened;
    }

    BusSession* session = nullptr;
    {
        std::lock_guard lock(sessionMutex_);
        // With a seed, each session takes the current value and the seed counts up. Seed 7 gives
        // sessions 7, 8 and 9 over three operations.
        session_ = sessionSeed ? std::make_unique<BusSession>(transport_, clock_, (*sessionSeed)++)
                               : std::make_unique<BusSession>(transport_, clock_);
        session_->link.state.store(kStateOpen);
        session_->link.announcementAddress = 0;
        session_->link.ownAddress = ownAddress;
        session_->progress.store(0);
        session_->observer = busObserver;
        session = session_.get();
    }
    operationMode = mode;
    if (prepare) {
        prepare();
    }
    // The worker receives the session through the captured pointer, not through session_, so it
    // need not take the mutex. The pointer stays valid until EndOperation resets session_.
    const bool started = worker_.Start([this, session, worker = std::move(worker)] { worker(*this, *session); });
    if (!started) {
        // A worker that never started cannot call EndOperation, so the transport and the session
        // are released here.
        EndOperation();
        return StartResult::PreviousStillRunning;
    }
    return StartResult::Started;
}

void MainModel::EndOperation()
{
    // However the run ended, nothing programs any more.
    updateProgramming_.store(false);
    transport_.Close();
    std::lock_guard lock(sessionMutex_);
    session_.reset();
}

bool MainModel::Busy() const
{
    std::lock_guard lock(sessionMutex_);
    return session_ != nullptr;
}

std::uint32_t MainModel::SessionProgress() const
{
    std::lock_guard lock(sessionMutex_);
    // Returns 0 when no session exists.
    return session_ ? session_->progress.load() : 0;
}

void MainModel::RequestStop()
{
    std::lock_guard lock(sessionMutex_);
    if (session_) {
        session_->Close();
    }
}

bool MainModel::WaitForOperation(std::chrono::milliseconds timeout)
{
    return worker_.WaitFor(timeout);
}

void MainModel::WaitForOperation()
{
    worker_.Join();
}

}  // namespace quorfw
