#pragma once

#include <filesystem>
#include <string>

namespace quorfw {

// The whole contents of a file, or why not: it cannot be opened, or reading it failed (a
// read error, or no memory for it). Failures are kept apart because some callers act on
// a file that opened but could not be read.
struct FileReadResult {
    enum class Failure { None, CannotOpen, ReadFailed };

    Failure failure = Failure::None;
    std::string bytes;

    explicit operator bool() const { return failure == Failure::None; }
};

[[nodiscard]] FileReadResult ReadWholeFile(const std::filesystem::path& file);

}  // namespace quorfw
