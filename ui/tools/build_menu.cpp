/*
 * Builds the dock at the bottom of the screen from the balance and building data, and turns clicks
 * and keys on it into requests on the event bus. Data flows one way at start: the menu list
 * becomes zones, each zone a tab and a tray row of cards, and buildings that share a group get a
 * row of their own behind a group card. Afterwards bus signals drive the look, so the pressed
 * tool, the era and the locks follow what is announced and not what was clicked. Size changes are
 * mostly queued in flags, and process() places the bar first and the tray above it.
 */
#include "ui/tools/build_menu.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_event_key.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/hud/hud.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// Changes ASCII letters only, which suits its use in building translation keys: zone "any" becomes
// "ANY" and so "ZONE_ANY". Bytes outside a to z pass through unchanged.
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

String whole(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

// One decimal, a trailing ".0" dropped: 3 -> "3", 2.5 -> "2.5".
String tenth(double v) {
    char buf[48];
    // Rounding to tenths first settles ties away from zero: 0.25 becomes 2.5, then 3, then "0.3",
    // where "%.1f" alone would commonly print "0.2".
    std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10.0) / 10.0);
    String s = buf;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    // A small negative ends up here: -0.04 rounds to minus zero, prints as "-0.0" and loses its
    // ".0", leaving "-0".
    if (s == "-0") s = "0";
    return s;
}

// An empty dictionary stands in while there is no data service, so callers can look up keys
// without a null check of their own.
Dictionary balance() { return data() ? data()->balance : Dictionary(); }

// Each call makes a new box, so a caller may go on to change its border or corners without
// altering the look of another control.
std::shared_ptr<StyleBoxFlat> flat(Color bg, float radius, float margin_x, float margin_y) {
    auto box = std::make_shared<StyleBoxFlat>(bg);
    box->set_corner_radius_all(radius);
    box->set_content_margin(Side::LEFT, margin_x);
    box->set_content_margin(Side::RIGHT, margin_x);
    box->set_content_margin(Side::TOP, margin_y);
    box->set_content_margin(Side::BOTTOM, margin_y);
    return box;
}

// A button of the dock: its picture, word and (on cards) cost row stacked in a column that lets
// the pointer through; the button is as large as the column needs.
class DockButton : public TipButton {
public:
    // content is null until add_child returns, which is why both overrides below check it before
    // use. The button owns the column as its child; the member is only a shortcut to it.
    explicit DockButton(std::string name) : TipButton(std::move(name)) {
        auto column = std::make_unique<VBoxContainer>("Content");
        column->set_separation(1);
        column->set_alignment(BoxAlignment::CENTER);
        column->set_mouse_filter(MouseFilter::IGNORE);
        content = add_child(std::move(column));
    }
    VBoxContainer* content = nullptr;
    Label* word = nullptr;

protected:
    // Adds the column to what the base button asks for, so a hidden column costs no room. Rounding
    // up keeps the content from being cut by a fraction: 40.2 wide becomes 41.
    Vec2 content_minimum_size() const override {
        Vec2 m = TipButton::content_minimum_size();
        if (content && content->is_visible()) m += content->minimum_size();
        return {std::ceil(m.x), std::ceil(m.y)};
    }
    void size_changed() override {
        TipButton::size_changed();
        if (!content) return;
        // The "normal" box sets the column's place in every state, so the picture and word do not
        // jump on hover or press. Both button makers below give all their states equal margins to
        // match.
        const StyleBox* normal = theme_stylebox("normal");
        const Rect2 box({0, 0}, size());
        content->set_rect(normal ? normal->content_rect(box) : box);
    }
};

void ignore_mouse(Control* c) { c->set_mouse_filter(MouseFilter::IGNORE); }

Label* caption(Control* parent, const char* name, const String& text, Color color) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", Fonts::CAPTION);
    l->add_theme_color_override("font_color", color);
    l->set_horizontal_alignment(TextAlign::CENTER);
    ignore_mouse(l);
    return l;
}

// A symbol picture, tinted, at most `max_width` wide (kept at its shape, centred).
Control* symbol_picture(Control* parent, const String& name, int scale, float max_width) {
    // With no picture for the name the result is null and nothing is added. The callers ignore the
    // result, so such a button simply shows its word.
    TextureRef tex = ResourceIcon::is_picture_name(name) ? ResourceIcon::symbol(name, scale) : nullptr;
    if (!tex) return nullptr;
    auto* pic = parent->make_child<TextureRect>("Symbol", tex);
    pic->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    const float w = float(tex->width()), h = float(tex->height());
    // Only shrinks, never enlarges. With max_width 30, a 60 x 40 picture gets k = 0.5 and becomes
    // 30 x 20, while a 20 x 40 one keeps its size.
    const float k = w > max_width ? max_width / w : 1.0f;
    pic->set_custom_minimum_size({std::round(w * k), std::round(h * k)});
    pic->set_modulate(Palette::SYMBOL_TINT);
    pic->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    ignore_mouse(pic);
    return pic;
}

}  // namespace

BuildMenu::BuildMenu() : CanvasLayer(NODE_NAME, LAYER) {}

BuildMenu::~BuildMenu() = default;

