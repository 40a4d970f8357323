#pragma once

#include <string>
#include <vector>

#include "sitebook/SiteBookRecords.h"

namespace quorfw {

// How a write went. `notice` is set the first time in a process that the book could not be
// written or had to be set aside, so that the front end tells the user once.
struct SiteBookWrite {
    bool written = false;
    std::string notice;
};

// What the operations record through. A book that cannot be written never stops an
// operation: Record always returns, and the operation goes on as it would without it.
class SiteBookRecorder {
public:
    virtual ~SiteBookRecorder() = default;
    // Thread-safe: one operation and a download run may record at the same time.
    [[nodiscard]] virtual SiteBookWrite Record(const OperationRecord& record) = 0;
    // The verified backups that match, newest first; none when the book cannot be read.
    // Thread-safe like Record.
    [[nodiscard]] virtual std::vector<KnownBackup> KnownBackups(const BackupLookup& /*lookup*/) { return {}; }
};

// Records nothing: for runs without a site book (the window's tests, a build of a tool).
class NullSiteBookRecorder final : public SiteBookRecorder {
public:
    [[nodiscard]] SiteBookWrite Record(const OperationRecord&) override { return {}; }
};

}  // namespace quorfw
