/*
 * Caches what the event bus reports about the boys, the alms plan and the book, and turns it, with
 * values read live from the world, into the lines of one shared window. A change passes through
 * refresh, which compares _content with what was last built, then _fill, then a placement queued
 * for later. toggle switches the view and clears the remembered content first, so the new view is
 * built at once. process keeps the fold state and screen size current and runs the countdown that
 * catches changes no signal announces. _content and _fill branch on the same view ids and must
 * stay in step.
 */
#include "ui/windows/manage_windows.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"
#include "ui/kit/window_drag.hpp"
#include "ui/windows/manage_tables.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// The label ignores the mouse, so hovering and pressing reach the control beneath it. A caller
// that wants a tooltip on the label itself has to change the filter afterwards.
Label* text_label(Control* parent, const char* name, const std::string& text, int size, Color color) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", color);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// Toggle mode lets a button stay down to mark the open view, the spread row or the shown legend.
// The pressed state is then corrected from outside with set_pressed_no_signal, because a press
// flips it by itself.
void round_button(Button* b) {
    b->set_toggle_mode(true);
    b->set_focus_mode(FocusMode::NONE);
    b->set_custom_minimum_size({ManageWindows::BUTTON_SIZE, ManageWindows::BUTTON_SIZE});
    for (const char* state : {"normal", "hover", "pressed", "hover_pressed", "disabled"}) {
        // The search for "pressed" comes first so that "hover_pressed" also gets the deep paper: a
        // button that is down keeps its look under the pointer. "normal" and "disabled" fall
        // through to plain paper.
        Color back = std::string(state).find("pressed") != std::string::npos ? Palette::PAPER_DEEP
                     : state == std::string("hover") ? Palette::PAPER_LIGHT
                                                     : Palette::PAPER;
        auto box = std::make_shared<StyleBoxFlat>(back);
        box->border_color = Palette::EDGE;
        box->set_border_width_all(1);
        box->set_corner_radius_all(ManageWindows::BUTTON_RADIUS);
        box->set_content_margin_all(2);
        b->add_theme_stylebox_override(state, box);
    }
    for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"})
        b->add_theme_color_override(k, Palette::HEAD);
    b->add_theme_font_size_override("font_size", Fonts::CAPTION);
}

// Gives null for a null node, for a node that is not a Control and for one hidden by itself or by
// a parent, so the callers in place need a single test before reading a rectangle.
Control* visible_control(Node* n) {
    auto* c = dynamic_cast<Control*>(n);
    return c && c->is_visible_in_tree() ? c : nullptr;
}

}  // namespace

// Builds the whole control tree once; later code shows, hides and refills it but does not recreate
// the row or the window. Nothing is connected to the event bus here, that waits for ready.
ManageWindows::ManageWindows() : Control("ManageWindows") {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    add_to_group(SavedSection::GROUP);
    // 1-4. The row: fold button, the five views, the legend.
    _row = make_child<HBoxContainer>("ManageButtons");
    _row->set_separation(2);
    _row->set_mouse_filter(MouseFilter::IGNORE);
    _fold = _row->make_child<Button>("ManageToggle", tr("MANAGE_TOGGLE"));
    round_button(_fold);
    // Starts hidden because `_compact` starts false; _apply_fold shows it when the HUD reports a
    // compact phone screen.
    _fold->set_visible(false);
    _fold->toggled.connect(this, [this](bool on) {
        _spread = on;
        _apply_fold();
    });
    for (const View& v : WINDOWS) {
        auto* b = _row->make_child<Button>(String("Manage_") + v.id);
        round_button(b);
        b->set_icon(ResourceIcon::texture(v.icon));
        b->set_tooltip_text(tr(v.title));
        // The id is kept as a String of its own, so the handler holds its own value after the loop
        // has moved on.
        const String id = v.id;
        b->pressed.connect(this, [this, id] { toggle(id); });
        _buttons[id] = b;
    }
    _legend = _row->make_child<Button>("LegendButton", tr("LEGEND_BUTTON"));
    round_button(_legend);
    _legend->set_tooltip_text(tr("MENU_LEGEND"));
    // The press only asks for the legend. Whether the button stays down is decided by
    // icon_legend_visibility_changed, which ready connects, so the button follows the legend even
    // when something else opens or closes it.
    _legend->pressed.connect(this, [] {
        if (EventBus* b = bus()) b->icon_legend_toggle_requested.emit();
    });
    // 5. The window: head band with title and close button, then the scroll area of lines.
    _window = make_child<PanelContainer>("ManageWindow");
    Cards::paper(_window);
    _window->set_visible(false);
    auto* body = _window->make_child<VBoxContainer>("ManageBody");
    body->set_separation(4);
    body->set_mouse_filter(MouseFilter::IGNORE);
    auto* head = body->make_child<HBoxContainer>("ManageHead");
    _title = head->make_child<Label>("ManageTitle");
    Fonts::as_heading(_title);
    _title->add_theme_color_override("font_color", Palette::HEAD);
    _title->add_theme_font_size_override("font_size", Fonts::TITLE);
    _title->set_h_size_flags(SizeFlags::EXPAND_FILL);
    _title->set_mouse_filter(MouseFilter::IGNORE);
    auto* x = head->make_child<Button>("ManageClose", "\xC3\x97");
    WindowDrag::round_close(x);
    x->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    x->pressed.connect(this, [this] { close(); });
    WindowDrag::head_band(head);
    _scroll = body->make_child<ScrollContainer>("ManageScroll");
    _lines = _scroll->make_child<VBoxContainer>("ManageLines");
    _lines->set_separation(LINE_GAP);
    _lines->set_mouse_filter(MouseFilter::IGNORE);
    // 6. One drag for the window; each view keeps its own spot.
    _drag = std::make_unique<WindowDrag>(head, _window);
    // A changed drag spot goes through the queue, so several changes in one frame lead to one
    // placement.
    _drag->changed.connect(this, [this] { _queue_place(); });
}

