#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorfw {

class OperationContext;
class UpdateFile;

// The update half of the scan-and-update operation, after a scan that found the
// installation the user saw: programs the unit and then every marked module in slot
// order, reports the steps, logs each programmed station, waits for the programmed
// stations to come back, checks what they report, and writes a report line for each one
// that came back with the programmed version. `working` is the chosen package as loaded
// for display; it is loaded again in full here. `stepsBefore` steps of the run were done
// before (the safety backup): the step counter counts on from them. True when no step failed.
[[nodiscard]] bool ProgramUpdate(OperationContext& context, UpdateFile& working, int stepsBefore = 0);

// The steps the programming will count: two per marked module, one for a marked unit.
[[nodiscard]] int CountUpdateSteps(const OperationContext& context);

// What the unit's transfer sends of a package's unit image: its decrypted first part. Nothing
// when the image does not split or a part does not decrypt.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> UnitTransferPart(std::span<const std::uint8_t> packageImage);

}  // namespace quorfw
