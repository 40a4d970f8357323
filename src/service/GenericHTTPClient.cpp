/*
 * Performs the two kinds of HTTP exchange of GenericHTTPClient on libcurl. Post sends the envelope
 * built by SetSoapBody and gathers the answer into responseBody, and Download streams a 200 answer
 * into a file. Both check the URL, fill an Exchange with where the data goes and the stop flag,
 * and hand it to Perform, which builds a fresh easy handle and runs it once. The callbacks record
 * what happened as flags in the Exchange, and each public method turns those flags and the
 * CURLcode into its result. The stop and progress atomics are the state shared with other threads.
 */
#include "service/GenericHTTPClient.h"

#include "serviceformats/ServiceResponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace quorfw {

namespace {

constexpr const char* kUserAgent = "quorClient/1.0";
constexpr const char* kAcceptHeader = "Accept: */*";
constexpr const char* kSoapContentType = "Content-Type: application/soap+xml; charset=utf-8";

// The SOAP 1.2 envelope around a request element.
constexpr std::string_view kSoapPrefix =
    "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>";
constexpr std::string_view kSoapSuffix = "</soap12:Body></soap12:Envelope>";
// These pin the envelope lengths: 184 + 32 plus the trailing zero byte are the 217 bytes the
// header promises on top of the body.
static_assert(kSoapPrefix.size() == 184);
static_assert(kSoapSuffix.size() == 32);

// Runs curl_global_init at most once per process, whichever thread gets here first; std::call_once
// makes concurrent first requests wait until it has finished.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Host names the server runs on in tests and demos; a proxy is never asked for them.
bool IsLoopbackHost(std::string_view host)
{
    return host == "localhost" || host.starts_with("127.");
}

// What the callbacks of one transfer collect.
struct Exchange {
    // Every header line of the transfer is appended here, status line first; OnHeader sets
    // headersEnded at the first blank line, which Post and Download take as the sign that a
    // response arrived.
    std::string headers;
    bool headersEnded = false;
    // POST
    std::wstring* body = nullptr;
    // Set when OnPostBody cut the answer at kMaxResponseChars; Post then counts the transfer as
    // answered although curl reports an error.
    bool bodyFull = false;
    // GET
    const std::filesystem::path* localPath = nullptr;
    // Opened by OnHeader only once a 200 header block has ended; while null, OnDownloadBody
    // refuses every chunk.
    std::FILE* file = nullptr;
    bool fileFailed = false;
    // The announced length, 0 when absent or unreadable; received counts the bytes written to the
    // file and is compared with it at the end.
    long long contentLength = 0;
    long long received = 0;
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    bool stalled = false;
    std::atomic<double>* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    // Stall watch: the bytes moved so far and when that count last changed. Real time:
    // this guards a real socket, which no virtual clock can speed up.
    long stallMs = 0;
    // -1 so that the first progress call, whatever its counts, records a move and starts the stall
    // clock.
    curl_off_t moved = -1;
    std::chrono::steady_clock::time_point lastMove;
};

// Progress callback of curl; a nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK.
// Upload and download counts are summed, so a POST still sending its body is not taken for a
// stall. With stallMs 60000, a count unchanged for 60.5 s sets stalled and aborts, which Download
// reports as TimedOut.
int OnTransferInfo(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    (void)downTotal;
    (void)upTotal;
    auto& exchange = *static_cast<Exchange*>(user);
    // The stop flag is tested first, so a stop takes effect at the next callback even while bytes
    // are still flowing.
    if (exchange.stop != nullptr && exchange.stop->load()) {
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (downNow + upNow != exchange.moved) {
        exchange.moved = downNow + upNow;
        exchange.lastMove = now;
        return 0;
    }
    exchange.stalled = now - exchange.lastMove > std::chrono::milliseconds(exchange.stallMs);
    return exchange.stalled ? 1 : 0;
}

// The decimal number in the ten characters after "Content-Length:", blanks before it allowed.
long long ContentLengthOf(std::string_view headers)
{
    constexpr std::string_view kName = "Content-Length:";
    const std::size_t at = headers.find(kName);
    if (at == std::string_view::npos) {
        return 0;
    }
    // Example: "Content-Length:  1234\r\n" gives a window starting "  1234\r\n"; the blanks are
    // skipped and from_chars stops at the CR, reading 1234. The blanks count against the ten
    // characters.
    std::string_view field = headers.substr(at + kName.size(), 10);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
        field.remove_prefix(1);
    }
    long long value = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // A missing, unparsable, zero or negative value gives 0, which the callers treat as an unknown
    // length.
    return result.ec == std::errc{} && value > 0 ? value : 0;
}

// Header callback: curl passes one header line per call, CR LF included. At the blank line that
// ends a 200 header block of a GET, the size check runs and the target file is created. Returning
// fewer bytes than given makes curl end the transfer with an error.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    exchange.headers.append(line);
    if (line == "\r\n" || line == "\n") {
        exchange.headersEnded = true;
        // The file == nullptr test keeps a later header block from reopening, and so truncating, a
        // file already being written.
        if (exchange.localPath != nullptr && exchange.file == nullptr && HasStatus200(exchange.headers)) {
            exchange.contentLength = ContentLengthOf(exchange.headers);
            // Announced too long: refused before a byte is stored.
            if (static_cast<std::uint64_t>(exchange.contentLength) > exchange.maxBytes) {
                exchange.tooLarge = true;
                return 0;
            }
            exchange.file = std::fopen(exchange.localPath->c_str(), "wb");
            exchange.fileFailed = exchange.file == nullptr;
            // Progress restarts at 0 for this file; OnDownloadBody raises it as bytes are written.
            exchange.progress->store(0.0);
        }
    }
    return size * count;
}