// The override has three settings: negative asks the device, 0 forces mouse mode and a positive
// value forces touch mode.
bool BuildMenu::touch_mode() const { return touch_mode_override >= 0 ? touch_mode_override > 0 : Touch::is_mobile(); }

void BuildMenu::ready() {
    // The controls must exist before the handlers are connected and _show_era runs, because both
    // work on the button maps filled here.
    _build();
    if (EventBus* b = bus()) {
        _links.push_back(b->build_tool_changed.connect(this, [this](const String& t) { _mark_tool(t); }));
        _links.push_back(b->era_changed.connect(this, [this](int era) { _show_era(era); }));
        _links.push_back(b->building_unlocks_changed.connect(this, [this](const Dictionary& c) { _on_unlocks(c); }));
        _links.push_back(b->calm_overlay_visibility_changed.connect(this, [this](bool on) {
            // The announced state is kept as well as shown, since the map button's own click
            // handler needs it to undo the flip that the click made.
            _overlay_shown = on;
            if (_map_button) _map_button->set_pressed_no_signal(on);
        }));
        _links.push_back(b->overlay_mode_changed.connect(this, [this](const String& mode) {
            // The calm tip is the fallback: a mode that is not in OVERLAY_TIPS leaves this key as
            // it is.
            String key = "OVERLAY_CALM";
            for (const auto& pair : OVERLAY_TIPS)
                if (mode == pair[0]) key = pair[1];
            if (_map_button) _map_button->set_tooltip_text(tr(key));
        }));
    }
    // The dock starts as for era 1, with later buildings hidden, until era_changed announces
    // another era.
    _show_era(1);
    _report_left = REPORT_SECONDS;
    _place_queued = true;
    set_process(true);
    set_process_unhandled_input(true);
}

// The handlers capture this, so they are cut when the menu leaves the tree. Clearing the list
// makes a second exit harmless.
void BuildMenu::exit_tree() {
    for (Connection& c : _links) c.disconnect();
    _links.clear();
    CanvasLayer::exit_tree();
}

// ---- building the dock -------------------------------------------------------------------------

std::vector<BuildMenu::ZoneEntry> BuildMenu::_read_menu() const {
    std::vector<ZoneEntry> zones;
    // Every zone is entered first, in dock order and without buildings. The early returns below
    // therefore still give a full list, and _build skips the empty zones, which leaves the tools.
    for (const char* z : ZONES) zones.push_back({z, {}});
    const DataDB* db = data();
    if (!db) return zones;
    const Variant& menu = db->balance.get("build_menu");
    if (!menu.is_array()) {
        log_error("BuildMenu: balance \"build_menu\" %s; the dock shows its tools only",
                  menu.is_nil() ? "is missing" : "is not a list of building ids");
        return zones;
    }
    std::set<String> seen;
    for (const Variant& v : menu.as_array()) {
        if (!v.is_string()) {
            log_error("BuildMenu: \"build_menu\" holds %s, not a building id; no card for it", v.to_string().c_str());
            continue;
        }
        const String& id = v.as_string();
        const Variant* def = db->buildings.find(id);
        if (!def || !def->is_dict()) {
            log_error("BuildMenu: \"build_menu\" names \"%s\", which has no building data; no card for it", id.c_str());
            continue;
        }
        // The first mention decides the card's place in the row. Ids without building data were
        // dropped above, so they never enter the set and are logged at each mention.
        if (!seen.insert(id).second) {
            log_warning("BuildMenu: \"build_menu\" names \"%s\" more than once; one card", id.c_str());
            continue;
        }
        // A building without a zone counts as "any", with no warning.
        String zone = def->as_dict().get_string("zone", "any");
        auto it = std::find_if(zones.begin(), zones.end(), [&](const ZoneEntry& e) { return e.zone == zone; });
        if (it == zones.end()) {
            log_warning("BuildMenu: building \"%s\" has zone \"%s\", which is no zone of the dock; shown under \"any\"",
                        id.c_str(), zone.c_str());
            // This picks the last zone by position, so "any" has to stay last in ZONES for the
            // message above to be true.
            it = zones.end() - 1;
        }
        it->ids.push_back(id);
    }
    return zones;
}

void BuildMenu::_read_unlocks() {
    _lock_rules.clear();
    const Variant& all = balance().get("unlocks");
    if (all.is_nil()) return;
    if (!all.is_dict()) {
        log_error("BuildMenu: balance \"unlocks\" is not a map of eras; no lock notes");
        return;
    }
    for (const auto& [era, rules] : all.as_dict()) {
        const String key = era.is_string() ? era.as_string() : era.to_string();
        if (!key.empty() && key[0] == '_') continue;  // a comment
        // all_of is true for an empty string, hence the separate empty check. Only digits pass:
        // "2" is an era, while "-1" and "2.5" are logged and skipped.
        const bool numeric = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!numeric) {
            log_error("BuildMenu: \"unlocks\" era \"%s\" is not a number; its rules are skipped", key.c_str());
            continue;
        }
        if (!rules.is_array()) {
            log_error("BuildMenu: \"unlocks\" era %s is not a list of rules; skipped", key.c_str());
            continue;
        }
        for (const Variant& r : rules.as_array()) {
            // An entry that is not a map becomes an empty one, so it fails the "id" check below
            // and shares its message and its skip.
            const Dictionary rule = r.is_dict() ? r.as_dict() : Dictionary();
            if (!rule.get("id").is_string()) {
                log_error("BuildMenu: an \"unlocks\" rule of era %s has no \"id\"; skipped", key.c_str());
                continue;
            }
            // The rules of all eras go into one flat list without their era, in reading order. The
            // limits stay as raw variants because a nil one tells _lock_note that this limit is
            // not set.
            _lock_rules.push_back({rule.get_string("id"), rule.get("faith"), rule.get("monks"), rule.get("chapter")});
        }
    }
}

