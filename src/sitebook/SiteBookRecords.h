#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorfw {

// What the site book keeps of one operation, as the operations hand it over and as the
// readers get it back. Times are UTC milliseconds since 1970. The site book knows nothing
// of the bus: the operations fill these plain values.

enum class OperationKind { Scan, Update, Backup, Export, Restore, Wiegand, DeviceFirmware, Download };

enum class OperationOutcome { Verified, Failed, Stopped };

// How a programmed station came back.
enum class StationOutcome { Verified, NotConfirmed, OtherVersion };

// The slot of the unit in a state; modules are 0-7.
inline constexpr int kUnitStationSlot = -1;

struct StationState {
    int slot = kUnitStationSlot;
    std::uint32_t address = 0;
    std::uint32_t type = 0;
    std::string serial;
    // Four two-digit decimal groups: 3000419 is 3.0.4.19.
    std::uint32_t version = 0;
    std::string moduleName;
    // The five saved settings: parameters 208, 218, 270 and 256, then 112.
    std::array<std::uint8_t, 4> settingBytes{};
    std::uint32_t settingWord = 0;

    friend bool operator==(const StationState&, const StationState&) = default;
};

// The installation as an operation found it: the unit first, then the modules by slot.
struct InstallationState {
    std::vector<StationState> stations;

    [[nodiscard]] const StationState* Unit() const;
    friend bool operator==(const InstallationState&, const InstallationState&) = default;
};

struct PackageRecord {
    std::string fileName;
    std::string title;
    std::string sha256;

    friend bool operator==(const PackageRecord&, const PackageRecord&) = default;
};

struct StationUpdate {
    int slot = kUnitStationSlot;
    std::string serial;
    std::uint32_t type = 0;
    std::uint32_t versionBefore = 0;
    std::uint32_t versionAfter = 0;
    StationOutcome outcome = StationOutcome::NotConfirmed;
    std::uint32_t transferMs = 0;

    friend bool operator==(const StationUpdate&, const StationUpdate&) = default;
};

// The file of a backup, export or restore and what went into or came out of it.
struct UserDataFileRecord {
    std::string path;
    std::string sha256;  // empty when the file could not be read
    std::uint64_t sizeBytes = 0;
    std::uint32_t format = 0;
    std::uint32_t users = 0;
    std::uint32_t templates = 0;
    std::uint32_t records = 0;
    // Restores: users, and templates in slots 0-9, 10-14 and 15-19.
    std::array<std::uint32_t, 4> restoreCounters{};
    // A safety backup: what it was taken before ("update" or "restore"); empty otherwise.
    std::string takenBefore;

    friend bool operator==(const UserDataFileRecord&, const UserDataFileRecord&) = default;
};

struct WiegandValues {
    std::uint32_t oemCodeLength = 0;
    std::uint32_t oemCode = 0;
    std::uint32_t facilityCodeLength = 0;
    std::uint32_t userIdLength = 0;
    std::uint32_t facilityCode = 0;
    // Per-scanner mode: "SERIAL:CODE" for each scanner entry that is set.
    std::vector<std::string> scanners;

    friend bool operator==(const WiegandValues&, const WiegandValues&) = default;
};

struct WiegandChange {
    WiegandValues before;
    WiegandValues after;
    bool acknowledged = false;

    friend bool operator==(const WiegandChange&, const WiegandChange&) = default;
};

struct DeviceFirmwareChange {
    std::string scannerSerial;
    std::uint32_t versionBefore = 0;
    std::string versionAfter;  // the package's version text

    friend bool operator==(const DeviceFirmwareChange&, const DeviceFirmwareChange&) = default;
};

struct DownloadRecord {
    std::vector<PackageRecord> packages;
    std::uint32_t reportsSent = 0;
    std::uint32_t reportsKept = 0;
    bool programUpdateFound = false;
    bool programUpdateInstalled = false;

    friend bool operator==(const DownloadRecord&, const DownloadRecord&) = default;
};

// One operation, recorded whole or not at all.
struct OperationRecord {
    OperationKind kind = OperationKind::Scan;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string converterId;
    std::string technician;
    OperationOutcome outcome = OperationOutcome::Failed;
    // Failed: the message the user was given (id 0: a text of the program's own).
    std::uint32_t messageId = 0;
    std::string messageText;
    std::string programVersion;

    // The installation is keyed by the unit's serial number; an operation that found no
    // unit is kept under its converter. Downloads belong to no installation.
    std::optional<InstallationState> found;
    std::optional<PackageRecord> package;
    std::vector<StationUpdate> updates;
    std::optional<UserDataFileRecord> userDataFile;
    std::optional<WiegandChange> wiegand;
    std::optional<DeviceFirmwareChange> deviceFirmware;
    std::optional<DownloadRecord> download;

    friend bool operator==(const OperationRecord&, const OperationRecord&) = default;
};

// One entry of the history: the operation, its installation's key and its number.
struct HistoryEntry {
    std::int64_t id = 0;
    std::string unitSerial;  // empty for an installation known by its converter only
    OperationRecord record;
};

struct HistoryFilter {
    std::optional<std::string> unitSerial;
    std::optional<std::int64_t> sinceMs;
    std::optional<OperationKind> kind;
};

// A backup the site book knows of, and whether its file is still there as it was written.
struct BackupOnFile {
    std::int64_t whenMs = 0;
    UserDataFileRecord file;
    bool fileIntact = false;
};

// A verified backup as the book keeps it: the unit it was taken from (empty when the
// installation was known by its converter only), when, and its file.
struct KnownBackup {
    std::string unitSerial;
    std::int64_t whenMs = 0;
    UserDataFileRecord file;
};

// Which backups to look up: those of one unit, or those whose file is at `path` or has
// `sha256`. Every condition given must hold.
struct BackupLookup {
    std::optional<std::string> unitSerial;
    std::optional<std::string> path;
    std::optional<std::string> sha256;
};

// One installation as `installations` lists it.
struct InstallationSummary {
    std::string unitSerial;
    std::string converterId;
    std::uint32_t unitType = 0;
    std::int64_t lastSeenMs = 0;
    // The last state found, with the versions that verified updates since have put in.
    InstallationState current;
    std::optional<HistoryEntry> lastUpdate;
    std::optional<BackupOnFile> lastBackup;
};

// The words of the kinds and outcomes, as stored, printed and taken by --kind.
[[nodiscard]] const char* KindName(OperationKind kind);
[[nodiscard]] std::optional<OperationKind> KindFromName(const std::string& name);
[[nodiscard]] const char* OutcomeName(OperationOutcome outcome);
[[nodiscard]] const char* StationOutcomeName(StationOutcome outcome);

}  // namespace quorfw
