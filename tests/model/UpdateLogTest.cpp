/*
 * Tests for the files written after programming and the version text. The update log gets
 * time-stamped entries, the report queue gets one XML line per programmed device, and the version
 * display reads version lines from the language files. Time comes from a VirtualClock moved by
 * hand, and files go to scratch folders, so each test sees the exact bytes written, including when
 * a folder is missing or a write fails.
 */
#include "model/UpdateLog.h"
#include "serviceformats/UpdateReport.h"
#include "model/VersionDisplay.h"

#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/ProgramVersion.h"
#include "tests/support/ScratchFolder.h"

namespace quorfw {
namespace {

// Parse and convert without checks: a bad text makes value() throw, and the test that called it
// fails.
WallClockTime LocalTime(std::string_view text)
{
    return FromLocalDateTime(ParseLocalDateTime(text).value()).value();
}

TEST(UpdateLog, EntriesAreTimeStampedAndAppendedAsTheyAre)
{
    test::ScratchFolder folder;
    VirtualClock clock(LocalTime("09.12.2024 14:05:33"));
    // Building the log does not create its file; the first append does.
    const UpdateLog log(folder.Path(), clock);
    EXPECT_FALSE(std::filesystem::exists(folder / "UpdateLog.txt"));

    EXPECT_TRUE(log.AppendUpdateLog("Looking for the control unit.\n"));
    // 61 000 ms after 14:05:33 gives 14:06:34 in the next stamp.
    clock.AdvanceMs(61'000);
    EXPECT_TRUE(log.AppendUpdateLog("Zentrale mit Version 2.5.4.0 programmiert.\n"));
    clock.AdvanceMs(1'000);
    // No line break is added, so the next stamp follows straight on the same line.
    EXPECT_TRUE(log.AppendUpdateLog("no line break"));
    // The byte 0xE4 alone is not valid UTF-8 and is written as the replacement character EF BF BD.
    EXPECT_TRUE(log.AppendUpdateLog("Latin-1 \xE4"));
    EXPECT_EQ(folder.Read("UpdateLog.txt"),
              "09.12.2024 14:05:33-Looking for the control unit.\n"
              "09.12.2024 14:06:34-Zentrale mit Version 2.5.4.0 programmiert.\n"
              "09.12.2024 14:06:35-no line break"
              "09.12.2024 14:06:35-Latin-1 \xEF\xBF\xBD");
}

TEST(UpdateLog, AViewShowsTheFileEntryLineByLine)
{
    const WallClockTime time = LocalTime("09.12.2024 14:05:33");
    using Lines = std::vector<std::string>;
    // Splits an entry at CRLF or LF, drops the empty lines at the end and stamps only the first
    // line.
    EXPECT_EQ(LogEntryLines(time, "Looking for the control unit.\n"),
              Lines{"09.12.2024 14:05:33-Looking for the control unit."});
    EXPECT_EQ(LogEntryLines(time, "Two stations\r\nnot back.\r\n\n"),
              (Lines{"09.12.2024 14:05:33-Two stations", "not back."}));
    EXPECT_EQ(LogEntryLines(time, "Latin-1 \xE4"), Lines{"09.12.2024 14:05:33-Latin-1 \xEF\xBF\xBD"});
}

TEST(UpdateLog, MissingFolderIsReportedNotCreated)
{
    test::ScratchFolder folder;
    VirtualClock clock;
    const UpdateLog log(folder / "gone", clock);
    // A missing log folder is reported as a failed append and is not created.
    EXPECT_FALSE(log.AppendUpdateLog("entry\n"));
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

// What a failed write says is what the user is told: the file and the system's reason.
TEST(UpdateLog, AFailedWriteNamesTheFileAndTheReason)
{
    test::ScratchFolder folder;
    VirtualClock clock;
    std::filesystem::create_directories(folder / "full");
    // Writes to /dev/full fail with "No space left on device", which gives a write error without
    // filling a real disk.
    std::filesystem::create_symlink("/dev/full", folder / "full/UpdateLog.txt");
    const struct {
        const char* folder;
        const char* reason;
    } cases[] = {{"gone", "No such file or directory"}, {"full", "No space left on device"}};
    for (const auto& c : cases) {
        const FileWriteResult written = UpdateLog(folder / c.folder, clock).AppendUpdateLog("entry\n");
        EXPECT_FALSE(written);
        // The failure text is "cannot write ", the full file path, ": " and the system's error
        // text.
        EXPECT_EQ(written.failure, "cannot write " + (folder / c.folder / "UpdateLog.txt").string() + ": " + c.reason);
    }
}

TEST(UpdateReport, LineIsOneXmlElementEndingInCrLf)
{
    // The arguments are the namespace, the barcode, the user and the version. The line always ends
    // in CRLF, and empty values still give empty elements.
    EXPECT_EQ(BuildReportLine("http://tempuri.org/", "20050100005678", "Zoë Kovács", "6.4.10.0"),
              "<FirmwareUpdated xmlns=\"http://tempuri.org/\"><barcode>20050100005678</barcode>"
              "<user>Zoë Kovács</user><version>6.4.10.0</version></FirmwareUpdated>\r\n");
    EXPECT_EQ(
        BuildReportLine("urn:x", "1", "", ""),
        "<FirmwareUpdated xmlns=\"urn:x\"><barcode>1</barcode><user></user><version></version></FirmwareUpdated>\r\n");
}

// The line goes to the service as XML and the queue is read line by line: the values may
// break neither.
TEST(UpdateReport, ValuesAreEscaped)
{
    // &, < and > become entities. CR, LF and tab become numeric references, so the queue line
    // stays one line. The control bytes 0x01 and 0x7F are dropped, and the invalid byte 0xFF
    // becomes EF BF BD.
    EXPECT_EQ(BuildReportLine("urn:x", "<barcode>&", "Smith & Sons <Service>\r\nB\x01\x7F\tC", "1.0\xFF"),
              "<FirmwareUpdated xmlns=\"urn:x\"><barcode>&lt;barcode&gt;&amp;</barcode>"
              "<user>Smith &amp; Sons &lt;Service&gt;&#13;&#10;B&#9;C</user>"
              "<version>1.0\xEF\xBF\xBD</version></FirmwareUpdated>\r\n");
}

TEST(UpdateReport, LinesAreQueuedInProgrammingOrder)
{
    test::ScratchFolder folder;
    // The report object fixes the user and the queue's XML namespace; each append adds only the
    // barcode and the version.
    const UpdateReport report(folder.Path(), "tech");
    EXPECT_TRUE(report.AppendReportLine("10030100001234", "2.5.4.0"));
    EXPECT_TRUE(report.AppendReportLine("20050100005678", "6.4.10.0"));
    EXPECT_EQ(folder.Read("UpdateLog-Report.txt"),
              "<FirmwareUpdated xmlns=\"http://tempuri.org/\"><barcode>10030100001234</barcode><user>tech</user>"
              "<version>2.5.4.0</version></FirmwareUpdated>\r\n"
              "<FirmwareUpdated xmlns=\"http://tempuri.org/\"><barcode>20050100005678</barcode><user>tech</user>"
              "<version>6.4.10.0</version></FirmwareUpdated>\r\n");

    // As with the log, a missing folder makes the append fail.
    const UpdateReport nowhere(folder / "gone", "tech");
    EXPECT_FALSE(nowhere.AppendReportLine("10030100001234", "2.5.4.0"));
}

TEST(VersionDisplay, ProgramAndTwoLanguageFiles)
{
    // One CRLF line each for the program, the German file and the English file, in that fixed
    // order.
    EXPECT_EQ(BuildVersionDisplayText("1.0.0.1", "1.0.0.2", "1.0.0.3"),
              "quorfwupdate Version: 1.0.0.1\r\n"
              "quorfwupdateresde.lang Version: 1.0.0.2\r\n"
              "quorfwupdateresen.lang Version: 1.0.0.3\r\n");

    test::ScratchFolder folder;
    // The version is taken from each language file's "#version" first line. The Italian file is
    // not one of the two shown, and the missing German file gives an empty version.
    folder.Write("quorfwupdateresen.lang", "#version 2.4.0.17\n2120\tScan\n");
    folder.Write("quorfwupdateresit.lang", "#version 9.9.9.9\n2120\tCerca\n");
    EXPECT_EQ(VersionDisplayText(folder.Path()), std::string("quorfwupdate Version: ") + kProgramVersion +
                                                     "\r\n"
                                                     "quorfwupdateresde.lang Version: \r\n"
                                                     "quorfwupdateresen.lang Version: 2.4.0.17\r\n");
}

// The build puts the language files where the program looks for them.
TEST(VersionDisplay, BuiltProgramFindsItsLanguageFiles)
{
    // The folder comes from the build as QUORFW_BUILT_LANGUAGE_FOLDER; both built language files
    // are expected to carry 1.0.0.1.
    const std::string text = VersionDisplayText(QUORFW_BUILT_LANGUAGE_FOLDER);
    EXPECT_EQ(text, std::string("quorfwupdate Version: ") + kProgramVersion +
                        "\r\nquorfwupdateresde.lang Version: 1.0.0.1\r\nquorfwupdateresen.lang Version: 1.0.0.1\r\n");
}

}  // namespace
}  // namespace quorfw
