#include "sitebook/SiteBook.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "base/Clock.h"
#include "base/Sha256.h"
#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "sitebook/SafetyBackupStore.h"

namespace quorfw {

namespace {

// A reader or writer that finds the book locked by another process waits this long.
constexpr int kBusyTimeoutMs = 5000;

// Migration N brings a book of schema N to schema N + 1; a book is created by running them
// all from schema 0 (an empty file).
constexpr std::array<const char*, SiteBook::kSchemaVersion> kMigrations = {
    R"sql(
CREATE TABLE installation (
    id INTEGER PRIMARY KEY,
    key TEXT NOT NULL UNIQUE,
    unit_serial TEXT,
    converter_id TEXT NOT NULL DEFAULT '',
    unit_type INTEGER NOT NULL DEFAULT 0,
    last_seen_ms INTEGER NOT NULL
);
CREATE INDEX installation_by_unit_serial ON installation(unit_serial);
CREATE TABLE installation_state (
    id INTEGER PRIMARY KEY,
    installation_id INTEGER NOT NULL REFERENCES installation(id),
    fingerprint TEXT NOT NULL,
    UNIQUE (installation_id, fingerprint)
);
CREATE TABLE station (
    state_id INTEGER NOT NULL REFERENCES installation_state(id),
    slot INTEGER NOT NULL,
    address INTEGER NOT NULL,
    type INTEGER NOT NULL,
    serial TEXT NOT NULL,
    version INTEGER NOT NULL,
    module_name TEXT NOT NULL,
    setting_208 INTEGER NOT NULL,
    setting_218 INTEGER NOT NULL,
    setting_270 INTEGER NOT NULL,
    setting_256 INTEGER NOT NULL,
    setting_112 INTEGER NOT NULL,
    PRIMARY KEY (state_id, slot)
) WITHOUT ROWID;
CREATE TABLE operation (
    id INTEGER PRIMARY KEY,
    installation_id INTEGER REFERENCES installation(id),
    kind TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    converter_id TEXT NOT NULL,
    technician TEXT NOT NULL,
    outcome TEXT NOT NULL CHECK (outcome IN ('verified', 'failed', 'stopped')),
    message_id INTEGER NOT NULL,
    message_text TEXT NOT NULL,
    program_version TEXT NOT NULL,
    state_id INTEGER REFERENCES installation_state(id)
);
CREATE INDEX operation_by_installation_time ON operation(installation_id, start_ms);
CREATE INDEX operation_by_time ON operation(start_ms);
CREATE TABLE package (
    operation_id INTEGER PRIMARY KEY REFERENCES operation(id),
    file_name TEXT NOT NULL,
    title TEXT NOT NULL,
    sha256 TEXT NOT NULL
);
CREATE TABLE station_update (
    operation_id INTEGER NOT NULL REFERENCES operation(id),
    slot INTEGER NOT NULL,
    serial TEXT NOT NULL,
    type INTEGER NOT NULL,
    version_before INTEGER NOT NULL,
    version_after INTEGER NOT NULL,
    outcome TEXT NOT NULL CHECK (outcome IN ('verified', 'not-confirmed', 'other-version')),
    transfer_ms INTEGER NOT NULL,
    PRIMARY KEY (operation_id, slot)
) WITHOUT ROWID;
CREATE TABLE user_data_file (
    operation_id INTEGER PRIMARY KEY REFERENCES operation(id),
    path TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    format INTEGER NOT NULL,
    users INTEGER NOT NULL,
    templates INTEGER NOT NULL,
    records INTEGER NOT NULL,
    restored_users INTEGER NOT NULL,
    restored_templates_0_9 INTEGER NOT NULL,
    restored_templates_10_14 INTEGER NOT NULL,
    restored_templates_15_19 INTEGER NOT NULL
);
CREATE TABLE wiegand_change (
    operation_id INTEGER NOT NULL REFERENCES operation(id),
    moment TEXT NOT NULL CHECK (moment IN ('before', 'after')),
    oem_code_length INTEGER NOT NULL,
    oem_code INTEGER NOT NULL,
    facility_code_length INTEGER NOT NULL,
    user_id_length INTEGER NOT NULL,
    facility_code INTEGER NOT NULL,
    scanners TEXT NOT NULL,
    acknowledged INTEGER NOT NULL,
    PRIMARY KEY (operation_id, moment)
) WITHOUT ROWID;
CREATE TABLE device_firmware (
    operation_id INTEGER PRIMARY KEY REFERENCES operation(id),
    scanner_serial TEXT NOT NULL,
    version_before INTEGER NOT NULL,
    version_after TEXT NOT NULL
);
CREATE TABLE download (
    operation_id INTEGER PRIMARY KEY REFERENCES operation(id),
    reports_sent INTEGER NOT NULL,
    reports_kept INTEGER NOT NULL,
    program_update_found INTEGER NOT NULL,
    program_update_installed INTEGER NOT NULL
);
CREATE TABLE download_package (
    operation_id INTEGER NOT NULL REFERENCES operation(id),
    position INTEGER NOT NULL,
    file_name TEXT NOT NULL,
    title TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    PRIMARY KEY (operation_id, position)
) WITHOUT ROWID;
)sql",
    // 2: what a safety backup was taken before; empty for every other file.
    R"sql(
ALTER TABLE user_data_file ADD COLUMN taken_before TEXT NOT NULL DEFAULT '';
CREATE INDEX user_data_file_by_sha256 ON user_data_file(sha256);
)sql",
};

