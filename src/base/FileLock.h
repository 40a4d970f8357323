#pragma once

#include <filesystem>

namespace quorfw {

// An exclusive advisory lock (flock) on a file or folder, held for the object's lifetime.
// Every process that changes the same files takes it around each change, so a line one
// process appends cannot fall between another's read and rewrite. Waits while another
// holder has it; a path that cannot be opened gives no lock (Held() false), and the caller
// goes on unlocked rather than lose what it was about to write.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace quorfw
