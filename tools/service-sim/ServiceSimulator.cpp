#include "tools/service-sim/ServiceSimulator.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "serviceformats/UpdateReport.h"

namespace quorfw {

namespace {

constexpr const char* kSoapType = "application/soap+xml; charset=utf-8";
constexpr std::size_t kBigBodyBytes = 60'000;
constexpr std::size_t kFileChunkBytes = 64 * 1024;

std::string Envelope(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>" +
           inner + "</soap12:Body></soap12:Envelope>";
}

// Returns the text between the first open tag and the next close tag after it, or an empty string
// when either tag is missing.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const std::size_t start = text.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

// Rejects an empty name, a '/' and any "..", so the name cannot leave the files folder.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

}  // namespace

struct ServiceSimulator::State {
    std::filesystem::path folder;
    httplib::Server server;
    std::thread thread;
    int port = -1;
    // Guards every field that the public methods and the handler threads share; stopped is the
    // condition variable used with it.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    // Atomic because it is set by the listener thread and polled by Start without the mutex.
    std::atomic<bool> listenerEnded{false};
    bool holdFiles = false;
    // A raw address is answered as given; a file name is turned into a download address on this
    // server.
    std::map<std::string, std::pair<bool, std::string>> offers;  // code -> (is a raw address, text)
    ServiceFaults faults;
    std::vector<ServiceRequestRecord> received;
    std::function<void(const std::string&)> sink;

    // A copy, so that a request works with one consistent set of faults even if SetFaults runs
    // meanwhile.
    ServiceFaults Faults()
    {
        std::lock_guard lock(mutex);
        return faults;
    }

    // A slow answer, cut short when the server stops.
    void Delay(int ms)
    {
        std::unique_lock lock(mutex);
        // Returns early when Stop sets stopping and notifies stopped.
        stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // A held file waits here at its half until released or the server stops.
    void WaitWhileHeld()
    {
        std::unique_lock lock(mutex);
        // Woken by HoldFilesAtHalf(false) or by Stop, both of which notify stopped.
        stopped.wait(lock, [this] { return stopping || !holdFiles; });
    }

    bool Stopping() const
    {
        std::lock_guard lock(mutex);
        return stopping;
    }

    bool FilesHeld() const
    {
        std::lock_guard lock(mutex);
        return holdFiles;
    }

    // Stores the full request and sends a one-line summary to the sink. Trailing newline, carriage
    // return and NUL characters are removed because the argument comes straight from the request
    // body. The sink is copied under the mutex and called after it is released, so the sink runs
    // without the state's lock held.
    void Record(const httplib::Request& request, std::string operation, std::string argument)
    {
        ServiceRequestRecord record{request.method, request.path,         request.version,    {},
                                    request.body,   std::move(operation), std::move(argument)};
        for (const auto& [name, value] : request.headers) {
            record.headers.emplace_back(name, value);
        }
        std::string line = record.method + " " + record.path;
        if (!record.operation.empty()) {
            line += " " + record.operation + " " + record.argument;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '\0')) {
            line.pop_back();
        }
        std::function<void(const std::string&)> out;
        {
            std::lock_guard lock(mutex);
            received.push_back(std::move(record));
            out = sink;
        }
        if (out) {
            out(line);
        }
    }