void BuildMenu::_bar_look() {
    auto box = flat(Palette::PAPER, 8, 6, 3);
    box->border_color = Palette::EDGE;
    box->set_border_width_all(1);
    box->shadow_size = 4;
    box->shadow_color = Color(0.08f, 0.05f, 0.02f, 0.35f);
    box->shadow_offset = {0, 1};
    // The tray takes its copy before the touch changes below, so it keeps four rounded corners and
    // a full border while the bar loses them along the screen edge. A shared box would change
    // both.
    auto tray = std::make_shared<StyleBoxFlat>(*box);
    tray->set_content_margin(Side::TOP, 5);
    tray->set_content_margin(Side::BOTTOM, 5);
    _tray->add_theme_stylebox_override("panel", tray);
    if (touch_mode()) {
        // Flush with the screen's bottom edge: no rounding and no border along it.
        box->corner_radius[size_t(Corner::BOTTOM_LEFT)] = 0;
        box->corner_radius[size_t(Corner::BOTTOM_RIGHT)] = 0;
        box->border_width[size_t(Side::BOTTOM)] = 0;
    }
    _bar->add_theme_stylebox_override("panel", box);
}

// Makes tabs, tools, group cards and back buttons. It does not enter them in _buttons; a caller
// that wants its button marked, locked or shown by era must do that itself.
TipButton* BuildMenu::_symbol_button(Control* parent, const String& name, const String& symbol, const String& word,
                                     bool toggle) {
    auto* b = parent->add_child(std::make_unique<DockButton>(name));
    b->set_toggle_mode(toggle);
    // Without focus a click does not leave the keyboard on the button, so later key presses are
    // not taken by it.
    b->set_focus_mode(FocusMode::NONE);
    b->add_theme_stylebox_override("normal", flat(Color(0, 0, 0, 0), 5, 5, 3));
    b->add_theme_stylebox_override("hover", flat(Palette::PAPER_DEEP, 5, 5, 3));
    b->add_theme_stylebox_override("pressed", flat(Palette::EDGE_SOFT, 5, 5, 3));
    b->add_theme_stylebox_override("hover_pressed", flat(Palette::EDGE_SOFT, 5, 5, 3));
    b->add_theme_stylebox_override("disabled", flat(Color(0, 0, 0, 0), 5, 5, 3));
    symbol_picture(b->content, symbol, 1, SYMBOL_MAX_WIDTH);
    b->word = caption(b->content, "Word", word, Palette::INK);
    return b;
}

TipButton* BuildMenu::_card(Control* parent, const String& id) {
    auto* b = parent->add_child(std::make_unique<DockButton>("Card_" + id));
    b->set_toggle_mode(true);
    b->set_focus_mode(FocusMode::NONE);
    b->set_custom_minimum_size(CARD_SIZE);
    auto card_box = [](Color bg, Color border, float width) {
        auto box = flat(bg, 6, 3, 3);
        box->border_color = border;
        box->set_border_width_all(width);
        return box;
    };
    b->add_theme_stylebox_override("normal", card_box(Palette::PAPER_LIGHT, Palette::EDGE_SOFT, 1));
    b->add_theme_stylebox_override("hover", card_box(Palette::PAPER_DEEP, Palette::EDGE, 1));
    b->add_theme_stylebox_override("pressed", card_box(Palette::PAPER_DEEP, Palette::ACCENT, 2));
    b->add_theme_stylebox_override("hover_pressed", card_box(Palette::PAPER_DEEP, Palette::ACCENT, 2));
    b->add_theme_stylebox_override("disabled", card_box(Palette::PAPER, Palette::EDGE_SOFT, 1));
    symbol_picture(b->content, id, 2, 2 * SYMBOL_MAX_WIDTH);
    const DataDB* db = data();
    b->word = caption(b->content, "Name", db ? db->building_short_name(id) : id, Palette::INK);
    auto* cost = b->content->make_child<HBoxContainer>("Cost");
    cost->set_separation(2);
    cost->set_alignment(BoxAlignment::CENTER);
    ignore_mouse(cost);
    Control* coin = nullptr;
    // Either branch ends with a control named "Coin" of about COIN_SIZE, so the code that hides it
    // on locked cards need not know which kind it got.
    if (TextureRef tex = ResourceIcon::texture(ResourceIcon::FUNDS)) {
        auto* pic = cost->make_child<TextureRect>("Coin", tex);
        pic->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        pic->set_custom_minimum_size({COIN_SIZE, COIN_SIZE});
        coin = pic;
    } else {
        coin = cost->add_child(ResourceIcon::make(ResourceIcon::FUNDS, COIN_SIZE / ResourceIcon::SIZE));
        coin->set_name("Coin");
    }
    coin->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    ignore_mouse(coin);
    _card_icons[id] = coin;
    // This label has two uses: it shows the price while the card is open and the lock note while
    // it is locked. _set_card_lock swaps the text.
    _card_notes[id] = caption(cost, "Price", whole(Building::place_price(id)), Palette::MUTED);
    b->set_tooltip_text(tooltip_for(id));
    b->tip_lines = _card_tip(id, "");
    // The id is captured by value, because the parameter is a reference that need not outlive this
    // call.
    b->pressed.connect(this, [this, id] { _ask(id); });
    _buttons[id] = b;
    return b;
}

