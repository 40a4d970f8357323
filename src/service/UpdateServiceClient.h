#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "service/GenericHTTPClient.h"

namespace quorfw {

class DownloadObserver;

// The hardware codes asked for in a run, in this order.
inline constexpr std::array<std::string_view, 14> kHardwareCodes = {"ZQ",  "QBX", "QCX", "QDX", "QEX", "QFX", "QGX",
                                                                    "QPX", "QHX", "QRX", "QJX", "QKX", "ZJ",  "QMX"};
inline constexpr std::string_view kBasePackageCode = "BaseUpdate";
inline constexpr std::string_view kProgramCode = "quorFWupdate";

// The two operations of the update service over one HTTP client.
class UpdateServiceClient {
public:
    // requestUrl: the service host followed by the endpoint path (no scheme).
    UpdateServiceClient(GenericHTTPClient& client, std::string requestUrl, std::filesystem::path packageFolder,
                        DownloadObserver* observer = nullptr);

    // One GetFirmwareVersion exchange and, when the answer names a file that is not yet in
    // the package folder, its download: to a temporary name in the folder, renamed to its
    // own name only when complete, so a broken transfer leaves no file that would pass for
    // the package. -1: no answer; 1: the file was downloaded completely; 0 else (also a
    // download that failed: FailedDownloads counts it).
    // keepTemporary: a complete file stays under its temporary name (LastDownloadPath) for
    // the caller to act on before it takes its own name (LastDownloadFinalPath).
    [[nodiscard]] int RequestPackage(std::string_view hardwareCode, bool keepTemporary = false);

    // One FirmwareUpdated exchange for a report line; true when the service acknowledged it.
    [[nodiscard]] bool ReportUpdate(std::string_view line);

    // The local path of the last file RequestPackage downloaded; empty before.
    const std::filesystem::path& LastDownloadPath() const { return lastDownloadPath_; }
    // The name it has in the package folder once complete.
    const std::filesystem::path& LastDownloadFinalPath() const { return lastDownloadFinalPath_; }
    // How that download ended.
    DownloadStatus LastDownloadStatus() const { return lastDownloadStatus_; }
    // Downloads that ended without a complete file.
    int FailedDownloads() const { return failedDownloads_; }

private:
    GenericHTTPClient& client_;
    std::string requestUrl_;
    std::filesystem::path packageFolder_;
    DownloadObserver* observer_;
    std::filesystem::path lastDownloadPath_;
    std::filesystem::path lastDownloadFinalPath_;
    DownloadStatus lastDownloadStatus_ = DownloadStatus::NotFetched;
    int failedDownloads_ = 0;
};

// The temporary name a package is downloaded to: hidden, so no folder scan takes it, and
// never a name the service may give (PackageFileNameOf refuses a leading dot).
inline constexpr std::string_view kPartialDownloadPrefix = ".quorfw-download-";
[[nodiscard]] std::filesystem::path PartialDownloadPath(const std::filesystem::path& packageFolder,
                                                        std::string_view fileName);

// Removes the temporary files a killed download left in the package folder.
void RemovePartialDownloads(const std::filesystem::path& packageFolder);

// The GetFirmwareVersion request element for a hardware code.
[[nodiscard]] std::string GetFirmwareVersionBody(std::string_view hardwareCode);

}  // namespace quorfw
