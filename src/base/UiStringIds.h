#pragma once

#include <cstdint>

namespace quorfw {

// String ids of the main window and the scan-and-update operation.
inline constexpr std::uint32_t kTextConverterLabel = 2104;
inline constexpr std::uint32_t kTextSerialColumn = 2106;
inline constexpr std::uint32_t kTextVersionColumn = 2107;
inline constexpr std::uint32_t kTextAvailableColumn = 2108;
inline constexpr std::uint32_t kTextUpdateColumn = 2109;
inline constexpr std::uint32_t kTextCloseWhileRunning = 2113;
inline constexpr std::uint32_t kTextScanStart = 2130;
inline constexpr std::uint32_t kTextNoUnitAnswer = 2131;
inline constexpr std::uint32_t kTextScanFoundStation = 2132;
inline constexpr std::uint32_t kTextScanFoundNothing = 2133;
inline constexpr std::uint32_t kTextModuleVersions = 2134;  // serial, installed, package version
inline constexpr std::uint32_t kTextUnitVersions = 2135;    // serial, installed, package version
inline constexpr std::uint32_t kTextUnitUpdateStart = 2137;
inline constexpr std::uint32_t kTextUnitUpdated = 2138;  // version
inline constexpr std::uint32_t kTextUpdateFailed = 2139;
inline constexpr std::uint32_t kTextModuleUpdateStart = 2141;  // step number
inline constexpr std::uint32_t kTextModuleUpdated = 2142;      // version
inline constexpr std::uint32_t kTextUpdateDone = 2144;
inline constexpr std::uint32_t kTextProgramClosed = 2145;
inline constexpr std::uint32_t kTextStepCounter = 2149;  // done, total
inline constexpr std::uint32_t kTextDownloadReminder = 2153;
inline constexpr std::uint32_t kTextUpdateFailedMessage = 2157;
inline constexpr std::uint32_t kTextUpdateOffered = 2165;
inline constexpr std::uint32_t kTextUpdateNotOffered = 2166;
inline constexpr std::uint32_t kTextProgramming = 2168;  // serial
inline constexpr std::uint32_t kTextUnitNotice = 2169;
// Column headers of the package lists (version list, device firmware selection): title,
// name, and the version of a section by the module types it serves.
inline constexpr std::uint32_t kTextColumnTitle = 2110;
inline constexpr std::uint32_t kTextColumnName = 2117;
inline constexpr std::uint32_t kTextColumnSection1 = 2118;   // types 1 and 9
inline constexpr std::uint32_t kTextColumnSection0 = 2119;   // type 6
inline constexpr std::uint32_t kTextColumnSection7 = 2160;   // type 3
inline constexpr std::uint32_t kTextColumnSection2 = 2190;   // type 2
inline constexpr std::uint32_t kTextColumnSection3 = 2191;   // type 5, the device firmware
inline constexpr std::uint32_t kTextColumnSection8 = 2200;   // type 8
inline constexpr std::uint32_t kTextColumnSection9 = 2201;   // type 10
inline constexpr std::uint32_t kTextColumnSection10 = 2202;  // type 11
inline constexpr std::uint32_t kTextColumnSection11 = 2203;  // type 12
inline constexpr std::uint32_t kTextColumnSection12 = 2204;  // type 7
// The Wiegand settings dialog: the message of a failed check, then the labels.
inline constexpr std::uint32_t kTextWiegandInvalid = 3100;
inline constexpr std::uint32_t kTextWiegandSerialLabel = 3101;
inline constexpr std::uint32_t kTextWiegandVersionLabel = 3102;
inline constexpr std::uint32_t kTextWiegandOemCodeLengthLabel = 3103;
inline constexpr std::uint32_t kTextWiegandFacilityCodeLengthLabel = 3104;
inline constexpr std::uint32_t kTextWiegandUserIdLengthLabel = 3105;
inline constexpr std::uint32_t kTextWiegandScanner1Label = 3106;  // 3106-3109: scanners 1-4
inline constexpr std::uint32_t kTextWiegandSerialColumn = 3110;
inline constexpr std::uint32_t kTextWiegandFacilityCodeColumn = 3111;
inline constexpr std::uint32_t kTextWiegandProtocolGroup = 3112;
inline constexpr std::uint32_t kTextWiegandOemCodeLabel = 3113;
inline constexpr std::uint32_t kTextWiegandPerScannerRadio = 3114;
inline constexpr std::uint32_t kTextWiegandOk = 3115;
inline constexpr std::uint32_t kTextWiegandCommand = 2171;
inline constexpr std::uint32_t kTextDeviceFirmwareCommand = 2173;
inline constexpr std::uint32_t kTipOptions = 3776;
inline constexpr std::uint32_t kTipVersions = 3777;
inline constexpr std::uint32_t kTipHelp = 3778;
inline constexpr std::uint32_t kTipExit = 3779;
inline constexpr std::uint32_t kTextUpdateConfirm = 3781;
// How a programmed station was found after its restart: serial, version.
inline constexpr std::uint32_t kTextRestartVerified = 40001;
inline constexpr std::uint32_t kTextRestartNotBack = 40002;
inline constexpr std::uint32_t kTextRestartOtherVersion = 40003;
// How the Wiegand write and the device firmware programming ended.
inline constexpr std::uint32_t kTextWiegandWritten = 40020;
inline constexpr std::uint32_t kTextWiegandNotConfirmed = 40021;
inline constexpr std::uint32_t kTextNothingSentNoUnit = 40022;
inline constexpr std::uint32_t kTextDeviceFirmwareProgrammed = 40023;  // version
inline constexpr std::uint32_t kTextDeviceFirmwareFailed = 40024;      // code
inline constexpr std::uint32_t kTextDeviceFirmwareNoScanner = 40025;
// Serial number, version: back with the new firmware, its saved settings not all taken.
inline constexpr std::uint32_t kTextRestartSettingsLost = 40010;
// The update's scan found another installation than the one shown; nothing was programmed.
inline constexpr std::uint32_t kTextInstallationChanged = 40011;
// How an update run ended when not every programmed station is verified: the number of
// those stations, then their list (40201/40202 entries joined by ", ").
inline constexpr std::uint32_t kTextUpdateNotAllVerified = 40200;      // count, list
inline constexpr std::uint32_t kTextOutcomeEntryNotConfirmed = 40201;  // serial
inline constexpr std::uint32_t kTextOutcomeEntryOtherVersion = 40202;  // serial, version reported
// The update-state cell after the restart check.
inline constexpr std::uint32_t kTextStateVerified = 40203;
inline constexpr std::uint32_t kTextStateNotConfirmed = 40204;
inline constexpr std::uint32_t kTextStateOtherVersion = 40205;  // version reported
// Update with no row offered: nothing is started.
inline constexpr std::uint32_t kTextNothingToUpdate = 40206;
inline constexpr std::uint32_t kTextWindowCaption = 40100;  // the main window's caption

// String ids of the options dialog and the end of a download run.
inline constexpr std::uint32_t kTextOptionsOk = 2111;
inline constexpr std::uint32_t kTextProgramUpdated = 2112;
inline constexpr std::uint32_t kTextProductLineA = 2123;
inline constexpr std::uint32_t kTextProductLineB = 2125;
inline constexpr std::uint32_t kTextOptionsTitle = 2126;
inline constexpr std::uint32_t kTextProductLines = 2127;
inline constexpr std::uint32_t kTextPackagesDownloaded = 2146;
inline constexpr std::uint32_t kTextNoNewPackages = 2147;
inline constexpr std::uint32_t kTextShowOptionsAtStart = 2148;
inline constexpr std::uint32_t kTextServiceUnreachable = 2154;
inline constexpr std::uint32_t kTextProductLineC = 2156;
inline constexpr std::uint32_t kTextProductLineE = 2159;
inline constexpr std::uint32_t kTextProductLineH = 2170;
inline constexpr std::uint32_t kTextProductLineD = 2999;
// A new program version left to the system's package manager; one that could not be
// installed; downloads that failed and were not kept.
inline constexpr std::uint32_t kTextProgramLeftToPackageManager = 40400;
inline constexpr std::uint32_t kTextProgramNotInstalled = 40401;
inline constexpr std::uint32_t kTextDownloadsFailed = 40402;
inline constexpr std::uint32_t kTextProductLineG = 3000;
// OK waits: a download left going by Cancel has not ended yet.
inline constexpr std::uint32_t kTextDownloadStillRunning = 40170;
// String ids of backup, restore and the access-log export.
inline constexpr std::uint32_t kTextBackupFailed = 2192;
inline constexpr std::uint32_t kTextRestoreFailed = 2193;
inline constexpr std::uint32_t kTextOpenBackupTitle = 2194;
inline constexpr std::uint32_t kTextSaveBackupTitle = 2195;
inline constexpr std::uint32_t kTextExportLogTitle = 2196;
inline constexpr std::uint32_t kTextBackupSaved = 2197;
inline constexpr std::uint32_t kTextRestoreDone = 2198;  // users, templates 0-9, 10-14, 15-19
inline constexpr std::uint32_t kTextLogCsvNotCreated = 2199;
// Event texts of the access log by event code: '0'-'4', '6', '8', '9', 'A'-'D'.
inline constexpr std::uint32_t kTextLogEvent0 = 3001;
inline constexpr std::uint32_t kTextLogEvent1 = 3002;
inline constexpr std::uint32_t kTextLogEvent2 = 3003;
inline constexpr std::uint32_t kTextLogEvent3 = 3004;
inline constexpr std::uint32_t kTextLogEvent4 = 3005;
inline constexpr std::uint32_t kTextLogEvent6 = 3006;
inline constexpr std::uint32_t kTextLogEvent8 = 3007;
inline constexpr std::uint32_t kTextLogEvent9 = 3008;
inline constexpr std::uint32_t kTextLogEventA = 3009;
inline constexpr std::uint32_t kTextLogEventB = 3010;
inline constexpr std::uint32_t kTextLogEventC = 3011;
inline constexpr std::uint32_t kTextLogEventD = 3012;
// The nine column titles of the access-log CSV file, in column order.
inline constexpr std::uint32_t kTextLogCsvFirstColumn = 3050;
inline constexpr std::uint32_t kTextLogCsvLastColumn = 3058;
inline constexpr std::uint32_t kTextRestoreConfirm = 3782;
inline constexpr std::uint32_t kTextBackupFileUnreadable = 40004;
inline constexpr std::uint32_t kTextBackupFileNotCreated = 40005;
inline constexpr std::uint32_t kTextBackupNotVerified = 40006;
// Shown below 3782 before a restore writes: file format, users, templates, then the unit's
// users now (40302: the unit's users could not be read).
inline constexpr std::uint32_t kTextRestoreFileAndUnit = 40301;
inline constexpr std::uint32_t kTextRestoreFileUnitUnknown = 40302;
// Update log and status: the package folder (path) holds no packages; it cannot be read
// (path, OS error).
inline constexpr std::uint32_t kTextPackageFolderEmpty = 40303;
inline constexpr std::uint32_t kTextPackageFolderUnreadable = 40304;
// Status and message: the chosen converter did not open (converter, baud rate, the
// baud-rate file the rate was read from, the converter's reason); 40311: the rate is the
// default; 40312: the reason when the converter gives none.
inline constexpr std::uint32_t kTextConverterNotOpenedRateFromFile = 40310;
inline constexpr std::uint32_t kTextConverterNotOpenedDefaultRate = 40311;
inline constexpr std::uint32_t kTextConverterGivesNoReason = 40312;
// Status text: a command found an operation running that did not stop when told to.
inline constexpr std::uint32_t kTextOperationNotStopped = 40007;
// Honest outcomes of the window's commands (40250-40299).
// Backup, restore or export pressed while an update programs: stop it?
inline constexpr std::uint32_t kTextStopUpdateQuestion = 40250;
// Scan or another bus command with no converter connected or chosen.
inline constexpr std::uint32_t kTextNoConverter = 40251;
// A restore that ended before anything was written: a refused file, or any other failure.
inline constexpr std::uint32_t kTextBackupFileRefused = 40252;
inline constexpr std::uint32_t kTextRestoreFailedUnchanged = 40253;
// Device firmware: the question before programming (serial, current version, new version),
// and the scanner after its restart: not back (version), another version (reported, programmed).
inline constexpr std::uint32_t kTextDeviceFirmwareConfirm = 40254;
inline constexpr std::uint32_t kTextDeviceFirmwareNotBack = 40255;
inline constexpr std::uint32_t kTextDeviceFirmwareOtherVersion = 40256;
// Status texts: a download left running in the background has ended.
inline constexpr std::uint32_t kTextBackgroundDownloadNew = 40257;
inline constexpr std::uint32_t kTextBackgroundDownloadNothing = 40258;
inline constexpr std::uint32_t kTextBackgroundDownloadUnreachable = 40259;
// The start-up reminder when no search has been made yet.
inline constexpr std::uint32_t kTextNoSearchYet = 40260;
// Status texts of the scan (stations found) and of the restart wait (stations, seconds
// left; stations back, stations programmed).
inline constexpr std::uint32_t kTextScanReading = 40261;
inline constexpr std::uint32_t kTextScanEnded = 40262;
inline constexpr std::uint32_t kTextRestartWait = 40263;
inline constexpr std::uint32_t kTextRestartWaitEnded = 40264;
// The site book cannot be written, was set aside damaged, or is of a newer program.
inline constexpr std::uint32_t kTextSiteBookNotWritten = 40500;
inline constexpr std::uint32_t kTextSiteBookSetAside = 40501;
inline constexpr std::uint32_t kTextSiteBookNewer = 40502;
// The service report of a visit: headings, columns, outcomes and the footer.
inline constexpr std::uint32_t kTextReportTitle = 40520;
inline constexpr std::uint32_t kTextReportInstallation = 40521;
inline constexpr std::uint32_t kTextReportUnit = 40522;
inline constexpr std::uint32_t kTextReportModule = 40523;
inline constexpr std::uint32_t kTextReportStation = 40524;
inline constexpr std::uint32_t kTextReportSerial = 40525;
inline constexpr std::uint32_t kTextReportType = 40526;
inline constexpr std::uint32_t kTextReportName = 40527;
inline constexpr std::uint32_t kTextReportVersionBefore = 40528;
inline constexpr std::uint32_t kTextReportVersionAfter = 40529;
inline constexpr std::uint32_t kTextReportOutcome = 40530;
inline constexpr std::uint32_t kTextReportUpdates = 40531;
inline constexpr std::uint32_t kTextReportStationVerified = 40532;
inline constexpr std::uint32_t kTextReportStationNotConfirmed = 40533;
inline constexpr std::uint32_t kTextReportStationOtherVersion = 40534;
inline constexpr std::uint32_t kTextReportBackups = 40535;
inline constexpr std::uint32_t kTextReportFile = 40536;
inline constexpr std::uint32_t kTextReportSha256 = 40537;
inline constexpr std::uint32_t kTextReportUsers = 40538;
inline constexpr std::uint32_t kTextReportTemplates = 40539;
inline constexpr std::uint32_t kTextReportWiegand = 40540;
inline constexpr std::uint32_t kTextReportSetting = 40541;
inline constexpr std::uint32_t kTextReportBefore = 40542;
inline constexpr std::uint32_t kTextReportAfter = 40543;
inline constexpr std::uint32_t kTextReportAcknowledged = 40544;
inline constexpr std::uint32_t kTextReportNotAcknowledged = 40545;
inline constexpr std::uint32_t kTextReportOemCodeLength = 40546;
inline constexpr std::uint32_t kTextReportOemCode = 40547;
inline constexpr std::uint32_t kTextReportFacilityCodeLength = 40548;
inline constexpr std::uint32_t kTextReportUserIdLength = 40549;
inline constexpr std::uint32_t kTextReportFacilityCode = 40550;
inline constexpr std::uint32_t kTextReportScannerCodes = 40551;
inline constexpr std::uint32_t kTextReportTechnician = 40552;
inline constexpr std::uint32_t kTextReportDate = 40553;
inline constexpr std::uint32_t kTextReportProgramVersion = 40554;
inline constexpr std::uint32_t kTextReportOperations = 40555;
inline constexpr std::uint32_t kTextReportTime = 40556;
inline constexpr std::uint32_t kTextReportOperation = 40557;
inline constexpr std::uint32_t kTextReportKindScan = 40558;
inline constexpr std::uint32_t kTextReportKindUpdate = 40559;
inline constexpr std::uint32_t kTextReportKindBackup = 40560;
inline constexpr std::uint32_t kTextReportKindExport = 40561;
inline constexpr std::uint32_t kTextReportKindRestore = 40562;
inline constexpr std::uint32_t kTextReportKindWiegand = 40563;
inline constexpr std::uint32_t kTextReportKindDeviceFirmware = 40564;
inline constexpr std::uint32_t kTextReportKindDownload = 40565;
inline constexpr std::uint32_t kTextReportOperationVerified = 40566;
inline constexpr std::uint32_t kTextReportOperationFailed = 40567;
inline constexpr std::uint32_t kTextReportOperationStopped = 40568;
inline constexpr std::uint32_t kTextReportWritten = 40569;
inline constexpr std::uint32_t kTextReportNone = 40570;
// Update-log entry: a signal stopped a bus operation (signal name, where it was).
inline constexpr std::uint32_t kTextStoppedBySignal = 40350;
// Status text and message: a log, report or trace file could not be written (the reason).
inline constexpr std::uint32_t kTextFileNotWritten = 40351;
// Window: the live log pane, the welcome of a fresh installation, the start-up check for
// new packages, packages dropped on the window.
inline constexpr std::uint32_t kTextLogPaneTitle = 40950;
inline constexpr std::uint32_t kTextWelcome = 40951;  // package folder
inline constexpr std::uint32_t kTextWelcomeChooseFolder = 40952;
inline constexpr std::uint32_t kTextWelcomeLater = 40953;
inline constexpr std::uint32_t kTextChooseFolderTitle = 40954;
inline constexpr std::uint32_t kTextStartupCheckRunning = 40955;
inline constexpr std::uint32_t kTextStartupCheckNew = 40956;
inline constexpr std::uint32_t kTextStartupCheckNothing = 40957;
inline constexpr std::uint32_t kTextStartupCheckUnreachable = 40958;
inline constexpr std::uint32_t kTextDropCopied = 40959;          // file name
inline constexpr std::uint32_t kTextDropNotAPackageFile = 40960;  // file name
inline constexpr std::uint32_t kTextDropUnreadable = 40961;       // file name
inline constexpr std::uint32_t kTextDropDamaged = 40962;          // file name
inline constexpr std::uint32_t kTextDropAlreadyThere = 40963;     // file name
inline constexpr std::uint32_t kTextDropReplace = 40964;          // file name
inline constexpr std::uint32_t kTextDropKeptExisting = 40965;     // file name
inline constexpr std::uint32_t kTextDropNotWritten = 40966;       // file name, reason
inline constexpr std::uint32_t kTextDropNotAllCopied = 40967;
inline constexpr std::uint32_t kTextDropCopiedCount = 40968;  // count
// Not a string id: the message is a fixed text of the program's own.
inline constexpr std::uint32_t kMessageOwnText = 0;
// Window chrome and package dialogs.
inline constexpr std::uint32_t kTextVersionListTitle = 40153;
inline constexpr std::uint32_t kTextPackageInfoTitle = 40154;
inline constexpr std::uint32_t kTextInfoButton = 40155;
// The estimate of an operation (%s: a duration such as "3 min 40 s").
inline constexpr std::uint32_t kTextUpdateEstimate = 40600;   // duration
inline constexpr std::uint32_t kTextTimeLeft = 40601;         // duration
inline constexpr std::uint32_t kTextBackupEstimate = 40602;   // duration
inline constexpr std::uint32_t kTextRestoreEstimate = 40603;  // duration
inline constexpr std::uint32_t kTextStationEstimate = 40604;  // serial, duration
// The site book in the window (40700-40749).
inline constexpr std::uint32_t kTextSiteBookButton = 40700;
inline constexpr std::uint32_t kTextSiteBookToolTip = 40701;
inline constexpr std::uint32_t kTextSiteBookTitle = 40702;
inline constexpr std::uint32_t kTextSiteBookFilter = 40703;
inline constexpr std::uint32_t kTextSiteBookUnitSerial = 40704;
inline constexpr std::uint32_t kTextSiteBookUnitType = 40705;
inline constexpr std::uint32_t kTextSiteBookLastSeen = 40706;
inline constexpr std::uint32_t kTextSiteBookChanges = 40707;
inline constexpr std::uint32_t kTextSiteBookReportButton = 40708;
inline constexpr std::uint32_t kTextSiteBookShowBackup = 40709;
inline constexpr std::uint32_t kTextSiteBookConverterOnly = 40710;  // converter id
inline constexpr std::uint32_t kTextSiteBookUnreadable = 40711;     // file, reason
inline constexpr std::uint32_t kTextSiteBookReportSave = 40712;
inline constexpr std::uint32_t kTextSiteBookReportFiles = 40713;
inline constexpr std::uint32_t kTextSiteBookReportFailed = 40714;  // file, reason
inline constexpr std::uint32_t kTextSiteBookUsers = 40715;         // file name, users
inline constexpr std::uint32_t kTextLastServicedBy = 40716;        // local date and time, technician
inline constexpr std::uint32_t kTextLastServiced = 40717;          // local date and time
// Update-log entry: the scan found an installation that no package fits (package folder).
inline constexpr std::uint32_t kTextNoPackageFits = 40718;
// The toolbar's tool tips are 40141-40152 for the twelve of old, in toolbar order
// (model/ToolbarCommands.h); later commands bring their own.
// The service visit: its toolbar button, the question before its update and its end.
inline constexpr std::uint32_t kTextServiceVisitButton = 40800;
inline constexpr std::uint32_t kTextServiceVisitToolTip = 40801;
inline constexpr std::uint32_t kTextServiceVisitQuestion = 40802;     // plan lines, estimate line
inline constexpr std::uint32_t kTextServiceVisitPlanLine = 40803;     // name, serial, from, to
inline constexpr std::uint32_t kTextServiceVisitVerified = 40804;     // report file
inline constexpr std::uint32_t kTextServiceVisitNothingToDo = 40805;  // report file
inline constexpr std::uint32_t kTextServiceVisitFailed = 40806;       // report file
inline constexpr std::uint32_t kTextServiceVisitNoReport = 40807;     // why
inline constexpr std::uint32_t kTextServiceVisitEndedEarly = 40808;
// The safety backup before an update or a restore, and the restore that knows its file
// (40750-40799).
inline constexpr std::uint32_t kTextSafetyBackupOption = 40750;
inline constexpr std::uint32_t kTextSafetyBackupStart = 40751;   // file
inline constexpr std::uint32_t kTextSafetyBackupTaken = 40752;   // file, users, templates
inline constexpr std::uint32_t kTextSafetyBackupFailed = 40753;  // reason
inline constexpr std::uint32_t kTextSafetyBackupGoOn = 40754;
inline constexpr std::uint32_t kTextSafetyBackupNoStore = 40755;
inline constexpr std::uint32_t kTextRestoreFileKnown = 40756;              // unit, when, users, templates
inline constexpr std::uint32_t kTextRestoreFileChanged = 40757;            // file, recorded, now
inline constexpr std::uint32_t kTextRestoreOtherUnit = 40758;              // file's unit, connected unit
inline constexpr std::uint32_t kTextRestoreNewestChoice = 40759;           // unit, when
inline constexpr std::uint32_t kTextSafetyBackupFolderNotCreated = 40760;  // folder, reason
// The command line's questions before it writes to the installation, and its refusal
// without a terminal to ask at.
inline constexpr std::uint32_t kTextCliNeedsYes = 40875;
inline constexpr std::uint32_t kTextCliAskUpdate = 40876;          // count, unit serial, package file, stations
inline constexpr std::uint32_t kTextCliAskWiegand = 40877;         // unit serial, settings
inline constexpr std::uint32_t kTextCliAskDeviceFirmware = 40878;  // title, version, scanner serial
inline constexpr std::uint32_t kTextCliAskRestore = 40879;         // file
// The toolbar's tool tips are 40141-40152, in toolbar order (ui/ToolbarCommands.h).
inline constexpr std::uint32_t kTextHelpFailed = 61703;

// The window for a working day: the grid's station kinds and name column, the simulation.
inline constexpr std::uint32_t kTextModuleNameColumn = 40900;
inline constexpr std::uint32_t kTextStationControlUnit = 40901;
inline constexpr std::uint32_t kTextStationFingerScanner = 40902;
inline constexpr std::uint32_t kTextStationKeypad = 40903;
inline constexpr std::uint32_t kTextStationOtherReader = 40904;
inline constexpr std::uint32_t kTextStationUnitTip = 40905;    // kind, address
inline constexpr std::uint32_t kTextStationModuleTip = 40906;  // kind, address, slot
inline constexpr std::uint32_t kTextSimulationBanner = 40907;
inline constexpr std::uint32_t kTextSimulationCaption = 40908;  // the window's caption

}  // namespace quorfw