// The bus handlers capture this object, so none may outlive it. After exit_tree the list is
// already empty and the loop has nothing to do.
ManageWindows::~ManageWindows() {
    for (Connection& c : _links) c.disconnect();
}

// The links are kept in `_links` because the bus is a separate object: they have to be cut by hand
// when this node leaves. Without a bus the window still works, but the boys, alms and book data
// stay as they are.
void ManageWindows::ready() {
    set_process(true);
    if (EventBus* b = bus()) {
        _links.push_back(b->icon_legend_visibility_changed.connect(this, [this](bool shown) {
            if (_legend) _legend->set_pressed_no_signal(shown);
        }));
        // A notification carries just its text; the category is read from the bus's
        // notice_category while the signal is being handled. Without a bus it falls under
        // BOOK_OTHER. The refresh rebuilds lines only if the open view's content differs.
        _links.push_back(b->notification_posted.connect(this, [this](const String& text) {
            EventBus* bb = bus();
            _book.write(text, bb ? bb->notice_category : String(EventBus::BOOK_OTHER));
            refresh();
        }));
        _links.push_back(b->book_written.connect(this, [this](const String& text, const String& category) {
            _book.write(text, category);
            refresh();
        }));
        // Keeps a duplicate of the list, because the boys view is filled from this field long
        // after the signal has returned.
        _links.push_back(b->boys_changed.connect(this, [this](const Array& boys) {
            _boys = boys.duplicate(true);
            refresh();
        }));
        _links.push_back(b->boy_request_status_changed.connect(this, [this](const String& status, int beds) {
            String up = status;
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char may hold. A status "full" would give the key
            // "BOYS_STATUS_FULL".
            for (char& c : up) c = char(std::toupper((unsigned char)c));
            _boys_status = TranslationServer::format(tr(String("BOYS_STATUS_") + up), {{"beds", beds}});
        }));
        // The three values belong to one plan and are stored together before the refresh, so the
        // villages view is never built from a mix of two plans.
        _links.push_back(b->alms_plan_changed.connect(this, [this](const Array& villages, int monks, int staying) {
            _alms = villages.duplicate(true);
            _alms_monks = monks;
            _alms_staying = staying;
            refresh();
        }));
    }
    _queue_place();
}

// Cuts the bus links before the base class finishes leaving the tree, so no signal can start a
// refresh on a detached window.
void ManageWindows::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    Control::exit_tree();
}

HUD* ManageWindows::hud() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* h = dynamic_cast<HUD*>(n)) return h;
    return nullptr;
}

// The world is taken to be the HUD's parent. Outside a HUD this is null, and the callers then show
// zeros or empty tables.
Node* ManageWindows::world() const {
    HUD* h = hud();
    return h ? h->parent() : nullptr;
}

