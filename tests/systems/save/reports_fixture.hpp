/*
 * Every test here runs against service settings that are static and outlive it, so set-up points
 * them at quick, local, recorded behaviour and tear-down puts the class constants back. A test
 * writes its form settings into the balance and starts the services in one call, then steps frames
 * until a condition holds, while mail addresses collect in a list instead of opening a program.
 * The free functions examine what was sent: one turns a form body back into ordered pairs, the
 * other checks the byte structure of its text.
 */
#pragma once
// The reports' tests: the services on the small data set with a "feedback" section, fresh
// per-run state, loopback posts allowed, short time-outs and a mail opener that only records.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "systems/balance_keys.hpp"
#include "systems/save/crash_report.hpp"
#include "systems/save/feedback_post.hpp"
#include "systems/save/patch_notes.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {

class ReportsTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PatchNotes::reload();
        CrashReport::reset();
        BalanceKeys::clear_logged();
        FeedbackPost::allow_loopback = true;
        FeedbackPost::form_timeout = 2.0;
        FeedbackPost::card_timeout = 2.0;
        // The callback captures this fixture, so TearDown must drop it before the object goes. Its
        // return value follows mail_works at the time of the call, which lets a test switch to
        // failure midway.
        FeedbackPost::mail_opener = [this](const std::string& uri) {
            mails.push_back(uri);
            return mail_works;
        };
    }
    void TearDown() override {
        ServicesTest::TearDown();
        PatchNotes::reload();
        CrashReport::reset();
        FeedbackPost::allow_loopback = false;
        FeedbackPost::form_timeout = FeedbackPost::FORM_TIMEOUT_SECONDS;
        FeedbackPost::card_timeout = FeedbackPost::CARD_TIMEOUT_SECONDS;
        FeedbackPost::mail_opener = nullptr;
    }
    // The "feedback" section with the form at `url` (empty: not configured) and the services on.
    void start_with_form(const std::string& url, const std::string& extra = "") {
        // `extra` is pasted in just before the closing brace, so it has to begin with a comma.
        // Neither argument is escaped: a quote in `url` would end the JSON string early.
        merge_balance("feedback", R"({"email": "dev@quillmere.example", "form_url": ")" + url +
                                      R"(", "fields": {"type": "entry.1", "message": "entry.2", "contact": "entry.3", "info": "entry.4"})" +
                                      extra + "}");
        start_services();
    }
    // Steps frames (sleeping between them) until `done` or `seconds` of wall time pass.
    bool run_until(const std::function<bool()>& done, double seconds = 5.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            // A frame runs before the first check, so a condition that already holds still costs
            // one step. Game time moves 1/60 s per pass whatever the wall clock says.
            tree().step(1.0 / 60.0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string logs_dir() { return Paths::user_path("logs"); }
    void write_log(const std::string& name, const std::string& text) {
        Files::make_dirs(logs_dir());
        ASSERT_TRUE(Files::write_atomic(logs_dir() + "/" + name, text));
    }

    std::vector<std::string> mails;
    bool mail_works = true;
};

// Splits a form body at its separators and decodes each side.
inline std::vector<std::pair<std::string, std::string>> decode_form(const std::string& body) {
    auto dec = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            // "%41" becomes "A", while a cut-off "%4" at the end stays as it is. A plus sign is
            // not turned into a space.
            if (s[i] == '%' && i + 2 < s.size()) {
                out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> back;
    if (body.empty()) return back;
    size_t at = 0;
    while (true) {
        size_t amp = body.find('&', at);
        std::string pair = body.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        size_t eq = pair.find('=');
        // The first equals sign splits the pair: "a=1=2" gives "a" and "1=2", and "a" alone gets
        // an empty value.
        back.emplace_back(dec(pair.substr(0, eq)), eq == std::string::npos ? "" : dec(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    return back;
}

inline bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE0 >> 4 is 14, so three bytes. A stray 0x80 matches no
        // pattern, gets 0 and is refused.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace jv::test
