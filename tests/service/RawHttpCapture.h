/*
 * Runs one background thread that accepts loopback connections one at a time, stores each
 * request's bytes under a mutex, replies with the fixed response and closes the connection. The
 * constructor binds to port 0 so the system picks a free port, which Port() then reports. If any
 * socket step fails, Port() stays -1 and no thread starts. Requests() may be called while the
 * thread runs, and the destructor stops and joins the thread before closing the listener.
 */
#pragma once

// A minimal server on 127.0.0.1 that keeps the exact bytes of each request it receives
// and answers every one with the same canned response; for checking what goes on the wire.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorfw::test {

class RawHttpCapture {
public:
    explicit RawHttpCapture(std::string response) : response_(std::move(response))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    ~RawHttpCapture()
    {
        // Serve polls with a 20 ms timeout, so it notices this flag within about that long and the
        // join below does not hang.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

    int Port() const { return port_; }

    std::vector<std::string> Requests()
    {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller's vector does not change as later requests arrive.
        return requests_;
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0) {
                continue;
            }
            // A failed accept is ignored, and the loop goes back to waiting.
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            std::string request = ReadRequest(connection);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(std::move(request));
            }
            (void)::send(connection, response_.data(), response_.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    // Up to the blank line, then as many bytes as Content-Length names.
    static std::string ReadRequest(int connection)
    {
        std::string bytes;
        char buffer[4096];
        // npos means the blank line has not been seen yet, so reading goes on until it has. Once
        // seen, this holds the total request size.
        std::size_t wanted = std::string::npos;
        while (bytes.size() < wanted) {
            pollfd wait{connection, POLLIN, 0};
            // Five seconds without data ends the read, and whatever has arrived is returned.
            if (::poll(&wait, 1, 5000) <= 0) {
                break;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
            const std::size_t end = bytes.find("\r\n\r\n");
            if (wanted == std::string::npos && end != std::string::npos) {
                // The header name is matched with exact case and one space, and only if it lies
                // before the blank line. The 16 skipped is the length of "Content-Length: ", and
                // with no such header the body counts as 0 bytes.
                const std::size_t field = bytes.find("Content-Length: ");
                const std::size_t body =
                    field != std::string::npos && field < end ? std::stoul(bytes.substr(field + 16)) : 0;
                // For example, with the blank line starting at offset 100 and Content-Length 5,
                // wanted is 100 + 4 + 5 = 109, and reading stops once 109 bytes are held.
                wanted = end + 4 + body;
            }
        }
        return bytes;
    }

    std::string response_;
    int listener_ = -1;
    int port_ = -1;
    // Atomic because the destructor writes it while Serve reads it on the other thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards requests_ only. response_ is set in the constructor and never changed, so Serve reads
    // it without a lock.
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace quorfw::test
