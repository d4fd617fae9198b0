/*
 * Fills in the feedback form, sends it, and checks the ending: thanks after a delivered post, a
 * prepared mail after a failed one or without a form address, or a hint when no mail program
 * opens. Posts go to a loopback server and finish while frames are stepped, so those tests wait
 * for the result; the mail path is done when send() returns. The services must run with the wanted
 * address before the form is opened. Prepared mails collect in the fixture's list, which the
 * looping tests empty for each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/text/translation_server.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/check_box.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/text_edit.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/systems/save/reports_fixture.hpp"
#include "ui/front/feedback_form.hpp"

using namespace jv;
using test::LoopbackServer;

class FeedbackFormTest : public test::ReportsTest {
protected:
    // The root owns the form; the plain pointer kept here is good only until the form has closed.
    FeedbackForm* open_form() {
        form = root()->add_child(std::make_unique<FeedbackForm>());
        step_frames(1);
        return form;
    }
    // Leaving out the contact clears that field rather than keeping its old text.
    void type(const std::string& message, const std::string& contact = "") {
        form->_message->set_text(message);
        form->_contact->set_text(contact);
    }
    std::string status() { return form->_status->text(); }
    std::string tr(const char* key) { return TranslationServer::tr(key); }
    std::string with_email(const char* key) {
        return TranslationServer::format(TranslationServer::tr(key), {{"email", FeedbackPost::address()}});
    }
    // The body of the one mail prepared so far.
    std::string mail_body() {
        // ASSERT macros work only in functions that return void, so the size is just expected here
        // and the empty list gets its own return before mails[0] is read.
        EXPECT_EQ(mails.size(), 1u);
        if (mails.empty()) return "";
        return test::decode_form("x=" + mails[0].substr(mails[0].find("&body=") + 6))[0].second;
    }

    FeedbackForm* form = nullptr;
};

TEST_F(FeedbackFormTest, LayoutOnTopOfEverythingAndRunningWhilePaused) {
    start_with_form("");
    open_form();
    EXPECT_EQ(form->name(), "FeedbackForm");
    EXPECT_EQ(form->layer(), 30);
    EXPECT_EQ(form->process_mode(), ProcessMode::ALWAYS);
    auto* card = dynamic_cast<PanelContainer*>(form->find_node("FeedbackCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->size().x, 300.0f);
    for (const char* n : {"Stripe", "Heading", "Kind_bug", "Kind_idea", "Message", "Contact", "Attach", "Status", "Close", "Send"})
        EXPECT_NE(form->find_node(n), nullptr) << n;
    EXPECT_GE(form->_message->size().y, 84.0f);
    // A fresh form attaches the facts and has the kind "bug" unless the player changes it.
    EXPECT_TRUE(form->_attach->is_pressed());
    EXPECT_EQ(status(), "");
    EXPECT_EQ(form->kind(), "bug");
    // Callers add it once.
    EXPECT_EQ(FeedbackForm::open_on(root()), form);
    step_frames(1);
    // Counting the children catches a second form that open_on might add while still returning the
    // first.
    int forms = 0;
    for (const Node* child : root()->children())
        if (child->name() == "FeedbackForm") ++forms;
    EXPECT_EQ(forms, 1);
}

TEST_F(FeedbackFormTest, PostsEndAsTheServerAnswers) {
    // refused sends the post to a port where nobody listens; thanked tells which of the two
    // endings to expect.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.options);
        stop_services();
        start_with_form(c.refused ? LoopbackServer::refused_url() : server.url());
        // Shorter than the 3000 ms of the slow server, so that case runs into the time-out.
        FeedbackPost::form_timeout = 0.5;
        mails.clear();
        open_form();
        // "idea" is not the default, so a form that lost or reset the kind would fail the checks
        // below.
        form->set_kind("idea");
        // Thai letters take three bytes each in UTF-8, so this also tests that the encoding of the
        // post survives the round trip.
        type("ต้นโพธิ์ไม่โต", "me@example.org");
        form->send();
        EXPECT_TRUE(form->_send->is_disabled());
        EXPECT_EQ(status(), tr("FEEDBACK_SENDING"));
        form->send();  // a second press while the post runs does nothing
        // Send is enabled again after every ending here, unlike on the crash card, so it can mark
        // the end of the post.
        ASSERT_TRUE(run_until([&] { return !form->_send->is_disabled(); }));
        // One request also proves that the second send() was ignored. The refused case never
        // reaches this server.
        if (!c.refused) EXPECT_EQ(server.requests(), 1);
        // Only a delivered message is cleared. After a failure the text stays in the form and goes
        // into a mail as well.
        if (c.thanked) {
            EXPECT_EQ(status(), tr("FEEDBACK_THANKS"));
            EXPECT_EQ(form->_message->text(), "");
            EXPECT_TRUE(mails.empty());
            const auto fields = test::decode_form(server.last_body());
            ASSERT_EQ(fields.size(), 4u);
            EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"entry.1", tr("FEEDBACK_KIND_IDEA")}));
            EXPECT_EQ(fields[1].second, "ต้นโพธิ์ไม่โต");
            EXPECT_EQ(fields[2].second, "me@example.org");
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix.
            EXPECT_EQ(fields[3].second.rfind("version ", 0), 0u);
        } else {
            EXPECT_EQ(status(), with_email("FEEDBACK_MAILED"));
            EXPECT_EQ(form->_message->text(), "ต้นโพธิ์ไม่โต");
            EXPECT_EQ(mails.size(), 1u);
        }
        // The kind, the contact and the switch stay as they were.
        EXPECT_EQ(form->kind(), "idea");
        EXPECT_EQ(form->_contact->text(), "me@example.org");
        EXPECT_TRUE(form->_attach->is_pressed());
        // The next case opens its own form under the same name, so this one has to leave the tree
        // first, which takes a frame.
        form->close();
        step_frames(1);
    }
}

TEST_F(FeedbackFormTest, BlankMessageSendsNothing) {
    LoopbackServer server;
    start_with_form(server.url());
    open_form();
    // Spaces and line breaks alone count as an empty message.
    type("   \n  ");
    form->send();
    EXPECT_EQ(status(), tr("FEEDBACK_EMPTY"));
    EXPECT_FALSE(form->_send->is_disabled());
    // A post started by mistake would need some frames to go out, so the requests are counted only
    // after these.
    step_frames(3);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_TRUE(mails.empty());
}

TEST_F(FeedbackFormTest, UnconfiguredFormPreparesTheMail) {
    // The first case fills every part of the mail; the second has the facts switched off and a
    // contact of only spaces, which must leave no contact line.
    struct Case {
        const char* name;
        bool attach;
        std::string contact;
    } cases[] = {{"facts and contact", true, "line id: nok"}, {"switch off, blank contact", false, "  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop_services();
        start_with_form("");
        mails.clear();
        open_form();
        form->_attach->set_pressed(c.attach);
        type("the bell rings twice", c.contact);
        form->send();
        // With no post to wait for, Send is free again as soon as send() returns.
        EXPECT_FALSE(form->_send->is_disabled());
        EXPECT_EQ(status(), with_email("FEEDBACK_MAILED"));
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].rfind("mailto:dev@quillmere.example?subject=", 0), 0u);
        // The subject lies between "?subject=", 9 characters long, and "&body=". The "x=" makes it
        // a form field that the decoder can read.
        const std::string subject = test::decode_form("x=" + mails[0].substr(mails[0].find("?subject=") + 9,
                                                                              mails[0].find("&body=") - mails[0].find("?subject=") - 9))[0].second;
        EXPECT_EQ(subject, "[" + tr("FEEDBACK_KIND_BUG") + "] Jorvane " + FeedbackPost::version());
        const std::string body = mail_body();
        // The body is the message, an empty line, the contact with another empty line if there is
        // one, then the facts. With neither contact nor facts it ends after the first empty line.
        if (c.attach) {
            EXPECT_EQ(body.rfind("the bell rings twice\n\n" + tr("FEEDBACK_CONTACT") + ": line id: nok\n\nversion ", 0), 0u)
                << body;
        } else {
            EXPECT_EQ(body, "the bell rings twice\n\n");
        }
        form->close();
        step_frames(1);
    }
}

TEST_F(FeedbackFormTest, NoMailProgramSaysSoWithTheAddress) {
    start_with_form("");
    mail_works = false;
    open_form();
    type("help");
    form->send();
    EXPECT_EQ(status(), with_email("FEEDBACK_NO_MAIL"));
    // If both keys gave the same words, the check before this one would prove nothing.
    EXPECT_NE(status(), with_email("FEEDBACK_MAILED"));
    EXPECT_FALSE(form->_send->is_disabled());
}

TEST_F(FeedbackFormTest, FactsAreScrubbedAndNameTheLatestErrors) {
    // Must match the path in the log line below, or there would be nothing to shorten to "~".
    setenv("HOME", "/home/prasert_w", 1);
    start_with_form("");
    // One error and one warning: the facts must carry the first and leave out the second.
    write_log("jorvane.log", "ERROR: cannot read /home/prasert_w/.local/share/jorvane/saves/slot_1.dat\n"
                             "WARNING: Pages in use: 4\n");
    open_form();
    const String facts = form->facts();
    EXPECT_EQ(facts.rfind("version " + FeedbackPost::version() + "\nday ", 0), 0u) << facts;
    EXPECT_NE(facts.find("\nscreen ("), String::npos);
    EXPECT_NE(facts.find("\nerrors:\nERROR: cannot read ~/.local/share/jorvane/saves/slot_1.dat"), String::npos) << facts;
    EXPECT_EQ(facts.find("prasert"), String::npos);
    EXPECT_EQ(facts.find("Pages in use"), String::npos);
    // The switch governs the whole text, so turning it off leaves nothing, not even the version.
    form->_attach->set_pressed(false);
    EXPECT_EQ(form->facts(), "");
}

TEST_F(FeedbackFormTest, AResultAfterTheFormClosedIsDropped) {
    LoopbackServer server(LoopbackServer::slow(300));
    start_with_form(server.url());
    open_form();
    type("late");
    form->send();
    // Waits until the server has the request, so that the form closes while its post is really
    // under way.
    ASSERT_TRUE(run_until([&] { return server.requests() == 1; }));
    form->close();
    step_frames(2);
    EXPECT_EQ(root()->get_node("FeedbackForm"), nullptr);
    // The answer takes 300 ms, so after 400 ms it has come. The frames that follow give it the
    // chance to be handled, and a mail would show that the closed form still acted on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    step_frames(3);
    EXPECT_TRUE(mails.empty());
}