Button* ManageWindows::view_button(const String& id) const {
    auto it = _buttons.find(id);
    return it == _buttons.end() ? nullptr : it->second;
}

// Uses the HUD's own area when there is one, so that placement and the size check in process
// measure the same space.
Vec2 ManageWindows::_screen() const {
    if (HUD* h = hud()) return h->ui_area();
    return parent_area_size();
}

// The fold check runs each frame because `_peek` and the HUD's compact state change without a call
// to this class. The countdown runs only while a view is open, and refresh restarts it.
void ManageWindows::process(double delta) {
    _apply_fold();
    const Vec2 screen = _screen();
    if (screen != _last_screen) {
        _last_screen = screen;
        _queue_place();
    }
    if (!_open.empty()) {
        _countdown -= delta;
        if (_countdown <= 0.0) refresh();
    }
}

void ManageWindows::_apply_fold() {
    HUD* h = hud();
    const bool compact = h && h->phone_compact();
    // On a wide screen the row is always shown. On a compact one it needs `_spread` or `_peek`:
    // with both false, just the fold button remains.
    const bool shown = !compact || _spread || _peek;
    bool changed = compact != _compact;
    if (_fold->is_visible() != compact) {
        _fold->set_visible(compact);
        changed = true;
    }
    // Set without a signal, since the toggled handler writes `_spread` and calls this method
    // again. With a signal, a mere peek would be stored as a spread row.
    _fold->set_pressed_no_signal(_spread || _peek);
    for (int i = 0; i < _row->child_count(); ++i) {
        auto* b = dynamic_cast<Control*>(_row->child(i));
        // Buttons already in the right state are skipped, so a frame without a change leaves
        // `changed` false and queues no placement.
        if (!b || b == _fold || b->is_visible() == shown) continue;
        b->set_visible(shown);
        changed = true;
    }
    if (changed) {
        _compact = compact;
        _queue_place();
    }
}

// Applies the fold at once instead of waiting for the next frame. The row stays visible on a
// compact screen while `_peek` is still on.
void ManageWindows::fold_row() {
    _spread = false;
    _apply_fold();
}

// The order matters: `_open` and the drag key are settled first, then the buttons and the window,
// then the remembered content is dropped, and only then does refresh build the view.
void ManageWindows::toggle(const String& id) {
    if (!id.empty() && !_buttons.count(id)) {
        // The warning is given once per run, for the first unknown id only; later ones are dropped
        // silently.
        static bool told = false;
        if (!told) {
            told = true;
            log_warning("ManageWindows: there is no view \"%s\"; ignored", id.c_str());
        }
        return;
    }
    // With "monks" open, toggle("monks") gives an empty id and closes the window, while
    // toggle("book") switches straight to the book.
    _open = (id.empty() || id == _open) ? String() : id;
    // Opening a view folds the row again, which on a compact screen gives the space back to the
    // window. Closing leaves `_spread` as it was.
    if (!_open.empty()) _spread = false;
    // The drag remembers spots by key, so the key has to change before the next placement or the
    // new view would take the old one's spot.
    _drag->key = _open;
    if (!_open.empty())
        if (EventBus* b = bus()) b->ui_opened.emit(_open);
    // All buttons are set from `_open`, because the pressed one has flipped itself and the
    // previous view's button is still down.
    for (auto& [view, button] : _buttons) button->set_pressed_no_signal(view == _open);
    _window->set_visible(!_open.empty());
    // Dropping the remembered content forces a build. Two views can yield equal arrays, for
    // instance both empty, and the comparison alone would then leave the old view's lines
    // standing.
    _has_shown = false;
    _shown = Array();
    _scroll->set_scroll(0.0f);
    // refresh returns early when nothing is open, so the lines of a closed view have to be retired
    // here.
    if (_open.empty()) PanelWidgets::retire_children(_lines);
    refresh();
    _apply_fold();
}

// Walks the lines with an explicit stack and stops at the first open picker named "DutyPick". A
// rebuild would retire that picker and take the list away while the player is choosing.
bool ManageWindows::_duty_list_open() const {
    std::vector<const Node*> stack{_lines};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (auto* pick = dynamic_cast<const OptionButton*>(n); pick && pick->name() == "DutyPick" && pick->is_popup_open())
            return true;
        for (int i = 0; i < n->child_count(); ++i) stack.push_back(n->child(i));
    }
    return false;
}

