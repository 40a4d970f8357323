#pragma once

#include <filesystem>
#include <string_view>

#include "base/FileWriteResult.h"

namespace quorfw {

// Appends bytes to a file, creating it when missing; opened, written and closed within the
// call with one append write, so entries of two threads do not mix. Not written: the file
// cannot be opened or not everything was written, with the path and the system's reason
// ("cannot write /x/UpdateLog.txt: No space left on device"). `durable`: the bytes are also
// synced to the disk before it returns, so that a crash or power cut after that cannot lose
// them.
[[nodiscard]] FileWriteResult AppendToFile(const std::filesystem::path& file, std::string_view bytes,
                                           bool durable = false);

}  // namespace quorfw
