/*
 * Takes the crash card from opening to closing and checks what it shows, what it posts or mails,
 * and when the stored report goes away. A test starts the services with a form address, stores a
 * pending report and only then opens the card, which picks up that report as it opens. The pending
 * report, the asked flag and the list of mails all outlive a card, so the server test puts them
 * back between its cases.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/text_edit.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/systems/save/reports_fixture.hpp"
#include "ui/front/crash_card.hpp"

using namespace jv;
using test::LoopbackServer;

class CrashCardTest : public test::ReportsTest {
protected:
    // With an empty report the card shows the pending one. The root owns the card and the fixture
    // keeps a plain pointer, so card must not be used once the card has closed.
    CrashCard* open_card(const std::string& report = "") {
        card = root()->add_child(std::make_unique<CrashCard>(report));
        step_frames(1);
        return card;
    }
    std::string status() { return card->_status->text(); }
    std::string tr(const char* key) { return TranslationServer::tr(key); }
    // Fills the email placeholder from FeedbackPost::address(), so the expected text follows the
    // locale and the configured address.
    std::string with_email(const char* key) {
        return TranslationServer::format(TranslationServer::tr(key), {{"email", FeedbackPost::address()}});
    }
    // Searches by node name rather than through card, which may point to a destroyed node by then.
    bool card_gone() { return root()->get_node("CrashReport") == nullptr; }

    CrashCard* card = nullptr;
};

TEST_F(CrashCardTest, TakesThePendingReportOnceARunAndShowsItOnRequest) {
    start_with_form("");
    CrashReport::write_pending("Jorvane 0.1.0: the game closed by itself");
    EXPECT_FALSE(CrashReport::asked);
    open_card();
    // Storing a report leaves the flag alone; opening the card is what sets it.
    EXPECT_TRUE(CrashReport::asked);
    EXPECT_EQ(card->name(), "CrashReport");
    EXPECT_EQ(card->layer(), 30);
    EXPECT_EQ(card->process_mode(), ProcessMode::ALWAYS);
    for (const char* n : {"Shade", "CrashCard", "Stripe", "Title", "Ask", "Note", "ShowReport", "Report", "Status", "Skip", "Send"})
        EXPECT_NE(card->find_node(n), nullptr) << n;
    EXPECT_EQ(card->_report_box->text(), "Jorvane 0.1.0: the game closed by itself");
    EXPECT_FALSE(card->_report_box->is_visible());
    EXPECT_EQ(card->_show->text(), tr("CRASH_SHOW"));
    card->_show->pressed.emit();
    EXPECT_TRUE(card->_report_box->is_visible());
    EXPECT_EQ(card->_show->text(), tr("CRASH_HIDE"));
    // The height is read one frame after the box is shown, which gives the layout time to size it.
    step_frames(1);
    EXPECT_GE(card->_report_box->size().y, 120.0f);
    card->toggle_report();
    EXPECT_EQ(card->_show->text(), tr("CRASH_SHOW"));
}

TEST_F(CrashCardTest, MessageIsTheTagAndTheTrimmedNote) {
    start_with_form("");
    open_card("r");
    const std::string tag = "[" + tr("CRASH_TAG") + "] ";
    // A note of only spaces trims to nothing and counts as blank, and a blank note becomes "-", so
    // the message is never the bare tag.
    for (const auto& [note, want] : std::vector<std::pair<std::string, std::string>>{
             {"", "-"}, {"   ", "-"}, {"  building the hall  ", "building the hall"}}) {
        card->_note->set_text(note);
        EXPECT_EQ(card->message(), tag + want);
    }
}

TEST_F(CrashCardTest, SendingEndsAsTheServerAnswers) {
    // refused points the card at a port where nobody answers; thanked is the expected ending. A
    // 302 counts as delivered just like a 200.
    struct Case {
        const char* name;
        LoopbackServer::Options options;
        bool refused;
        bool thanked;
    } cases[] = {
        {"200", LoopbackServer::answering(200), false, true},
        {"302", LoopbackServer::answering(302), false, true},
        {"500", LoopbackServer::answering(500), false, false},
        {"slow past the time-out", LoopbackServer::slow(3000), false, false},
        {"closed mid-answer", LoopbackServer::close_mid(), false, false},
        {"refused port", {}, true, false},
    };
    // The scrubber shortens the home folder to "~", so HOME must match the path in the stored
    // report.
    setenv("HOME", "/home/wichai_p", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.options);
        stop_services();
        start_with_form(c.refused ? LoopbackServer::refused_url() : server.url());
        // Half a second is far less than the 3000 ms of the slow case, so that case ends by the
        // time-out.
        FeedbackPost::card_timeout = 0.5;
        mails.clear();
        // The card of the case before has set this flag; clearing it lets each case begin like a
        // new run.
        CrashReport::asked = false;
        // Written by an older build that did not scrub.
        CrashReport::write_pending("last stage: title\nlog at /home/wichai_p/.local/share/jorvane/logs");
        open_card();
        card->_note->set_text("it froze at dusk");
        card->send();
        // Both buttons are locked while the post runs, so it can be neither doubled nor skipped.
        EXPECT_TRUE(card->_send->is_disabled());
        EXPECT_TRUE(card->_skip->is_disabled());
        EXPECT_EQ(status(), tr("FEEDBACK_SENDING"));
        // Skip marks the end of the post, because Send stays disabled after a failure.
        ASSERT_TRUE(run_until([&] { return !card->_skip->is_disabled(); }));
        EXPECT_EQ(card->_skip->text(), tr("FEEDBACK_CLOSE"));
        // The failing servers also receive the whole request before they answer badly, so the
        // fields are checked for them too. Their order is kind, message, contact, report; the card
        // sends an empty contact.
        if (!c.refused) {
            ASSERT_EQ(server.requests(), 1);
            const auto fields = test::decode_form(server.last_body());
            ASSERT_EQ(fields.size(), 4u);
            EXPECT_EQ(fields[0].second, tr("FEEDBACK_KIND_BUG"));
            EXPECT_EQ(fields[1].second, "[" + tr("CRASH_TAG") + "] it froze at dusk");
            EXPECT_EQ(fields[2].second, "");
            EXPECT_EQ(fields[3].second, "last stage: title\nlog at ~/.local/share/jorvane/logs");
        }
        if (c.thanked) {
            EXPECT_EQ(status(), tr("FEEDBACK_THANKS"));
            // Only a delivered report is deleted. After a failure the card prepares a mail instead
            // and the report stays stored.
            EXPECT_EQ(CrashReport::pending(), "");
            EXPECT_TRUE(mails.empty());
        } else {
            EXPECT_EQ(status(), with_email("CRASH_MAILED"));
            EXPECT_TRUE(card->_send->is_disabled());
            ASSERT_EQ(mails.size(), 1u);
            // Percent-encoding leaves plain letters as they are, so the raw mail link can be
            // searched for the account name.
            EXPECT_EQ(mails[0].find("wichai"), std::string::npos);
            EXPECT_NE(CrashReport::pending(), "");  // offered again at the next start
        }
        // Skip now only closes.
        card->_skip->pressed.emit();
        step_frames(1);
        EXPECT_TRUE(card_gone());
        EXPECT_EQ(CrashReport::pending().empty(), c.thanked);
        CrashReport::clear_pending();
    }
}

TEST_F(CrashCardTest, UnconfiguredFormMailsAndANoMailProgramIsSaid) {
    for (bool works : {true, false}) {
        SCOPED_TRACE(works);
        stop_services();
        start_with_form("");
        mail_works = works;
        mails.clear();
        CrashReport::write_pending("the report");
        open_card();
        card->send();
        EXPECT_EQ(status(), with_email(works ? "CRASH_MAILED" : "FEEDBACK_NO_MAIL"));
        ASSERT_EQ(mails.size(), 1u);
        // Cuts out what follows "&body=", which is 6 characters long, and puts "x=" before it so
        // that the form decoder reads it as the value of a single field.
        const std::string body = test::decode_form("x=" + mails[0].substr(mails[0].find("&body=") + 6))[0].second;
        EXPECT_EQ(body, card->message() + "\n\nthe report");
        // A prepared mail does not clear the report, whether or not a mail program opened, and
        // skip() after it keeps the report as well.
        EXPECT_EQ(CrashReport::pending(), "the report");
        card->skip();
        step_frames(1);
        EXPECT_EQ(CrashReport::pending(), "the report");
    }
}

// Before anything was sent, Skip means no: the report is deleted and no mail is prepared.
TEST_F(CrashCardTest, SkipDeletesTheReport) {
    start_with_form("");
    CrashReport::write_pending("the report");
    open_card();
    card->_skip->pressed.emit();
    step_frames(1);
    EXPECT_TRUE(card_gone());
    EXPECT_EQ(CrashReport::pending(), "");
    EXPECT_TRUE(mails.empty());
}
