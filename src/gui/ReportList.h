#pragma once

#include <cstdint>
#include <vector>

class QTreeWidget;
class QWidget;

namespace quorfw {

// One column of a list in report view: its header by string id and its width in pixels.
struct ReportColumn {
    std::uint32_t headerId;
    int widthPx;
};

// A list in report view with one selectable row at a time, no tree decoration, the headers
// of the columns and their widths (wider where a translated header would not fit). Its
// minimum width shows every column; the caller sets its height and the rest.
[[nodiscard]] QTreeWidget* MakeReportList(QWidget& parent, std::uint32_t controlId,
                                          const std::vector<ReportColumn>& columns);

}  // namespace quorfw
