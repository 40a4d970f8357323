#pragma once

#include <functional>
#include <string>

namespace quorfw {

// The outcome of writing a whole file: written, or why not ("cannot create ...: No space
// left on device"), for a log line. A failed write leaves no file under the target's name
// and any earlier file of that name as it was.
struct FileWriteResult {
    bool written = false;
    std::string failure;

    explicit operator bool() const { return written; }
};

// Where a writer that goes on after a failed write tells of it.
using FileFailureSink = std::function<void(const FileWriteResult& failed)>;

}  // namespace quorfw
