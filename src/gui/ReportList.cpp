/*
 * Builds a single-selection report list. Each column is as wide as the larger of its ReportColumn
 * width and its header text plus a margin. The list's minimum width is the sum of those widths
 * plus the frame on both sides.
 */
#include "gui/ReportList.h"

#include <algorithm>

#include <QHeaderView>
#include <QTreeWidget>

#include "gui/GuiText.h"

namespace quorfw {

namespace {
// Room around a header's text.
constexpr int kHeaderMarginPx = 16;
}  // namespace

QTreeWidget* MakeReportList(QWidget& parent, std::uint32_t controlId, const std::vector<ReportColumn>& columns)
{
    auto* list = new QTreeWidget(&parent);
    list->setObjectName(ControlName(controlId));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const ReportColumn& column : columns) {
        headers << UiText(column.headerId);
    }
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(false);
    int totalWidth = 0;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int headerWidth = list->header()->fontMetrics().horizontalAdvance(headers[i]) + kHeaderMarginPx;
        // For example, widthPx 80 with a header measuring 100 px gives 100 + 16 = 116.
        const int width = std::max(columns[static_cast<std::size_t>(i)].widthPx, headerWidth);
        list->setColumnWidth(i, width);
        totalWidth += width;
    }
    // The frame is counted on both sides, so every column fits without scrolling.
    list->setMinimumWidth(totalWidth + 2 * list->frameWidth());
    return list;
}

}  // namespace quorfw
