/*
 * Runs HttpClient against a loopback server and steps the tree by hand, since results are
 * delivered while frames run. A typical test posts a form, lets run_until() step frames until the
 * callback has stored a result, then inspects that result and the request the server recorded.
 * Plain http to loopback is refused unless set_allow_loopback_http(true) is called before the
 * post. The remaining tests cover time-outs, an owner freed before the answer, refused addresses
 * and cancelling.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/os/http_client.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;
using jv::test::LoopbackServer;

namespace {

// Undoes form encoding byte by byte: '+' is a space and %XX one byte, so %E0%B8%9E becomes the
// three UTF-8 bytes of one Thai letter. A '%' without two characters after it is copied as it
// stands.
std::string form_decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own ++i then moves past the last of them.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

class HttpClientTest : public test::HeadlessTreeTest {
protected:
    // Steps frames (sleeping between them) until `done` or `seconds` of wall time pass.
    bool run_until(const std::function<bool()>& done, double seconds = 5.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            // Each frame is stepped before done() is asked. The frame's 1/60 s is only a number
            // given to the tree, so the sleep below is what gives the server real time to answer.
            tree().step(1.0 / 60.0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(HttpClientTest, FormPostArrivesWithEveryFieldEncoded) {
    LoopbackServer server;
    HttpClient client(&tree());
    client.set_allow_loopback_http(true);
    // Covers what the encoder must escape: the separators & and =, the + and % that have a meaning
    // of their own, a line break, and Thai text in both a name and a value. The empty value must
    // survive as well.
    const HttpFields fields = {{"name", "พระอาจารย์ สมชาย"},
                               {"note", "a&b=c+d %/?#"},
                               {"empty", ""},
                               {"ข้อความ", "line 1\nline 2"}};
    std::optional<HttpResult> got;
    client.post_form(server.url(), fields, root(), [&](const HttpResult& r) { got = r; }, 5.0);
    EXPECT_EQ(client.pending_count(), 1);
    ASSERT_TRUE(run_until([&] { return got.has_value(); }));
    EXPECT_TRUE(got->ok()) << got->error;
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "thanks");
    EXPECT_EQ(client.pending_count(), 0);

    const std::string req = server.last_request();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(req.rfind("POST /report HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(req.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    // A blank line ends the headers; the 4 steps over its "\r\n\r\n".
    const std::string body = req.substr(req.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, HttpClient::encode_form(fields));
    // "name=" has 5 characters and three escaped bytes have 9, which makes the 14 compared.
    EXPECT_EQ(body.substr(0, 14), "name=%E0%B8%9E");
    // Split on the separators only the encoder writes, then decode each side.
    HttpFields back;
    size_t at = 0;
    // With <= rather than <, an empty piece after a trailing '&' would still be taken and show up
    // in the comparison; the break below ends the loop after the last pair.
    while (at <= body.size()) {
        size_t amp = body.find('&', at);
        std::string pair = body.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        size_t eq = pair.find('=');
        back.emplace_back(form_decode(pair.substr(0, eq)), form_decode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    EXPECT_EQ(back, fields);
}

TEST_F(HttpClientTest, SilentServerGivesATimeOutNotAHang) {
    LoopbackServer server(LoopbackServer::silent());
    HttpClient client(&tree());
    client.set_allow_loopback_http(true);
    std::optional<HttpResult> got;
    auto start = std::chrono::steady_clock::now();
    // The null owner ties the request to no node, and the callback still runs. The last argument
    // is the time-out in seconds.
    client.post_form(server.url(), {{"a", "1"}}, nullptr, [&](const HttpResult& r) { got = r; }, 0.4);
    ASSERT_TRUE(run_until([&] { return got.has_value(); }));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound leaves a little slack under the 0.4 s time-out, and the upper one stays
    // below the 5 s that run_until() would wait.
    EXPECT_GE(took, 0.35);
    EXPECT_LT(took, 3.0);
    EXPECT_TRUE(got->timed_out);
    // No response arrived, so there is no HTTP status to report.
    EXPECT_EQ(got->status, 0);
    EXPECT_FALSE(got->error.empty());
    EXPECT_FALSE(got->ok());
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(HttpClientTest, ResultAfterItsOwnerIsGoneIsDropped) {
    LoopbackServer server;
    HttpClient client(&tree());
    client.set_allow_loopback_http(true);
    Node* owner = root()->make_child<Node>("Reporter");
    int calls = 0;
    client.post_form(server.url(), {{"a", "1"}}, owner, [&](const HttpResult&) { ++calls; });
    owner->queue_free();
    tree().step(1.0 / 60.0);
    // Losing the owner does not cancel the request: the server still receives it and the pending
    // count drops when it ends. Only the callback is left out.
    ASSERT_TRUE(run_until([&] { return client.pending_count() == 0; }));
    // One more frame gives a late callback the chance to show itself before calls is checked.
    tree().step(1.0 / 60.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(HttpClientTest, RefusedAddressesGiveAnErrorOnTheMainLoop) {
    HttpClient client(&tree());
    struct Case {
        const char* url;
        bool allow_loopback;
    } refused[] = {
        {"http://127.0.0.1:1/x", false}, {"http://example.com/x", true},    {"http://user@127.0.0.1/x", true},
        {"ftp://example.com/x", true},   {"file:///etc/passwd", true},      {"javascript:alert(1)", true},
        {"https://", true},              {"https://example.com/a b", true},
    };
    // The first address is loopback with the permission off; the others are refused even with it
    // on, for a plain http host elsewhere, a user name, another scheme, a missing host or a space.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.url);
        client.set_allow_loopback_http(c.allow_loopback);
        EXPECT_FALSE(client.address_allowed(c.url));
    }
    EXPECT_TRUE(client.address_allowed("https://example.com/report?x=1"));
    // The scheme is matched without regard to case.
    EXPECT_TRUE(client.address_allowed("HTTPS://example.com"));
    client.set_allow_loopback_http(true);
    EXPECT_TRUE(client.address_allowed("http://localhost:8080/x"));
    EXPECT_TRUE(client.address_allowed("http://[::1]:8080/x"));

    std::optional<HttpResult> got;
    client.post_form("file:///etc/passwd", {}, nullptr, [&](const HttpResult& r) { got = r; });
    EXPECT_FALSE(got.has_value());  // never called back from inside the post
    tree().step(1.0 / 60.0);
    ASSERT_TRUE(got.has_value());
    EXPECT_NE(got->error.find("refused"), std::string::npos);
    EXPECT_TRUE(log().contains("failed: refused address"));
}

TEST_F(HttpClientTest, GoingAwayCancelsRunningRequestsWithoutWaiting) {
    LoopbackServer server(LoopbackServer::silent());
    int calls = 0;
    {
        HttpClient client(&tree());
        client.set_allow_loopback_http(true);
        client.post_form(server.url(), {{"a", "1"}}, nullptr, [&](const HttpResult&) { ++calls; }, 60.0);
        // Waits until the server has the request, so cancel_all() meets one that is under way.
        ASSERT_TRUE(run_until([&] { return server.requests() == 1; }));
        client.cancel_all();
        EXPECT_EQ(client.pending_count(), 0);
        // This one is left pending on purpose, for the destructor to deal with at the end of the
        // scope.
        client.post_form(server.url(), {{"b", "2"}}, nullptr, [&](const HttpResult&) { ++calls; }, 60.0);
        ASSERT_TRUE(run_until([&] { return server.requests() == 2; }));
        EXPECT_EQ(client.pending_count(), 1);
    }
    // Leaving the scope is the exit: it must not wait out the 60 s time-outs.
    auto start = std::chrono::steady_clock::now();
    {
        HttpClient client(&tree());
        client.set_allow_loopback_http(true);
        client.post_form(server.url(), {{"c", "3"}}, nullptr, [&](const HttpResult&) { ++calls; }, 60.0);
        ASSERT_TRUE(run_until([&] { return server.requests() == 3; }));
        // Set again as the last statement of the scope, so that only the client's destructor is
        // timed.
        start = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    // A callback left over from any of the three requests would have its chance to run in this
    // frame.
    tree().step(1.0 / 60.0);
    EXPECT_EQ(calls, 0);
}
