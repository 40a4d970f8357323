#include "service/CProgrammUpdate.h"

#include <unistd.h>

#include <algorithm>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "base/AtomicFileWrite.h"
#include "base/FileRead.h"
#include "serviceformats/ProgramUpdateFile.h"

namespace quorfw {

namespace {

// Beside the targets: the journal of a running installation and the prepared new files.
constexpr std::string_view kJournalName = ".quorfw-install";
constexpr std::string_view kPreparedSuffix = ".quorfw-new";

std::filesystem::path PreparedPath(const std::filesystem::path& folder, const std::string& name)
{
    return folder / ("." + name + std::string(kPreparedSuffix));
}

FileWriteResult WriteBytes(const std::filesystem::path& file, std::string_view bytes)
{
    return WriteFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// One target replaced by its prepared file, the previous version kept as ".old". Each step
// may be repeated after a kill: a prepared file still there means the target is not yet
// replaced.
bool ReplaceWithPrepared(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code ec;
    const std::filesystem::path prepared = PreparedPath(folder, name);
    if (!std::filesystem::exists(std::filesystem::symlink_status(prepared, ec))) {
        return true;  // replaced before the kill
    }
    const std::filesystem::path target = folder / name;
    const std::filesystem::path old = target.string() + ".old";
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        std::filesystem::remove(old, ec);
        // A second name for the old file, so the target never goes missing; a move where
        // the file system has no links.
        std::filesystem::create_hard_link(target, old, ec);
        if (ec) {
            std::filesystem::rename(target, old, ec);
        }
        if (ec) {
            return false;
        }
    }
    std::filesystem::rename(prepared, target, ec);
    return !ec;
}

// Journal: the update file, the name it is kept under (may be empty), then the entry names,
// each ended by a NUL (no path or name holds one).
std::string JournalBytes(const std::filesystem::path& updateFile, const std::filesystem::path& keepAs,
                         const std::vector<std::string>& names)
{
    std::string bytes = updateFile.string() + '\0' + keepAs.string() + '\0';
    for (const std::string& name : names) {
        bytes += name + '\0';
    }
    return bytes;
}

std::vector<std::string> JournalFields(std::string_view bytes)
{
    std::vector<std::string> fields;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        if (end == std::string_view::npos) {
            break;  // cut short: the last field is not trusted
        }
        fields.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    return fields;
}

void KeepUpdateFile(const std::filesystem::path& updateFile, const std::filesystem::path& keepAs)
{
    std::error_code ec;
    if (!keepAs.empty() && std::filesystem::exists(updateFile, ec)) {
        std::filesystem::rename(updateFile, keepAs, ec);
    }
}

// Replaces every journalled target, keeps the update file, and removes the journal.
bool FinishInstallation(const std::filesystem::path& folder, const std::vector<std::string>& fields)
{
    bool all = true;
    for (std::size_t k = 2; k < fields.size(); ++k) {
        all = ReplaceWithPrepared(folder, fields[k]) && all;
    }
    if (!all) {
        return false;  // the journal stays: the next start tries again
    }
    if (fields.size() >= 2) {
        KeepUpdateFile(fields[0], fields[1]);
    }
    std::error_code ec;
    std::filesystem::remove(folder / kJournalName, ec);
    return true;
}

// Prepared files without a journal: an installation killed while preparing. Nothing was
// replaced yet; they go.
void RemoveStrayPreparedFiles(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::vector<std::filesystem::path> stray;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > kPreparedSuffix.size() + 1 && name.starts_with('.') && name.ends_with(kPreparedSuffix)) {
            stray.push_back(it->path());
        }
    }
    for (const std::filesystem::path& file : stray) {
        std::filesystem::remove(file, ec);
    }
}

