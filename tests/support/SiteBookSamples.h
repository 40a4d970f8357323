#pragma once

// Records of each kind for the site book's tests and benchmark, and a look into the book's
// file that goes around the site book (programs including this link SQLite::SQLite3).

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/LocalDateTime.h"
#include "sitebook/SiteBookRecords.h"

namespace quorfw::test {

// An installation of a unit and two modules; `version` is the modules' version.
inline InstallationState SampleInstallation(const std::string& unitSerial, std::uint32_t version = 3000419)
{
    InstallationState state;
    state.stations.push_back({kUnitStationSlot, 0x10000001, 3, unitSerial, 2010005, "", {1, 2, 3, 4}, 500});
    state.stations.push_back({0, 0x30000010, 5, "900001" + unitSerial.substr(0, 4), version, "Door 1", {}, 0});
    state.stations.push_back({1, 0x30000011, 7, "700002" + unitSerial.substr(0, 4), version, "", {9, 0, 0, 1}, 12});
    return state;
}

inline OperationRecord SampleRecord(OperationKind kind, const std::string& unitSerial, std::int64_t startMs)
{
    OperationRecord r;
    r.kind = kind;
    r.startMs = startMs;
    r.endMs = startMs + 4000;
    r.converterId = "sim";
    r.technician = "Tech";
    r.outcome = OperationOutcome::Verified;
    r.programVersion = "1.0.0.1";
    if (kind != OperationKind::Download) {
        r.found = SampleInstallation(unitSerial);
    }
    switch (kind) {
    case OperationKind::Update:
        r.package = PackageRecord{"Unit.QUP", "Unit package", std::string(64, 'a')};
        r.updates = {{0, r.found->stations[1].serial, 5, 3000419, 3000500, StationOutcome::Verified, 61000},
                     {1, r.found->stations[2].serial, 7, 3000419, 3000500, StationOutcome::OtherVersion, 42000}};
        break;
    case OperationKind::Backup:
        r.userDataFile = UserDataFileRecord{"/nowhere/b.bin", std::string(64, 'b'), 4096, 2, 12, 30, 0, {}, {}};
        break;
    case OperationKind::Export:
        r.userDataFile = UserDataFileRecord{"/nowhere/log.csv", std::string(64, 'c'), 900, 0, 0, 0, 77, {}, {}};
        break;
    case OperationKind::Restore:
        r.userDataFile =
            UserDataFileRecord{"/nowhere/b.bin", std::string(64, 'b'), 4096, 2, 0, 0, 0, {12, 20, 8, 2}, {}};
        break;
    case OperationKind::Wiegand:
        r.wiegand =
            WiegandChange{{8, 23, 8, 16, 100, {}}, {8, 23, 8, 16, 200, {"900001000001:7", "900001000002:9"}}, true};
        break;
    case OperationKind::DeviceFirmware:
        r.deviceFirmware = DeviceFirmwareChange{r.found->stations[1].serial, 3000419, "3.1.0.2"};
        break;
    case OperationKind::Download:
        r.download = DownloadRecord{{{"Unit.QUP", "Unit package", std::string(64, 'd')}}, 2, 1, true, false};
        break;
    case OperationKind::Scan:
        break;
    }
    return r;
}

// The moment (UTC milliseconds) a local date and time names ("2026-05-28T18:30"), whatever
// zone the test runs in; 0 for a text that names none.
inline std::int64_t LocalMs(const char* text)
{
    using namespace std::chrono;
    const std::optional<local_seconds> fields = ParseLocalDateTime(text);
    const std::optional<WallClockTime> moment = fields ? FromLocalDateTime(*fields) : std::nullopt;
    return moment ? duration_cast<milliseconds>(moment->time_since_epoch()).count() : 0;
}

// The first column of the first row of a query on the book's file, read past the site book.
inline std::optional<std::string> QueryBook(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

}  // namespace quorfw::test
