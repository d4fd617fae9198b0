/*
 * Shows an event of the running game as a card with two pages: the story with its choices, then
 * the outcome with an Ok button. An event_started signal opens the card, or queues the event while
 * another holder shows a card. A pressed choice goes out over the event bus, and the page turns
 * when event_resolved comes back for the same event id. _event_id and _result_page tie these steps
 * together: the first says which event the page belongs to, the second which page is up. Event
 * data from outside is cleaned before any button is built from it.
 */
#include "ui/cards/event_card.hpp"

#include <set>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/flow_container.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/events/event_system.hpp"
#include "ui/cards/festival_card.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// Each distinct line is logged once per run, because the set is static and insert() reports
// whether the line was new. A malformed event that is opened repeatedly therefore doesn't flood
// the log.
void told_once(const String& line) {
    static std::set<String> told;
    if (told.insert(line).second) log_warning("EventCard: %s", line.c_str());
}

}  // namespace

EventCard::EventCard() : CardHolder(NODE_NAME, LAYER, 280.0f) {}

void EventCard::ready() {
    CardHolder::ready();
    if (EventBus* b = bus()) {
        _links.push_back(b->event_started.connect(this, [this](const String& id, const Dictionary& ctx) {
            // The id and context are stored as copies, since the signal's references need not
            // outlive this call. _release_next() takes them up later.
            if (_other_open()) {
                _queue.emplace_back(id, ctx);
                return;
            }
            open(id, ctx);
            if (is_open()) ++opened_count;
        }));
        _links.push_back(b->event_resolved.connect(
            this, [this](const String& id, const String& result) { _resolved(id, result); }));
    }
}

// The connected lambdas capture this, so they are cut before the base class takes the card out of
// the tree. Clearing the list lets a later ready() start afresh.
void EventCard::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    CardHolder::exit_tree();
}

EventSystem* EventCard::_events() const {
    // The play screen's parent is the world root.
    const Node* hud = parent();
    const Node* world = hud ? hud->parent() : nullptr;
    return world ? world->get<EventSystem>(EventSystem::NODE_NAME) : nullptr;
}

// Compares the page's event with the one the event system holds now. Once the event is settled and
// current is empty, its id reads as "" and no longer matches. Without an event system there is
// nothing to compare with, so the page counts as current.
bool EventCard::_still_current() const {
    const EventSystem* events = _events();
    return !events || events->current.get_string("id") == _event_id;
}

// Maps an effect key to the picture of its chip. An unknown key gives "", and the chip then relies
// on its text.
const char* EventCard::effect_icon(const String& key) {
    if (key == "funds" || key == "firewood") return ResourceIcon::FUNDS;
    if (key == "faith_village" || key == "faith_lowest_village" || key == "faith_all") return ResourceIcon::FAITH;
    if (key == "calm_near_sala" || key == "calm_near_well") return ResourceIcon::CALM;
    if (key == "temple_boy") return "boys";
    if (key == "calm_need_relief") return ResourceIcon::MONKS;
    return "";
}

// Turns raw choices into records in which id, label, enabled, needs and parts are all present with
// the right type, so _build_choices() can read them unchecked. For example, {id: "pay", label: ""}
// becomes label "pay", enabled true, needs "" and an empty parts list. Nil means an event without
// choices and gives an empty list silently; any other non-list is logged.
Array EventCard::clean_choices(const Variant& choices) {
    Array out;
    if (!choices.is_nil() && !choices.is_array()) {
        told_once("an event's choices are not a list; none shown");
        return out;
    }
    if (choices.is_nil()) return out;
    for (const Variant& c : choices.as_array()) {
        // The id is required because it names the button and is what choose() sends out. The type
        // test comes before the string is read.
        if (!c.is_dict() || !c.as_dict().get("id").is_string() || c.as_dict().get_string("id").empty()) {
            told_once("a choice that is not a record with an id was skipped");
            continue;
        }
        const Dictionary in = c.as_dict();
        Dictionary rec;
        const String id = in.get_string("id");
        rec.set("id", id);
        const String label = in.get("label").is_string() ? in.get_string("label") : String();
        rec.set("label", label.empty() ? id : label);
        rec.set("enabled", in.get("enabled").is_bool() ? in.get_bool("enabled") : true);
        rec.set("needs", in.get("needs").is_string() ? in.get_string("needs") : String());
        Array parts;
        if (in.get("parts").is_array())
            for (const Variant& p : in.get_array("parts"))
                if (p.is_dict()) parts.push_back(p);
        rec.set("parts", parts);
        out.push_back(rec);
    }
    return out;
}

