#pragma once
// A scripted HTTP server on 127.0.0.1 for the relay tests. Each connection takes the next
// script (the last one repeats): the server reads and records the request, then plays the
// script's steps: bytes to send, pauses, an early close.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::relay::testing {

using Millis = std::chrono::milliseconds;

struct CapturedRequest {
    std::string method;
    std::string target;
    std::string raw_head;  // request line and headers exactly as received
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;  // letter case ignored
    std::size_t count(std::string_view name) const;
};

struct Step {
    enum class Kind { Send, Pause, Close };
    Kind kind = Kind::Send;
    std::string bytes;
    Millis pause{0};
};

struct Script {
    std::vector<Step> steps;

    // A complete reply with Content-Length and "Connection: close".
    static Script reply(int status, std::string body = "",
                        std::vector<std::pair<std::string, std::string>> headers = {});
    // A reply head for a chunked body; add chunk() steps and end_chunks().
    static Script chunked(int status, std::vector<std::pair<std::string, std::string>> headers = {});
    // A head with Content-Length `declared` (the body follows in send() steps).
    static Script head(int status, std::size_t declared, std::vector<std::pair<std::string, std::string>> headers = {});

    Script& send(std::string bytes);
    Script& chunk(std::string_view data);
    Script& end_chunks();
    Script& pause(Millis ms);
    Script& close();
};

class MockServer {
public:
    // Listens on `address` (any 127.x address), on a port of its own.
    explicit MockServer(const char* address = "127.0.0.1");
    ~MockServer();
    MockServer(const MockServer&) = delete;
    MockServer& operator=(const MockServer&) = delete;

    void push(Script script);
    std::uint16_t port() const { return port_; }
    // "http://ADDRESS:PORT" followed by `path`.
    std::string url(std::string_view path = "") const;
    // "127.0.0.1:PORT".
    std::string authority() const;
    std::vector<CapturedRequest> requests() const;
    std::size_t connections() const;
    // When the last script finished sending (for measurements).
    std::chrono::steady_clock::time_point last_finished() const;
    std::chrono::steady_clock::time_point last_started() const;

private:
    void accept_loop();
    void serve(int fd);
    bool pause(Millis ms);

    std::string address_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::deque<Script> scripts_;
    std::optional<Script> last_;
    std::vector<CapturedRequest> requests_;
    std::vector<int> open_fds_;
    std::size_t connections_ = 0;
    std::chrono::steady_clock::time_point started_{}, finished_{};
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace quorvel::relay::testing
