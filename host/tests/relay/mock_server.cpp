/*
 * Plays prepared HTTP answers over real sockets and keeps what clients sent. One thread accepts
 * connections and starts a worker for each; the worker reads the request, takes a script from the
 * queue, plays its steps and closes the socket. The Script builders only assemble bytes and steps
 * in memory, so a script must be pushed before the request meant to get it has been read. One
 * mutex guards the queue, the records and the stop flag, which the destructor combines with socket
 * shutdowns to end the threads.
 */
#include "relay/mock_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "relay/reply_text.hpp"

namespace quorvel::relay::testing {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Leaves out the blank line that ends a head, so that each caller can still add its own framing
// header after these.
std::string head_text(int status, const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string out = "HTTP/1.1 " + status_text(status) + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    return out;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the whole test process. A send may also take only part of the bytes,
        // hence the loop.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> CapturedRequest::header(std::string_view name) const {
    // With duplicate headers the first one received wins; count() shows whether there were more.
    for (const auto& [n, v] : headers) {
        if (lower(n) == lower(name)) return v;
    }
    return std::nullopt;
}

std::size_t CapturedRequest::count(std::string_view name) const {
    return static_cast<std::size_t>(
        std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return lower(h.first) == lower(name); }));
}

Script Script::reply(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers) {
    std::string head = head_text(status, headers);
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    Script s;
    s.send(head + body);
    return s;
}

Script Script::chunked(int status, std::vector<std::pair<std::string, std::string>> headers) {
    Script s;
    s.send(head_text(status, headers) + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    return s;
}

// The declared length is not compared with the send() steps that follow, so declaring 10 and
// sending 4 bytes gives a body that ends early.
Script Script::head(int status, std::size_t declared, std::vector<std::pair<std::string, std::string>> headers) {
    Script s;
    s.send(head_text(status, headers) + "Content-Length: " + std::to_string(declared) +
           "\r\nConnection: close\r\n\r\n");
    return s;
}

Script& Script::send(std::string bytes) {
    steps.push_back(Step{Step::Kind::Send, std::move(bytes), Millis{0}});
    return *this;
}

Script& Script::chunk(std::string_view data) {
    char size[32];
    // Chunk sizes are hexadecimal: 26 bytes of data give "1a". Empty data would produce
    // "0\r\n\r\n", the same bytes as end_chunks(), and so end the body.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return send(std::string(size) + std::string(data) + "\r\n");
}

Script& Script::end_chunks() { return send("0\r\n\r\n"); }

Script& Script::pause(Millis ms) {
    steps.push_back(Step{Step::Kind::Pause, {}, ms});
    return *this;
}

Script& Script::close() {
    steps.push_back(Step{Step::Kind::Close, {}, Millis{0}});
    return *this;
}

MockServer::MockServer(const char* address) : address_(address) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket");
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (inet_pton(AF_INET, address, &addr.sin_addr) != 1) throw std::runtime_error("address");
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    // The address was zeroed, so bind was asked for port 0 and the system picked a free one; only
    // getsockname can tell which.
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses the listening socket at once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

MockServer::~MockServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes workers blocked in recv or send. The flag is set under the same lock, so a
        // connection accepted later sees it and is not served.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    stop_cv_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    // The acceptor goes first because it is the one that adds to workers_. The mutex is not held
    // here, since the threads need it to finish.
    acceptor_.join();
    ::close(listen_fd_);
    for (auto& t : workers_) t.join();
}

void MockServer::push(Script script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
}

std::string MockServer::url(std::string_view path) const { return "http://" + authority() + std::string(path); }

std::string MockServer::authority() const { return address_ + ":" + std::to_string(port_); }

std::vector<CapturedRequest> MockServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::chrono::steady_clock::time_point MockServer::last_finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::chrono::steady_clock::time_point MockServer::last_started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::size_t MockServer::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void MockServer::accept_loop() {
    while (true) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The 50 ms limit makes the loop look at stopping_ regularly even when nobody connects.
        const int r = ::poll(&p, 1, 50);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        if (r <= 0) continue;
        const int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        int one = 1;
        // Sends small steps at once instead of letting TCP hold them back to merge them, which
        // would blur the script's pauses.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Held to the end of the round, so the descriptor is registered before the new worker can
        // get the mutex and remove it.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        ++connections_;
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

bool MockServer::pause(Millis ms) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value, so the result is true when the full time passed and
    // false when the server is stopping.
    return !stop_cv_.wait_for(lock, ms, [this] { return stopping_; });
}

