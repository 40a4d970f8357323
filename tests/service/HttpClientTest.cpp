/*
 * Tests the HTTP layer: URL and endpoint parsing, the status-line check, the SOAP envelope the
 * client builds, and the exact bytes sent for POST and GET. Further tests check how answers fill
 * responseBody and responseHeaders, and how Download ends for a missing file, a cut-off transfer,
 * a stall and the time and size limits. RawHttpCapture records raw requests and sends back a fixed
 * answer. LocalService's simulator answers as the update service does and can inject faults. The
 * last test starts and stops the simulator many times in a row.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "service/GenericHTTPClient.h"
#include "service/ServiceEndpoint.h"
#include "serviceformats/ServiceResponse.h"
#include "tests/service/RawHttpCapture.h"
#include "tests/service/ServiceTestSupport.h"

namespace quorfw::test {
namespace {

TEST(ParseUrl, SplitsHostAndPathAsTheServiceAddressesNeed)
{
    struct Case {
        std::string url;
        bool ok;
        std::string host;
        std::string path;
    };
    // A host of 1023 characters is accepted and one of 1024 refused. longPath is 1024 characters
    // with its slash and is refused.
    const std::string longHost(1024, 'h');
    const std::string longPath = "/" + std::string(1023, 'p');
    const Case cases[] = {
        {"updates.example.invalid/UpdateServer/Service.asmx", true, "updates.example.invalid",
         "/UpdateServer/Service.asmx"},
        {"http://files.example.invalid:8080/pkg/a.qup", true, "files.example.invalid", "/pkg/a.qup"},
        {"127.0.0.1:5000/files/a.qup", true, "127.0.0.1", "/files/a.qup"},
        {"host.example.invalid", true, "host.example.invalid", ""},
        {"http://host.example.invalid", true, "host.example.invalid", ""},
        {"/only/a/path", false, "", "/only/a/path"},
        {"", false, "", ""},
        {std::string(1023, 'h') + "/x", true, std::string(1023, 'h'), "/x"},
        {longHost + "/x", false, longHost, "/x"},
        {"h" + longPath, false, "h", longPath},
    };
    for (const Case& c : cases) {
        // Seeded with "stale" to show that ParseUrl overwrites both outputs even when it fails:
        // for "" both become empty, and for the long host the host is still set.
        std::string host = "stale";
        std::string path = "stale";
        // substr keeps the failure message short for the long cases.
        EXPECT_EQ(GenericHTTPClient::ParseUrl(c.url, host, path), c.ok) << c.url.substr(0, 60);
        EXPECT_EQ(host, c.host) << c.url.substr(0, 60);
        EXPECT_EQ(path, c.path) << c.url.substr(0, 60);
    }
}

TEST(HasStatus200, AcceptsBothVersionsOnTheStatusLineOnly)
{
    EXPECT_TRUE(HasStatus200("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(HasStatus200("HTTP/1.0 200 OK\r\nServer: x\r\n"));
    EXPECT_TRUE(HasStatus200("HTTP/1.0 200\r\n"));
    // Only the exact code 200 on the first line counts: "2000" fails, and so does a 200 that
    // appears only in a later header.
    EXPECT_FALSE(HasStatus200("HTTP/1.1 2000 Odd\r\n"));
    EXPECT_FALSE(HasStatus200("HTTP/1.1 500 Error\r\nX-Note: HTTP/1.1 200\r\n"));
    EXPECT_FALSE(HasStatus200(""));
}

TEST(ServiceEndpoint, HostWithOptionalPort)
{
    ASSERT_TRUE(ParseServiceEndpoint("127.0.0.1:8081"));
    EXPECT_EQ(ParseServiceEndpoint("127.0.0.1:8081")->host, "127.0.0.1");
    EXPECT_EQ(ParseServiceEndpoint("127.0.0.1:8081")->port, 8081);
    // With no port given, the port is 80.
    EXPECT_EQ(ParseServiceEndpoint("mirror.example.invalid")->port, 80);
    // Refused: an empty string, a missing host, an empty port, port 0, a port above 65535,
    // trailing non-digits, a path and an '@'.
    for (const char* bad : {"", ":80", "host:", "host:0", "host:65536", "host:8x", "host/path", "a@b"}) {
        EXPECT_FALSE(ParseServiceEndpoint(bad)) << bad;
    }
}

TEST(GenericHTTPClient, SoapBodyIsTheEnvelopeAndOneZeroByte)
{
    GenericHTTPClient client;
    client.SetSoapBody("0123456789");
    // 227 = 184 characters of envelope before the payload + 10 payload characters + 32 closing
    // characters + 1 zero byte.
    ASSERT_EQ(client.requestBody.size(), 227u);
    EXPECT_EQ(client.requestBody.back(), '\0');
    EXPECT_TRUE(
        client.requestBody.starts_with("<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    EXPECT_EQ(client.requestBody.substr(184, 10), "0123456789");
    EXPECT_EQ(client.requestBody.substr(194, 32), "</soap12:Body></soap12:Envelope>");
    // An empty payload gives no body at all, not an empty envelope.
    client.SetSoapBody("");
    EXPECT_TRUE(client.requestBody.empty());
}

TEST(GenericHTTPClient, PostAndGetGoOnTheWireAsHttp10WithTheToolsHeaders)
{
    RawHttpCapture capture("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    ASSERT_GT(capture.Port(), 0);
    GenericHTTPClient client;
    client.SetPort(capture.Port());
    client.SetSoapBody("0123456789");
    // Post returns the number of body characters, here 2 for "ok".
    EXPECT_EQ(client.Post("127.0.0.1/UpdateServer/Service.asmx"), 2);
    ScratchFolder folder;
    // The URL names port 80, yet the request reaches the capture's port, whose number also appears
    // in the Host header below, so SetPort overrides the port in the URL.
    EXPECT_EQ(client.Download("http://127.0.0.1:80/files/a.qup", folder / "a.qup"), DownloadStatus::Complete);

    const std::vector<std::string> requests = capture.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(capture.Port()) + "\r\n";
    // Content-Length counts the trailing zero byte, and the body is sent exactly as requestBody
    // holds it.
    EXPECT_EQ(requests[0], "POST /UpdateServer/Service.asmx HTTP/1.0\r\n" + host +
                               "User-Agent: quorClient/1.0\r\n"
                               "Accept: */*\r\n"
                               "Content-Type: application/soap+xml; charset=utf-8\r\n"
                               "Content-Length: 227\r\n"
                               "\r\n" +
                               client.requestBody);
    EXPECT_EQ(requests[1], "GET /files/a.qup HTTP/1.0\r\n" + host +
                               "User-Agent: quorClient/1.0\r\n"
                               "Accept: */*\r\n"
                               "\r\n");
    EXPECT_EQ(folder.Read("a.qup"), "ok");
}

