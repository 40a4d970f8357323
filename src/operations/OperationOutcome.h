#pragma once

#include <cstdint>
#include <string>

namespace quorfw {

class MainModel;
class UpdateHost;

// How a Wiegand write or a device firmware programming ended: appended to the update log,
// after the connecting steps the worker logged before it, and reported to the host
// (UpdateHost::ReportOutcome), which tells the user. Every front end gets the same entry.
void ReportOperationOutcome(MainModel& model, UpdateHost& host, std::uint32_t stringId, const std::string& text,
                            int code);

}  // namespace quorfw
