#pragma once

#include <string>
#include <string_view>

#include "service/GenericHTTPClient.h"

namespace quorfw {

// What became of a program update the service offered in a run.
enum class ProgramUpdateOutcome {
    None,                  // none offered, or not downloaded completely
    Installed,             // takes effect at the next start
    LeftToPackageManager,  // the program folder is the system's: the file is kept, not installed
    NotInstalled,          // damaged or not writable: nothing replaced; fetched again next run
};

// What a download run tells its front end while it runs, on the run's own thread. The
// defaults do nothing, so a front end overrides only what it shows.
class DownloadObserver {
public:
    virtual ~DownloadObserver() = default;

    // A GetFirmwareVersion request for a hardware code is about to be sent.
    virtual void Requesting(std::string_view /*hardwareCode*/) {}
    // The answer named an address the package folder cannot take; nothing is downloaded.
    virtual void AddressRefused(std::string_view /*hardwareCode*/, std::string_view /*address*/) {}
    virtual void DownloadStarted(const std::string& /*fileName*/) {}
    virtual void DownloadEnded(const std::string& /*fileName*/, DownloadStatus /*status*/) {}
    // One queued report was sent; acknowledged or kept for a later run.
    virtual void ReportSent(bool /*acknowledged*/) {}
    // What became of a downloaded program update.
    virtual void ProgramUpdateEnded(ProgramUpdateOutcome /*outcome*/) {}
    // The site book could not be written: said once per program run.
    virtual void SiteBookNotice(const std::string& /*text*/) {}
};

}  // namespace quorfw
