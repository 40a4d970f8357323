/*
 * Reads the update service's HTTP answers by searching for fixed text, not by parsing XML.
 * HasStatus200 checks the status line, and both PackageAddressOf and IsReportAcknowledged require
 * it before they look at the body. PackageFileNameOf cuts a file name from an address. It rejects
 * names that could leave the package folder or that match one of the tool's own files
 * (IsToolsOwnFileName). ResponseBytes narrows a wide-character body to one byte per character.
 */
#include "serviceformats/ServiceResponse.h"

#include <algorithm>

namespace quorfw {

bool HasStatus200(std::string_view responseHeaders)
{
    // The status line is everything before the first CR, or the whole headers when there is none.
    const std::string_view status = responseHeaders.substr(0, responseHeaders.find('\r'));
    for (const std::string_view version : {"HTTP/1.1 200", "HTTP/1.0 200"}) {
        // The code after 200 must end the line or be followed by a space, so "HTTP/1.1 200 OK"
        // passes and "HTTP/1.1 2000" does not.
        if (status.starts_with(version) && (status.size() == version.size() || status[version.size()] == ' ')) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> PackageAddressOf(std::string_view headers, std::string_view body)
{
    constexpr std::string_view kResponse = "<GetFirmwareVersionResponse ";
    constexpr std::string_view kResultOpen = "<GetFirmwareVersionResult>";
    constexpr std::string_view kResultClose = "</GetFirmwareVersionResult>";
    constexpr std::size_t kSchemeLength = 7;  // "http://"
    if (!HasStatus200(headers) || body.find(kResponse) == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t open = body.find(kResultOpen);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    // The close tag is searched only after the open tag, so one placed earlier in the body is not
    // matched.
    const std::size_t close = body.find(kResultClose, open + kResultOpen.size());
    const std::size_t start = open + kResultOpen.size() + kSchemeLength;
    // An empty result, or one shorter than the scheme, names no package.
    if (close == std::string_view::npos || close <= start) {
        return std::nullopt;
    }
    return std::string(body.substr(start, close - start));
}

bool IsToolsOwnFileName(std::string_view name)
{
    // The log, the report queue and the backup trace live in the package folder too. Compared
    // without letter case, as folders shared with other machines may ignore it.
    constexpr std::string_view kOwnFiles[] = {"UpdateLog.txt", "UpdateLog-Report.txt", "UpdateLog-Reporting.txt",
                                              "Backup.log"};
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const std::string_view own : kOwnFiles) {
        // The four-iterator std::equal also compares lengths, so "Backup.log.old" or a prefix of a
        // listed name does not match.
        if (std::equal(name.begin(), name.end(), own.begin(), own.end(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> PackageFileNameOf(std::string_view address)
{
    // For "host/dir/pkg.bin" the name is "pkg.bin". An address that ends in "/" leaves an empty
    // name, which is rejected.
    const std::size_t slash = address.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? address : address.substr(slash + 1);
    // A leading dot: hidden names are the tool's own temporary files, never a package.
    if (name.empty() || name.find("..") != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || name.starts_with('.') || IsToolsOwnFileName(name)) {
        return std::nullopt;
    }
    return std::string(name);
}

bool IsReportAcknowledged(std::string_view headers, std::string_view body)
{
    // All four conditions must hold. The body is searched only for the two names, without parsing
    // the XML.
    return !body.empty() && HasStatus200(headers) && body.find("FirmwareUpdatedResponse ") != std::string_view::npos &&
           body.find("FirmwareUpdatedResult") != std::string_view::npos;
}

std::string ResponseBytes(const std::wstring& body)
{
    std::string bytes;
    bytes.reserve(body.size());
    for (const wchar_t c : body) {
        // Keeps only the low 8 bits of each character: U+00E9 becomes 0xE9, and a character above
        // U+00FF loses its high bits.
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(c & 0xFF)));
    }
    return bytes;
}

}  // namespace quorfw
