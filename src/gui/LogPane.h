#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;
class QToolButton;

namespace quorfw {

// The update log as it is written, under the grid: a bar with a toggle, and the lines
// (newest last, each entry with its time) in a read-only text that can be selected and
// copied (Ctrl+C, context menu). Collapsed at start; a failed step opens it. Opening or
// closing it grows or shrinks the window by the lines' height, so the grid keeps its size.
class LogPane final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxLines = 10000;

    explicit LogPane(QWidget* parent = nullptr);

    // One update-log entry as lines; `failed` opens the pane.
    void AddEntry(const std::vector<std::string>& lines, bool failed);
    void SetOpen(bool open);
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] QPlainTextEdit& Lines() { return *lines_; }

private:
    QToolButton* toggle_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
};

}  // namespace quorfw