// ---- the card ----------------------------------------------------------------------------------------

VBoxContainer* EventCard::_frame(const Dictionary& entry) {
    const bool crisis = entry.get_string("kind") == EventSystem::CRISIS;
    VBoxContainer* column = _new_card("EventCard", crisis ? Palette::BAD : Palette::ACCENT);
    VBoxContainer* body = _scrolled(column, 0);
    VBoxContainer* box =
        _picture_row(body, FestivalCard::framed_picture(art(ART_DIR, entry.get_string("id"))), 5);
    auto* heading = box->make_child<VBoxContainer>("Heading");
    heading->set_separation(0);
    heading->set_mouse_filter(MouseFilter::IGNORE);
    const String title = data() ? data()->festival_text(entry, "title") : String();
    add_title(heading, title, Cards::TITLE_FONT)->set_horizontal_alignment(TextAlign::LEFT);
    add_text(heading, tr(crisis ? "EVENT_KIND_CRISIS" : "EVENT_KIND_RANDOM"), Fonts::CAPTION,
             crisis ? Palette::BAD : Palette::MUTED, 0.0f, "Kind");
    return box;
}

// An id without a record returns before anything is changed, so a card already on show keeps its
// own event id and context. Callers look at is_open() afterwards to learn whether a card is up.
void EventCard::open(const String& event_id, const Dictionary& context) {
    const Dictionary entry = data() ? data()->event(event_id) : Dictionary();
    if (entry.empty()) return;
    _event_id = event_id;
    _context = context;
    _build_choices(entry, context, clean_choices(context.get("choices")));
    _show();
}

// Used both for the first opening and for redrawing after a refused choice, so it clears the
// result flag itself and builds a whole new frame.
void EventCard::_build_choices(const Dictionary& entry, const Dictionary& context, const Array& choices) {
    _result_page = false;
    VBoxContainer* box = _frame(entry);
    const float width = content_width();
    const Variant& text = context.get("text");
    add_text(box, text.is_string() ? text.as_string() : String(), Fonts::BODY, Palette::INK, width, "Story");
    box->add_child(Cards::rule());
    for (const Variant& c : choices) {
        const Dictionary choice = c.as_dict();
        const String id = choice.get_string("id");
        const bool enabled = choice.get_bool("enabled", true);
        const String needs = choice.get_string("needs");
        Button* b = add_button(box, "Choice_" + id, choice.get_string("label"), false, Fonts::TEXT);
        b->set_text_alignment(TextAlign::LEFT);
        b->set_autowrap(true);
        b->set_custom_minimum_size({width, 0});
        b->set_disabled(!enabled);
        if (!enabled) b->set_tooltip_text(needs);
        // The id is captured by value because it is a local of this loop pass, while the button
        // lives on after it.
        b->pressed.connect(this, [this, id] { choose(id); });
        const Array parts = choice.get_array("parts");
        if (parts.size() > 0) {
            auto* chips = box->make_child<HFlowContainer>("Effects_" + id);
            chips->add_theme_constant_override("h_separation", 10);
            chips->add_theme_constant_override("v_separation", 0);
            chips->set_custom_minimum_size({width, 0});
            chips->set_mouse_filter(MouseFilter::IGNORE);
            for (const Variant& p : parts) {
                const Dictionary part = p.as_dict();
                auto* chip = chips->make_child<HBoxContainer>("Chip");
                chip->set_separation(3);
                chip->set_mouse_filter(MouseFilter::IGNORE);
                if (auto ic = icon(effect_icon(part.get_string("key")), 12.0f)) chip->add_child(std::move(ic));
                add_text(chip, part.get("text").is_string() ? part.get_string("text") : String(), Fonts::CAPTION,
                         part.get_bool("good") ? Palette::GOOD : Palette::BAD, 0.0f, "ChipText");
            }
        }
        // The reason for a disabled choice also stands below it as text, so it can be read without
        // hovering for the tooltip.
        if (!enabled)
            add_text(box, "   " + TranslationServer::format(tr("EVENT_NEEDS"), {{"what", needs}}), Fonts::TEXT,
                     Palette::MUTED, 0.0f, "Needs");
    }
}

