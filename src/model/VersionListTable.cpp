/*
 * Fills one package's cells of the version list column by column, decides whether its information
 * window may open, and maps a list row back to the package's index.
 */
#include "model/VersionListTable.h"

namespace quorfw {

std::vector<std::string> VersionListCells(const UpdateFile& package)
{
    std::vector<std::string> cells;
    cells.reserve(kVersionListColumns.size());
    for (const VersionListColumn& column : kVersionListColumns) {
        // The two negative marks select the title and the name; any other value is a section
        // number whose version text fills the cell.
        if (column.section == VersionListColumn::kTitle)
            cells.push_back(package.GetTitle());
        else if (column.section == VersionListColumn::kName)
            cells.push_back(package.GetName());
        else
            cells.push_back(package.GetSectionVersion(column.section));
    }
    return cells;
}

bool CanShowInformation(const UpdateFile& package)
{
    return !package.GetTitle().empty();
}

std::size_t PackageIndexOfVersionListRow(std::size_t packageCount, std::size_t row)
{
    // Example: with 5 packages, row 0 maps to index 4 and row 4 to index 0.
    return packageCount - 1 - row;
}

}  // namespace quorfw