// The countdown restarts before any early return, so a refresh held back by an open duty list is
// tried again after REFRESH_SECONDS. The title is set ahead of that check too.
void ManageWindows::refresh() {
    _countdown = REFRESH_SECONDS;
    if (_open.empty()) return;
    for (const View& v : WINDOWS)
        if (_open == v.id) _title->set_text(tr(v.title));
    if (_duty_list_open()) return;
    Array content = _content();
    // `_has_shown` tells "nothing built yet" apart from "built from an empty array"; without it a
    // view with empty content would never be filled.
    if (_has_shown && content == _shown) return;
    _shown = content;
    _has_shown = true;
    // Old lines leave at once and are freed at the end of the frame: the button whose press led
    // here (a boy's job, an alms count, a filter) is among them and is still running.
    PanelWidgets::retire_children(_lines);
    // The villages view sets the separation to 0 on this same container, so the usual gap has to
    // be put back before each build.
    _lines->set_separation(LINE_GAP);
    _fill();
    ++builds;
    _queue_place();
}

// Gathers the values the open view depends on, rounded as they are displayed, so a change too
// small to see causes no rebuild. A value newly shown by _fill has to be added here as well, or
// the view will not notice when it changes.
Array ManageWindows::_content() const {
    Node* w = world();
    auto* monks = w ? dynamic_cast<MonkManager*>(w->get_node(MonkManager::NODE_NAME)) : nullptr;
    auto* villages = w ? dynamic_cast<VillageManager*>(w->get_node(VillageManager::NODE_NAME)) : nullptr;
    Array c;
    if (_open == "temple") {
        Resources* r = resources();
        // Funds moving from 120.2 to 120.9 both give 120 and leave the view alone; reaching 121
        // rebuilds it.
        c.push_back(r ? std::floor(r->merit_funds) : 0.0);
        c.push_back(r ? std::round(r->net_per_day()) : 0.0);
        c.push_back(r ? std::round(r->income_per_day()) : 0.0);
        c.push_back(r ? std::round(r->faith) : 0.0);
        // Keeps one decimal: 1.26 becomes 12.6, rounds to 13 and is compared as 1.3.
        c.push_back(r ? std::round(r->faith_per_day() * 10.0) / 10.0 : 0.0);
        if (villages)
            for (const VillageRef& v : villages->villages) {
                // Id and faith go in as a pair, so a village that joins, leaves or changes places
                // alters the array even when the faith figures are equal.
                c.push_back(v->id);
                c.push_back(std::floor(v->faith));
            }
        c.push_back(int64_t(monks ? monks->monks.size() : 0));
        HUD* h = hud();
        // The temple view borrows these HUD texts for its details and tips, so they count as
        // content too. A missing label counts as an empty text.
        c.push_back(h && h->_monk_label ? String(h->_monk_label->text()) : String());
        c.push_back(h && h->_funds_label ? String(h->_funds_label->tooltip_text()) : String());
        c.push_back(h && h->_faith_label ? String(h->_faith_label->tooltip_text()) : String());
    } else if (_open == "monks") {
        c = MonksTable::content(monks);
        // The era is handed to the table's fill, so it has to be compared along with the monks.
        c.push_back(int64_t(ManageTables::era_of(w)));
    } else if (_open == "boys") {
        c = BoysTable::content(_boys, _boys_status);
    } else if (_open == "villages") {
        c = VillagesTable::content(_alms, _alms_monks, _alms_staying, villages);
    } else if (_open == "book") {
        // Compares the book's writes and filter values instead of its lines.
        c.push_back(_book.writes);
        c.push_back(_book.filter);
    }
    return c;
}

