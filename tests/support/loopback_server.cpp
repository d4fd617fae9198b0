/*
 * Serves one connection at a time on a thread of its own. The constructor binds and listens before
 * it starts that thread, so the port is known and early connections wait in the queue. For each
 * connection the loop reads one request, stores it under the mutex, counts it, and then answers or
 * keeps the socket open. The test's thread shares only that stored request, the counter and the
 * stop flag with the loop.
 */
#include "tests/support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace jv::test {

namespace {

// Port 0 asks the system for a free port, and getsockname reads back which one it gave. `port`
// stays 0 when the bind fails. The caller owns the returned descriptor.
int bind_loopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    return fd;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

LoopbackServer::LoopbackServer(Options options) : _options(std::move(options)) {
    _fd = bind_loopback(_port);
    if (_port == 0 || listen(_fd, 8) != 0) _port = 0;
    _thread = std::thread([this] { _run(); });
}

LoopbackServer::~LoopbackServer() {
    _stop = true;
    // The thread still polls _fd until it sees the flag, so the socket is closed only after the
    // join.
    _thread.join();
    close(_fd);
}

std::string LoopbackServer::refused_url() {
    // A port bound for a moment and let go: nothing listens there afterwards.
    int port = 0;
    int fd = bind_loopback(port);
    close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/report";
}

std::string LoopbackServer::last_request() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _last;
}

std::string LoopbackServer::last_body() {
    const std::string req = last_request();
    const size_t end = req.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : req.substr(end + 4);
}

void LoopbackServer::_run() {
    std::vector<int> held;
    while (!_stop) {
        pollfd p{_fd, POLLIN, 0};
        // The flag is looked at between polls, so the 20 ms limit bounds how long an idle server
        // takes to stop.
        if (poll(&p, 1, 20) <= 0) continue;
        int c = accept(_fd, nullptr, nullptr);
        if (c < 0) continue;
        std::string req = _read_request(c);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _last = req;
        }
        // Counted after the request is stored, so a test that sees the count rise can already read
        // that request. The answer may not have been sent yet.
        ++_requests;
        if (_options.mode == Mode::SILENT) {
            // Kept open until the server stops: closing it here would end the client's wait.
            held.push_back(c);
            continue;
        }
        _answer(c);
        close(c);
    }
    for (int c : held) close(c);
}

void LoopbackServer::_answer(int c) {
    if (_options.mode == Mode::SLOW) {
        // Sleeps in short slices so that stopping the server does not wait out the whole delay.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(_options.delay_ms);
        while (!_stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string& body = _options.body;
    std::string head = "HTTP/1.1 " + std::to_string(_options.status) + " " + reason(_options.status) + "\r\n";
    if (_options.status >= 300 && _options.status < 400) head += "Location: http://127.0.0.1:1/elsewhere\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    // The head announces the full length in either case. With close_mid() the body has 18 bytes,
    // so 18 are announced and 9 are sent.
    std::string answer = head + (_options.mode == Mode::CLOSE_MID ? body.substr(0, body.size() / 2) : body);
    (void)!write(c, answer.data(), answer.size());
}

std::string LoopbackServer::_read_request(int c) {
    std::string got;
    char buf[4096];
    size_t want = std::string::npos;
    while (!_stop) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
        size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos && want == std::string::npos) {
            // Worked out once, when the blank line has arrived: with it at offset 120 and a length
            // of 30, the request is whole at 120 + 4 + 30 = 154 bytes. Without a length it ends at
            // the blank line.
            size_t cl = got.find("Content-Length: ");
            want = end + 4 + (cl == std::string::npos ? 0 : std::stoul(got.substr(cl + 16)));
        }
        if (want != std::string::npos && got.size() >= want) break;
    }
    return got;
}

}  // namespace jv::test
