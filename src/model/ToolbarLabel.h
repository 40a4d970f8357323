#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorfw {

// Width of a text as the window would draw it, in pixels.
using TextWidth = std::function<int(std::string_view text)>;

// A toolbar button's label as the button shows it: unchanged while it is no wider than
// widestLinePx; otherwise broken onto two lines at the space or after the hyphen that leaves
// the wider line narrowest, so that long translations widen the toolbar less. A label
// without such a place stays on one line.
[[nodiscard]] std::string ToolbarButtonLabel(std::string_view text, const TextWidth& width, int widestLinePx);

}  // namespace quorfw
