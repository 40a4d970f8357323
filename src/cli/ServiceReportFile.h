#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sitebook/ServiceReport.h"

namespace quorfw {

// An HTML page laid out on A4 by Qt's PDF writer: the PDF's bytes, or empty with `error`
// set. Makes an offscreen QGuiApplication when the process has none (the layout of the text
// needs one); call it from the main thread.
[[nodiscard]] std::vector<std::uint8_t> RenderHtmlAsPdf(const std::string& html, const std::string& title,
                                                        std::string& error);

// Writes the report of `visit` to `file` in the form its extension names (ServiceReportFormatOf),
// atomically and for the owner only (it names people and holds checksums of user data);
// writtenMs stamps its footer. False with `error` set when it could not be written.
[[nodiscard]] bool WriteServiceReportFile(const ServiceVisit& visit, const std::filesystem::path& file,
                                          std::int64_t writtenMs, std::string& error);

}  // namespace quorfw
