#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QWidget;

namespace quorfw {

struct PackageDropOutcome;
class WindowPrompts;

// Takes update packages dropped on a window: it accepts a drag of local files while the
// window can take them, copies what the package reader takes into the package folder
// (PackageDrop decides), asks before a file of the same name is replaced and tells what was
// not copied, and why, in one message.
class PackageDropTarget final : public QObject {
    Q_OBJECT

public:
    // folderIfIdle: the package folder, or nothing while the window cannot take packages (an
    // operation runs). copied: after files were copied, with the outcome.
    PackageDropTarget(QWidget& window, WindowPrompts& prompts,
                      std::function<std::optional<std::filesystem::path>()> folderIfIdle,
                      std::function<void(const PackageDropOutcome&)> copied);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool Takes(const QMimeData* data) const;
    void Drop(const std::vector<std::filesystem::path>& files);

    QWidget& window_;
    WindowPrompts& prompts_;
    std::function<std::optional<std::filesystem::path>()> folderIfIdle_;
    std::function<void(const PackageDropOutcome&)> copied_;
};

}  // namespace quorfw
