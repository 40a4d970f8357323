#pragma once

#include <cstdint>

namespace quorfw {

// What the last backup, export or restore did, for the front ends to report after the
// user list is gone. Written by the worker before it ends the operation.
struct UserDataOutcome {
    // Backup: the file's format byte (1 or 2), 0 when no file was written. Restore: the
    // format of the file read, 0 when it could not be read.
    std::uint8_t format = 0;
    // Backup: users and templates written into the file. Restore: read from the file.
    std::uint32_t users = 0;
    std::uint32_t templates = 0;
    // Restore: the users the unit held before anything was written; -1 when not read.
    int unitUsers = -1;
    // Restore: the user said no to the question; nothing was written.
    bool cancelled = false;
    // Export: log records written into the CSV file.
    std::uint32_t records = 0;
    // Export: the log was read and holds no record (nothing to do, no file written).
    bool logEmpty = false;
    // The message the operation ended with (0: none).
    std::uint32_t message = 0;
};

}  // namespace quorfw
