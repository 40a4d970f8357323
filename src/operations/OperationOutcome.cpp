#include "operations/OperationOutcome.h"

#include "model/MainModel.h"
#include "model/UpdateHost.h"
#include "model/UpdateLog.h"

namespace quorfw {

void ReportOperationOutcome(MainModel& model, UpdateHost& host, std::uint32_t stringId, const std::string& text,
                            int code)
{
    // Log texts end with a line break; these texts are also shown, so they carry none.
    const std::string entry = text.ends_with('\n') ? text : text + '\n';
    // A log that cannot be written must not keep the outcome from the user.
    (void)UpdateLog(model.packageFolder, model.clock()).AppendUpdateLog(entry);
    host.Logged(stringId, entry);
    host.ReportOutcome(stringId, text, code);
}

}  // namespace quorfw