void BuildMenu::_build() {
    // 1. The tray, hidden; clicks on it never reach the map.
    _bar = make_child<PanelContainer>("BottomBar");
    _bar->set_mouse_filter(MouseFilter::STOP);
    _items = _bar->make_child<HBoxContainer>("Items");
    _items->set_separation(2);
    _items->set_mouse_filter(MouseFilter::IGNORE);
    _tray = make_child<PanelContainer>("Tray");
    _tray->set_mouse_filter(MouseFilter::STOP);
    _tray->set_visible(false);
    auto* rows = _tray->make_child<VBoxContainer>("Rows");
    rows->set_mouse_filter(MouseFilter::IGNORE);
    _bar_look();
    _read_unlocks();

    // 2-3. Zones in tab order; each zone's cards (and group cards) in dock order.
    const DataDB* db = data();
    for (const ZoneEntry& entry : _read_menu()) {
        // A zone without buildings gets no tab and no row. toggle_zone and the zone keys check
        // those maps, so they cope with the gap.
        if (entry.ids.empty()) continue;
        const String& zone = entry.zone;
        // This must be stored before _zone_tip is called at the end of the loop, since the tip
        // lists the buildings from this map.
        _zone_ids[zone] = entry.ids;
        const String word = "ZONE_" + upper(zone);
        Button* tab = _symbol_button(_items, "Zone_" + zone, "zone_" + zone, tr(word), true);
        tab->pressed.connect(this, [this, zone] { toggle_zone(zone); });
        _tabs[zone] = tab;
        auto* row = rows->make_child<HBoxContainer>("Row_" + zone);
        row->set_separation(TRAY_GAP);
        row->set_mouse_filter(MouseFilter::IGNORE);
        row->set_visible(false);
        _rows[zone] = row;
        for (const String& id : entry.ids) {
            const String group = db ? db->buildings.get_dict(id).get_string("group") : String();
            if (group.empty()) {
                _card(row, id);
                continue;
            }
            // The first building of a group creates its card, its row and its back button; later
            // ones only add a card to that row. Groups are keyed by name alone, so a member from a
            // later zone joins the row made in the first.
            if (!_group_rows.count(group)) {
                const String key = "GROUP_" + upper(group);
                const String symbol = group == "trees" ? String("tree_grove") : id;
                // Neither this card nor the back button goes into _buttons, so era changes, locks
                // and tool marks pass them by.
                TipButton* gcard = _symbol_button(row, "GroupCard_" + group, symbol, tr(key), false);
                gcard->set_custom_minimum_size(CARD_SIZE);
                gcard->set_tooltip_text(tr(key + "_TIP"));
                gcard->pressed.connect(this, [this, group] { open_group(group); });
                auto* grow = rows->make_child<HBoxContainer>("GroupRow_" + group);
                grow->set_separation(TRAY_GAP);
                grow->set_mouse_filter(MouseFilter::IGNORE);
                grow->set_visible(false);
                TipButton* back = _symbol_button(grow, "Back_" + group, "zone_" + zone, tr("GROUP_BACK"), false);
                back->set_custom_minimum_size({std::round(CARD_SIZE.x * BACK_CARD_SHARE), CARD_SIZE.y});
                back->pressed.connect(this, [this] { open_group(""); });
                _group_rows[group] = grow;
                _group_zone[group] = zone;
            }
            _card(_group_rows[group], id);
        }
        tab->set_tooltip_text(_zone_tip(zone));
    }

    // 4. A separator, the four tools and the map overlay button.
    if (!_tabs.empty()) {
        auto* sep = _items->make_child<VSeparator>("Separator");
        sep->set_mouse_filter(MouseFilter::IGNORE);
    }
    // words[i] labels TOOLS[i], so the two lists must keep the same order and length.
    const std::array<const char*, 4> words{"BUILD_ROAD_SHORT", "BUILD_GATE_SHORT", "BUILD_DEMOLISH", "BUILD_MOVE"};
    for (size_t i = 0; i < TOOLS.size(); ++i) {
        const String tool = TOOLS[i];
        TipButton* b = _symbol_button(_items, "Tool_" + tool, tool, tr(words[i]), true);
        b->set_tooltip_text(tooltip_for(tool));
        b->pressed.connect(this, [this, tool] { _ask(tool); });
        // Tools share this map with the building cards and are stored last, so a building id equal
        // to a tool name would lose its entry.
        _buttons[tool] = b;
    }
    _map_button = _symbol_button(_items, "Tool_map", "map", tr("OVERLAY_SHORT"), true);
    _map_button->set_tooltip_text(tr("OVERLAY_CALM"));
    _map_button->pressed.connect(this, [this] {
        if (EventBus* b = bus()) b->calm_overlay_toggle_requested.emit();
        // The click has already flipped the toggle. Setting the last announced state puts it
        // right: if the overlay was off and nothing answers the request, the button goes back to
        // unpressed.
        if (_map_button) _map_button->set_pressed_no_signal(_overlay_shown);
    });
    _bar->reset_size();
}