// Write callback of a POST: each received byte becomes one wchar_t. Example: with 49,990
// characters kept and a 16-byte chunk, room is 9 and 9 bytes are kept. bodyFull is then set, and
// returning 0 ends the transfer with an error that Post still accepts.
std::size_t OnPostBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    std::wstring& body = *exchange.body;
    // This cannot underflow, because take never exceeds room, so body.size() stays at or below the
    // limit.
    const std::size_t room = GenericHTTPClient::kMaxResponseChars - body.size();
    const std::size_t take = std::min(room, bytes);
    for (std::size_t k = 0; k < take; ++k) {
        body.push_back(static_cast<wchar_t>(static_cast<unsigned char>(data[k])));
    }
    if (take < bytes) {
        // Full: the rest of the answer is not wanted; ending the transfer here also ends an
        // answer that would never stop.
        exchange.bodyFull = true;
        return 0;
    }
    return bytes;
}

// Write callback of a GET: it stores each chunk in the file opened by OnHeader and updates
// progress. Returning 0 aborts the transfer, and the flag set beside it tells Download why.
std::size_t OnDownloadBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    if (exchange.file == nullptr) {
        return 0;  // not a 200 answer, or the file could not be created
    }
    // Checked before writing, so the file never holds more than maxBytes, even when no length was
    // announced or the announced one was smaller than the body.
    if (static_cast<std::uint64_t>(exchange.received) + bytes > exchange.maxBytes) {
        exchange.tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, exchange.file) != bytes) {
        exchange.fileFailed = true;
        return 0;
    }
    exchange.received += static_cast<long long>(bytes);
    // Only with a known length: e.g. 512 of 2048 bytes stores 25. The cap at 100 covers a body
    // longer than announced.
    if (exchange.contentLength > 0) {
        const double percent =
            100.0 * static_cast<double>(exchange.received) / static_cast<double>(exchange.contentLength);
        exchange.progress->store(std::min(percent, 100.0));
    }
    return bytes;
}

// One request on its own easy handle: every connection is opened and closed here.
CURLcode Perform(const std::string& host, const std::string& path, int port, const HttpTimeouts& timeouts,
                 const std::string* postBody, Exchange& exchange)
{
    // A stop already set gives the code a stop during the transfer would give, without opening any
    // connection.
    if (exchange.stop != nullptr && exchange.stop->load()) {
        return CURLE_ABORTED_BY_CALLBACK;
    }
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return CURLE_FAILED_INIT;
    }
    const std::string url = "http://" + host + ":" + std::to_string(port) + (path.empty() ? "/" : path);
    curl_slist* headers = curl_slist_append(nullptr, kAcceptHeader);
    if (postBody != nullptr) {
        headers = curl_slist_append(headers, kSoapContentType);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // HTTP/1.0, and FORBID_REUSE below closes the connection after the transfer, so each request
    // uses its own connection.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    // A POST gets the SOAP limit and a GET the file limit; both include the time to connect.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, postBody != nullptr ? timeouts.soapTotalMs : timeouts.fileTotalMs);
    // The limits the callbacks need go into the Exchange before the transfer starts.
    exchange.maxBytes = timeouts.maxFileBytes;
    exchange.stallMs = timeouts.stallMs;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    // The proxy variables of the environment apply, except to the local machine.
    if (IsLoopbackHost(host)) {
        // An empty proxy string turns proxy use off for this handle, including proxies named in
        // the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    if (postBody != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl reads the body through this pointer during the transfer, so requestBody must
        // stay unchanged until curl_easy_perform returns. The explicit size includes the zero byte
        // SetSoapBody appends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnPostBody);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnDownloadBody);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    const CURLcode result = curl_easy_perform(curl);
    // The handle is cleaned up before the header list it points to is freed.
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    return result;
}

// Post and Download accept a URL only when ParseUrl splits it and the host is plain, so no other
// characters reach the URL that Perform builds.
bool ParseRequestUrl(std::string_view url, std::string& host, std::string& path)
{
    return GenericHTTPClient::ParseUrl(url, host, path) && IsPlainHostName(host);
}

}  // namespace

