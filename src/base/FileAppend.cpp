#include "base/FileAppend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quorfw {

namespace {

FileWriteResult NotWritten(const std::filesystem::path& file, int error)
{
    return {false, "cannot write " + file.string() + ": " + std::strerror(error)};
}

}  // namespace

FileWriteResult AppendToFile(const std::filesystem::path& file, std::string_view bytes, bool durable)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return NotWritten(file, errno);
    int error = 0;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error is a full device all the same.
            error = written < 0 ? errno : ENOSPC;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (error == 0 && durable && ::fsync(fd) != 0)
        error = errno;
    // Space a file system only claims on close (network and some local ones) fails here.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? FileWriteResult{true, {}} : NotWritten(file, error);
}

}  // namespace quorfw
