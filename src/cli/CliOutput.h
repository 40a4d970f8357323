#pragma once

#include <ostream>

#include "cli/CliJson.h"

namespace quorfw {

class MainModel;
struct UpdateEstimate;

// The displayed installation as the grid shows it (versions as read back after an update),
// the packages that fit it and the selected one.
void WriteInstallationText(std::ostream& out, const MainModel& model);

// The same as members added to a JSON object: "unit", "modules", "packages", "selected".
void WriteInstallationJson(CliJson& json, const MainModel& model);

// The estimate of an update as `scan` prints it: {"updateSeconds", "perStation", "safetyBackupSeconds"}
// in JSON, the total and a line per station as text.
[[nodiscard]] CliJson EstimateJson(const UpdateEstimate& estimate);
void WriteEstimateText(std::ostream& out, const UpdateEstimate& estimate);

}  // namespace quorfw