void MockServer::serve(int fd) {
    std::string data;
    char buf[65536];
    auto read_more = [&]() {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        data.append(buf, static_cast<std::size_t>(n));
        return true;
    };
    CapturedRequest req;
    bool complete = false;
    std::size_t head_end;
    // If the peer stops before the blank line, head_end stays npos and the parsing below is
    // skipped.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
        if (!read_more()) break;
    }
    if (head_end != std::string::npos) {
        // Keeps the last header's line end, so that the header loop finds one for each line. For
        // "GET /p HTTP/1.1\r\nHost: a\r\n\r\n" head_end is 24, raw_head has 26 bytes, and the loop
        // runs from 17 to 26.
        req.raw_head = data.substr(0, head_end + 2);
        std::size_t line_end = req.raw_head.find("\r\n");
        const std::string line = req.raw_head.substr(0, line_end);
        const std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
        req.method = line.substr(0, sp1);
        // The target lies between the first and last space: in "GET /p HTTP/1.1" these are at 3
        // and 6, giving two characters from position 4, "/p".
        req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        std::size_t pos = line_end + 2;
        while (pos < req.raw_head.size()) {
            const std::size_t e = req.raw_head.find("\r\n", pos);
            const std::string h = req.raw_head.substr(pos, e - pos);
            const std::size_t colon = h.find(':');
            std::string value = colon == std::string::npos ? "" : h.substr(colon + 1);
            if (!value.empty() && value.front() == ' ') value.erase(0, 1);
            req.headers.emplace_back(h.substr(0, colon), value);
            pos = e + 2;
        }
        std::string rest = data.substr(head_end + 4);
        // From here on data holds only body bytes, including those that arrived together with the
        // head.
        data = rest;
        if (auto cl = req.header("content-length")) {
            const std::size_t want = std::stoul(*cl);
            while (data.size() < want && read_more()) {
            }
            req.body = data.substr(0, want);
            complete = data.size() >= want;
        } else if (lower(req.header("transfer-encoding").value_or("")) == "chunked") {
            // Good enough for the client's chunked uploads: read to the terminating chunk.
            while (data.find("0\r\n\r\n") == std::string::npos && read_more()) {
            }
            std::size_t p = 0;
            while (true) {
                const std::size_t e = data.find("\r\n", p);
                if (e == std::string::npos) break;
                const std::size_t n = std::stoul(data.substr(p, e - p), nullptr, 16);
                if (n == 0) break;
                req.body += data.substr(e + 2, n);
                // Skips the size line, the data and the line end after it. For
                // "5\r\nhello\r\n0\r\n\r\n" e is 1, the data starts at 3 and p becomes 10, where
                // the zero size ends the loop.
                p = e + 2 + n + 2;
            }
            complete = true;
        } else {
            complete = true;
        }
    }
    Script script;
    {
        std::lock_guard lock(mutex_);
        if (complete) requests_.push_back(req);
        if (!scripts_.empty()) {
            // The copy in last_ outlives the queue entry and answers later connections once the
            // queue is empty.
            last_ = scripts_.front();
            scripts_.pop_front();
        }
        if (last_) script = *last_;
        else script = Script::reply(500, "no script");
    }
    if (complete) {
        {
            std::lock_guard lock(mutex_);
            // Taken after the whole request is in and before the first step. The lock ends right
            // here because pause() takes the same mutex.
            started_ = std::chrono::steady_clock::now();
        }
        for (const Step& step : script.steps) {
            // A failed send, an interrupted pause and a Close step all end the script early, yet
            // the finish time is still recorded.
            if (step.kind == Step::Kind::Send && !send_all(fd, step.bytes)) break;
            if (step.kind == Step::Kind::Pause && !pause(step.pause)) break;
            if (step.kind == Step::Kind::Close) break;
        }
        std::lock_guard lock(mutex_);
        finished_ = std::chrono::steady_clock::now();
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read what was sent before the socket goes away.
    pollfd p{fd, POLLIN, 0};
    // Reads what the client still sends, because closing with unread input can reset the
    // connection and lose the reply. It stops at end of stream, after 50 ms of silence or after 20
    // rounds, so in about a second at most.
    for (int i = 0; i < 20 && ::poll(&p, 1, 50) > 0; ++i) {
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
    std::lock_guard lock(mutex_);
    // Removal and close share one lock, so the destructor cannot shut down a number that the
    // system has already given to another socket.
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
}

}  // namespace quorvel::relay::testing
