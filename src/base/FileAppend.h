#pragma once

#include <filesystem>
#include <string_view>

namespace quorfw {

// Appends bytes to a file, creating it when missing; opened, written and closed within the
// call with one append write, so entries of two threads do not mix. False when the file
// cannot be opened or not everything was written. `durable`: the bytes are also synced to
// the disk before it returns, so that a crash or power cut after that cannot lose them.
[[nodiscard]] bool AppendToFile(const std::filesystem::path& file, std::string_view bytes, bool durable = false);

}  // namespace quorfw
