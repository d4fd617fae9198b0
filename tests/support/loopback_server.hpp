#pragma once
// A one-connection-at-a-time HTTP server bound to 127.0.0.1 only, for tests that post: it answers
// each request with a status, after a delay, never, or with half its body before closing. Every
// post a test makes goes to one of these (or to refused_url(), where nothing listens).

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace jv::test {

class LoopbackServer {
public:
    enum class Mode {
        ANSWER,      // the status and the body at once
        SLOW,        // the same after `delay_ms`
        SILENT,      // reads the request and never answers
        CLOSE_MID,   // announces the body's length, sends half of it and closes
    };
    struct Options {
        Mode mode = Mode::ANSWER;
        int status = 200;
        int delay_ms = 0;
        std::string body = "thanks";
    };

    LoopbackServer() : LoopbackServer(Options{}) {}
    explicit LoopbackServer(Options options);
    static Options answering(int status) { return Options{Mode::ANSWER, status, 0, "thanks"}; }
    static Options slow(int delay_ms) { return Options{Mode::SLOW, 200, delay_ms, "thanks"}; }
    static Options silent() { return Options{Mode::SILENT, 200, 0, ""}; }
    static Options close_mid() { return Options{Mode::CLOSE_MID, 200, 0, "a body cut in half"}; }
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/report"; }
    int port() const { return _port; }
    int requests() const { return _requests; }
    // The whole last request (head and body), and its body alone.
    std::string last_request();
    std::string last_body();
    // An address on 127.0.0.1 where nothing listens: connections are refused.
    static std::string refused_url();

private:
    void _run();
    std::string _read_request(int c);
    void _answer(int c);

    Options _options;
    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::mutex _mutex;
    std::string _last;
    std::thread _thread;
};

}  // namespace jv::test
