/*
 * Pops up newly listed requests of the types named in the balance data and sends the player's
 * answer back over the event bus. Each new request list passes through requests_changed, which
 * queues requests not yet popped up, drops queued ones that have left the list, and refreshes or
 * closes the card on show. Records are put through clean before display, so _build can rely on
 * their fields, while an untouched copy is kept to notice changes. A queued request reaches the
 * screen through _release_next, and open shows one directly.
 */
#include "ui/cards/request_card.hpp"

#include <algorithm>
#include <set>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "ui/cards/festival_card.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// The set lasts as long as the program and is shared by all cards, so a faulty record that comes
// again with each list is logged a single time.
void told_once(const String& line) {
    static std::set<String> told;
    if (told.insert(line).second) log_warning("RequestCard: %s", line.c_str());
}

bool has_id(const Variant& record) { return record.is_dict() && record.as_dict().get("id").is_int(); }

}  // namespace

RequestCard::RequestCard() : CardHolder(NODE_NAME, LAYER, 280.0f) {}

void RequestCard::ready() {
    CardHolder::ready();
    if (EventBus* b = bus())
        _links.push_back(b->requests_changed.connect(this, [this](const Array& list) { requests_changed(list); }));
}

void RequestCard::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    CardHolder::exit_tree();
}

Dictionary RequestCard::clean(const Variant& record) {
    if (!has_id(record)) return {};
    const Dictionary in = record.as_dict();
    Dictionary out;
    out.set("id", in.get_int("id"));
    auto text = [&](const char* key) { return in.get(key).is_string() ? in.get_string(key) : String(); };
    out.set("type", text("type"));
    out.set("title", text("title"));
    out.set("detail", text("detail"));
    // Anything but a number reads as 0, and so does a negative count: -2 becomes 0.
    out.set("days_left", std::max<int64_t>(in.get("days_left").is_number() ? in.get_int("days_left") : 0, 0));
    Array options;
    if (in.get("options").is_array())
        for (const Variant& o : in.get_array("options")) {
            if (!o.is_dict()) {
                told_once("an option that is not a record was skipped");
                continue;
            }
            const Dictionary od = o.as_dict();
            Dictionary opt;
            opt.set("id", od.get("id").is_string() ? od.get_string("id") : String());
            // Falls back to the id already stored in opt, so the id has to be set first.
            opt.set("label", od.get("label").is_string() ? od.get_string("label") : opt.get_string("id"));
            opt.set("enabled", od.get("enabled").is_bool() ? od.get_bool("enabled") : true);
            options.push_back(opt);
        }
    out.set("options", options);
    out.set("can_decline", in.get("can_decline").is_bool() ? in.get_bool("can_decline") : true);
    return out;
}

// Expects the full list of open requests, not just the changes: whatever is absent from it is
// treated as gone, both in the queue and on the card.
void RequestCard::requests_changed(const Array& list) {
    const Variant& pop = data() ? data()->balance.get_dict("requests").get("pop_up") : Variant();
    const Array types = pop.is_array() ? pop.as_array() : Array();
    auto pops_up = [&](const String& type) {
        for (const Variant& t : types)
            if (t.is_string() && t.as_string() == type) return true;
        return false;
    };
    _open_ids.clear();
    // Points into the caller's list, so it is good only during this call; what must last is
    // duplicated further down.
    const Variant* shown_now = nullptr;
    const int64_t shown_id = shown_request();
    for (const Variant& r : list) {
        if (!has_id(r)) {
            told_once("a request without a whole-number id was skipped");
            continue;
        }
        const Dictionary rec = r.as_dict();
        const int64_t id = rec.get_int("id");
        _open_ids.push_back(id);
        if (id == shown_id) shown_now = &r;
        // An id is remembered only once it is queued. A request whose type is not in the balance
        // list stays unmarked, so it can still pop up if that type is named later. The same id
        // twice in one list is queued once.
        if (types.size() == 0 || _popped.count(id)) continue;
        const Variant& type = rec.get("type");
        if (!type.is_string() || !pops_up(type.as_string())) continue;
        _popped.insert(id);
        _queue.emplace_back(clean(r), Variant(rec.duplicate(true)));
    }
    auto is_open_id = [&](int64_t id) { return std::find(_open_ids.begin(), _open_ids.end(), id) != _open_ids.end(); };
    // Keeps a request that was settled while waiting from popping up later. The iterator must come
    // from erase, since erasing makes the old one invalid.
    for (auto it = _queue.begin(); it != _queue.end();)
        it = is_open_id(it->first.get_int("id")) ? std::next(it) : _queue.erase(it);
    if (!is_open()) return;
    // The request on show is no longer listed, so the card closes without counting as answered by
    // the player.
    if (!shown_now) {
        close();
        return;
    }
    // Compares the records as they came, so an unchanged request is not rebuilt on each new list.
    // When days_left goes from 3 to 2 the records differ, and the card is built again and centred.
    if (*shown_now == _shown_raw) return;
    _shown_raw = shown_now->as_dict().duplicate(true);
    _shown = clean(*shown_now);
    _build();
    centre();
}

