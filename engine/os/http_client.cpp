/*
 * Sends form POSTs from a detached worker thread and brings the answers back to the main thread.
 * post_form files the callback in _waiting and queues a Request; the worker runs it through a curl
 * multi handle and puts an HttpResult in done, which _hand_over collects on a frame and passes to
 * the callback by a deferred call. The two threads meet only in Shared, under its mutex, while
 * _waiting stays on the main side and running transfers belong to the worker. Matching goes by id,
 * so a result never carries a pointer to its caller.
 */
#include "engine/os/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"

namespace jv {

namespace {
// How long going away waits for the worker before leaving it to end on its own.
constexpr auto kExitWait = std::chrono::milliseconds(300);
// Longest sleep between two rounds of the worker; a wake-up or network activity ends it sooner.
constexpr int kPollMs = 100;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

void global_init() {
    // Several clients may be created, but curl's global setup must run once, before other curl
    // calls.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

// One transfer, filled in by post_form and then owned by the worker. Curl holds raw pointers into
// it (post, errbuf, the object itself), so it must stay at one address until its easy handle is
// cleaned up; the unique_ptr can move between lists without moving the object.
struct HttpClient::Request {
    uint64_t id = 0;
    std::string url;
    std::string post;
    long timeout_ms = 0;
    bool plain_http = false;
    CURL* easy = nullptr;
    std::string body;
    // Set by the body callback, so the resulting write error can be reported as an oversized
    // answer.
    bool too_big = false;
    char errbuf[CURL_ERROR_SIZE] = {};
};

// What the main thread and the worker share; the worker keeps it alive while it runs.
struct HttpClient::Shared {
    std::mutex mutex;
    std::condition_variable exited_cv;
    std::vector<std::unique_ptr<Request>> incoming;
    std::vector<std::pair<uint64_t, HttpResult>> done;
    CURLM* multi = nullptr;  // owned by the worker; null once it let go
    bool stop = false;
    // Raised by cancel_all and lowered by the worker once it has dropped its running transfers.
    bool cancel = false;
    bool exited = false;

    // Called with the mutex held.
    void wake() {
        if (multi) curl_multi_wakeup(multi);
    }
};

HttpClient::HttpClient(SceneTree* tree) : _shared(std::make_shared<Shared>()) {
    global_init();
    _tree = tree ? tree : SceneTree::current();
    // Set before the thread starts, so the worker can read it without the lock.
    _shared->multi = curl_multi_init();
    if (_tree) _frame_conn = _tree->process_frame.connect([this] { _hand_over(); });
    // The thread gets its own shared_ptr and no pointer to this client, so it can outlive the
    // client.
    std::thread(&HttpClient::_worker, _shared).detach();
}

// Disconnects first, so no frame hands over results during teardown. Callbacks still in _waiting
// are destroyed without being called. Waiting on the condition variable releases the mutex, which
// the worker needs in order to see stop and report its exit.
HttpClient::~HttpClient() {
    _frame_conn.disconnect();
    std::unique_lock<std::mutex> lock(_shared->mutex);
    _shared->stop = true;
    _shared->incoming.clear();
    _shared->wake();
    // The worker lets go of its transfers at once; should the network library hold it up, it ends
    // on its own later, keeping what it shares with us alive.
    if (!_shared->exited_cv.wait_for(lock, kExitWait, [this] { return _shared->exited; }))
        log_warning("HTTP: a request is still closing; not waiting for it");
}

bool HttpClient::address_allowed(const std::string& url, std::string* why) const {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.size() > 8192) return refuse("address too long");
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return refuse("address with spaces or control characters");
    const std::string head = lower(url.substr(0, 8));
    size_t host_at = 0;
    bool plain = false;
    if (head.rfind("https://", 0) == 0) {
        host_at = 8;
    } else if (head.rfind("http://", 0) == 0) {
        host_at = 7;
        plain = true;
    } else {
        return refuse("only https:// addresses are allowed");
    }
    std::string authority = url.substr(host_at, url.find_first_of("/?#", host_at) - host_at);
    if (authority.empty()) return refuse("address without a host");
    if (!plain) return true;
    if (!_allow_loopback_http) return refuse("only https:// addresses are allowed");
    if (authority.find('@') != std::string::npos) return refuse("http:// only to this machine");
    std::string host;
    if (authority[0] == '[') {
        // "[::1]:8080" gives "[::1]". Without a closing bracket, npos + 1 wraps to 0, the host is
        // empty and the address is refused.
        host = authority.substr(0, authority.find(']') + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = lower(host);
    if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return true;
    return refuse("http:// only to this machine");
}

std::string HttpClient::encode_component(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2 + 8);
    // Bytes must be unsigned here, or those from 0x80 up could give a negative index into hex. A
    // space (0x20) becomes %20, and a two-byte UTF-8 letter becomes two escapes.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Keeps the order of the fields and any repeated names; = and & inside a name or value are
// escaped, so they cannot be taken for separators.
std::string HttpClient::encode_form(const HttpFields& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        out += encode_component(fields[i].first);
        out += '=';
        out += encode_component(fields[i].second);
    }
    return out;
}

uint64_t HttpClient::post_form(const std::string& url, const HttpFields& fields, const Object* owner,
                               HttpCallback done, double timeout_seconds) {
    const uint64_t id = _next_id++;
    Waiting w;
    // has_owner tells a request made without an owner from one whose owner has since gone; both
    // would give a null pointer later.
    if (owner) {
        w.owner.reset(const_cast<Object*>(owner));
        w.has_owner = true;
    }
    w.done = std::move(done);
    _waiting.emplace(id, std::move(w));

    std::string why;
    std::lock_guard<std::mutex> lock(_shared->mutex);
    if (!address_allowed(url, &why)) {
        HttpResult r;
        r.error = "refused address: " + why;
        // A refusal takes the same route as a network result, so the callback never runs inside
        // post_form and the caller has the id first.
        _shared->done.emplace_back(id, std::move(r));
        return id;
    }
    auto req = std::make_unique<Request>();
    req->id = id;
    req->url = url;
    req->post = encode_form(fields);
    double t = std::isfinite(timeout_seconds) && timeout_seconds > 0 ? timeout_seconds : DEFAULT_TIMEOUT_SECONDS;
    // Rounding up keeps a tiny timeout from becoming 0, which curl takes as no limit: 0.0002 s
    // gives 1 ms. The cap is one hour, 3,600,000 ms.
    req->timeout_ms = long(std::ceil(std::min(t, 3600.0) * 1000.0));
    req->plain_http = lower(url.substr(0, 7)) == "http://";
    _shared->incoming.push_back(std::move(req));
    _shared->wake();
    return id;
}

// Forgets the requests without calling their callbacks, except for those already passed to
// call_deferred. A request posted right after this still goes out, because the worker handles the
// flag before it takes the incoming list.
void HttpClient::cancel_all() {
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->cancel = true;
    _shared->incoming.clear();
    _shared->done.clear();
    _shared->wake();
    _waiting.clear();
}

// Counts requests until _hand_over takes them, including those whose result is already in done.
int HttpClient::pending_count() const { return int(_waiting.size()); }

void HttpClient::_hand_over() {
    std::vector<std::pair<uint64_t, HttpResult>> done;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (_shared->done.empty()) return;
        // Swapped out so that logging and deferring happen without holding up the worker.
        done.swap(_shared->done);
    }
    for (auto& [id, result] : done) {
        auto it = _waiting.find(id);
        if (it == _waiting.end()) continue;
        Waiting w = std::move(it->second);
        _waiting.erase(it);
        if (!result.error.empty()) log_warning("HTTP: request %llu failed: %s", (unsigned long long)id, result.error.c_str());
        // The owner is checked when the deferred call runs, not here, since it may go in between.
        _tree->call_deferred([w = std::move(w), result = std::move(result)]() {
            if (w.has_owner && !w.owner.get()) return;  // the owner went meanwhile
            if (w.done) w.done(result);
        });
    }
}

// ---- worker ------------------------------------------------------------------------------------

void HttpClient::_worker(std::shared_ptr<Shared> shared) {
    CURLM* multi = shared->multi;
    std::vector<std::unique_ptr<Request>> active;
    // Returning fewer bytes than offered makes curl fail the transfer, so the body never grows
    // past MAX_BODY_BYTES.
    curl_write_callback on_body = [](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* r = static_cast<Request*>(user);
        const size_t n = size * count;
        if (r->body.size() + n > MAX_BODY_BYTES) {
            r->too_big = true;
            return 0;  // ends the transfer with an error
        }
        r->body.append(data, n);
        return n;
    };
    // An easy handle has to leave the multi handle before it is cleaned up.
    auto drop = [&](Request& r) {
        curl_multi_remove_handle(multi, r.easy);
        curl_easy_cleanup(r.easy);
        r.easy = nullptr;
    };
    for (;;) {
        std::vector<std::unique_ptr<Request>> fresh;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stop) break;
            if (shared->cancel) {
                for (auto& r : active) drop(*r);
                active.clear();
                shared->cancel = false;
            }
            fresh.swap(shared->incoming);
        }
        for (auto& r : fresh) {
            r->easy = curl_easy_init();
            if (!r->easy) continue;
            CURL* e = r->easy;
            const char* protocols = r->plain_http ? "http" : "https";
            curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
            // Redirects are not followed; a 302 comes back to the caller as an ordinary result
            // with that status.
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
            // Keeps curl from using signals for timeouts, which do not mix with threads.
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            // Curl does not copy this text; it reads it from the Request while sending.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->post.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r->post.size()));
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r->timeout_ms);
            // Connecting gets at most 15 s of the total: a 30 s timeout allows 15 s, a 5 s timeout
            // all 5.
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(r->timeout_ms, 15000L));
            curl_easy_setopt(e, CURLOPT_USERAGENT, "Jorvane/" JORVANE_VERSION);
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errbuf);
            // Lets the finished message below be traced back to its Request.
            curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
            curl_multi_add_handle(multi, e);
            active.push_back(std::move(r));
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Request* r = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
            if (!r) continue;
            HttpResult result;
            const CURLcode code = msg->data.result;
            // Any complete HTTP answer lands here, so a 404 has status 404 and an empty error.
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
                result.status = int(status);
                result.body = std::move(r->body);
            } else {
                result.timed_out = code == CURLE_OPERATION_TIMEDOUT;
                if (r->too_big)
                    result.error = "answer larger than " + std::to_string(MAX_BODY_BYTES) + " bytes";
                else
                    result.error = r->errbuf[0] ? r->errbuf : curl_easy_strerror(code);
            }
            drop(*r);
            // Copied out because the erase below destroys the Request.
            const uint64_t id = r->id;
            active.erase(std::find_if(active.begin(), active.end(), [r](const auto& a) { return a.get() == r; }));
            std::lock_guard<std::mutex> lock(shared->mutex);
            // A transfer that finished while a cancel or stop was pending is dropped, so its
            // result cannot show up after cancel_all.
            if (!shared->cancel && !shared->stop) shared->done.emplace_back(id, std::move(result));
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    for (auto& r : active) drop(*r);
    active.clear();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Cleared under the mutex before the cleanup, so wake() cannot reach a handle that is
        // being freed.
        shared->multi = nullptr;  // no more wake-ups
    }
    curl_multi_cleanup(multi);
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->exited = true;
    shared->exited_cv.notify_all();
}

}  // namespace jv
