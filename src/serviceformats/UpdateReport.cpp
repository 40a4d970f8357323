/*
 * Writes update report lines. XmlEscapeText prepares each field one UTF-8 character at a time.
 * BuildReportLine wraps the escaped fields in a single FirmwareUpdated element ending in CR LF.
 * UpdateReport keeps the package folder, user and namespace, and AppendReportLine holds the
 * folder's report lock while it appends one line.
 */
#include "serviceformats/UpdateReport.h"

#include "base/FileAppend.h"
#include "base/Utf8.h"

namespace quorfw {

std::string XmlEscapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    ForEachUtf8Character(text, [&](std::string_view character) {
        // A multi-byte character cannot be markup or a control character, so it is copied as
        // given.
        if (character.size() > 1) {
            out.append(character);
            return;
        }
        switch (const char c = character[0]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            // The remaining control characters below 0x20 and DEL are dropped without replacement.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                out.push_back(c);
        }
    });
    return out;
}

std::string BuildReportLine(std::string_view serviceNamespace, std::string_view serialNumber, std::string_view userName,
                            std::string_view versionText)
{
    std::string line = "<FirmwareUpdated xmlns=\"";
    // The namespace goes into the attribute without escaping, unlike the element texts below.
    line += serviceNamespace;
    line += "\"><barcode>";
    line += XmlEscapeText(serialNumber);
    line += "</barcode><user>";
    line += XmlEscapeText(userName);
    line += "</user><version>";
    line += XmlEscapeText(versionText);
    line += "</version></FirmwareUpdated>\r\n";
    return line;
}

UpdateReport::UpdateReport(std::filesystem::path packageFolder, std::string userName, std::string serviceNamespace)
    : folder_(std::move(packageFolder)), userName_(std::move(userName)), serviceNamespace_(std::move(serviceNamespace))
{
}

FileWriteResult UpdateReport::AppendReportLine(std::string_view serialNumber, std::string_view versionText) const
{
    // The lock lives until the function returns, so the whole append happens while it is held.
    const FileLock lock = LockReportFiles(folder_);
    return AppendToFile(FilePath(), BuildReportLine(serviceNamespace_, serialNumber, userName_, versionText), true);
}

}  // namespace quorfw
