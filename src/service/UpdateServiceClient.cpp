/*
 * Runs the two SOAP exchanges of the update service on a GenericHTTPClient and places downloaded
 * packages in the package folder. RequestPackage posts a GetFirmwareVersion request, reads the
 * package address from the answer, and downloads the package under a temporary name that is
 * renamed only once complete. ReportUpdate posts one report line and checks the acknowledgement.
 * Both reuse the one client's request and response buffers, so calls must not overlap. The
 * observer, when given, is told of each step.
 */
#include "service/UpdateServiceClient.h"

#include <system_error>
#include <vector>

#include "serviceformats/UpdateReport.h"
#include "service/DownloadObserver.h"
#include "serviceformats/ServiceResponse.h"

namespace quorfw {

std::string GetFirmwareVersionBody(std::string_view hardwareCode)
{
    std::string body = "<GetFirmwareVersion xmlns=\"";
    body += kUpdateServiceNamespace;
    body += "\"><hardware>";
    body += hardwareCode;
    body += "</hardware></GetFirmwareVersion>";
    return body;
}

UpdateServiceClient::UpdateServiceClient(GenericHTTPClient& client, std::string requestUrl,
                                         std::filesystem::path packageFolder, DownloadObserver* observer)
    : client_(client), requestUrl_(std::move(requestUrl)), packageFolder_(std::move(packageFolder)), observer_(observer)
{
}

std::filesystem::path PartialDownloadPath(const std::filesystem::path& packageFolder, std::string_view fileName)
{
    return packageFolder / (std::string(kPartialDownloadPrefix) + std::string(fileName));
}

void RemovePartialDownloads(const std::filesystem::path& packageFolder)
{
    std::error_code ec;
    std::vector<std::filesystem::path> partial;
    // Matches are collected first and removed after the scan; a listing error ends the scan, and
    // only what was found by then is removed.
    for (std::filesystem::directory_iterator it(packageFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(kPartialDownloadPrefix)) {
            partial.push_back(it->path());
        }
    }
    for (const std::filesystem::path& file : partial) {
        std::filesystem::remove(file, ec);
    }
}

int UpdateServiceClient::RequestPackage(std::string_view hardwareCode, bool keepTemporary)
{
    if (observer_ != nullptr) {
        observer_->Requesting(hardwareCode);
    }
    client_.SetSoapBody(GetFirmwareVersionBody(hardwareCode));
    // -1 only when no answer arrived; an answer without a usable address gives 0.
    if (client_.Post(requestUrl_) == 0) {
        return -1;
    }
    const auto address = PackageAddressOf(client_.responseHeaders, ResponseBytes(client_.responseBody));
    if (!address) {
        return 0;
    }
    const auto fileName = PackageFileNameOf(*address);
    if (!fileName) {
        if (observer_ != nullptr) {
            observer_->AddressRefused(hardwareCode, *address);
        }
        return 0;
    }
    const std::filesystem::path localPath = packageFolder_ / *fileName;
    // Already there: packages are compared by name only.
    std::error_code ec;
    // An error while checking counts as present, so nothing is downloaded over a file that may
    // already exist.
    if (std::filesystem::exists(localPath, ec) || ec) {
        return 0;
    }
    if (observer_ != nullptr) {
        observer_->DownloadStarted(*fileName);
    }
    const std::filesystem::path partial = PartialDownloadPath(packageFolder_, *fileName);
    lastDownloadStatus_ = client_.Download(*address, partial);
    lastDownloadPath_ = partial;
    lastDownloadFinalPath_ = localPath;
    if (lastDownloadStatus_ == DownloadStatus::Complete && !keepTemporary) {
        // A failed rename is reported as NotFetched, so the partial file is removed below and
        // counted as a failed download.
        std::filesystem::rename(partial, localPath, ec);
        lastDownloadPath_ = localPath;
        if (ec) {
            lastDownloadStatus_ = DownloadStatus::NotFetched;
        }
    }
    if (lastDownloadStatus_ != DownloadStatus::Complete) {
        // Whatever arrived goes: the next run fetches the file again.
        std::filesystem::remove(partial, ec);
        ++failedDownloads_;
    }
    if (observer_ != nullptr) {
        observer_->DownloadEnded(*fileName, lastDownloadStatus_);
    }
    return lastDownloadStatus_ == DownloadStatus::Complete ? 1 : 0;
}

bool UpdateServiceClient::ReportUpdate(std::string_view line)
{
    client_.SetSoapBody(line);
    if (client_.Post(requestUrl_) <= 0) {
        return false;
    }
    return IsReportAcknowledged(client_.responseHeaders, ResponseBytes(client_.responseBody));
}

}  // namespace quorfw