// A record that clean rejects leaves the card untouched.
void RequestCard::open(const Dictionary& request) {
    const Dictionary rec = clean(request);
    if (rec.empty()) return;
    _shown = rec;
    _shown_raw = request.duplicate(true);
    _build();
    _show();
}

void RequestCard::_build() {
    const String type = _shown.get_string("type");
    VBoxContainer* column = _new_card("RequestCard", Palette::ACCENT);
    VBoxContainer* body = _scrolled(column, 0);
    VBoxContainer* box = _picture_row(body, FestivalCard::framed_picture(art(ART_DIR, type)), 5);
    const float width = content_width();
    auto* heading = box->make_child<VBoxContainer>("Heading");
    heading->set_separation(0);
    heading->set_mouse_filter(MouseFilter::IGNORE);
    Label* title = add_title(heading, _shown.get_string("title"), Cards::TITLE_FONT);
    title->set_autowrap(true);
    title->set_custom_minimum_size({width, 0});
    add_text(heading,
             TranslationServer::format(tr("REQ_CARD_KIND"), {{"days", std::to_string(_shown.get_int("days_left"))}}),
             Fonts::CAPTION, Palette::MUTED, 0.0f, "Kind");
    add_text(box, _shown.get_string("detail"), Fonts::BODY, Palette::INK, width, "Detail");
    box->add_child(Cards::rule());
    for (const Variant& o : _shown.get_array("options")) {
        const Dictionary opt = o.as_dict();
        // Copied out for the handler below, which runs long after this loop and so must hold its
        // own id.
        const String id = opt.get_string("id");
        Button* b = add_button(box, "Option_" + id, opt.get_string("label"), true, Fonts::TEXT);
        // An option that cannot be taken stays visible but cannot be pressed.
        b->set_disabled(!opt.get_bool("enabled", true));
        b->set_meta(TYPE_TAG, type);
        b->pressed.connect(this, [this, id] { answer(id); });
    }
    auto* row = box->make_child<HBoxContainer>("BottomRow");
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::IGNORE);
    if (_shown.get_bool("can_decline", true)) {
        Button* d = add_button(row, "Decline", tr("REQ_DECLINE"), false, Fonts::TEXT);
        d->pressed.connect(this, [this] { answer(String()); });
    }
    auto* space = row->make_child<Control>("Space");
    space->set_h_size_flags(SizeFlags::EXPAND_FILL);
    space->set_mouse_filter(MouseFilter::IGNORE);
    Button* later = add_button(row, "Later", tr("REQ_LATER"), false, Fonts::TEXT);
    later->set_tooltip_text(tr("REQ_LATER_TIP"));
    // Sends no answer. The id stays in _popped, so the request does not pop up again by itself.
    later->pressed.connect(this, [this] {
        ++answered_count;
        close();
    });
}

void RequestCard::answer(const String& option_id) {
    if (!is_open()) return;
    // Read before close, because _forget empties _shown and the id would then read -1. The signal
    // goes out last, so listeners that send a new request list find this card already closed.
    const int64_t id = _shown.get_int("id", -1);
    ++answered_count;
    close();
    if (EventBus* b = bus()) b->request_answered.emit(int(id), option_id);
}

// The queued pair was cleaned when it was queued, so it is shown without going through open.
bool RequestCard::_release_next() {
    if (_queue.empty()) return false;
    auto [rec, raw] = std::move(_queue.front());
    _queue.pop_front();
    _shown = rec;
    _shown_raw = raw;
    _build();
    _show();
    return true;
}

void RequestCard::_cancel() {
    ++answered_count;
    close();
}

void RequestCard::_forget() {
    _shown = Dictionary();
    _shown_raw = Variant();
}

}  // namespace jv
