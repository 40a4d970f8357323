#include "base/AtomicFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace quorfw {

namespace {

constexpr int kNameAttempts = 16;
// As the kernel's limit on links followed in one path name.
constexpr int kLinkHops = 40;
// Backups and exports hold fingerprint templates and access records.
constexpr mode_t kNewFileMode = 0600;

std::string ErrnoText()
{
    return std::generic_category().message(errno);
}

FileWriteResult Failed(std::string what)
{
    return FileWriteResult{false, std::move(what)};
}

// A name beside the target that no other writer picks; the leading dot keeps it out of
// ordinary listings should a crash leave it behind.
std::filesystem::path TemporaryName(const std::filesystem::path& folder, const std::filesystem::path& name,
                                    std::mt19937_64& random)
{
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
    return folder / ("." + name.string() + suffix + ".tmp");
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// So that the rename itself survives a power loss; a folder that cannot be synced does not
// make the written file any less complete.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The path the links starting at target finally name (target itself when it is no link),
// also when that file does not exist yet; nothing when the links loop.
std::optional<std::filesystem::path> FollowLinks(std::filesystem::path target)
{
    for (int hop = 0; hop < kLinkHops; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) {
            return target;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            return std::nullopt;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return std::nullopt;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

FileWriteResult WriteToStandardOutput(std::span<const std::uint8_t> bytes)
{
    if (!WriteAll(STDOUT_FILENO, bytes)) {
        return Failed("cannot write to standard output: " + ErrnoText());
    }
    return FileWriteResult{true, {}};
}

// The mode and owner of the file being replaced go to its successor; an owner the process
// may not give (not root) stays the process's own.
void KeepModeAndOwner(int fd, const struct stat& replaced)
{
    (void)::fchown(fd, replaced.st_uid, replaced.st_gid);
    (void)::fchmod(fd, replaced.st_mode & 07777);
}

}  // namespace

std::optional<std::string> OutputTargetRefusal(const std::filesystem::path& target)
{
    if (IsStandardOutput(target)) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> resolved = FollowLinks(target);
    if (!resolved) {
        return target.string() + ": too many symbolic links; nothing was written";
    }
    struct stat status {};
    if (::stat(resolved->c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return target.string() + " is " + KindOf(status.st_mode) +
               ", not a regular file; it is not replaced and nothing was written";
    }
    return std::nullopt;
}

FileWriteResult WriteFileAtomically(const std::filesystem::path& given, std::span<const std::uint8_t> bytes)
{
    if (IsStandardOutput(given)) {
        return WriteToStandardOutput(bytes);
    }
    if (std::optional<std::string> refusal = OutputTargetRefusal(given)) {
        return Failed(std::move(*refusal));
    }
    // The link stays; the file it names is replaced, beside itself.
    const std::filesystem::path target = *FollowLinks(given);
    const std::filesystem::path name = target.filename();
    if (name.empty() || name == "." || name == "..") {
        return Failed("no file name in " + given.string());
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    struct stat replaced {};
    const bool replacing = ::stat(target.c_str(), &replaced) == 0;

    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                           static_cast<std::uint64_t>(::getpid()));
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = TemporaryName(folder, name, random);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return Failed("cannot create a file in " + folder.string() + ": " + ErrnoText());
    }

    if (replacing) {
        KeepModeAndOwner(fd, replaced);
    }
    std::string failure;
    if (!WriteAll(fd, bytes)) {
        failure = "cannot write " + target.string() + ": " + ErrnoText();
    } else if (::fsync(fd) != 0) {
        failure = "cannot flush " + target.string() + ": " + ErrnoText();
    }
    if (::close(fd) != 0 && failure.empty()) {
        failure = "cannot close " + target.string() + ": " + ErrnoText();
    }
    if (failure.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) {
        failure = "cannot replace " + target.string() + ": " + ErrnoText();
    }
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return Failed(std::move(failure));
    }
    SyncFolder(folder);
    return FileWriteResult{true, {}};
}

}  // namespace quorfw