bool IsInstallableName(const ProgramUpdateEntry& entry)
{
    // Only plain names: an entry must not write outside the program folder. No control
    // characters either: the journal and the log keep names as text.
    return entry.nameReadable && IsSafeProgramFileName(entry.name) &&
           std::none_of(entry.name.begin(), entry.name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

CProgrammUpdate::CProgrammUpdate(std::filesystem::path programFolder) : programFolder_(std::move(programFolder)) {}

bool CProgrammUpdate::Install(const std::filesystem::path& updateFile, const std::filesystem::path& keepAs)
{
    targets_.clear();
    const int stopAfter = std::exchange(stopAfterFiles_, -1);
    // A system-wide install the user cannot write: nothing is touched at all.
    if (programFolder_.empty() || ::access(programFolder_.c_str(), W_OK | X_OK) != 0) {
        return false;
    }
    (void)CompleteInterruptedProgramUpdate(programFolder_);
    const FileReadResult file = ReadWholeFile(updateFile);
    if (file.failure == FileReadResult::Failure::CannotOpen) {
        return false;
    }
    if (file.failure == FileReadResult::Failure::ReadFailed) {
        // A read error: the next run downloads the file again.
        std::error_code ec;
        std::filesystem::remove(updateFile, ec);
        return false;
    }
    const ProgramUpdateContents contents = ReadProgramUpdate(file.bytes);
    if (!contents.markerOk || !contents.complete) {
        return false;
    }
    std::error_code ec;
    std::vector<std::string> names;
    for (const ProgramUpdateEntry& entry : contents.entries) {
        const std::filesystem::path target = programFolder_ / entry.name;
        // A folder of the program (the language files) is not a file an update replaces.
        if (!IsInstallableName(entry) || std::filesystem::is_directory(std::filesystem::symlink_status(target, ec))) {
            return false;
        }
        names.push_back(entry.name);
    }
    // Every new file beside its target first; a failure here has replaced nothing.
    const auto removePrepared = [&] {
        for (const std::string& name : names) {
            std::filesystem::remove(PreparedPath(programFolder_, name), ec);
        }
    };
    for (const ProgramUpdateEntry& entry : contents.entries) {
        const std::filesystem::path prepared = PreparedPath(programFolder_, entry.name);
        if (!WriteBytes(prepared, entry.data)) {
            removePrepared();
            return false;
        }
        // The new file keeps the old one's permissions (the program stays executable).
        const auto permissions = std::filesystem::status(programFolder_ / entry.name, ec).permissions();
        if (!ec) {
            std::filesystem::permissions(prepared, permissions, ec);
        }
    }
    if (!WriteBytes(programFolder_ / kJournalName, JournalBytes(updateFile, keepAs, names))) {
        removePrepared();
        return false;
    }
    for (const std::string& name : names) {
        targets_.push_back(programFolder_ / name);
        if (stopAfter >= 0 && static_cast<int>(targets_.size()) > stopAfter) {
            return false;  // as if killed here
        }
        if (!ReplaceWithPrepared(programFolder_, name)) {
            return false;  // the journal stays: the next start completes the rest
        }
    }
    KeepUpdateFile(updateFile, keepAs);
    std::filesystem::remove(programFolder_ / kJournalName, ec);
    return true;
}

bool CompleteInterruptedProgramUpdate(const std::filesystem::path& programFolder)
{
    // A folder this user cannot change holds no installation of ours.
    if (programFolder.empty() || ::access(programFolder.c_str(), W_OK | X_OK) != 0) {
        return false;
    }
    const FileReadResult journal = ReadWholeFile(programFolder / kJournalName);
    if (!journal) {
        RemoveStrayPreparedFiles(programFolder);
        return false;
    }
    return FinishInstallation(programFolder, JournalFields(journal.bytes));
}

bool IsPackagedProgramFolder(const std::filesystem::path& programFolder)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(programFolder, ec);
    if (ec) {
        resolved = programFolder.lexically_normal();
    }
    bool underUsr = false;
    if (resolved.is_absolute()) {
        const auto first = std::next(resolved.begin());  // the part after the root
        underUsr = first != resolved.end() && *first == "usr";
    }
    return underUsr || ::access(programFolder.c_str(), W_OK | X_OK) != 0;
}

}  // namespace quorfw
