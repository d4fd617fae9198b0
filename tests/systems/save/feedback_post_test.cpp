/*
 * Follows a player's feedback from a dictionary of values to its two ways out, a form post through
 * HttpClient and a mailto link. The feedback section of the balance data supplies the form
 * address, the field mapping and the mail address, so a test that changes it midway stops the
 * services, merges the new values and starts them again. Posts go to a loopback server, and the
 * tests wait for the result because it arrives through a callback. The remaining tests cover what
 * is gathered for a report: the system lines and the recent errors from the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "engine/os/http_client.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/systems/save/reports_fixture.hpp"

using namespace jv;
using test::LoopbackServer;

class FeedbackPostTest : public test::ReportsTest {};

namespace {
// Holds what an encoder can get wrong: Thai text, "&" and "=" inside a value, and a line break.
// The contact is set so that a test can show it being left out when no field maps to it.
Dictionary all_values() {
    Dictionary v;
    v.set("type", "Bug");
    v.set("message", "ข้อความ a&b=c");
    v.set("contact", "me@example.org");
    v.set("info", "version 0.1.0\nline two");
    return v;
}
}  // namespace

// The fields object maps the name of a value to the form's own field name, and its order decides
// the body: message goes first although type is set first in the values.
TEST_F(FeedbackPostTest, FormBodyEncodesNamesAndValuesInTheDataOrder) {
    start_with_form("https://forms.example/post",
                    R"(, "fields": {"message": "entry.2", "type": "a&b=c", "info": "x y", "extra": "entry.9"})");
    const std::string body = FeedbackPost::form_body(all_values());
    // The name with "&" and "=" stays one field; "entry.2" is written as it is.
    EXPECT_EQ(body.substr(0, 8), "entry.2=");
    // Field names are escaped just like values, and a space becomes %20 rather than "+".
    EXPECT_NE(body.find("&a%26b%3Dc=Bug&x%20y=version"), std::string::npos) << body;
    const auto back = test::decode_form(body);
    ASSERT_EQ(back.size(), 4u) << body;
    EXPECT_EQ(back[0], (std::pair<std::string, std::string>{"entry.2", "ข้อความ a&b=c"}));
    EXPECT_EQ(back[1], (std::pair<std::string, std::string>{"a&b=c", "Bug"}));
    EXPECT_EQ(back[2].first, "x y");
    // A field mapped to a value the game does not send goes out empty; "contact" is not sent.
    EXPECT_EQ(back[3], (std::pair<std::string, std::string>{"entry.9", ""}));
    EXPECT_EQ(body.find("me%40example"), std::string::npos);
    // post is given form_fields while most checks here look at form_body. The two must agree, or
    // those checks would say nothing about the request that is sent.
    EXPECT_EQ(body, HttpClient::encode_form(FeedbackPost::form_fields(all_values())));
}

TEST_F(FeedbackPostTest, UnconfiguredOrBrokenFormPostsNothing) {
    struct Case {
        const char* name;
        // JSON added to the feedback section next to the given address. Two cases name form_url
        // again, and that second value has to win for them to test anything.
        std::string extra;
        const char* logged;
    } cases[] = {
        {"no address", R"(, "form_url": "")", ""},
        {"no fields", R"(, "fields": {})", ""},
        {"fields not an object", R"(, "fields": ["entry.1"])", "fields is not an object"},
        {"address not text", R"(, "form_url": 5)", "form_url is not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop_services();
        log().clear();
        start_with_form("https://forms.example/post", c.extra);
        EXPECT_EQ(FeedbackPost::form_body(all_values()), "");
        // With "" the log is not looked at, as a form without address or fields is merely
        // unconfigured. A value of the wrong type has to be named exactly once.
        if (*c.logged) {
            EXPECT_EQ(log().count(c.logged), 1) << log_problems();
        }
    }
    // A non-text entry is skipped, the rest is sent.
    stop_services();
    start_with_form("https://forms.example/post", R"(, "fields": {"type": 3, "message": "entry.2"})");
    // type is mapped to a number and drops out, which leaves the message as the one field.
    EXPECT_EQ(test::decode_form(FeedbackPost::form_body(all_values())).size(), 1u);
    EXPECT_TRUE(log().contains("not text; it is skipped"));
}

// "?", "&", ",", "%", spaces and line breaks have a meaning in a mailto link or a mail header and
// could add recipients or fields, so an address holding one is dropped whole and not repaired. The
// link is still built, as "mailto:?subject=…", with no recipient.
TEST_F(FeedbackPostTest, OnlyOnePlainMailAddressReachesTheLink) {
    struct Case {
        const char* email;
        bool plain;
    } cases[] = {
        {"dev@quillmere.example", true},
        {"first.last+games@mail.quillmere.example", true},
        {"", false},
        {"dev@quillmere.example?cc=other@x.example", false},
        {"dev@quillmere.example&body=hi", false},
        {"dev@quillmere.example,other@x.example", false},
        {"dev%40x@quillmere.example", false},
        {"dev @quillmere.example", false},
        {"dev@quillmere.example\r\nBcc: other@x.example", false},
        {"dev@quillmere", false},
        {"@quillmere.example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        stop_services();
        // A bad value is logged once per key, so this memory is wiped for the next address to be
        // logged too.
        BalanceKeys::clear_logged();
        log().clear();
        // json_stringify escapes the line break in the Bcc case; pasted in raw it would make the
        // JSON invalid.
        merge_balance("feedback", std::string(R"({"email": )") + json_stringify(Variant(c.email)) + "}");
        start_services();
        const String link = FeedbackPost::mail_link("[Bug] Jorvane 0.1.0", "a b");
        EXPECT_EQ(FeedbackPost::address(), c.plain ? c.email : "");
        EXPECT_EQ(link, "mailto:" + std::string(c.plain ? c.email : "") + "?subject=%5BBug%5D%20Jorvane%200.1.0&body=a%20b");
        // An empty address is not an error: it gives no recipient and no log line.
        const bool bad = *c.email && !c.plain;
        EXPECT_EQ(log().count("not one plain mail address"), bad ? 1 : 0);
    }
}

TEST_F(FeedbackPostTest, LongMailLinkStopsOnAWholeCharacter) {
    start_with_form("");
    // Thai (three bytes, nine escape characters each) after every offset, so the cut falls on
    // each place of an escape and of a character.
    for (int lead = 0; lead < 12; ++lead) {
        SCOPED_TRACE(lead);
        std::string body(size_t(lead), 'a');
        // 900 Thai letters are 2700 bytes and 8100 characters once escaped, long enough to reach
        // the limit.
        for (int i = 0; i < 300; ++i) body += "พระ";
        const String link = FeedbackPost::mail_link("[Bug] Jorvane", body);
        EXPECT_LE(link.size(), FeedbackPost::MAIL_MAX);
        // Stepping back to a whole letter may cost no more than the nine characters of one escaped
        // letter; a shorter link would have lost text that fits.
        EXPECT_GE(link.size(), FeedbackPost::MAIL_MAX - 9);
        const size_t pct = link.rfind('%');
        ASSERT_NE(pct, String::npos);
        // An escape is "%" and two digits, so the last "%" has to stand three from the end. Any
        // other distance means the cut split an escape.
        EXPECT_EQ(pct + 3, link.size()) << link.substr(link.size() - 12);
        // A link ending on a whole escape can still end inside a letter, since a letter takes
        // three of them, so the body is decoded as well. The 6 skips "&body=", and "x=" turns the
        // rest into a field that decode_form can read.
        const std::string decoded = test::decode_form("x=" + link.substr(link.find("&body=") + 6))[0].second;
        EXPECT_TRUE(test::valid_utf8(decoded)) << link.substr(link.size() - 12);
    }
    // A short link is whole.
    EXPECT_EQ(FeedbackPost::mail_link("s", "b"), "mailto:dev@quillmere.example?subject=s&body=b");
}

// An error text outweighs the status: 200 with "transfer closed" is a failure. The range is closed
// at both ends, so 199 and 400 fail while 399 passes.
TEST_F(FeedbackPostTest, SuccessIsAnAnswerFrom200To399) {
    struct Case {
        int status;
        const char* error;
        bool success;
    } cases[] = {{200, "", true},  {204, "", true},  {302, "", true},       {399, "", true},
                 {199, "", false}, {400, "", false}, {500, "", false},      {0, "timed out", false},
                 {200, "transfer closed", false}};
    for (const Case& c : cases) {
        HttpResult r;
        r.status = c.status;
        r.error = c.error;
        EXPECT_EQ(FeedbackPost::is_success(r), c.success) << c.status << " " << c.error;
    }
}

TEST_F(FeedbackPostTest, PostsToTheLocalServerEndAsTheirStatusSays) {
    struct Case {
        const char* name;
        LoopbackServer::Options options;
        bool refused;
        bool success;
        int status;
    } cases[] = {
        {"200", LoopbackServer::answering(200), false, true, 200},
        {"302 is not followed", LoopbackServer::answering(302), false, true, 302},
        {"500", LoopbackServer::answering(500), false, false, 500},
        {"slow past the time-out", LoopbackServer::slow(3000), false, false, 0},
        {"closed mid-answer", LoopbackServer::close_mid(), false, false, 0},
        {"refused port", {}, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps the request count to that case alone.
        LoopbackServer server(c.options);
        const std::string url = c.refused ? LoopbackServer::refused_url() : server.url();
        stop_services();
        start_with_form(url);
        HttpClient client(&tree());
        std::optional<HttpResult> got;
        // post returns true once the request is started. The result comes later through the
        // callback, and got stays empty until then. The 0.5 is the time-out, which the slow
        // server's delay outlasts.
        ASSERT_TRUE(FeedbackPost::post(client, FeedbackPost::form_fields(all_values()), root(),
                                       [&](const HttpResult& r) { got = r; }, 0.5));
        ASSERT_TRUE(run_until([&] { return got.has_value(); }));
        EXPECT_EQ(FeedbackPost::is_success(*got), c.success) << got->status << " " << got->error;
        // A 0 in the table means that the status is not compared: a connection closed mid-answer
        // may already have delivered one.
        if (c.status) {
            EXPECT_EQ(got->status, c.status);
        }
        // In the refused case the post goes to another address, so this server has nothing to
        // show.
        if (!c.refused) {
            // A count of one also proves that the 302 was not followed and that a failed post was
            // not repeated.
            EXPECT_EQ(server.requests(), 1);
            EXPECT_EQ(server.last_body(), FeedbackPost::form_body(all_values()));
            EXPECT_NE(server.last_request().find("Content-Type: application/x-www-form-urlencoded"),
                      std::string::npos);
        }
    }
}

TEST_F(FeedbackPostTest, AddressesTheClientRefusesAreNotStarted) {
    for (const char* url : {"http://forms.example/post", "ftp://forms.example/x", "file:///etc/passwd", "forms"}) {
        SCOPED_TRACE(url);
        stop_services();
        start_with_form(url);
        HttpClient client(&tree());
        // Refusal shows at once in the return value, and nothing is left pending. Plain http to an
        // outside host, other schemes and a text without a scheme end alike.
        EXPECT_FALSE(FeedbackPost::post(client, FeedbackPost::form_fields(all_values()), root(),
                                        [](const HttpResult&) {}, 0.5));
        EXPECT_EQ(client.pending_count(), 0);
    }
    // Loopback http is a test switch only.
    LoopbackServer server;
    stop_services();
    start_with_form(server.url());
    FeedbackPost::allow_loopback = false;
    HttpClient client(&tree());
    EXPECT_FALSE(FeedbackPost::post(client, FeedbackPost::form_fields(all_values()), root(), [](const HttpResult&) {}, 0.5));
    // No connection was made at all: the address is turned down before the client reaches the
    // server.
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(FeedbackPostTest, SystemLinesNameTheScreenWindowModeScaleAndLanguage) {
    start_with_form("");
    ScreenFacts f;
    f.screen = {1920, 1080};
    // A zero window and mode -1 have to appear as they are, neither replaced nor left out.
    f.window = {0, 0};
    f.mode = -1;
    f.ui_percent = 80;
    f.language = "th";
    const String lines = FeedbackPost::system(f);
    std::vector<std::string> split;
    size_t at = 0;
    // The part after the last newline is added behind the loop, so four newlines give five lines,
    // and empty lines count too.
    for (size_t nl; (nl = lines.find('\n', at)) != String::npos; at = nl + 1) split.push_back(lines.substr(at, nl - at));
    split.push_back(lines.substr(at));
    ASSERT_EQ(split.size(), 5u) << lines;
    // Processor, memory and graphics vary with the machine, so these lines are checked by their
    // fixed parts.
    EXPECT_EQ(split[1].rfind("CPU ", 0), 0u);
    EXPECT_NE(split[1].find(" GB"), std::string::npos);
    EXPECT_EQ(split[2].rfind("GPU ", 0), 0u);
    EXPECT_EQ(split[3].rfind("graphics ", 0), 0u);
    EXPECT_EQ(split[4], "screen (1920, 1080) · window (0, 0) (mode -1) · UI 80% · language th");
}

TEST_F(FeedbackPostTest, RecentErrorsAreTheLastEightWithoutNoise) {
    start_with_form("");
    EXPECT_TRUE(FeedbackPost::recent_errors().empty());  // no log yet
    std::string log_text;
    // The spaces on both sides have to be gone from the returned lines.
    for (int i = 0; i < 12; ++i) log_text += "   ERROR: thing " + std::to_string(i) + "   \n";
    log_text += "WARNING: Pages in use: 12\n";
    log_text += "error: lower case is not one\n";
    log_text += "WARNING: " + std::string(200, 'x') + "\n";
    std::string thai = "WARNING: ";
    for (int i = 0; i < 100; ++i) thai += "ก";
    log_text += thai + "\n";
    write_log("jorvane.log", log_text);
    const auto errors = FeedbackPost::recent_errors();
    // Fourteen lines qualify: twelve errors, the long warning and the Thai one. The page warning
    // is noise and the lower-case "error:" does not match. The last eight are things 6 to 11 and
    // the two warnings.
    ASSERT_EQ(errors.size(), 8u);
    EXPECT_EQ(errors[0], "ERROR: thing 6");
    EXPECT_EQ(errors[5], "ERROR: thing 11");
    // This line is ASCII, so its bytes equal its characters: 209 are cut to the limit. The Thai
    // line has 109 characters but 309 bytes, and a limit counted in bytes would have cut it.
    EXPECT_EQ(errors[6].size(), FeedbackPost::ERROR_LINE_MAX);
    EXPECT_EQ(FeedbackPost::char_count(errors[7]), 9u + 100u);  // under 160 characters, whole
    for (const auto& e : errors) EXPECT_EQ(e.find("Pages in use"), std::string::npos);
}

TEST_F(FeedbackPostTest, AHugeLogIsReadByItsHeadAndTail) {
    start_with_form("");
    // fopen does not create folders, so the log folder has to exist before the file is opened
    // directly.
    Files::make_dirs(logs_dir());
    const std::string path = logs_dir() + "/jorvane.log";
    // A sparse file past what a whole read takes, its last lines the newest errors.
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("ERROR: the first line\n", f);
        ASSERT_EQ(ftruncate(fileno(f), off_t(Files::DEFAULT_MAX_READ) + (off_t(8) << 20)), 0);
        std::fseek(f, 0, SEEK_END);
        // The newline in front ends the run of zero bytes, so "ERROR:" stands at the start of a
        // line.
        std::fputs("\nERROR: near the end\nWARNING: the last\n", f);
        std::fclose(f);
    }
    const auto errors = FeedbackPost::recent_errors();
    // One line from the head and two from the tail; the zero bytes between them give none.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "ERROR: the first line");
    EXPECT_EQ(errors[2], "WARNING: the last");
    std::remove(path.c_str());
}
