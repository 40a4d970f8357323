/*
 * Gates and starts the device firmware command: the check allows it only while no operation runs
 * and slot 0 shows a device firmware scanner, and the start hands the model a worker that runs
 * DeviceFirmwareWorker.
 */
#include "operations/DeviceFirmwareCommand.h"

#include "operations/DeviceFirmwareWorker.h"
#include "packages/UpdateFile.h"

namespace quorfw {

bool CanProgramDeviceFirmware(const MainModel& model)
{
    return !model.Busy() && IsDeviceFirmwareSerial(model.displayed.modules[kDeviceFirmwareSlot].serial);
}

MainModel::StartResult StartDeviceFirmware(MainModel& model, UpdateHost& host, const UpdateFile& package)
{
    return model.StartOperation(false, MainModel::kOwnAddress,
                                [&host, package](MainModel& m, BusSession& session) {
                                    DeviceFirmwareWorker(m, host, session, package);
                                });
}

}  // namespace quorfw
