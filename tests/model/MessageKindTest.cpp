#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "model/MessageKind.h"
#include "base/UiStringIds.h"

namespace quorfw::test {
namespace {

TEST(MessageKindTest, UserDataMessagesHaveTheirLooksAndOthersKeepInformation)
{
    const std::pair<std::uint32_t, MessageKind> cases[] = {
        // Outcomes to be glad about.
        {kTextBackupSaved, MessageKind::Information},
        {kTextRestoreDone, MessageKind::Information},
        // "Internal Error: Error opening file ..." is a fixed text of the program's own.
        {kMessageOwnText, MessageKind::Error},
        // Failures, the restore's warning and the checks of our own.
        {kTextBackupFailed, MessageKind::Plain},
        {kTextRestoreFailed, MessageKind::Plain},
        {kTextLogCsvNotCreated, MessageKind::Plain},
        {2166, MessageKind::Plain},
        {kTextRestoreConfirm, MessageKind::Plain},
        {kTextBackupFileUnreadable, MessageKind::Plain},
        {kTextBackupFileNotCreated, MessageKind::Plain},
        {kTextBackupNotVerified, MessageKind::Plain},
        // Scan and update messages look as they always did.
        {kTextUpdateDone, MessageKind::Information},
        {kTextUpdateFailedMessage, MessageKind::Information},
        {kTextDownloadReminder, MessageKind::Information},
        {kTextInstallationChanged, MessageKind::Information},
        // An update that left stations unverified is not told like a success.
        {kTextUpdateNotAllVerified, MessageKind::Error},
        {kTextNothingToUpdate, MessageKind::Information},
        // What blocks every operation is an error, with its reason.
        {kTextConverterNotOpenedRateFromFile, MessageKind::Error},
        {kTextConverterNotOpenedDefaultRate, MessageKind::Error},
        {kTextPackageFolderUnreadable, MessageKind::Error},
        {kTextPackageFolderEmpty, MessageKind::Information},
    };
    for (const auto& [id, kind] : cases) {
        EXPECT_EQ(MessageKindOf(id), kind) << "string id " << id;
    }
}

TEST(MessageKindTest, FailedStepsAreTheLogEntriesThatNeedALook)
{
    const std::pair<std::uint32_t, bool> cases[] = {
        // Steps that went as asked.
        {kTextScanStart, false},
        {kTextUpdateDone, false},
        {kTextRestartVerified, false},
        {kTextWiegandWritten, false},
        {kTextDeviceFirmwareProgrammed, false},
        {kTextBackupSaved, false},
        // A question and a note share the failures' plain look without being one.
        {kTextRestoreConfirm, false},
        {kTextUpdateNotOffered, false},
        // The scan goes on over the bus when the unit does not answer at once.
        {kTextNoUnitAnswer, false},
        // Found, sent or verified less than asked.
        {kTextScanFoundNothing, true},
        {kTextUpdateFailed, true},
        {kTextRestartNotBack, true},
        {kTextRestartOtherVersion, true},
        {kTextInstallationChanged, true},
        {kTextWiegandNotConfirmed, true},
        {kTextDeviceFirmwareNotBack, true},
        {kTextBackupFailed, true},
        {kTextRestoreFailedUnchanged, true},
        // Everything with the error look.
        {kTextUpdateNotAllVerified, true},
        {kTextPackageFolderUnreadable, true},
        {kMessageOwnText, true},
    };
    for (const auto& [id, failed] : cases) {
        EXPECT_EQ(IsFailedStep(id), failed) << "string id " << id;
    }
}

}  // namespace
}  // namespace quorfw::test