    // Picks the operation by searching the body for its element. GetFirmwareVersion answers with
    // the offered address for the hardware code, or an empty result for an unknown code.
    // FirmwareUpdated answers true unless the report contains any refuse text. Any other body gets
    // 400.
    void AnswerSoap(const httplib::Request& request, httplib::Response& response)
    {
        const ServiceFaults f = Faults();
        if (f.slowMs > 0) {
            Delay(f.slowMs);
        }
        std::string inner;
        int status = 200;
        if (request.body.find("<GetFirmwareVersion ") != std::string::npos) {
            const std::string code = Between(request.body, "<hardware>", "</hardware>");
            Record(request, "GetFirmwareVersion", code);
            std::string address;
            {
                std::lock_guard lock(mutex);
                const auto offer = offers.find(code);
                if (offer != offers.end()) {
                    const std::string host = request.has_header("Host") ? request.get_header_value("Host")
                                                                        : "127.0.0.1:" + std::to_string(port);
                    address = offer->second.first ? offer->second.second
                                                  : "http://" + host + "/files/" + offer->second.second;
                }
            }
            inner = f.noResultElement ? "<Nothing/>"
                                      : "<GetFirmwareVersionResponse xmlns=\"" + std::string(kUpdateServiceNamespace) +
                                            "\"><GetFirmwareVersionResult>" + address +
                                            "</GetFirmwareVersionResult></GetFirmwareVersionResponse>";
        } else if (request.body.find("<FirmwareUpdated ") != std::string::npos) {
            const std::size_t start = request.body.find("<FirmwareUpdated ");
            const std::size_t end = request.body.find("</soap12:Body>", start);
            // The report runs from its opening element to the body's closing tag, or to the end of
            // the body when that tag is missing.
            const std::string line =
                request.body.substr(start, end == std::string::npos ? std::string::npos : end - start);
            Record(request, "FirmwareUpdated", line);
            bool refused = false;
            for (const std::string& text : f.refuseReportsContaining) {
                refused = refused || line.find(text) != std::string::npos;
            }
            if (refused) {
                // A refused report gets a SOAP Fault with status 500.
                status = 500;
                inner =
                    "<soap12:Fault><soap12:Code><soap12:Value>soap12:Receiver</soap12:Value></soap12:Code>"
                    "<soap12:Reason><soap12:Text xml:lang=\"en\">report refused</soap12:Text></soap12:Reason>"
                    "</soap12:Fault>";
            } else {
                inner = "<FirmwareUpdatedResponse xmlns=\"" + std::string(kUpdateServiceNamespace) +
                        "\"><FirmwareUpdatedResult>true</FirmwareUpdatedResult></FirmwareUpdatedResponse>";
            }
        } else {
            Record(request, "", "");
            response.status = 400;
            response.set_content("unknown operation", "text/plain");
            return;
        }
        std::string body = Envelope(inner);
        // Padded with spaces up to 60,000 bytes; a longer body is left as it is.
        if (f.bigBody && body.size() < kBigBodyBytes) {
            body.append(kBigBodyBytes - body.size(), ' ');
        }
        // The status500 fault overrides the status chosen above, even for a refused report.
        response.status = f.status500 ? 500 : status;
        if (f.emptyBody) {
            response.set_content("", kSoapType);
        } else {
            response.set_content(body, kSoapType);
        }
    }

    // Streams a file from the folder in chunks, shaped by the faults: oversized serves generated
    // 'x' bytes of the given size, close-mid-file ends the stream at half the size, trickle sends
    // one byte per call with a pause between calls, and a hold keeps the download at its half.
    void AnswerFile(const httplib::Request& request, httplib::Response& response)
    {
        Record(request, "", "");
        const ServiceFaults f = Faults();
        if (f.slowMs > 0) {
            Delay(f.slowMs);
        }
        const std::string name = request.matches[1];
        const std::filesystem::path file = folder / name;
        std::error_code ec;
        // An unreadable or missing file sets ec and gets 404.
        auto size = IsPlainFileName(name) ? std::filesystem::file_size(file, ec) : 0;
        if (!IsPlainFileName(name) || ec) {
            response.status = 404;
            response.set_content("no such file", "text/plain");
            return;
        }
        const bool generated = f.fileBytes > 0;
        if (generated) {
            size = f.fileBytes;
        }
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        // E.g. a 1000-byte file with close-mid-file gives limit 500 and half 500; without it,
        // limit 1000.
        const std::size_t limit = f.closeMidFile ? static_cast<std::size_t>(size / 2) : static_cast<std::size_t>(size);
        const std::size_t half = static_cast<std::size_t>(size / 2);
        const int trickleMs = f.trickleMs;
        auto send = [this, in, limit, half, generated, trickleMs](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= limit) {
                return false;  // cut off here: the connection closes early
            }
            std::size_t take = std::min(trickleMs > 0 ? std::size_t{1} : kFileChunkBytes, limit - offset);
            // A held download first arrives here with offset exactly at half, because of the
            // trimming below.
            if (offset == half && half > 0) {
                WaitWhileHeld();
            } else if (offset < half && offset + take > half && FilesHeld()) {
                // Trims the chunk to end at half when files are held, so the next call starts at
                // half and waits.
                take = half - offset;
            }
            // Each byte after the first waits trickleMs, so a trickled file of n bytes takes about
            // (n - 1) times that.
            if (trickleMs > 0 && offset > 0) {
                Delay(trickleMs);
                if (Stopping()) {
                    return false;  // a stopping server does not wait for a slow reader
                }
            }
            std::string chunk(take, 'x');
            std::size_t got = take;
            if (!generated) {
                in->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                got = static_cast<std::size_t>(in->gcount());
            }
            // A file shorter than its stated size, or a read failure, ends the stream.
            if (got == 0) {
                return false;
            }
            return sink.write(chunk.data(), got);
        };
        if (f.noContentLength) {
            // Ended by closing the connection, as an HTTP/1.0 answer without a length is.
            response.set_content_provider("application/octet-stream",
                                          [send, limit](std::size_t offset, httplib::DataSink& sink) {
                                              // Signals the end when the limit is reached, so the
                                              // download is ended by closing the connection.
                                              if (offset >= limit) {
                                                  sink.done();
                                                  return true;
                                              }
                                              return send(offset, sink);
                                          });
        } else {
            // Declares the full size even when close-mid-file stops the stream at half, so the
            // client sees the connection close before the announced length.
            response.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                                          [send](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              return send(offset, sink);
                                          });
        }
    }
};