String BuildMenu::_zone_tip(const String& zone) const {
    // A zone that is not in ZONES gives an index past the end, and the size check below then
    // leaves its key name blank.
    const size_t zi = size_t(std::find(ZONES.begin(), ZONES.end(), zone) - ZONES.begin());
    const String key = "ZONE_TIP_" + upper(zone);
    String tip = TranslationServer::format(tr(key),
                                           {{"key", String(zi < ZONE_KEY_NAMES.size() ? ZONE_KEY_NAMES[zi] : "")}});
    tip += "\r\n";
    const DataDB* db = data();
    const auto it = _zone_ids.find(zone);
    if (it == _zone_ids.end()) return tip;
    for (size_t i = 0; i < it->second.size(); ++i) {
        if (i) tip += ", ";
        tip += db ? db->building_short_name(it->second[i]) : it->second[i];
    }
    return tip;
}

// ---- lookups -----------------------------------------------------------------------------------

TipButton* BuildMenu::button(const String& key) const {
    auto it = _buttons.find(key);
    return it == _buttons.end() ? nullptr : it->second;
}

Control* BuildMenu::tab(const String& zone) const {
    auto it = _tabs.find(zone);
    return it == _tabs.end() ? nullptr : it->second;
}

Control* BuildMenu::row(const String& zone) const {
    auto it = _rows.find(zone);
    return it == _rows.end() ? nullptr : it->second;
}

Control* BuildMenu::group_row(const String& group) const {
    auto it = _group_rows.find(group);
    return it == _group_rows.end() ? nullptr : it->second;
}

Label* BuildMenu::card_note(const String& id) const {
    auto it = _card_notes.find(id);
    return it == _card_notes.end() ? nullptr : it->second;
}

Control* BuildMenu::card_coin(const String& id) const {
    auto it = _card_icons.find(id);
    return it == _card_icons.end() ? nullptr : it->second;
}

const std::vector<String>& BuildMenu::zone_ids(const String& zone) const {
    // The static empty list lets an unknown zone return a reference that stays valid after the
    // call.
    static const std::vector<String> none;
    auto it = _zone_ids.find(zone);
    return it == _zone_ids.end() ? none : it->second;
}

// ---- tooltips ----------------------------------------------------------------------------------

String BuildMenu::tooltip_for(const String& tool) const {
    // The four tools are matched by name before the building data is asked. Anything that is
    // neither a tool nor a known building gets its own id back as the text.
    const Dictionary b = balance();
    using TS = TranslationServer;
    if (tool == "road")
        return tr("DESC_road") + "\n" + TS::format(tr("BUILD_ROAD"), {{"cost", whole(b.get_dict("roads").get_float("cost_per_tile"))}});
    if (tool == "demolish")
        return TS::format(tr("DESC_demolish"), {{"pct", whole(b.get_float("demolish_refund_pct") * 100.0)}});
    if (tool == "move") return tr("DESC_move");
    if (tool == "gate") {
        const Dictionary gates = b.get_dict("gates");
        return TS::format(tr("DESC_gate"), {{"cost", whole(gates.get_float("cost"))}, {"max", whole(gates.get_float("max"))}});
    }
    const DataDB* db = data();
    if (!db || !db->buildings.has(tool)) return tool;
    const Dictionary def = db->buildings.get_dict(tool);
    std::vector<String> lines;
    lines.push_back(db->building_name(tool));
    const String desc = "DESC_" + tool;
    // The percentage is handed to every description, whichever of them uses it. A bonus of 0.25 is
    // passed as "25".
    lines.push_back(TS::format(tr(desc), {{"pct", whole(b.get_dict("kitchen").get_float("host_faith_bonus") * 100.0)}}));
    // A building's own build_days wins when it is a number, even 0; otherwise the general
    // construction_days applies.
    const double days = def.get("build_days").is_number() ? def.get_float("build_days") : b.get_float("construction_days");
    lines.push_back(TS::format(tr("TIP_COST"), {{"cost", whole(def.get_float("cost"))}, {"days", tenth(days)}}));
    if (def.has("stages"))
        lines.push_back(TS::format(tr("TIP_STAGES"), {{"n", std::to_string(def.get_array("stages").size())},
                                                      {"first", whole(Building::place_price(tool))}}));
    // Without the resources service the upkeep line is still shown, with the value 0, so the order
    // of the lines does not depend on it.
    const double upkeep = resources() ? resources()->upkeep_per_day(tool) : 0.0;
    lines.push_back(TS::format(tr("TIP_UPKEEP"), {{"value", tenth(upkeep)}}));
    const std::array<std::pair<const char*, const char*>, 3> caps{
        {{"capacity_monks", "TIP_MONKS"}, {"capacity_boys", "TIP_BOYS"}, {"capacity_people", "TIP_PEOPLE"}}};
    for (const auto& [key, text] : caps) {
        // A missing capacity reads as 0 and adds no line, so a building lists only the kinds of
        // people it can hold.
        const double n = def.get_float(key, 0.0);
        if (n > 0.0) lines.push_back(TS::format(tr(text), {{"n", whole(n)}}));
    }
    if (def.get_bool("calm_quiet")) {
        const Dictionary calm = b.get_dict("calm");
        lines.push_back(TS::format(tr("TIP_CALM_QUIET"), {{"value", whole(calm.get_float("quiet_each"))},
                                                          {"range", whole(calm.get_float("quiet_range"))}}));
    }
    // Expects a pair of value and ring. The size is tested before the elements are touched, so a
    // malformed entry just gives no line; [4, 6] gives value 4 and ring 6.
    const Variant& noise = def.get("calm_noise");
    if (noise.is_array() && noise.as_array().size() == 2 && noise.as_array()[0].is_number() &&
        noise.as_array()[1].is_number())
        lines.push_back(TS::format(tr("TIP_CALM_NOISE"), {{"value", whole(noise.as_array()[0].as_float())},
                                                          {"ring", whole(noise.as_array()[1].as_float())}}));
    String out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line breaks go between lines only. _card_tip splits on them and relies on the name being
        // first and the description second.
        if (i) out += "\n";
        out += lines[i];
    }
    return out;
}

