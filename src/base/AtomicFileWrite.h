#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/FileWriteResult.h"

namespace quorfw {

// FILE "-": standard output.
inline constexpr const char* kStandardOutputPath = "-";
[[nodiscard]] inline bool IsStandardOutput(const std::filesystem::path& target)
{
    return target == kStandardOutputPath;
}

// Why target may not be written, or nothing: an existing target (after following its
// symbolic links) that is not a regular file (a device, a FIFO, a socket or a folder) is
// never replaced by a file. Standard output is always writable.
[[nodiscard]] std::optional<std::string> OutputTargetRefusal(const std::filesystem::path& target);

// Writes bytes to a new file beside target, flushes it to disk and only then renames it over
// target. An interrupted or failed write never leaves a half file under target's name, and
// an earlier file of that name survives a failure; the temporary file is removed.
// A symbolic link is followed: the file it names is replaced and the link stays. A new file
// is created 0600 (backups and exports hold personal data); a replaced file keeps its mode,
// and its owner when the process may set it. Target "-" writes the bytes to standard
// output, without a temporary file. Refused as OutputTargetRefusal says, nothing written.
[[nodiscard]] FileWriteResult WriteFileAtomically(const std::filesystem::path& target,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace quorfw
