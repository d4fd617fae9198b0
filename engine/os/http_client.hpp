#pragma once
// HttpClient: form posts over libcurl on a worker thread. Each result (status, body, error) comes
// back as a deferred call on the main loop to a callback whose owner is held by a weak reference: an
// owner freed meanwhile gets nothing. Only https:// addresses are taken, unless plain http:// to this
// machine is allowed (tests). Requests still running when the client goes are cancelled; the exit
// never waits on the network.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

namespace jv {

class SceneTree;

struct HttpResult {
    int status = 0;     // the HTTP status; 0 when no answer came
    std::string body;
    std::string error;  // empty when an answer came (of any status)
    bool timed_out = false;
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

using HttpFields = std::vector<std::pair<std::string, std::string>>;
using HttpCallback = std::function<void(const HttpResult&)>;

class HttpClient {
public:
    static constexpr double DEFAULT_TIMEOUT_SECONDS = 20.0;
    static constexpr size_t MAX_BODY_BYTES = 4 * 1024 * 1024;

    // Results are handed over in `tree`'s frames (the current tree when none is given).
    explicit HttpClient(SceneTree* tree = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Lets http:// addresses to 127.0.0.1, ::1 or localhost through (off by default).
    void set_allow_loopback_http(bool allow) { _allow_loopback_http = allow; }
    bool allow_loopback_http() const { return _allow_loopback_http; }

    // Posts `fields` URL-encoded to `url`. `done` runs on the main loop with the result, unless
    // `owner` was given and is gone by then. A refused address gives an error result the same way.
    // Returns the request's id.
    uint64_t post_form(const std::string& url, const HttpFields& fields, const Object* owner, HttpCallback done,
                       double timeout_seconds = DEFAULT_TIMEOUT_SECONDS);

    // Drops every request still running; none of them reports.
    void cancel_all();
    // Requests sent and not yet handed to the main loop.
    int pending_count() const;

    // application/x-www-form-urlencoded: letters, digits and "-._~" stay, every other byte is %XX.
    static std::string encode_form(const HttpFields& fields);
    // One name or value of such a body (a space is %20, never "+").
    static std::string encode_component(const std::string& text);
    // Whether the address may be requested; `why` says why not.
    bool address_allowed(const std::string& url, std::string* why = nullptr) const;

private:
    struct Shared;
    struct Request;
    // Callbacks stay on the main thread; the worker only sees ids.
    struct Waiting {
        WeakRef<Object> owner;
        bool has_owner = false;
        HttpCallback done;
    };
    void _hand_over();
    static void _worker(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> _shared;
    std::unordered_map<uint64_t, Waiting> _waiting;
    SceneTree* _tree = nullptr;
    Connection _frame_conn;
    bool _allow_loopback_http = false;
    uint64_t _next_id = 1;
};

}  // namespace jv
