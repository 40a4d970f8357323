#include "model/MessageKind.h"

#include "base/UiStringIds.h"

namespace quorfw {

MessageKind MessageKindOf(std::uint32_t stringId)
{
    switch (stringId) {
    case kMessageOwnText:
    case kTextFileNotWritten:
    // Stations left unverified need the user's attention as a failure does.
    case kTextUpdateNotAllVerified:
    // Nothing can work until the user mends these: a converter, a package folder.
    case kTextConverterNotOpenedRateFromFile:
    case kTextConverterNotOpenedDefaultRate:
    case kTextPackageFolderUnreadable:
        return MessageKind::Error;
    case kTextBackupFailed:
    case kTextRestoreFailed:
    case kTextLogCsvNotCreated:
    // 2166 numbers the restore's format error in older texts; ours say it with 40004.
    case kTextUpdateNotOffered:
    case kTextRestoreConfirm:
    case kTextBackupFileUnreadable:
    case kTextBackupFileRefused:
    case kTextRestoreFailedUnchanged:
    case kTextBackupFileNotCreated:
    case kTextBackupNotVerified:
        return MessageKind::Plain;
    default:
        return MessageKind::Information;
    }
}

bool IsFailedStep(std::uint32_t stringId)
{
    switch (stringId) {
    case kTextBackupFailed:
    case kTextRestoreFailed:
    case kTextLogCsvNotCreated:
    case kTextBackupFileUnreadable:
    case kTextBackupFileRefused:
    case kTextRestoreFailedUnchanged:
    case kTextBackupFileNotCreated:
    case kTextBackupNotVerified:
    case kTextScanFoundNothing:
    case kTextUpdateFailed:
    case kTextInstallationChanged:
    case kTextRestartNotBack:
    case kTextRestartOtherVersion:
    case kTextRestartSettingsLost:
    case kTextWiegandNotConfirmed:
    case kTextNothingSentNoUnit:
    case kTextDeviceFirmwareFailed:
    case kTextDeviceFirmwareNoScanner:
    case kTextDeviceFirmwareNotBack:
    case kTextDeviceFirmwareOtherVersion:
        return true;
    default:
        // "The control unit does not answer; scanning the bus" is a step on the way, no failure.
        // The restore's question and "not offered" share the plain look, yet report no failure.
        return MessageKindOf(stringId) == MessageKind::Error;
    }
}

}  // namespace quorfw