// Splits the plain tooltip and colours lines by position: the first is the bold heading, the
// second normal text, the rest muted. A condition goes right under the heading without shifting
// that count. A description with a line break of its own has its second part muted.
TipLines BuildMenu::_card_tip(const String& id, const String& condition) const {
    TipLines out;
    const String text = tooltip_for(id);
    size_t pos = 0;
    for (int index = 0; pos <= text.size(); ++index) {
        size_t nl = text.find('\n', pos);
        // The last line has no break after it, so it runs to the end of the text. For "A\nB" the
        // first round ends at 1 and goes on from 2, the second ends at 3 and stops the loop.
        if (nl == String::npos) nl = text.size();
        const String line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (index == 0) {
            out.push_back(TipLine::plain(line, Palette::TIP_HEAD, true));
            if (!condition.empty()) out.push_back(TipLine::plain(condition, Palette::TIP_WARN));
        } else {
            out.push_back(TipLine::plain(line, index == 1 ? Palette::TIP_TEXT : Palette::TIP_MUTED));
        }
        if (nl >= text.size()) break;
    }
    return out;
}

// Gives the short text that replaces the price. The first rule for the id that sets a limit wins,
// and within a rule faith comes before monks and monks before chapter: faith 40 with monks 6 shows
// only the 40. With no such rule the general locked text is used.
String BuildMenu::_lock_note(const String& id) const {
    using TS = TranslationServer;
    auto n = [](const Variant& v) { return v.is_number() ? whole(v.as_float()) : v.to_string(); };
    for (const LockRule& rule : _lock_rules) {
        if (rule.id != id) continue;
        if (!rule.faith.is_nil()) return TS::format(tr("CARD_LOCK_FAITH"), {{"n", n(rule.faith)}});
        if (!rule.monks.is_nil()) return TS::format(tr("CARD_LOCK_MONKS"), {{"n", n(rule.monks)}});
        if (!rule.chapter.is_nil()) return TS::format(tr("CARD_LOCK_CHAPTER"), {{"n", n(rule.chapter)}});
    }
    return tr("CARD_LOCKED");
}

// ---- era, unlocks, tool in hand ----------------------------------------------------------------

void BuildMenu::_show_era(int era) {
    const Dictionary b = balance();
    // The gate is the one tool tied to an era, and it has its own setting. The loop below skips
    // all tools, so it does not undo this choice.
    if (TipButton* gate = button("gate")) gate->set_visible(era >= b.get_dict("gates").get_int("from_era", 1));
    const DataDB* db = data();
    for (const auto& [key, btn] : _buttons) {
        if (std::find(TOOLS.begin(), TOOLS.end(), key) != TOOLS.end()) continue;
        // Without an "era" entry a building counts as era 1. One with era 2 is hidden in era 1 and
        // shown from 2 onwards.
        const int need = db ? int(db->buildings.get_dict(key).get_int("era", 1)) : 1;
        btn->set_visible(need <= era);
    }
    _refit_tray();
    // Showing or hiding the gate changes the bar's width, so the bar has to be centred again as
    // well.
    _place_queued = true;
}

// An empty condition means unlocked. Every part of the card is worked out again from the id and
// the condition, so the call can be repeated and works in both directions.
void BuildMenu::_set_card_lock(const String& id, const String& condition) {
    TipButton* card = button(id);
    if (!card) return;
    _conditions[id] = condition;
    const bool locked = !condition.empty();
    card->set_disabled(locked);
    card->set_tooltip_text(locked ? condition + "\n\n" + tooltip_for(id) : tooltip_for(id));
    card->tip_lines = _card_tip(id, condition);
    // Only the content is dimmed; the card's box already changes through its "disabled" style. The
    // cast is needed because _buttons holds the base type.
    if (auto* dock = dynamic_cast<DockButton*>(card)) dock->content->set_modulate(Color(1, 1, 1, locked ? 0.6f : 1.0f));
    if (Label* note = card_note(id)) note->set_text(locked ? _lock_note(id) : whole(Building::place_price(id)));
    if (Control* coin = card_coin(id)) coin->set_visible(!locked);
    card->update_minimum_size();
}

