#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorfw {

// An HTML page laid out on A4 by Qt's PDF writer: the PDF's bytes, or empty with `error`
// set. Makes an offscreen QGuiApplication when the process has none (the layout of the text
// needs one); call it from the main thread.
[[nodiscard]] std::vector<std::uint8_t> RenderHtmlAsPdf(const std::string& html, const std::string& title,
                                                        std::string& error);

}  // namespace quorfw
