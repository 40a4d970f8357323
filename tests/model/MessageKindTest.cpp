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

}  // namespace
}  // namespace quorfw::test