// Expects building ids mapped to the condition still to be met. A value that is not a string
// unlocks the card, and cards that are not named keep their present state.
void BuildMenu::_on_unlocks(const Dictionary& conditions) {
    for (const auto& [key, value] : conditions) {
        if (!key.is_string() || !button(key.as_string())) continue;
        if (std::find(TOOLS.begin(), TOOLS.end(), key.as_string()) != TOOLS.end()) continue;
        _set_card_lock(key.as_string(), value.is_string() ? value.as_string() : String());
    }
    // One refit after the loop is enough, although each lock note may have changed the width of
    // its card.
    _refit_tray();
}

// An empty name matches no button and so clears all marks. The signal-free setter keeps this from
// setting off more requests.
void BuildMenu::_mark_tool(const String& tool) {
    _tool = tool;
    for (const auto& [key, btn] : _buttons) btn->set_pressed_no_signal(key == tool);
}

// If the request is answered while it is being emitted, _tool already holds the new tool when the
// marks are redrawn. If it is not answered, the old tool is marked again and the click's flip is
// undone.
void BuildMenu::_ask(const String& tool) {
    if (EventBus* b = bus()) b->build_tool_requested.emit(tool);
    // The pressed look follows the announced tool only, whatever the click flipped.
    _mark_tool(_tool);
}

// ---- the tray ----------------------------------------------------------------------------------

void BuildMenu::toggle_zone(const String& zone) {
    // Naming the open zone closes it, and so does a zone without a row. The parameter may be a
    // reference to _open_zone itself, as in _phone_frame, so it must not be read after this
    // assignment.
    _open_zone = (zone == _open_zone || !_rows.count(zone)) ? String() : zone;
    // Opening a zone starts at its own cards, even if a group was open before.
    _open_group.clear();
    for (const auto& [g, r] : _group_rows) r->set_visible(false);
    for (const auto& [z, t] : _tabs) t->set_pressed_no_signal(z == _open_zone);
    for (const auto& [z, r] : _rows) r->set_visible(z == _open_zone);
    if (_tray) _tray->set_visible(!_open_zone.empty());
    _refit_tray();
    // The tray was placed just now; this has process() place it once more on its next run, with
    // the minimum size it has by then.
    _tray_queued = true;
    if (EventBus* b = bus()) b->build_tray_changed.emit(_open_zone);
}

// An empty name goes back to the zone's cards: no group row has an empty name, so all of them hide
// and the zone's row returns.
void BuildMenu::open_group(const String& group) {
    _open_group = group;
    for (const auto& [g, r] : _group_rows) r->set_visible(g == group);
    if (Control* r = row(_open_zone)) r->set_visible(group.empty());
    _refit_tray();
    _tray_queued = true;
}

void BuildMenu::_refit_tray() {
    if (!_tray) return;
    _tray->reset_size();
    _place_tray();
}

void BuildMenu::_place_tray() {
    if (!_tray || !_bar) return;
    const Vec2 size = _tray->minimum_size();
    _tray->set_size(size);
    const Rect2 bar = _bar->rect();
    float x = std::round(bar.position.x + bar.size.x * 0.5f - size.x * 0.5f);
    const float room = _visible().x - size.x;
    // clamp needs an upper bound that is not below the lower one, so a tray wider than the view is
    // left centred. Example: a 500 wide tray over a 300 wide bar at x 0 would start at -100 and is
    // moved to 0.
    if (room >= 0.0f) x = std::clamp(x, 0.0f, room);
    _tray->set_position({x, bar.position.y - TRAY_GAP - size.y});
}

// ---- placement ---------------------------------------------------------------------------------

Vec2 BuildMenu::_visible() const {
    const Viewport* vp = tree() ? Viewport::of(tree()) : nullptr;
    // Outside the tree there is no viewport to ask, so a fixed size keeps the placing arithmetic
    // usable.
    return vp ? vp->virtual_size() : Vec2(1280, 720);
}

// Keeps the control once found and searches again while there is none. Only _place_dock calls
// this; the check in process() reads the kept pointer, so the tree is not searched every frame.
Control* BuildMenu::_manage_buttons() {
    if (Control* c = _manage.get()) return c;
    Node* root = tree() ? tree()->root() : nullptr;
    _manage.reset(root ? dynamic_cast<Control*>(root->find_node("ManageButtons")) : nullptr);
    return _manage.get();
}