ServiceSimulator::ServiceSimulator(std::filesystem::path filesFolder) : state_(std::make_unique<State>())
{
    state_->folder = std::move(filesFolder);
    // One request per connection.
    state_->server.set_keep_alive_max_count(1);
    state_->server.Post("/UpdateServer/Service.asmx",
                        [this](const httplib::Request& request, httplib::Response& response) {
                            state_->AnswerSoap(request, response);
                        });
    // The pattern allows no '/' in the file name; AnswerFile still checks the name.
    state_->server.Get(R"(/files/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        state_->AnswerFile(request, response);
    });
}

ServiceSimulator::~ServiceSimulator()
{
    // Stop is safe to call again: the join only runs while the thread is joinable.
    Stop();
}

void ServiceSimulator::Offer(const std::string& hardwareCode, const std::string& fileName)
{
    std::lock_guard lock(state_->mutex);
    state_->offers[hardwareCode] = {false, fileName};
}

void ServiceSimulator::OfferAddress(const std::string& hardwareCode, const std::string& address)
{
    std::lock_guard lock(state_->mutex);
    state_->offers[hardwareCode] = {true, address};
}

void ServiceSimulator::SetFaults(ServiceFaults faults)
{
    std::lock_guard lock(state_->mutex);
    state_->faults = std::move(faults);
}

void ServiceSimulator::HoldFilesAtHalf(bool hold)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->holdFiles = hold;
    }
    // Notifies outside the lock; waiting downloads recheck holdFiles in WaitWhileHeld.
    state_->stopped.notify_all();
}

void ServiceSimulator::SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(state_->mutex);
    state_->sink = std::move(sink);
}

int ServiceSimulator::Start()
{
    // Binds to a port chosen by the system; zero or negative means the bind failed.
    const int port = state_->server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        return -1;
    }
    state_->port = port;
    state_->listenerEnded = false;
    // listenerEnded lets the wait below end even when listening fails at once.
    state_->thread = std::thread([this] {
        state_->server.listen_after_bind();
        state_->listenerEnded = true;
    });
    // The server's stop only wakes a listener that already runs; one stopped before its
    // loop began would sit in accept for ever. So Start returns once it is accepting.
    while (!state_->server.is_running() && !state_->listenerEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return port;
}

void ServiceSimulator::Stop()
{
    {
        std::lock_guard lock(state_->mutex);
        // Set before stopping the server so that handlers waiting in Delay or WaitWhileHeld return
        // and the join below is not held up by them.
        state_->stopping = true;
    }
    state_->stopped.notify_all();
    if (state_->thread.joinable()) {
        state_->server.stop();
        state_->thread.join();
    }
}

int ServiceSimulator::Port() const
{
    return state_->port;
}

std::vector<ServiceRequestRecord> ServiceSimulator::Received() const
{
    std::lock_guard lock(state_->mutex);
    // A copy of all requests recorded so far, in the order they were recorded.
    return state_->received;
}

}  // namespace quorfw
