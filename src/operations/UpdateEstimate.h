#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/RunEstimate.h"

namespace quorfw {

// The estimate of an operation from the protocol's own numbers: what travels (image sizes
// after preparation and compression, block sizes, user and template counts), the line speed
// and the waits the transfers and transactions make.

class BusSession;
class UpdateFile;
struct DisplayedInstallation;

// The line: its speed gives the wire time of every frame.
struct LineTiming {
    std::uint32_t baud = 115200;
};

// One station's transfer, as the plan of its image gives it.
struct StationTransfer {
    int row = 0;  // kUnitRow or the module slot
    std::string serial;
    enum class Mode { Unit, Keypad, Archive };
    Mode mode = Mode::Archive;
    std::size_t sentBytes = 0;
    std::uint32_t blockSize = 0;
    // Present modules in this slot and above: an archive transfer announces the key to each.
    std::size_t modulesFromSlot = 0;
};

// The scan of an installation with this many stations (unit and modules that answer).
[[nodiscard]] double EstimateScanSeconds(std::size_t stations, const LineTiming& line = {});

// One station's programming, from the transfer's start to its last request.
[[nodiscard]] double EstimateTransferSeconds(const StationTransfer& station, const LineTiming& line = {});

// An update run that programs these stations on an installation of `stations` stations.
[[nodiscard]] UpdateEstimate EstimateUpdate(const std::vector<StationTransfer>& transfers, std::size_t stations,
                                            const LineTiming& line = {});

// A backup of `users` users holding `templates` templates between them (the connection,
// the user list, the templates and the unit's data blocks); `newFormat` records are the
// longer ones of newer units.
[[nodiscard]] double EstimateBackupSeconds(std::size_t users, std::size_t templates, bool newFormat,
                                           std::size_t stations, const LineTiming& line = {});

// A restore of a file with `users` users and `templates` templates (the connection, the data
// blocks, the user records, the modules' restart and the templates).
[[nodiscard]] double EstimateRestoreSeconds(std::size_t users, std::size_t templates, bool newFormat,
                                            std::size_t stations, const LineTiming& line = {});

// The transfers an update of the scanned installation would make with this package: for each
// row it offers, the image as it would be prepared (decrypted, configuration patched,
// compressed) and planned. Rows whose image cannot be prepared are left out: the update would
// stop there. `session` holds the scan's stations and is not changed.
[[nodiscard]] std::vector<StationTransfer> PlanUpdateTransfers(const BusSession& session,
                                                               const DisplayedInstallation& shown,
                                                               const UpdateFile& package, int yearMonth);

// The stations the session knows: the unit and the present modules.
[[nodiscard]] std::size_t StationsOf(const BusSession& session);

// The estimate of updating the scanned installation with this package: its transfers, and
// the update run's own scan of the stations the session knows.
[[nodiscard]] UpdateEstimate EstimateScannedUpdate(const BusSession& session, const DisplayedInstallation& shown,
                                                   const UpdateFile& package, int yearMonth, const LineTiming& line);

}  // namespace quorfw