void BuildMenu::_place_dock() {
    _place_queued = false;
    if (!_bar) return;
    const Vec2 view = _visible();
    const Vec2 size = _bar->minimum_size();
    _bar->set_size(size);
    float x = (view.x - size.x) * 0.5f;
    // This rectangle stands for "no visible manage buttons". process() builds the same value for
    // its comparison, so the two must stay equal or the dock would be placed again every frame.
    _placed_manage = Rect2({-1, -1}, {0, 0});
    if (Control* manage = _manage_buttons(); manage && manage->is_visible_in_tree()) {
        _placed_manage = manage->global_rect();
        // The bar is centred unless that would overlap the manage buttons. In a 1280 wide view a
        // 600 wide bar starts at 340; if the buttons end at 360, it starts at 360 plus DOCK_GAP
        // instead.
        x = std::max(x, _placed_manage.end().x + DOCK_GAP);
    }
    const float bottom = view.y - (touch_mode() ? 0.0f : float(DOCK_GAP));
    _bar->set_position({std::round(x), std::round(bottom - size.y)});
    // The view and bar size used here are kept so that process() can tell when either has changed.
    _placed_view = view;
    _placed_bar = size;
    // The tray is placed from the bar's rectangle, so it has to follow the bar.
    _place_tray();
}

// Gives the upper edge of whatever the dock covers: the tray if open, else the bar. With the bar
// hidden it is the view's full height, meaning nothing is covered.
float BuildMenu::top_y() const {
    if (!_bar || !_bar->is_visible()) return _visible().y;
    if (_tray && _tray->is_visible()) return _tray->position().y;
    return _bar->position().y;
}

// ---- the phone dock, every frame ---------------------------------------------------------------

bool BuildMenu::_compact() const {
    const auto* hud = parent() ? dynamic_cast<const HUD*>(parent()->get_node("HUD")) : nullptr;
    return hud && hud->phone_compact();
}

// True only while a tutorial exists and does not need the dock; without a tutorial the dock is not
// held back.
bool BuildMenu::_talking() const {
    const auto* tutorial = parent() ? dynamic_cast<const Tutorial*>(parent()->get_node("HUD/Tutorial")) : nullptr;
    return tutorial && !tutorial->needs_dock();
}

void BuildMenu::_set_words(bool on) {
    _words_off = !on;
    for (Node* child : _items->children()) {
        auto* b = dynamic_cast<DockButton*>(child);
        if (!b || !b->word) continue;
        auto it = _words.find(b);
        // The text is saved the first time a button is met, before it is blanked. Later calls find
        // the entry and leave it alone, so the empty text cannot replace the saved word.
        if (it == _words.end()) it = _words.emplace(b, b->word->text()).first;
        b->word->set_text(on ? it->second : String());
        b->word->set_visible(on);
        b->update_minimum_size();
    }
    _bar->reset_size();
    _place_queued = true;
}

// Runs every frame but acts only when the wanted state differs from the present one. In compact
// mode the words go, and the whole bar hides while a tool is in hand, before founding, or while
// the tutorial talks.
void BuildMenu::_phone_frame() {
    const bool compact = _compact();
    const bool aside = compact && (!_tool.empty() || !RoadMap::is_founded() || _talking());
    if (_words_off != compact) _set_words(!compact);
    if (_bar->is_visible() != !aside) {
        _bar->set_visible(!aside);
        // The tray is not a child of the bar and would stay on screen without it. Toggling the
        // open zone closes it, and it stays closed when the bar returns.
        if (aside && !_open_zone.empty()) toggle_zone(_open_zone);
    }
}

void BuildMenu::process(double delta) {
    if (!_bar) return;
    // Comes before the check below, because switching the words sets _place_queued and the dock
    // can then be placed in the same frame.
    _phone_frame();
    const Vec2 view = _visible();
    bool moved = _place_queued || view != _placed_view || _bar->minimum_size() != _placed_bar;
    if (!moved) {
        Control* manage = _manage.get();
        const Rect2 now = manage && manage->is_visible_in_tree() ? manage->global_rect() : Rect2({-1, -1}, {0, 0});
        moved = now.position != _placed_manage.position || now.size != _placed_manage.size;
    }
    if (moved) _place_dock();
    // Done after the bar, so the tray is placed against the bar's newest position.
    if (_tray_queued) {
        _tray_queued = false;
        _place_tray();
    }
    if (_report_left > 0.0) {
        _report_left -= delta;
        // Logs the dock's size once: the countdown is then at or below zero, and the outer check
        // keeps this block from running again.
        if (_report_left <= 0.0) {
            const Rect2 r = _bar->rect();
            log_info("BuildMenu: dock %d x %d px, top at y %d", int(r.size.x), int(r.size.y), int(r.position.y));
        }
    }
}

void BuildMenu::unhandled_input(const InputEvent& event) {
    // Key repeats are dropped, since holding a zone key would otherwise open and close the tray in
    // turn. The type check also has to come before the cast below.
    if (event.type() != InputEventType::KEY || !event.is_pressed() || event.is_echo()) return;
    const Keycode key = static_cast<const InputEventKey&>(event).keycode;
    if (key == MOVE_KEY) {
        _ask("move");
        Input::set_input_as_handled();
        return;
    }
    for (size_t i = 0; i < ZONE_KEYS.size(); ++i) {
        if (key != ZONE_KEYS[i]) continue;
        // ZONE_KEYS and ZONES go by the same index. A key whose zone has no tab is not marked as
        // handled.
        if (!_tabs.count(ZONES[i])) return;
        toggle_zone(ZONES[i]);
        Input::set_input_as_handled();
        return;
    }
}

}  // namespace jv
