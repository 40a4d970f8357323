#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorfw {

// Reading the answers of the update service. Bodies are the bytes as received.

// True when the status line of raw response headers is a 200 of HTTP/1.1 or HTTP/1.0.
[[nodiscard]] bool HasStatus200(std::string_view responseHeaders);

// The package address of a GetFirmwareVersion answer: the content of its result element
// after the 7 characters of "http://". nullopt unless the status is 200 and the answer
// holds the response element and a result with an address.
[[nodiscard]] std::optional<std::string> PackageAddressOf(std::string_view headers, std::string_view body);

// The file name an address names: the text after its last "/" (the whole address without
// one). nullopt when the name is empty or could leave the package folder ("..",
// a backslash, a NUL), starts with a dot, or is one of the tool's own files of the package
// folder (IsToolsOwnFileName).
[[nodiscard]] std::optional<std::string> PackageFileNameOf(std::string_view address);

// "UpdateLog.txt", "UpdateLog-Report.txt", "UpdateLog-Reporting.txt" or "Backup.log", in
// any letter case: files of the package folder a download must never replace.
[[nodiscard]] bool IsToolsOwnFileName(std::string_view name);

// True when a FirmwareUpdated answer acknowledges the report.
[[nodiscard]] bool IsReportAcknowledged(std::string_view headers, std::string_view body);

// The bytes of a response kept one character per byte.
[[nodiscard]] std::string ResponseBytes(const std::wstring& body);

}  // namespace quorfw