// Fills an already emptied `_lines`; calling it without retiring the old lines first would show
// the view twice. The managers may be null here and are passed on to the tables as they are.
void ManageWindows::_fill() {
    Node* w = world();
    auto* monks = w ? dynamic_cast<MonkManager*>(w->get_node(MonkManager::NODE_NAME)) : nullptr;
    auto* villages = w ? dynamic_cast<VillageManager*>(w->get_node(VillageManager::NODE_NAME)) : nullptr;
    if (_open == "temple") {
        _fill_temple();
    } else if (_open == "monks") {
        MonksTable::fill(_lines, monks, ManageTables::era_of(w));
    } else if (_open == "boys") {
        BoysTable::fill(_lines, _boys, _boys_status);
    } else if (_open == "villages") {
        _lines->set_separation(0);
        VillagesTable::fill(_lines, _alms, _alms_staying, villages);
    } else if (_open == "book") {
        // The filter is stored at once but the refresh is deferred, so the lines are not replaced
        // while the pressed filter button is still running its handler. `_refresh_queued` folds
        // several presses into one rebuild.
        _book.fill(_lines, [this](const String& filter) {
            _book.filter = filter;
            if (_refresh_queued) return;
            _refresh_queued = true;
            call_deferred([this] {
                _refresh_queued = false;
                refresh();
            });
        });
    }
}

void ManageWindows::_fill_temple() {
    Resources* r = resources();
    Node* w = world();
    auto* monks = w ? dynamic_cast<MonkManager*>(w->get_node(MonkManager::NODE_NAME)) : nullptr;
    auto* villages = w ? dynamic_cast<VillageManager*>(w->get_node(VillageManager::NODE_NAME)) : nullptr;
    HUD* h = hud();
    const float wrap = WIDTH - 12.0f;
    // Builds one titled block and returns its inner box, so the faith block can append its village
    // rows. Empty change and detail texts add no label. The lambda captures locals by reference
    // and must not be kept beyond this method.
    auto block = [&](const char* name, const char* icon, const char* title, const String& value, const String& change,
                     Color change_color, const String& detail, const String& tip) {
        auto* panel = _lines->make_child<TipRow>(name);
        panel->add_theme_stylebox_override("panel", std::make_shared<StyleBoxEmpty>());
        panel->tip_lines = TipRow::lines_from_text(tip);
        // The tip's words go into tip_lines, and the tooltip text is merely the block's name.
        // Without a tip it stays empty.
        panel->set_tooltip_text(tip.empty() ? String() : String(name));
        // The panel has to see the mouse for its tip, while the boxes and labels inside ignore it.
        panel->set_mouse_filter(MouseFilter::PASS);
        auto* box = panel->make_child<VBoxContainer>("Block");
        box->set_separation(2);
        box->set_mouse_filter(MouseFilter::IGNORE);
        auto* top = box->make_child<HBoxContainer>("Head");
        top->set_separation(4);
        top->set_mouse_filter(MouseFilter::IGNORE);
        auto ic = ResourceIcon::make(icon, 1.0f);
        ic->set_mouse_filter(MouseFilter::IGNORE);
        ic->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        top->add_child(std::move(ic));
        text_label(top, "Title", tr(title), Fonts::TEXT, Palette::MUTED)->set_h_size_flags(SizeFlags::EXPAND_FILL);
        Fonts::as_bold(text_label(top, "Value", value, Fonts::TITLE, Palette::INK));
        if (!change.empty()) text_label(top, "Change", change, Fonts::TEXT, change_color)->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        if (!detail.empty()) {
            Label* d = text_label(box, "Detail", detail, Fonts::TEXT, Palette::MUTED);
            d->set_autowrap(true);
            d->set_custom_minimum_size({wrap, 0});
        }
        return box;
    };
    auto arrow = [](double v) { return String(v >= 0.0 ? "\xE2\x96\xB2" : "\xE2\x96\xBC"); };
    // 1. Funds.
    const double funds = r ? std::floor(r->merit_funds) : 0.0;
    const double net = r ? std::round(r->net_per_day()) : 0.0;
    const double income = r ? std::round(r->income_per_day()) : 0.0;
    String change;
    // A net of -12.4 rounds to -12 and shows a down arrow, 12 and the per-day suffix. The sign is
    // carried by arrow and colour, and a net of zero shows no change at all.
    if (net != 0.0) change = arrow(net) + std::to_string(int64_t(std::fabs(net))) + tr("OVERVIEW_PER_DAY");
    // The outgoing figure is derived from the two rounded values, so the line always adds up with
    // the change above it: income 80 and net -12 give 92 out.
    block("FundsBlock", "funds", "OVERVIEW_FUNDS", std::to_string(int64_t(funds)), change,
          net >= 0.0 ? Palette::GOOD : Palette::BAD,
          TranslationServer::format(tr("OVERVIEW_FUNDS_LINE"), {{"in", int64_t(income)}, {"out", int64_t(income - net)}}),
          h && h->_funds_label ? String(h->_funds_label->tooltip_text()) : String());
    _lines->add_child(Cards::rule());
    // 2. Faith, with a bar per joined village.
    const double faith = r ? std::round(r->faith) : 0.0;
    const double per_day = r ? std::round(r->faith_per_day() * 10.0) / 10.0 : 0.0;
    change = "";
    // A rate of -0.04 rounds to negative zero, which equals 0.0, so no "0.0" change appears.
    if (per_day != 0.0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", std::fabs(per_day));
        change = arrow(per_day) + buf + tr("OVERVIEW_PER_DAY");
    }
    VBoxContainer* faith_box = block("FaithBlock", "faith", "OVERVIEW_FAITH", std::to_string(int64_t(faith)), change,
                                     per_day >= 0.0 ? Palette::GOOD : Palette::BAD, "",
                                     h && h->_faith_label ? String(h->_faith_label->tooltip_text()) : String());
    if (villages) {
        double most = balance_section("village_faith").get("max", 100.0).as_float(100.0);
        // Holds the divisor at 1 or more, so a zero or negative "max" in the balance data cannot
        // break the bars.
        most = std::max(most, 1.0);
        DataDB* db = data();
        for (const VillageRef& v : villages->villages) {
            auto* row = faith_box->make_child<HBoxContainer>("VillageFaith");
            row->set_separation(4);
            row->set_mouse_filter(MouseFilter::IGNORE);
            // Without the database the village's id stands in for its name. The least width makes
            // the bars of shorter names start in one line.
            Label* n = text_label(row, "Name", db ? db->village_name(v->data) : v->id, Fonts::TEXT, Palette::MUTED);
            n->set_custom_minimum_size({70, 0});
            // Faith 45 of 100 fills 0.45 of the bar; 130 of 100 is held at a full bar.
            auto bar = std::make_unique<ThinBar>(std::clamp(v->faith / most, 0.0, 1.0), Palette::FAITH, Vec2{40, 4});
            bar->set_h_size_flags(SizeFlags::EXPAND_FILL);
            bar->set_v_size_flags(SizeFlags::SHRINK_CENTER);
            bar->set_mouse_filter(MouseFilter::IGNORE);
            row->add_child(std::move(bar));
            text_label(row, "Faith", std::to_string(int64_t(std::floor(v->faith))), Fonts::TEXT, Palette::MUTED);
        }
    }
    _lines->add_child(Cards::rule());
    // 3. Monks.
    const String line = h && h->_monk_label ? String(h->_monk_label->text()) : String();
    // The HUD's monk line serves as both detail and tip, so the text under the count agrees with
    // the label in the HUD.
    block("MonksBlock", "monks", "OVERVIEW_MONKS", std::to_string(monks ? monks->monks.size() : 0), "", Palette::INK,
          line, line);
    _lines->add_child(Cards::rule());
}

