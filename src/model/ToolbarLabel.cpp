/*
 * Breaks a toolbar label that is too wide onto two lines, at the break point whose wider line is
 * narrowest. Widths come from the caller's measuring function.
 */
#include "model/ToolbarLabel.h"

#include <algorithm>
#include <optional>

namespace quorfw {

std::string ToolbarButtonLabel(std::string_view text, const TextWidth& width, int widestLinePx)
{
    if (width(text) <= widestLinePx) {
        return std::string(text);
    }
    std::optional<std::string> best;
    int bestWidth = 0;
    // Breaking at the first or the last character would leave one line empty, so the loop skips
    // both positions.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // A space goes; a hyphen stays at the end of the first line.
        std::string_view first;
        std::string_view second;
        if (text[i] == ' ') {
            first = text.substr(0, i);
            second = text.substr(i + 1);
        } else if (text[i] == '-') {
            first = text.substr(0, i + 1);
            second = text.substr(i + 1);
        } else {
            continue;
        }
        // Where spaces are doubled, a break would leave a line that ends or starts with a space,
        // so that place is passed over.
        if (first.empty() || second.empty() || first.back() == ' ' || second.front() == ' ') {
            continue;
        }
        const int wider = std::max(width(first), width(second));
        // The strict comparison keeps the earliest of equally good breaks: "Save all data"
        // measured by characters gives 8 at both spaces, and the first break stays.
        if (!best || wider < bestWidth) {
            best = std::string(first) + '\n' + std::string(second);
            bestWidth = wider;
        }
    }
    // With no usable break the text stays on one line.
    return best.value_or(std::string(text));
}

}  // namespace quorfw