// Extended result codes carry the primary code in their low byte, so masking with 0xFF maps a
// variant such as SQLITE_CORRUPT_VTAB to SQLITE_CORRUPT. Only corrupt and not-a-database count as
// damage; busy, I/O and constraint errors do not.
bool Damaged(int code)
{
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Why a statement failed, with SQLite's words for it.
struct Failure {
    // SQLITE_OK means no failure, so a default Failure{} is what Exec returns on success and what
    // callers test with code != SQLITE_OK.
    int code = SQLITE_OK;
    std::string text;
};

// Must be called right after the failing call, before any other call on db replaces the
// connection's error code and message.
Failure FailureOf(sqlite3* db)
{
    return {sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

// Owns one prepared statement. If prepare fails, stmt_ stays null and the failure is kept. Every
// Bind and Step then does nothing, Step returns false and Failed reports the prepare error, so
// callers check only once after their loop or Run. sqlite3_finalize accepts null, so the
// destructor needs no test.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            failure_ = FailureOf(db);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes are the ?N numbers in the SQL text, starting at 1, not positions in the
    // bind chain.
    Statement& Bind(int index, std::int64_t value)
    {
        if (stmt_ != nullptr) {
            sqlite3_bind_int64(stmt_, index, value);
        }
        return *this;
    }
    Statement& Bind(int index, const std::string& value)
    {
        if (stmt_ != nullptr) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as
            // std::string(KindName(...)) may be bound and destroyed before Step.
            sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& BindNull(int index)
    {
        if (stmt_ != nullptr) {
            sqlite3_bind_null(stmt_, index);
        }
        return *this;
    }
    template <typename T>
    Statement& BindOptional(int index, const std::optional<T>& value)
    {
        // nullopt becomes SQL NULL. For example, a download operation has no installation, so
        // installation_id and state_id are stored as NULL.
        return value ? Bind(index, *value) : BindNull(index);
    }

    // True while there is a row; false at the end or on a failure (see Failed).
    bool Step()
    {
        if (stmt_ == nullptr) {
            return false;
        }
        // Any code other than ROW or DONE is kept as the failure. A later Reset is what clears it.
        const int code = sqlite3_step(stmt_);
        if (code == SQLITE_ROW) {
            return true;
        }
        if (code != SQLITE_DONE) {
            failure_ = FailureOf(db_);
        }
        return false;
    }
    // Runs a statement that returns no rows; true when it went through.
    bool Run()
    {
        // Steps until SQLite reports done. For an upsert with RETURNING, this also drains the
        // returned rows.
        while (Step()) {
        }
        return !Failed();
    }
    // Clearing the bindings matters when the statement is reused in a loop. A parameter left
    // unbound in the next round reads as NULL instead of the previous row's value.
    void Reset()
    {
        if (stmt_ != nullptr) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
            // Reset does nothing when prepare failed, so such a statement stays Failed on every
            // reuse.
            failure_ = {};
        }
    }

    [[nodiscard]] bool Failed() const { return failure_.code != SQLITE_OK; }
    [[nodiscard]] const Failure& failure() const { return failure_; }

    // Column reads are only meaningful after Step has returned true for the current row.
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    // The 64-bit column is cast to 32 bits, so values above UINT32_MAX would wrap.
    std::uint32_t U32(int column) const { return static_cast<std::uint32_t>(sqlite3_column_int64(stmt_, column)); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    // Builds the string from the byte count, so embedded NUL bytes are kept. A NULL column, such
    // as unit_serial of an operation without an installation through the LEFT JOIN, gives an empty
    // string.
    std::string Text(int column) const
    {
        const auto* text = sqlite3_column_text(stmt_, column);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                             static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                               : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    Failure failure_;
};

// sqlite3_exec runs every statement in the text, which is how a migration of several CREATE
// statements is applied in one call. The message SQLite allocates is copied into the Failure
// before sqlite3_free releases it.
Failure Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        Failure failure{sqlite3_extended_errcode(db), message != nullptr ? message : sqlite3_errmsg(db)};
        sqlite3_free(message);
        return failure;
    }
    return {};
}

// Fills failure only when no row comes back. It prefers the statement's own failure and otherwise
// takes the connection's last error.
std::optional<std::int64_t> UserVersion(sqlite3* db, Failure& failure)
{
    Statement read(db, "PRAGMA user_version");
    if (read.Step()) {
        return read.Int(0);
    }
    failure = read.Failed() ? read.failure() : FailureOf(db);
    return std::nullopt;
}

// Brings the book up to kSchemaVersion, each migration in a transaction of its own with the
// version it reaches, so that a migration cut off leaves the book at the version before it.
// Nothing is written to a book of a newer version.
enum class Migration { Done, Newer, Failed };

// Each pass of the loop applies one migration. For example, a book at 0 runs kMigrations[0], sets
// user_version to 1 and commits. The next pass runs kMigrations[1] and reaches 2. The pass after
// that reads kSchemaVersion and returns Done.
Migration Migrate(sqlite3* db, Failure& failure)
{
    for (;;) {
        // IMMEDIATE: two programs opening a new book at once migrate it one after the other.
        if (failure = Exec(db, "BEGIN IMMEDIATE"); failure.code != SQLITE_OK) {
            return Migration::Failed;
        }
        // The version is read inside the IMMEDIATE transaction. A second program that waited for
        // the lock therefore sees the version the first one committed and does not run that
        // migration again.
        const std::optional<std::int64_t> version = UserVersion(db, failure);
        // The >= test also keeps the kMigrations index below the array size, which is
        // kSchemaVersion.
        if (!version || *version >= SiteBook::kSchemaVersion) {
            (void)Exec(db, "ROLLBACK");
            if (!version) {
                return Migration::Failed;
            }
            // Newer here means another program raised the version after OpenFile had checked it.
            return *version > SiteBook::kSchemaVersion ? Migration::Newer : Migration::Done;
        }
        failure = Exec(db, kMigrations[static_cast<std::size_t>(*version)]);
        if (failure.code == SQLITE_OK) {
            const std::string setVersion = "PRAGMA user_version = " + std::to_string(*version + 1);
            failure = Exec(db, setVersion.c_str());
        }
        if (failure.code == SQLITE_OK) {
            failure = Exec(db, "COMMIT");
        }
        if (failure.code != SQLITE_OK) {
            (void)Exec(db, "ROLLBACK");
            return Migration::Failed;
        }
    }
}

// Hashes one line per station, in the order of the vector, of slot, address, type, serial,
// version, module name, the four setting bytes and the setting word. The separators keep slot 1
// with address 23 apart from slot 12 with address 3. The same stations in a different order give a
// different fingerprint.
std::string StateFingerprint(const InstallationState& state)
{
    Sha256 hash;
    for (const StationState& s : state.stations) {
        hash.Update(std::to_string(s.slot) + '|' + std::to_string(s.address) + '|' + std::to_string(s.type) + '|' +
                    s.serial + '|' + std::to_string(s.version) + '|' + s.moduleName + '|' +
                    std::to_string(s.settingBytes[0]) + ',' + std::to_string(s.settingBytes[1]) + ',' +
                    std::to_string(s.settingBytes[2]) + ',' + std::to_string(s.settingBytes[3]) + '|' +
                    std::to_string(s.settingWord) + '\n');
    }
    return DigestHex(hash.Finish());
}

// Joins with commas and no trailing separator: {"A", "B"} becomes "A,B" and an empty list becomes
// "". SplitScanners reverses this for names without commas.
std::string JoinScanners(const std::vector<std::string>& scanners)
{
    std::string joined;
    for (const std::string& scanner : scanners) {
        joined += joined.empty() ? "" : ",";
        joined += scanner;
    }
    return joined;
}

// Splits on commas. For example, "A,B" gives "A" (start 0, comma at 1), then "B" (start 2, no
// comma, end 3). An empty text gives an empty list, and "A," gives only "A" because the loop stops
// once start reaches the size.
std::vector<std::string> SplitScanners(const std::string& joined)
{
    std::vector<std::string> scanners;
    std::size_t start = 0;
    while (start < joined.size()) {
        const std::size_t comma = joined.find(',', start);
        const std::size_t end = comma == std::string::npos ? joined.size() : comma;
        scanners.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return scanners;
}

// Only the three names the CHECK constraint allows can be stored. Any name other than "verified"
// or "stopped" reads as Failed.
OperationOutcome OutcomeFromName(const std::string& name)
{
    if (name == "verified") {
        return OperationOutcome::Verified;
    }
    return name == "stopped" ? OperationOutcome::Stopped : OperationOutcome::Failed;
}

// Any name other than "verified" or "other-version" reads as NotConfirmed.
StationOutcome StationOutcomeFromName(const std::string& name)
{
    if (name == "verified") {
        return StationOutcome::Verified;
    }
    return name == "other-version" ? StationOutcome::OtherVersion : StationOutcome::NotConfirmed;
}

// The writes of one operation, inside the caller's transaction. The first failure ends it.
class RecordWriter {
public:
    explicit RecordWriter(sqlite3* db) : db_(db) {}

    // Writes in dependency order: the installation row, then the state row, then the operation
    // that refers to both, then the detail rows keyed by the new operation id. Download operations
    // skip the first two and store NULL for both references.
    bool Write(const OperationRecord& record)
    {
        std::optional<std::int64_t> installation;
        std::optional<std::int64_t> state;
        if (record.kind != OperationKind::Download) {
            installation = Installation(record);
            if (!installation) {
                return false;
            }
            // A state is kept only when stations were found. A found state with an empty station
            // list leaves state_id NULL, and Current never picks such an operation.
            if (record.found && !record.found->stations.empty()) {
                state = State(*installation, *record.found);
                if (!state) {
                    return false;
                }
            }
        }
        Statement insert(db_,
                         "INSERT INTO operation (installation_id, kind, start_ms, end_ms, converter_id, technician, "
                         "outcome, message_id, message_text, program_version, state_id) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        insert.BindOptional(1, installation)
            .Bind(2, std::string(KindName(record.kind)))
            .Bind(3, record.startMs)
            .Bind(4, record.endMs)
            .Bind(5, record.converterId)
            .Bind(6, record.technician)
            .Bind(7, std::string(OutcomeName(record.outcome)))
            .Bind(8, std::int64_t{record.messageId})
            .Bind(9, record.messageText)
            .Bind(10, record.programVersion)
            .BindOptional(11, state);
        // On failure the caller rolls back, so an installation or state row written just before
        // does not stay behind.
        if (!Check(insert.Run(), insert)) {
            return false;
        }
        // operation.id is an INTEGER PRIMARY KEY and so the rowid. It is read straight after the
        // insert, before any detail insert changes the last rowid.
        const std::int64_t operation = sqlite3_last_insert_rowid(db_);
        return Details(operation, record);
    }

    [[nodiscard]] const Failure& failure() const { return failure_; }

private:
    // Keeps the statement's failure when ok is false and passes ok through, so calls can sit
    // inside an if.
    bool Check(bool ok, const Statement& statement)
    {
        if (!ok) {
            failure_ = statement.failure();
        }
        return ok;
    }

    // An installation is keyed by the unit's serial when the found unit has one, else by the
    // converter, e.g. "unit:" + serial. The same unit reached through another converter thus
    // updates one row and takes the newest converter_id.
    std::optional<std::int64_t> Installation(const OperationRecord& record)
    {
        const StationState* unit = record.found ? record.found->Unit() : nullptr;
        const bool byUnit = unit != nullptr && !unit->serial.empty();
        const std::string key = byUnit ? "unit:" + unit->serial : "converter:" + record.converterId;
        // unit_type keeps its old value when the new one is 0. last_seen_ms only moves forward: a
        // stored 1000 and a record ending at 800 leave 1000.
        Statement upsert(db_,
                         "INSERT INTO installation (key, unit_serial, converter_id, unit_type, last_seen_ms) "
                         "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (key) DO UPDATE SET "
                         "converter_id = excluded.converter_id, "
                         "unit_type = CASE WHEN excluded.unit_type <> 0 THEN excluded.unit_type ELSE unit_type END, "
                         "last_seen_ms = max(last_seen_ms, excluded.last_seen_ms) RETURNING id");
        upsert.Bind(1, key)
            .BindOptional(2, byUnit ? std::optional<std::string>(unit->serial) : std::nullopt)
            .Bind(3, record.converterId)
            .Bind(4, std::int64_t{unit != nullptr ? unit->type : 0})
            .Bind(5, record.endMs);
        // RETURNING gives the id on both the insert and the update path. A step with no row and no
        // error is turned into an explicit failure so the caller can report it.
        if (!upsert.Step()) {
            failure_ = upsert.Failed() ? upsert.failure() : Failure{SQLITE_ERROR, "no installation id"};
            return std::nullopt;
        }
        const std::int64_t id = upsert.Int(0);
        (void)upsert.Run();
        return id;
    }

    // Each distinct state of an installation is kept once.
    std::optional<std::int64_t> State(std::int64_t installation, const InstallationState& found)
    {
        const std::string fingerprint = StateFingerprint(found);
        Statement insert(db_,
                         "INSERT INTO installation_state (installation_id, fingerprint) VALUES (?1, ?2) "
                         "ON CONFLICT DO NOTHING");
        insert.Bind(1, installation).Bind(2, fingerprint);
        if (!Check(insert.Run(), insert)) {
            return std::nullopt;
        }
        const bool added = sqlite3_changes(db_) > 0;
        Statement select(db_, "SELECT id FROM installation_state WHERE installation_id = ?1 AND fingerprint = ?2");
        select.Bind(1, installation).Bind(2, fingerprint);
        if (!select.Step()) {
            failure_ = select.Failed() ? select.failure() : Failure{SQLITE_ERROR, "no state id"};
            return std::nullopt;
        }
        const std::int64_t id = select.Int(0);
        if (!added) {
            return id;
        }
        // The positional VALUES follow the table's column order. Setting bytes 0 to 3 go to
        // setting_208, setting_218, setting_270 and setting_256, and settingWord goes to
        // setting_112. Stations reverses this mapping.
        Statement station(db_, "INSERT INTO station VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        for (const StationState& s : found.stations) {
            station.Reset();
            station.Bind(1, id)
                .Bind(2, std::int64_t{s.slot})
                .Bind(3, std::int64_t{s.address})
                .Bind(4, std::int64_t{s.type})
                .Bind(5, s.serial)
                .Bind(6, std::int64_t{s.version})
                .Bind(7, s.moduleName)
                .Bind(8, std::int64_t{s.settingBytes[0]})
                .Bind(9, std::int64_t{s.settingBytes[1]})
                .Bind(10, std::int64_t{s.settingBytes[2]})
                .Bind(11, std::int64_t{s.settingBytes[3]})
                .Bind(12, std::int64_t{s.settingWord});
            if (!Check(station.Run(), station)) {
                return std::nullopt;
            }
        }
        return id;
    }

    // Each part present in the record goes to its own table, keyed by the operation id, and the
    // first failed insert stops the rest. The positional inserts depend on column order:
    // user_data_file has thirteen columns since taken_before was added last by the second
    // migration.
    bool Details(std::int64_t operation, const OperationRecord& record)
    {
        if (record.package) {
            Statement insert(db_, "INSERT INTO package VALUES (?1, ?2, ?3, ?4)");
            insert.Bind(1, operation)
                .Bind(2, record.package->fileName)
                .Bind(3, record.package->title)
                .Bind(4, record.package->sha256);
            if (!Check(insert.Run(), insert)) {
                return false;
            }
        }
        Statement update(db_, "INSERT INTO station_update VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        // One row per updated station. The (operation_id, slot) key means two updates for the same
        // slot in one record would fail the whole write.
        for (const StationUpdate& u : record.updates) {
            update.Reset();
            update.Bind(1, operation)
                .Bind(2, std::int64_t{u.slot})
                .Bind(3, u.serial)
                .Bind(4, std::int64_t{u.type})
                .Bind(5, std::int64_t{u.versionBefore})
                .Bind(6, std::int64_t{u.versionAfter})
                .Bind(7, std::string(StationOutcomeName(u.outcome)))
                .Bind(8, std::int64_t{u.transferMs});
            if (!Check(update.Run(), update)) {
                return false;
            }
        }
        if (const auto& f = record.userDataFile) {
            Statement insert(
                db_, "INSERT INTO user_data_file VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
            insert.Bind(1, operation)
                .Bind(2, f->path)
                .Bind(3, f->sha256)
                .Bind(4, static_cast<std::int64_t>(f->sizeBytes))
                .Bind(5, std::int64_t{f->format})
                .Bind(6, std::int64_t{f->users})
                .Bind(7, std::int64_t{f->templates})
                .Bind(8, std::int64_t{f->records});
            // The four restore counters go to parameters 9 to 12: restored_users, then the
            // templates of 0 to 9, 10 to 14 and 15 to 19.
            for (int i = 0; i < 4; ++i) {
                insert.Bind(9 + i, std::int64_t{f->restoreCounters[static_cast<std::size_t>(i)]});
            }
            insert.Bind(13, f->takenBefore);
            if (!Check(insert.Run(), insert)) {
                return false;
            }
        }
        if (const auto& w = record.wiegand) {
            Statement insert(db_, "INSERT INTO wiegand_change VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
            // One Wiegand change becomes two rows, "before" and "after", the only moments the
            // CHECK accepts. Both rows carry the same acknowledged flag, and the reader puts the
            // pair back together.
            for (const auto& [moment, values] : {std::pair{"before", &w->before}, std::pair{"after", &w->after}}) {
                insert.Reset();
                insert.Bind(1, operation)
                    .Bind(2, std::string(moment))
                    .Bind(3, std::int64_t{values->oemCodeLength})
                    .Bind(4, std::int64_t{values->oemCode})
                    .Bind(5, std::int64_t{values->facilityCodeLength})
                    .Bind(6, std::int64_t{values->userIdLength})
                    .Bind(7, std::int64_t{values->facilityCode})
                    .Bind(8, JoinScanners(values->scanners))
                    .Bind(9, std::int64_t{w->acknowledged ? 1 : 0});
                if (!Check(insert.Run(), insert)) {
                    return false;
                }
            }
        }
        if (const auto& d = record.deviceFirmware) {
            Statement insert(db_, "INSERT INTO device_firmware VALUES (?1, ?2, ?3, ?4)");
            insert.Bind(1, operation)
                .Bind(2, d->scannerSerial)
                .Bind(3, std::int64_t{d->versionBefore})
                .Bind(4, d->versionAfter);
            if (!Check(insert.Run(), insert)) {
                return false;
            }
        }
        if (const auto& d = record.download) {
            Statement insert(db_, "INSERT INTO download VALUES (?1, ?2, ?3, ?4, ?5)");
            insert.Bind(1, operation)
                .Bind(2, std::int64_t{d->reportsSent})
                .Bind(3, std::int64_t{d->reportsKept})
                .Bind(4, std::int64_t{d->programUpdateFound ? 1 : 0})
                .Bind(5, std::int64_t{d->programUpdateInstalled ? 1 : 0});
            if (!Check(insert.Run(), insert)) {
                return false;
            }
            Statement package(db_, "INSERT INTO download_package VALUES (?1, ?2, ?3, ?4, ?5)");
            // position keeps the order of the packages, and the reader reads them back ORDER BY
            // position.
            for (std::size_t i = 0; i < d->packages.size(); ++i) {
                package.Reset();
                package.Bind(1, operation)
                    .Bind(2, static_cast<std::int64_t>(i))
                    .Bind(3, d->packages[i].fileName)
                    .Bind(4, d->packages[i].title)
                    .Bind(5, d->packages[i].sha256);
                if (!Check(package.Run(), package)) {
                    return false;
                }
            }
        }
        return true;
    }

    sqlite3* db_;
    Failure failure_;
};

// The reads of the history and the installations, on one open book.
class BookReader {
public:
    explicit BookReader(sqlite3* db) : db_(db) {}

    // The parameter numbers stay fixed whatever is asked: unit serial ?1, since ?2, kind ?3. A
    // filter with only a kind gives "WHERE o.kind = ?3 ", and the unused numbers are simply not
    // bound. Rows come newest first, with the higher id first on equal start times.
    std::optional<std::vector<HistoryEntry>> History(const HistoryFilter& filter)
    {
        // Only the conditions asked for, so that the indexes on unit serial and time serve.
        std::string sql = kOperationColumns;
        std::string where;
        const auto condition = [&](const char* text) {
            where += (where.empty() ? "WHERE " : "AND ") + std::string(text);
        };
        if (filter.unitSerial) {
            // The unit serial comes from the LEFT JOIN, so with this condition operations without
            // an installation, such as downloads, never match.
            condition("i.unit_serial = ?1 ");
        }
        if (filter.sinceMs) {
            condition("o.start_ms >= ?2 ");
        }
        if (filter.kind) {
            condition("o.kind = ?3 ");
        }
        sql += where + "ORDER BY o.start_ms DESC, o.id DESC";
        Statement& select = Prepared(sql);
        if (filter.unitSerial) {
            select.Bind(1, *filter.unitSerial);
        }
        if (filter.sinceMs) {
            select.Bind(2, *filter.sinceMs);
        }
        if (filter.kind) {
            select.Bind(3, std::string(KindName(*filter.kind)));
        }
        std::vector<HistoryEntry> entries;
        while (select.Step()) {
            // Entry runs further queries for each row, through other cached statements. Their
            // failures go to failed_ rather than stopping this loop.
            entries.push_back(Entry(select));
        }
        if (select.Failed() || failed_) {
            // A failure of the main select wins. Otherwise the first failure a nested query
            // recorded is reported.
            failure_ = select.Failed() ? select.failure() : failure_;
            return std::nullopt;
        }
        return entries;
    }

    // Lists installations most recently seen first. Each summary gets the current stations, the
    // newest update whatever its outcome, and the newest verified backup with its file checked on
    // disk against the recorded hash.
    std::optional<std::vector<InstallationSummary>> Installations()
    {
        Statement& select = Prepared(
            "SELECT id, unit_serial, converter_id, unit_type, last_seen_ms FROM installation "
            "ORDER BY last_seen_ms DESC, id DESC");
        std::vector<InstallationSummary> list;
        while (select.Step()) {
            InstallationSummary summary;
            const std::int64_t id = select.Int(0);
            summary.unitSerial = select.Text(1);
            summary.converterId = select.Text(2);
            summary.unitType = select.U32(3);
            summary.lastSeenMs = select.Int(4);
            Current(id, summary);
            summary.lastUpdate = Latest(id, "update", false);
            if (auto backup = Latest(id, "backup", true); backup && backup->record.userDataFile) {
                BackupOnFile onFile;
                onFile.whenMs = backup->record.startMs;
                onFile.file = *backup->record.userDataFile;
                const std::optional<std::string> sha = FileSha256Hex(onFile.file.path);
                // The file counts as intact only when a hash could be computed, a hash was
                // recorded, and the two are equal.
                onFile.fileIntact = sha && !onFile.file.sha256.empty() && *sha == onFile.file.sha256;
                summary.lastBackup = std::move(onFile);
            }
            list.push_back(std::move(summary));
        }
        if (select.Failed() || failed_) {
            failure_ = select.Failed() ? select.failure() : failure_;
            return std::nullopt;
        }
        return list;
    }

    // Lists verified backups that have a file record, newest first. The optional filters use the
    // fixed ?1, ?2 and ?3 numbers as in History.
    std::optional<std::vector<KnownBackup>> Backups(const BackupLookup& lookup)
    {
        std::string sql =
            "SELECT o.id, i.unit_serial, o.start_ms FROM operation o JOIN user_data_file f ON f.operation_id = o.id "
            "LEFT JOIN installation i ON i.id = o.installation_id "
            "WHERE o.kind = 'backup' AND o.outcome = 'verified' ";
        if (lookup.unitSerial) {
            sql += "AND i.unit_serial = ?1 ";
        }
        if (lookup.path) {
            sql += "AND f.path = ?2 ";
        }
        if (lookup.sha256) {
            sql += "AND f.sha256 = ?3 ";
        }
        sql += "ORDER BY o.start_ms DESC, o.id DESC";
        Statement& select = Prepared(sql);
        if (lookup.unitSerial) {
            select.Bind(1, *lookup.unitSerial);
        }
        if (lookup.path) {
            select.Bind(2, *lookup.path);
        }
        if (lookup.sha256) {
            select.Bind(3, *lookup.sha256);
        }
        std::vector<std::pair<std::int64_t, KnownBackup>> rows;
        while (select.Step()) {
            KnownBackup backup;
            backup.unitSerial = select.Text(1);
            backup.whenMs = select.Int(2);
            rows.emplace_back(select.Int(0), std::move(backup));
        }
        if (select.Failed()) {
            failure_ = select.failure();
            return std::nullopt;
        }
        std::vector<KnownBackup> backups;
        // The file details are read only after the listing select has finished, one Details call
        // per row. A failure there sets failed_ and is caught below.
        for (auto& [operation, backup] : rows) {
            OperationRecord record;
            Details(operation, record);
            // An operation without a user_data_file row would give a default file record, though
            // the JOIN already requires one.
            backup.file = record.userDataFile.value_or(UserDataFileRecord{});
            backups.push_back(std::move(backup));
        }
        if (failed_) {
            return std::nullopt;
        }
        return backups;
    }

    [[nodiscard]] const Failure& failure() const { return failure_; }

private:
    // The column order here is what Entry reads by index, 0 to 11. The trailing space lets a WHERE
    // clause be appended directly.
    static constexpr const char* kOperationColumns =
        "SELECT o.id, i.unit_serial, o.kind, o.start_ms, o.end_ms, o.converter_id, o.technician, o.outcome, "
        "o.message_id, o.message_text, o.program_version, o.state_id "
        "FROM operation o LEFT JOIN installation i ON i.id = o.installation_id ";

    // Each statement is prepared once per read and reset for its next use.
    Statement& Prepared(const std::string& sql)
    {
        std::unique_ptr<Statement>& statement = statements_[sql];
        if (!statement) {
            statement = std::make_unique<Statement>(db_, sql.c_str());
        } else {
            statement->Reset();
        }
        return *statement;
    }

    // Only the first failure is kept, so the error shown names the query that failed first.
    void Note(const Statement& statement)
    {
        if (statement.Failed() && !failed_) {
            failed_ = true;
            failure_ = statement.failure();
        }
    }

    // The newest operation of a kind at an installation; only verified ones when asked.
    std::optional<HistoryEntry> Latest(std::int64_t installation, const char* kind, bool verifiedOnly)
    {
        // The verified condition changes the SQL text, so the backup and update lookups are cached
        // as separate statements.
        const std::string sql = std::string(kOperationColumns) + "WHERE o.installation_id = ?1 AND o.kind = ?2 " +
                                (verifiedOnly ? "AND o.outcome = 'verified' " : "") +
                                "ORDER BY o.start_ms DESC, o.id DESC LIMIT 1";
        Statement& select = Prepared(sql);
        select.Bind(1, installation).Bind(2, std::string(kind));
        std::optional<HistoryEntry> entry;
        if (select.Step()) {
            // withState is false because the summary fills its stations through Current.
            entry = Entry(select, false);  // the summary has the current state already
        }
        Note(select);
        return entry;
    }

    // The last state found, with the versions verified updates have put in since.
    void Current(std::int64_t installation, InstallationSummary& summary)
    {
        // Backups, exports and restores read the unit only: their states say nothing of the
        // modules.
        Statement& last = Prepared(
            "SELECT state_id, start_ms FROM operation WHERE installation_id = ?1 AND state_id IS NOT "
            "NULL AND kind NOT IN ('backup', 'export', 'restore') ORDER BY start_ms DESC, id DESC "
            "LIMIT 1");
        last.Bind(1, installation);
        // No such operation leaves summary.current as default-constructed. Note still records a
        // failed step.
        if (!last.Step()) {
            Note(last);
            return;
        }
        summary.current = Stations(last.Int(0));
        Statement& updates = Prepared(
            "SELECT u.slot, u.serial, u.version_after FROM station_update u JOIN operation o ON "
            "o.id = u.operation_id WHERE o.installation_id = ?1 AND o.start_ms >= ?2 AND "
            "u.outcome = 'verified' ORDER BY o.start_ms, o.id");
        // last.Int(1) is read after Stations has run its own query. That query uses another
        // statement, so last's row is still current.
        updates.Bind(1, installation).Bind(2, last.Int(1));
        while (updates.Step()) {
            for (StationState& station : summary.current.stations) {
                // An update counts only when both slot and serial match, so a module swapped into
                // the same slot with another serial keeps its found version.
                if (station.slot == updates.Int(0) && station.serial == updates.Text(1)) {
                    station.version = updates.U32(2);
                }
            }
        }
        Note(updates);
    }

    // Stations come back in slot order. Columns 6 to 9 return to settingBytes and column 10 to
    // settingWord, the reverse of the write in State.
    InstallationState Stations(std::int64_t state)
    {
        InstallationState found;
        Statement& select = Prepared(
            "SELECT slot, address, type, serial, version, module_name, setting_208, setting_218, "
            "setting_270, setting_256, setting_112 FROM station WHERE state_id = ?1 ORDER BY slot");
        select.Bind(1, state);
        while (select.Step()) {
            StationState s;
            s.slot = static_cast<int>(select.Int(0));
            s.address = select.U32(1);
            s.type = select.U32(2);
            s.serial = select.Text(3);
            s.version = select.U32(4);
            s.moduleName = select.Text(5);
            for (int i = 0; i < 4; ++i) {
                s.settingBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(select.Int(6 + i));
            }
            s.settingWord = select.U32(10);
            found.stations.push_back(std::move(s));
        }
        Note(select);
        return found;
    }

    // A kind name that KindFromName does not know reads as Scan. withState false skips the station
    // query for callers that do not need it.
    HistoryEntry Entry(const Statement& row, bool withState = true)
    {
        HistoryEntry entry;
        entry.id = row.Int(0);
        entry.unitSerial = row.Text(1);
        OperationRecord& r = entry.record;
        r.kind = KindFromName(row.Text(2)).value_or(OperationKind::Scan);
        r.startMs = row.Int(3);
        r.endMs = row.Int(4);
        r.converterId = row.Text(5);
        r.technician = row.Text(6);
        r.outcome = OutcomeFromName(row.Text(7));
        r.messageId = row.U32(8);
        r.messageText = row.Text(9);
        r.programVersion = row.Text(10);
        if (withState && !row.IsNull(11)) {
            r.found = Stations(row.Int(11));
        }
        Details(entry.id, r);
        return entry;
    }

    // Each part of the record is filled only when its row exists, so absent parts stay nullopt.
    // Every query's failure is noted, and the method returns nothing.
    void Details(std::int64_t operation, OperationRecord& r)
    {
        {
            Statement& select = Prepared("SELECT file_name, title, sha256 FROM package WHERE operation_id = ?1");
            select.Bind(1, operation);
            if (select.Step()) {
                r.package = PackageRecord{select.Text(0), select.Text(1), select.Text(2)};
            }
            Note(select);
        }
        {
            Statement& select = Prepared(
                "SELECT slot, serial, type, version_before, version_after, outcome, transfer_ms "
                "FROM station_update WHERE operation_id = ?1 ORDER BY slot");
            select.Bind(1, operation);
            while (select.Step()) {
                r.updates.push_back({static_cast<int>(select.Int(0)), select.Text(1), select.U32(2), select.U32(3),
                                     select.U32(4), StationOutcomeFromName(select.Text(5)), select.U32(6)});
            }
            Note(select);
        }
        {
            Statement& select = Prepared(
                "SELECT path, sha256, size_bytes, format, users, templates, records, restored_users, "
                "restored_templates_0_9, restored_templates_10_14, restored_templates_15_19, taken_before "
                "FROM user_data_file WHERE operation_id = ?1");
            select.Bind(1, operation);
            if (select.Step()) {
                UserDataFileRecord f;
                f.path = select.Text(0);
                f.sha256 = select.Text(1);
                f.sizeBytes = static_cast<std::uint64_t>(select.Int(2));
                f.format = select.U32(3);
                f.users = select.U32(4);
                f.templates = select.U32(5);
                f.records = select.U32(6);
                for (int i = 0; i < 4; ++i) {
                    f.restoreCounters[static_cast<std::size_t>(i)] = select.U32(7 + i);
                }
                f.takenBefore = select.Text(11);
                r.userDataFile = std::move(f);
            }
            Note(select);
        }
        {
            Statement& select = Prepared(
                "SELECT moment, oem_code_length, oem_code, facility_code_length, user_id_length, "
                "facility_code, scanners, acknowledged FROM wiegand_change WHERE operation_id = ?1");
            select.Bind(1, operation);
            while (select.Step()) {
                // The first Wiegand row creates the change and the second fills the other half of
                // the same object. A moment other than "before" is taken as "after".
                WiegandChange& w = r.wiegand ? *r.wiegand : r.wiegand.emplace();
                WiegandValues& values = select.Text(0) == "before" ? w.before : w.after;
                values = {select.U32(1), select.U32(2), select.U32(3),
                          select.U32(4), select.U32(5), SplitScanners(select.Text(6))};
                w.acknowledged = select.Int(7) != 0;
            }
            Note(select);
        }
        {
            Statement& select = Prepared(
                "SELECT scanner_serial, version_before, version_after FROM device_firmware "
                "WHERE operation_id = ?1");
            select.Bind(1, operation);
            if (select.Step()) {
                r.deviceFirmware = DeviceFirmwareChange{select.Text(0), select.U32(1), select.Text(2)};
            }
            Note(select);
        }
        {
            Statement& select = Prepared(
                "SELECT reports_sent, reports_kept, program_update_found, program_update_installed "
                "FROM download WHERE operation_id = ?1");
            select.Bind(1, operation);
            // Download packages are queried only when the download row exists, in their stored
            // position order.
            if (select.Step()) {
                DownloadRecord d;
                d.reportsSent = select.U32(0);
                d.reportsKept = select.U32(1);
                d.programUpdateFound = select.Int(2) != 0;
                d.programUpdateInstalled = select.Int(3) != 0;
                Statement& packages = Prepared(
                    "SELECT file_name, title, sha256 FROM download_package WHERE operation_id = ?1 "
                    "ORDER BY position");
                packages.Bind(1, operation);
                while (packages.Step()) {
                    d.packages.push_back({packages.Text(0), packages.Text(1), packages.Text(2)});
                }
                Note(packages);
                r.download = std::move(d);
            }
            Note(select);
        }
    }

    sqlite3* db_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
    bool failed_ = false;
    Failure failure_;
};

}  // namespace

// Nothing is opened here. The file is opened on the first Record or read.
SiteBook::SiteBook(std::filesystem::path file, Clock& clock) : file_(std::move(file)), clock_(clock) {}

SiteBook::~SiteBook()
{
    Close();
}

void SiteBook::Close()
{
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// symlink_status does not follow links, so a symlink, a directory or any other non-regular file at
// the path is refused before SQLite touches it. sqliteCode stays SQLITE_OK unless SQLite itself
// reports a failure, which is what EnsureOpen tests for damage.
SiteBook::Open SiteBook::OpenFile(std::string& error, int& sqliteCode)
{
    sqliteCode = SQLITE_OK;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file_, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return Open::Failed;
    }
    if (!std::filesystem::exists(status)) {
        // The book holds personal data: readable by its owner only. SQLite gives its WAL
        // and index files the mode of the book.
        std::filesystem::create_directories(file_.parent_path(), ec);
        // O_EXCL creates the file only if it is still missing. If another process created it in
        // between, open fails, and the existing file is opened below. Directory creation errors
        // are ignored here and surface as an open failure.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Without SQLITE_OPEN_CREATE SQLite opens only the file that now exists. NOFOLLOW refuses a
    // path that is a symbolic link.
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a connection even when it fails. Its error is read first,
        // then Close releases it.
        sqliteCode = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
        error = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
        Close();
        return Open::Failed;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Failure failure;
    // The version is read before anything is written: a newer book is left untouched.
    const std::optional<std::int64_t> version = UserVersion(db_, failure);
    if (version && *version > kSchemaVersion) {
        Close();
        newerVersion_ = *version;
        return Open::Newer;
    }
    if (version) {
        // NORMAL: in WAL mode a crash cannot damage the book, and a commit costs no sync.
        for (const char* pragma :
             {"PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON", "PRAGMA synchronous = NORMAL"}) {
            if (failure = Exec(db_, pragma); failure.code != SQLITE_OK) {
                break;
            }
        }
    }
    if (version && failure.code == SQLITE_OK) {
        switch (Migrate(db_, failure)) {
        case Migration::Done:
            return Open::Opened;
        case Migration::Newer:
            Close();
            // Migrate does not return the version it read, so the notice names kSchemaVersion + 1.
            newerVersion_ = kSchemaVersion + 1;
            return Open::Newer;
        case Migration::Failed:
            break;
        }
    }
    sqliteCode = failure.code;
    error = failure.text;
    Close();
    return Open::Failed;
}

// Once open, the connection is reused. While newerVersion_ is set, later calls return Newer
// without touching the file. With create false, a missing file fails with error left unchanged.
SiteBook::Open SiteBook::EnsureOpen(bool create, std::string& error)
{
    if (db_ != nullptr) {
        return Open::Opened;
    }
    if (newerVersion_ != 0) {
        return Open::Newer;
    }
    std::error_code ec;
    if (!create && !std::filesystem::exists(file_, ec)) {
        return Open::Failed;
    }
    int code = SQLITE_OK;
    Open open = OpenFile(error, code);
    // Only a damaged book is set aside, and only once per call. The second OpenFile finds no file
    // and starts a new, empty book.
    if (open == Open::Failed && Damaged(code)) {
        KeepDamagedFileAside();
        open = OpenFile(error, code);
    }
    return open;
}

void SiteBook::KeepDamagedFileAside()
{
    Close();
    std::filesystem::path aside = file_;
    // The damaged file keeps its name with ".damaged-" and a UTC stamp appended. If that name is
    // taken, "-2", "-3" and so on are added until a free one is found.
    aside += ".damaged-" + UtcFileStamp(clock_.WallTime());
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = file_;
        aside += ".damaged-" + UtcFileStamp(clock_.WallTime()) + "-" + std::to_string(n);
    }
    std::filesystem::rename(file_, aside, ec);
    // If the rename fails, setAside_ is left as it was, and the reopen that follows meets the same
    // file again.
    if (ec) {
        return;
    }
    setAside_ = aside;
    // The WAL belongs to the damaged book: it goes with it, never into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path from = file_;
        from += suffix;
        std::filesystem::path to = aside;
        to += suffix;
        if (std::filesystem::exists(from, ec)) {
            std::filesystem::rename(from, to, ec);
        }
    }
}

// The first text passed in is returned and every later one comes back empty. The flag is shared by
// all notice kinds, so only one notice of any kind is shown.
std::string SiteBook::NoticeOnce(std::string text)
{
    if (told_) {
        return {};
    }
    told_ = true;
    return text;
}

// Returns whether the record was committed, plus a notice. The notice is at most one text for the
// object's life: a newer book, a book set aside, or a write that failed.
SiteBookWrite SiteBook::Record(const OperationRecord& record)
{
    std::lock_guard lock(mutex_);
    std::string notice;
    // Adds the set-aside notice when a book was moved aside and no notice is pending. Through
    // NoticeOnce it is empty if a notice was already given earlier.
    const auto keptAside = [&] {
        if (!setAside_.empty() && notice.empty()) {
            notice = NoticeOnce(FormatUiString(kTextSiteBookSetAside, file_.string(), setAside_.string()));
        }
    };
    // The second attempt is used only when a write found the open book damaged and it was set
    // aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        switch (EnsureOpen(true, error)) {
        case Open::Newer:
            return {false, NoticeOnce(FormatUiString(kTextSiteBookNewer, file_.string(), newerVersion_))};
        case Open::Failed:
            keptAside();
            return {false, notice.empty() ? NoticeOnce(FormatUiString(kTextSiteBookNotWritten, file_.string(), error))
                                          : notice};
        case Open::Opened:
            break;
        }
        // IMMEDIATE takes the write lock at the start, waiting up to kBusyTimeoutMs for another
        // process. The writes then cannot fail halfway for lack of the lock.
        Failure failure = Exec(db_, "BEGIN IMMEDIATE");
        if (failure.code == SQLITE_OK) {
            RecordWriter writer(db_);
            if (writer.Write(record)) {
                failure = Exec(db_, "COMMIT");
            } else {
                failure = writer.failure();
            }
        }
        if (failure.code == SQLITE_OK) {
            keptAside();
            return {true, notice};
        }
        (void)Exec(db_, "ROLLBACK");
        // KeepDamagedFileAside closes the connection, so the next attempt's EnsureOpen creates a
        // new book and writes the record there.
        if (Damaged(failure.code) && attempt == 0) {
            KeepDamagedFileAside();
            continue;  // once more, into a new book
        }
        keptAside();
        return {false, notice.empty()
                           ? NoticeOnce(FormatUiString(kTextSiteBookNotWritten, file_.string(), failure.text))
                           : notice};
    }
    return {false, notice};
}

// Runs one read under the mutex on a fresh BookReader, so its cached statements last for that read
// only. A book that is neither open nor on disk gives an empty result without creating the file.
template <typename Result, typename ReadFunction>
std::optional<Result> SiteBook::ReadBook(std::string& error, ReadFunction read)
{
    std::lock_guard lock(mutex_);
    std::error_code ec;
    if (db_ == nullptr && !std::filesystem::exists(file_, ec)) {
        return Result{};
    }
    switch (EnsureOpen(false, error)) {
    case Open::Newer:
        error = FormatUiString(kTextSiteBookNewer, file_.string(), newerVersion_);
        return std::nullopt;
    case Open::Failed:
        return std::nullopt;
    case Open::Opened:
        break;
    }
    BookReader reader(db_);
    std::optional<Result> result = read(reader);
    // A failed read reports the reader's first failure text. An open failure has already set error
    // in EnsureOpen.
    if (!result) {
        error = reader.failure().text;
    }
    return result;
}

std::optional<std::vector<HistoryEntry>> SiteBook::History(const HistoryFilter& filter, std::string& error)
{
    return ReadBook<std::vector<HistoryEntry>>(error, [&](BookReader& reader) { return reader.History(filter); });
}

// Any failure, including a book that cannot be opened, gives an empty list, and the error text is
// dropped.
std::vector<KnownBackup> SiteBook::KnownBackups(const BackupLookup& lookup)
{
    std::string error;
    return ReadBook<std::vector<KnownBackup>>(error, [&](BookReader& reader) { return reader.Backups(lookup); })
        .value_or(std::vector<KnownBackup>{});
}

std::optional<std::vector<InstallationSummary>> SiteBook::Installations(std::string& error)
{
    // Each call rehashes the last backup file of every installation, so its cost grows with the
    // size of those files.
    return ReadBook<std::vector<InstallationSummary>>(error, [](BookReader& reader) { return reader.Installations(); });
}

}  // namespace quorfw