// Collapses any number of requests into one deferred placement, after the lines and visibility
// have settled.
void ManageWindows::_queue_place() {
    if (_place_queued) return;
    _place_queued = true;
    call_deferred([this] {
        // Cleared before place runs, so a request made during placement queues a new one instead
        // of being lost.
        _place_queued = false;
        place();
    });
}

void ManageWindows::place() {
    // The node may have left the tree between the request and this deferred call.
    if (!is_inside_tree()) return;
    const Vec2 screen = _screen();
    HUD* h = hud();
    // 1. The row in the bottom-left corner.
    _row->reset_size();
    const Vec2 row_size = _row->minimum_size();
    _row->set_size(row_size);
    // Measured from the lower edge: a screen 360 high and a row 24 high give 360 - 24 - 4 = 332.
    // The row is placed even when no window is open.
    _row->set_position({std::round(MARGIN), std::round(screen.y - row_size.y - MARGIN)});
    if (_open.empty()) return;
    // 2-3. Between the left column and the row.
    float top = MARGIN;
    // A hidden or still empty left column does not push the window down; `top` then stays at
    // MARGIN.
    if (Control* left = h ? visible_control(h->find_node("LeftColumn")) : nullptr; left && left->size().y > 0.0f)
        top = left->global_rect().end().y + MARGIN;
    float bottom = _row->position().y - MARGIN;
    // 4. The view's width.
    const float width = _open == "monks" ? MONKS_WIDTH : WIDTH;
    _lines->update_minimum_size();
    const float wanted = _lines->minimum_size().y;
    // The scroll area is first shrunk to LEAST_SCROLL so that the window's least height, less that
    // amount, gives the fixed part: head band, gaps and margins.
    _scroll->set_custom_minimum_size({width, LEAST_SCROLL});
    _window->update_minimum_size();
    const Vec2 least = _window->minimum_size();
    // 5. A build dock reaching under the window.
    Node* w = world();
    Node* menu = w ? w->get_node("BuildMenu") : nullptr;
    // The dock matters only if it starts left of the window's right edge. With a least width of
    // 262, one starting at 300 is ignored and one at 100 lifts `bottom` above it.
    if (Control* dock = menu ? visible_control(menu->find_node("BottomBar")) : nullptr;
        dock && dock->global_rect().position.x < MARGIN + least.x)
        bottom = std::min(bottom, dock->global_rect().position.y - MARGIN);
    // 6. The scroll area's height.
    const float frame = least.y - LEAST_SCROLL;
    // With top 60, bottom 328 and frame 40 there is room for 228: lines wanting 500 get 228 and
    // scroll, lines wanting 100 get 100. The inner max keeps the upper bound from falling below
    // LEAST_SCROLL, since clamp is undefined with crossed bounds.
    const float height = std::clamp(wanted, LEAST_SCROLL, std::max(bottom - top - frame, LEAST_SCROLL));
    _scroll->set_custom_minimum_size({width, height});
    _window->update_minimum_size();
    _window->reset_size();
    const Vec2 size = _window->minimum_size();
    _window->set_size(size);
    // 7. The default spot, or the view's dragged one.
    const Vec2 spot{std::round(MARGIN), std::round(bottom - size.y)};
    // The default spot hangs the window from `bottom`, so it grows upwards from the row.
    _window->set_position(_drag->place(spot, size, screen));
}

