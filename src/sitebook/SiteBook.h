#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sitebook/SiteBookRecorder.h"
#include "sitebook/SiteBookRecords.h"

struct sqlite3;

namespace quorfw {

class Clock;

// The site book on SQLite: one database file, WAL so that the window and a command line can
// write at the same time, foreign keys on, a busy time-out, and the schema version in
// PRAGMA user_version, brought up to date by numbered migrations when the book is opened.
// Every operation is written in one transaction.
//
// A book that cannot be opened or written is reported once (SiteBookWrite::notice) and the
// operations go on. A damaged file is renamed aside with a time stamp and a new book begun;
// a book of a newer schema is left as it is and not written.
class SiteBook final : public SiteBookRecorder {
public:
    static constexpr int kSchemaVersion = 2;

    // `clock` stamps the name a damaged file is kept under.
    SiteBook(std::filesystem::path file, Clock& clock);
    ~SiteBook() override;
    SiteBook(const SiteBook&) = delete;
    SiteBook& operator=(const SiteBook&) = delete;

    [[nodiscard]] const std::filesystem::path& File() const { return file_; }

    [[nodiscard]] SiteBookWrite Record(const OperationRecord& record) override;
    [[nodiscard]] std::vector<KnownBackup> KnownBackups(const BackupLookup& lookup) override;

    // The readers. A book that does not exist yet reads as empty and is not created;
    // nullopt with `error` set when it cannot be read.
    [[nodiscard]] std::optional<std::vector<HistoryEntry>> History(const HistoryFilter& filter, std::string& error);
    [[nodiscard]] std::optional<std::vector<InstallationSummary>> Installations(std::string& error);

    // Where the last damaged file was kept (empty when none was).
    [[nodiscard]] const std::filesystem::path& SetAside() const { return setAside_; }

private:
    enum class Open { Opened, Failed, Newer };

    [[nodiscard]] Open EnsureOpen(bool create, std::string& error);
    [[nodiscard]] Open OpenFile(std::string& error, int& sqliteCode);
    void Close();
    void KeepDamagedFileAside();
    [[nodiscard]] std::string NoticeOnce(std::string text);
    // Opens the book for a read (an absent book reads as empty) and runs `read` on it.
    template <typename Result, typename ReadFunction>
    [[nodiscard]] std::optional<Result> ReadBook(std::string& error, ReadFunction read);

    std::filesystem::path file_;
    Clock& clock_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    // The schema of a book of a newer program, which is left alone; 0 while none was met.
    std::int64_t newerVersion_ = 0;
    bool told_ = false;
    std::filesystem::path setAside_;
};

}  // namespace quorfw
