/*
 * Names, lists and prunes per-unit safety backups in a backup store. BackupStoreFolder chooses the
 * store, and UnitBackupFolder maps a serial number to a subfolder whose name is limited to
 * letters, digits, '-' and '_'. MakeUnitBackupFolder creates that subfolder with owner-only
 * rights. NewSafetyBackupFile picks an unused UTC-stamped name, StoredSafetyBackups lists a unit's
 * backups newest first, and PruneSafetyBackups deletes those after the first `keep`. Naming and
 * sorting depend on the same "-before-" marker and the fixed-width UTC stamp.
 */
#include "sitebook/SafetyBackupStore.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <system_error>

#include "sitebook/SiteBookLocation.h"

namespace quorfw {

namespace {

constexpr const char* kSafetyMarker = "-before-";

bool IsSafetyBackupName(const std::string& name)
{
    // Other files in a unit folder are ignored; only names that contain the marker and end in
    // ".bin" count as backups.
    return name.find(kSafetyMarker) != std::string::npos && name.ends_with(".bin");
}

// Symbolic links are not followed: a path compared with a protected one is compared as named.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    // The lexical comparison matches paths that do not exist. equivalent covers other spellings of
    // existing files, and its errors go to ec and count as not equal.
    return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, ec);
}

}  // namespace

std::string UtcFileStamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // gmtime_r is the POSIX form. The 16-character stamp fits the 32-byte buffer, and strftime's
    // length result is not used.
    gmtime_r(&seconds, &utc);
    std::array<char, 32> text{};
    (void)std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
    return text.data();
}

std::filesystem::path BackupStoreFolder(const EnvironmentLookup& env)
{
    // A variable that is set but empty counts as unset.
    if (auto folder = env(kBackupStoreVariable); folder && !folder->empty()) {
        return *folder;
    }
    const std::filesystem::path book = SiteBookFile(env);
    // An empty site book path gives an empty store path, not a relative "Backups".
    return book.empty() ? std::filesystem::path() : book.parent_path() / "Backups";
}

std::filesystem::path UnitBackupFolder(const std::filesystem::path& store, const std::string& unitSerial)
{
    std::string name;
    // Each byte is tested on its own, so "AB 12/3" becomes "AB_12_3" and each byte of a multi-byte
    // character becomes '_'.
    for (const char c : unitSerial) {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return store / (name.empty() ? std::string("unknown") : name);
}

bool MakeUnitBackupFolder(const std::filesystem::path& store, const std::filesystem::path& folder, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // is_directory catches a file already at that path, which create_directories does not report
    // as an error.
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        error = ec ? ec.message() : std::string("not a folder");
        return false;
    }
    // Replace sets exactly owner read, write and execute on both folders, even ones that existed
    // before; errors from permissions do not change the result.
    for (const auto& made : {store, folder}) {
        std::filesystem::permissions(made, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
    }
    return true;
}

std::filesystem::path NewSafetyBackupFile(const std::filesystem::path& store, const std::string& unitSerial,
                                          std::chrono::system_clock::time_point when, const std::string& takenBefore)
{
    const std::filesystem::path folder = UnitBackupFolder(store, unitSerial);
    const std::string stem = UtcFileStamp(when) + kSafetyMarker + takenBefore;
    std::filesystem::path file = folder / (stem + ".bin");
    std::error_code ec;
    // symlink_status means a dangling link also counts as taken. The first clash tries "-2", then
    // "-3", until a name is free.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(file, ec)); ++n) {
        file = folder / (stem + "-" + std::to_string(n) + ".bin");
    }
    return file;
}

std::vector<std::filesystem::path> StoredSafetyBackups(const std::filesystem::path& store,
                                                       const std::string& unitSerial)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error_code form, a missing unit folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(UnitBackupFolder(store, unitSerial), ec)) {
        if (entry.is_regular_file(ec) && IsSafetyBackupName(entry.path().filename().string())) {
            files.push_back(entry.path());
        }
    }
    // "...Z-before-x.bin" and "...Z-before-x-2.bin": the later of one second sorts last.
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        const std::string x = a.filename().string();
        const std::string y = b.filename().string();
        const std::string xs = x.substr(0, x.find(kSafetyMarker));
        const std::string ys = y.substr(0, y.find(kSafetyMarker));
        if (xs != ys) {
            // The stamps have a fixed width, so text order is time order; > puts newer seconds
            // first.
            return xs > ys;
        }
        // Within one second the longer name comes first, so "x-2.bin" comes before "x.bin" and
        // "x-10.bin" before "x-9.bin"; equal lengths fall back to text order.
        return x.size() != y.size() ? x.size() > y.size() : x > y;
    });
    return files;
}

std::vector<std::filesystem::path> PruneSafetyBackups(const std::filesystem::path& store, const std::string& unitSerial,
                                                      std::size_t keep,
                                                      const std::vector<std::filesystem::path>& protectedFiles)
{
    std::vector<std::filesystem::path> deleted;
    const std::vector<std::filesystem::path> files = StoredSafetyBackups(store, unitSerial);
    // keep 0 considers every backup, and keep at or above the count deletes nothing. A protected
    // file still uses up one of the positions past keep.
    for (std::size_t i = keep; i < files.size(); ++i) {
        const bool isProtected = std::any_of(protectedFiles.begin(), protectedFiles.end(),
                                             [&](const std::filesystem::path& p) { return SamePath(p, files[i]); });
        std::error_code ec;
        // Only files that were actually removed are returned; a failed remove is skipped.
        if (!isProtected && std::filesystem::remove(files[i], ec)) {
            deleted.push_back(files[i]);
        }
    }
    return deleted;
}

}  // namespace quorfw