// Figures are taken from one day as a whole: counts, faith and key switch to yesterday together
// and are never mixed. Only the kinds in NEEDS are looked at, in that order.
String ManageWindows::needs_line(const Village& village) {
    const Dictionary* counts = &village.unmet_today;
    double faith = village.unmet_faith_today;
    const char* key = "NEEDS_TODAY";
    // A missing, zero or negative count is treated as no need, the same test the list below uses,
    // so a day that passes here yields at least one entry.
    auto empty = [](const Dictionary& d) {
        for (const char* need : NEEDS)
            if (d.get_int(need, 0) > 0) return false;
        return true;
    };
    if (empty(*counts)) {
        counts = &village.unmet_yesterday;
        faith = village.unmet_faith_yesterday;
        key = "NEEDS_YESTERDAY";
    }
    if (empty(*counts)) return "";
    std::string list;
    for (const char* need : NEEDS) {
        const int64_t n = counts->get_int(need, 0);
        if (n <= 0) continue;
        std::string need_key = "NEED_";
        // "seat" becomes the key "NEED_SEAT".
        for (const char* c = need; *c; ++c) need_key += char(std::toupper(static_cast<unsigned char>(*c)));
        if (!list.empty()) list += " \xC2\xB7 ";
        list += TranslationServer::format(TranslationServer::tr(need_key), {{"n", n}});
    }
    char figure[32];
    // A faith figure that is infinite or not a number is printed as 0.0.
    std::snprintf(figure, sizeof figure, "%.1f", std::isfinite(faith) ? faith : 0.0);
    return TranslationServer::format(TranslationServer::tr(key), {{"list", list}, {"faith", std::string(figure)}});
}

Dictionary ManageWindows::snapshot() const {
    Dictionary d;
    d.set("_book", _book.snapshot());
    return d;
}

// A record without "_book" hands the book an empty value, just as a missing section does. The
// final refresh has an effect only while a view is open.
void ManageWindows::restore(const Variant& section) {
    if (!section.is_dict()) {
        log_warning("ManageWindows: the saved section is %s; the book starts empty",
                    section.is_nil() ? "missing" : "not a record");
        _book.restore(Variant());
    } else {
        _book.restore(section.as_dict().get("_book", Variant()));
    }
    refresh();
}

}  // namespace jv