TEST(GenericHTTPClient, TheSimulatorSeesTheWholeBodyWithItsZeroByte)
{
    LocalService service;
    ASSERT_GT(service.port, 0);
    GenericHTTPClient client;
    client.SetPort(service.port);
    client.SetSoapBody("<GetFirmwareVersion xmlns=\"x\"><hardware>ZQ</hardware></GetFirmwareVersion>");
    EXPECT_GT(client.Post("127.0.0.1/UpdateServer/Service.asmx"), 0);
    const auto received = service.simulator.Received();
    ASSERT_EQ(received.size(), 1u);
    // The whole body, zero byte included, arrives as sent, and the simulator picks out ZQ as the
    // request's argument.
    EXPECT_EQ(received[0].version, "HTTP/1.0");
    EXPECT_EQ(received[0].body, client.requestBody);
    EXPECT_EQ(received[0].argument, "ZQ");
    // responseHeaders runs from the status line to the blank line that ends the headers.
    EXPECT_TRUE(client.responseHeaders.starts_with("HTTP/1.1 200 OK\r\n")) << client.responseHeaders;
    EXPECT_TRUE(client.responseHeaders.ends_with("\r\n\r\n"));
}

TEST(GenericHTTPClient, PostKeepsBytesAsCharactersUpToTheLimit)
{
    LocalService service;
    GenericHTTPClient client;
    client.SetPort(service.port);
    client.SetSoapBody("<GetFirmwareVersion xmlns=\"x\"><hardware>ZQ</hardware></GetFirmwareVersion>");

    // A byte above 0x7F is one character of that value; two UTF-8 bytes stay two characters.
    service.simulator.OfferAddress("ZQ", "http://127.0.0.1/files/k\xE4se-\xC3\xA4.qup");
    const int count = client.Post(service.Url("/UpdateServer/Service.asmx"));
    ASSERT_GT(count, 0);
    // Post returns the length of responseBody in characters.
    EXPECT_EQ(static_cast<std::size_t>(count), client.responseBody.size());
    EXPECT_NE(client.responseBody.find(L"k\u00E4se-\u00C3\u00A4.qup"), std::wstring::npos);

    service.simulator.SetFaults({.bigBody = true});
    // The larger answer is cut to 49,999 characters, and that count is what Post returns.
    EXPECT_EQ(client.Post(service.Url("/UpdateServer/Service.asmx")), 49'999);
    EXPECT_EQ(client.responseBody.size(), 49'999u);

    service.simulator.SetFaults({.emptyBody = true});
    // An empty answer returns 0 and clears the headers as well as the body.
    EXPECT_EQ(client.Post(service.Url("/UpdateServer/Service.asmx")), 0);
    EXPECT_TRUE(client.responseBody.empty());
    EXPECT_TRUE(client.responseHeaders.empty());
}

TEST(GenericHTTPClient, FailedRequestsLeaveBothBuffersEmpty)
{
    GenericHTTPClient client;
    client.SetPort(ClosedLoopbackPort());
    // Both buffers are preset so the checks below show a failed request clears them.
    client.responseBody = L"old";
    client.responseHeaders = "old";
    client.SetSoapBody("x");
    EXPECT_EQ(client.Post("127.0.0.1/UpdateServer/Service.asmx"), 0);
    EXPECT_TRUE(client.responseBody.empty());
    EXPECT_TRUE(client.responseHeaders.empty());
    // Too long a path fails before any connection is tried.
    EXPECT_EQ(client.Post("127.0.0.1/" + std::string(1023, 'p')), 0);
}

TEST(GenericHTTPClient, DownloadWritesOnlyWhatA200Delivers)
{
    LocalService service;
    service.files.Write("pkg.qup", std::string(300'000, 'x') + "end");
    ScratchFolder target;
    GenericHTTPClient client;
    client.SetPort(service.port);

    EXPECT_EQ(client.Download(service.Url("/files/pkg.qup"), target / "pkg.qup"), DownloadStatus::Complete);
    EXPECT_EQ(target.Read("pkg.qup"), service.files.Read("pkg.qup"));
    // progress is an atomic that another thread can read during the transfer.
    EXPECT_EQ(client.progress.load(), 0.0);  // back to 0 once the file is done

    // For a file the simulator does not have, the status is NotFetched and no file is created.
    EXPECT_EQ(client.Download(service.Url("/files/missing.qup"), target / "missing.qup"), DownloadStatus::NotFetched);
    EXPECT_FALSE(std::filesystem::exists(target / "missing.qup"));

    service.simulator.SetFaults({.noContentLength = true});
    // Without Content-Length the body is read to the end of the connection and is still Complete.
    EXPECT_EQ(client.Download(service.Url("/files/pkg.qup"), target / "nolength.qup"), DownloadStatus::Complete);
    EXPECT_EQ(target.Read("nolength.qup"), service.files.Read("pkg.qup"));

    service.simulator.SetFaults({.closeMidFile = true});
    EXPECT_EQ(client.Download(service.Url("/files/pkg.qup"), target / "half.qup"), DownloadStatus::Broken);
    // Download itself keeps the partial bytes: the 300,003-byte file halved gives 150,001 bytes.
    EXPECT_EQ(std::filesystem::file_size(target / "half.qup"), 150'001u);
}

// Real time: the stall watch guards a real socket. Half a second keeps it short.
TEST(GenericHTTPClient, AStalledAnswerEndsAtTheTimeOut)
{
    LocalService service;
    service.simulator.SetFaults({.slowMs = 10'000});
    GenericHTTPClient client;
    client.SetPort(service.port);
    // A 500 ms stall limit against a 10 s delay: Post returns 0 well inside the 4 s bound.
    client.SetTimeouts({.connectMs = 1000, .stallMs = 500});
    client.SetSoapBody("<GetFirmwareVersion xmlns=\"x\"><hardware>ZQ</hardware></GetFirmwareVersion>");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Post(service.Url("/UpdateServer/Service.asmx")), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// Real time: the limits guard a real socket. The limits are shortened so each case ends in
// well under a second; the answers would take minutes (or never end) without them.
TEST(GenericHTTPClient, TimeAndSizeLimitsEndTheRequest)
{
    LocalService service;
    service.files.Write("pkg.qup", std::string(2000, 'x'));
    ScratchFolder target;
    struct Case {
        const char* what;
        ServiceFaults faults;
        HttpTimeouts limits;
        DownloadStatus expected;
    };
    // Worked out: 2000 bytes at one per 20 ms need 40 s against a 300 ms total. 2000 bytes exceed
    // a 1999-byte limit, while a 2000-byte limit is met exactly, so the limit itself is allowed.
    const Case cases[] = {
        {"a trickle of one byte per 20 ms", {.trickleMs = 20}, {.fileTotalMs = 300}, DownloadStatus::TimedOut},
        {"an announced length over the limit", {.fileBytes = kMaxPackageFileBytes + 1}, {}, DownloadStatus::TooLarge},
        {"more bytes than the limit, no length announced",
         {.noContentLength = true},
         {.maxFileBytes = 1999},
         DownloadStatus::TooLarge},
        {"exactly the limit", {}, {.maxFileBytes = 2000}, DownloadStatus::Complete},
    };
    for (const Case& c : cases) {
        service.simulator.SetFaults(c.faults);
        GenericHTTPClient client;
        client.SetPort(service.port);
        client.SetTimeouts(c.limits);
        std::filesystem::remove(target / "pkg.qup");
        EXPECT_EQ(client.Download(service.Url("/files/pkg.qup"), target / "pkg.qup"), c.expected) << c.what;
        // A size failure may leave some bytes behind, but never more than the limit. The
        // announced-length case keeps the default limit.
        if (c.expected == DownloadStatus::TooLarge) {
            const auto kept =
                std::filesystem::exists(target / "pkg.qup") ? std::filesystem::file_size(target / "pkg.qup") : 0;
            EXPECT_LE(kept, c.limits.maxFileBytes) << c.what;
        }
    }

    // A SOAP answer that keeps coming slower than the stall watch ends at its own limit.
    service.simulator.SetFaults({.slowMs = 10'000});
    GenericHTTPClient client;
    client.SetPort(service.port);
    // soapTotalMs bounds the whole SOAP answer, so the 10 s delay ends the Post with 0 after 300
    // ms.
    client.SetTimeouts({.soapTotalMs = 300});
    client.SetSoapBody("<GetFirmwareVersion xmlns=\"x\"><hardware>ZQ</hardware></GetFirmwareVersion>");
    EXPECT_EQ(client.Post(service.Url("/UpdateServer/Service.asmx")), 0);
}

// Stop used to wait for ever on a listener stopped before it was accepting.
TEST(ServiceSimulator, StartThenStopAlwaysEnds)
{
    ScratchFolder files;
    // Many rounds give a stop issued right after Start many chances to come before the listener is
    // accepting.
    for (int round = 0; round < 200; ++round) {
        ServiceSimulator simulator(files.Path());
        // Start returns the listening port, which is above 0 when it succeeds.
        ASSERT_GT(simulator.Start(), 0) << round;
        simulator.Stop();
    }
}

}  // namespace
}  // namespace quorfw::test
