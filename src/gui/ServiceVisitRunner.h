#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "operations/ServiceVisit.h"

namespace quorfw {

class CModuleUpdate2Dlg;
class UpdateHost;
struct WindowContext;

// The window's "Service visit": the scan, the plan with its estimate and a question, the
// update, and the report of the visit into the backup store, one after another as
// ServiceVisitSteps decides; at its end a message says where the report is. While it runs,
// between its operations too, the window keeps every other bus command disabled (Running).
class ServiceVisitRunner final : public QObject {
    Q_OBJECT

public:
    ServiceVisitRunner(CModuleUpdate2Dlg& window, UpdateHost& host, const WindowContext& context);

    [[nodiscard]] bool Running() const { return steps_.has_value(); }
    void Start();

signals:
    // The visit has ended (VisitOutcome as int); the report file, empty when none was written.
    void visitEnded(int outcome, const QString& reportFile);

private:
    void OnOperationEnded(bool succeeded);
    void Advance(VisitStep next);
    [[nodiscard]] VisitStep StartUpdateStep();
    [[nodiscard]] bool WriteReport();
    void Finish();
    [[nodiscard]] bool Closing() const;

    CModuleUpdate2Dlg& window_;
    UpdateHost& host_;
    const WindowContext& context_;
    std::optional<ServiceVisitSteps> steps_;
    std::string reportFile_;
    std::string reportFailure_;
};

}  // namespace quorfw