void EventCard::_build_result(const String& result) {
    const Dictionary entry = data() ? data()->event(_event_id) : Dictionary();
    // From here on choose() and _resolved() ignore further calls, and the cancel key may close the
    // card.
    _result_page = true;
    VBoxContainer* box = _frame(entry);
    add_text(box, result, Fonts::BODY, Palette::INK, content_width(), "Result");
    auto* row = box->make_child<HBoxContainer>("OkRow");
    row->set_alignment(BoxAlignment::END);
    row->set_mouse_filter(MouseFilter::IGNORE);
    Button* ok = add_button(row, "Ok", tr("EVENT_OK"), true, Fonts::TEXT);
    ok->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
}

// Sends the choice out and then reads from the state left behind what became of it: outcome shown,
// event gone, or choice refused.
void EventCard::choose(const String& choice_id) {
    if (!is_open() || _result_page) return;
    EventSystem* events = _events();
    if (!_still_current()) {
        // The event was settled elsewhere: this page no longer answers anything.
        close();
        return;
    }
    if (EventBus* b = bus()) b->event_choice_made.emit(choice_id);
    // Listeners may run inside emit(). If the event was resolved there, _resolved() has already
    // put up the result page, and rebuilding the choices now would wipe it out.
    if (!is_open() || _result_page || !events) return;
    if (events->current.empty()) {
        // Resolved without an outcome to show (another listener closed it): nothing stays open.
        close();
        return;
    }
    // Refused: the choices as the event system sees them now.
    const Dictionary ctx = events->current.get_dict("context");
    const Dictionary entry = data() ? data()->event(_event_id) : Dictionary();
    _context = ctx;
    // The list is asked for anew instead of taken from the old context, because what can be chosen
    // may have changed since the card opened.
    _build_choices(entry, ctx, clean_choices(events->choices_for(entry, ctx)));
    centre();
}

// An outcome for another event, or a second one for this event, leaves the page alone.
void EventCard::_resolved(const String& event_id, const String& result) {
    if (!is_open() || event_id != _event_id || _result_page) return;
    _build_result(result);
    centre();
}

// Opens the first waiting event that still matters and returns whether a card came up. With A and
// B queued and B current, A is dropped and B opens. An entry leaves the queue before it is tried,
// so one that cannot open is not met again.
bool EventCard::_release_next() {
    while (!_queue.empty()) {
        auto [id, ctx] = std::move(_queue.front());
        _queue.pop_front();
        const EventSystem* events = _events();
        if (events && events->current.get_string("id") != id) continue;  // settled while it waited
        open(id, ctx);
        if (is_open()) return true;
    }
    return false;
}

// On the choice page this does nothing: the event has to be answered by a button. On the result
// page it counts as an answer just as Ok does.
void EventCard::_cancel() {
    if (_result_page) {
        ++answered_count;
        close();
    }
}

// _event_id and _context keep their last values; open() overwrites both for the next event.
void EventCard::_forget() { _result_page = false; }

}  // namespace jv