// An empty host passes this test; ParseUrl rejects an empty host before ParseRequestUrl gets here.
bool IsPlainHostName(std::string_view host)
{
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

GenericHTTPClient::GenericHTTPClient()
{
    // Reserved once, so OnPostBody can append up to the limit without reallocating.
    responseBody.reserve(kMaxResponseChars);
}

GenericHTTPClient::~GenericHTTPClient() = default;

void GenericHTTPClient::SetSoapBody(std::string_view body)
{
    requestBody.clear();
    if (body.empty()) {
        return;
    }
    // The +1 is the trailing zero byte, which is part of the size Perform sends.
    requestBody.reserve(kSoapPrefix.size() + body.size() + kSoapSuffix.size() + 1);
    requestBody.append(kSoapPrefix).append(body).append(kSoapSuffix).push_back('\0');
}

bool GenericHTTPClient::ParseUrl(std::string_view url, std::string& host, std::string& path)
{
    // Without a colon, find gives npos, clamped to the size, so colon + 1 < size fails and no
    // scheme is skipped.
    const std::size_t colon = std::min(url.find(':'), url.size());
    std::size_t hostStart = 0;
    if (colon + 1 < url.size() && url[colon + 1] == '/') {
        // A scheme: skipped together with "://".
        hostStart = std::min(colon + 3, url.size());
    }
    const std::size_t slash = std::min(url.find('/', hostStart), url.size());
    std::string_view hostPart = url.substr(hostStart, slash - hostStart);
    hostPart = hostPart.substr(0, hostPart.find(':'));
    host.assign(hostPart);
    path.assign(url.substr(slash));
    return !host.empty() && host.size() <= kMaxUrlPart && path.size() <= kMaxUrlPart;
}

int GenericHTTPClient::Post(std::string_view url)
{
    responseBody.clear();
    responseHeaders.clear();
    std::string host;
    std::string path;
    // A refused URL returns 0 with both buffers already cleared, the same as a failed exchange.
    if (!ParseRequestUrl(url, host, path)) {
        return 0;
    }
    Exchange exchange;
    exchange.body = &responseBody;
    exchange.stop = &stop;
    const CURLcode result = Perform(host, path, port_, timeouts_, &requestBody, exchange);
    // An answer that broke off after its headers keeps what arrived, as a read that stops
    // early does; only no answer at all is a failure.
    const bool answered = exchange.headersEnded && (result == CURLE_OK || exchange.bodyFull ||
                                                    result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR);
    // An answer without a body counts as a failure, so a nonzero return always means at least one
    // character.
    if (!answered || responseBody.empty()) {
        responseBody.clear();
        responseHeaders.clear();
        return 0;
    }
    responseHeaders = std::move(exchange.headers);
    return static_cast<int>(responseBody.size());
}

DownloadStatus GenericHTTPClient::Download(std::string_view url, const std::filesystem::path& localPath)
{
    responseBody.clear();
    responseHeaders.clear();
    std::string host;
    std::string path;
    if (!ParseRequestUrl(url, host, path)) {
        return DownloadStatus::NotFetched;
    }
    Exchange exchange;
    exchange.localPath = &localPath;
    exchange.progress = &progress;
    exchange.stop = &stop;
    const CURLcode result = Perform(host, path, port_, timeouts_, nullptr, exchange);
    // Progress stays 0 between downloads.
    progress.store(0.0);
    // The headers of any response that completed its header block are kept, whether or not the
    // download succeeded.
    if (exchange.headersEnded) {
        responseHeaders = std::move(exchange.headers);
    }
    const bool timedOut = result == CURLE_OPERATION_TIMEDOUT || exchange.stalled;
    // No file was opened, so there is nothing to close or remove, only the reason to report.
    if (exchange.file == nullptr) {
        return exchange.tooLarge ? DownloadStatus::TooLarge
                                 : (timedOut ? DownloadStatus::TimedOut : DownloadStatus::NotFetched);
    }
    // Closed before any removal or return; a failed close rules out Complete.
    const bool closed = std::fclose(exchange.file) == 0;
    // Both tests are needed: an abort by the stall watch also returns CURLE_ABORTED_BY_CALLBACK
    // but leaves stop unset, and is reported below as TimedOut.
    if (result == CURLE_ABORTED_BY_CALLBACK && stop.load()) {
        // Stopped on purpose: a cut-off file must not stay where it would pass for a
        // package already there and never be fetched again.
        std::error_code ignored;
        std::filesystem::remove(localPath, ignored);
        return DownloadStatus::NotFetched;
    }
    if (exchange.tooLarge) {
        return DownloadStatus::TooLarge;
    }
    if (timedOut) {
        return DownloadStatus::TimedOut;
    }
    const bool whole = result == CURLE_OK && closed && !exchange.fileFailed &&
                       (exchange.contentLength == 0 || exchange.received == exchange.contentLength);
    return whole ? DownloadStatus::Complete : DownloadStatus::Broken;
}

}  // namespace quorfw
