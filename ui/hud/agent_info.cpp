/*
 * Shows a tag for the agent under the pointer and a legend that explains the activity icons and
 * the daily routines. Each frame the tag's text and place are worked out anew, unless the legend
 * is open or a control lies under the pointer. The legend is built once, when the node becomes
 * ready; later calls switch its visibility or its page and then fit it between the top bar and the
 * build menu. Both legend pages use the same row builder, one fed from the fixed table here, the
 * other from the routine data.
 */
#include "ui/hud/agent_info.hpp"

#include <algorithm>
#include <cmath>

#include "agents/agent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/viewport.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/grid_container.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/routines.hpp"
#include "services/services.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tools/build_menu.hpp"
#include "world/activity_icon.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

// Changes ASCII letters and nothing else, which suits ids: "temple_boy" becomes "TEMPLE_BOY", and
// the bytes of other scripts pass through untouched.
String upper(String s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The text of a key made of a prefix and an id in capitals ("ACT_" and "sweep": "ACT_SWEEP").
String keyed(const char* prefix, const String& id) { return tr(String(prefix) + upper(id)); }

// The activity's icon, drawn centred in a 16 px box.
class IconBox : public Control {
public:
    explicit IconBox(String activity) : Control("Icon"), _activity(std::move(activity)) {
        set_custom_minimum_size({AgentInfo::ICON_SIZE, AgentInfo::ICON_SIZE});
        set_mouse_filter(MouseFilter::IGNORE);
        // Keeps the box at its own height in the middle of the row when the text beside it is
        // taller.
        set_v_size_flags(SizeFlags::SHRINK_CENTER);
    }

protected:
    void draw(Canvas& canvas) override { ActivityIcon::draw(canvas, _activity, size() * 0.5f); }

private:
    String _activity;
};

Label* heading(Control* parent, const String& kind) {
    auto* l = parent->make_child<Label>("Heading_" + kind, AgentInfo::heading_text(kind));
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->add_theme_color_override("font_color", Palette::HEAD);
    Fonts::as_bold(l);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

}  // namespace

// Built on the first call and shared afterwards. The text key is stored per row because one icon
// can mean different things: "sweep" reads ACT_SWEEP for a monk but ACT_CLEAN for a temple boy.
// Rows appear in the order given here, while the order of the kinds comes from Routines::WHO, so a
// kind missing there is not shown.
const std::vector<AgentInfo::LegendKind>& AgentInfo::LEGEND() {
    static const std::vector<LegendKind> table{
        {"monk",
         {{"alms", "ACT_ALMS"}, {"eat", "ACT_EAT_MONK"}, {"chant", "ACT_CHANT"}, {"study", "ACT_STUDY"},
          {"practice", "ACT_PRACTICE"}, {"receive", "ACT_RECEIVE"}, {"sermon", "ACT_SERMON"},
          {"supervise", "ACT_SUPERVISE"}, {"sweep", "ACT_SWEEP"}, {"sleep", "ACT_SLEEP_MONK"}}},
        {"temple_boy", {{"build", "ACT_BUILD"}, {"sweep", "ACT_CLEAN"}, {"alms", "ACT_ALMS_ESCORT"}, {"eat", "ACT_EAT"}}},
        {"villager",
         {{"offer", "ACT_OFFER"}, {"gift", "ACT_GIFT"}, {"merit", "ACT_MERIT"}, {"restroom", "ACT_RESTROOM"},
          {"shelter", "ACT_SHELTER"}, {"water", "ACT_WATER"}, {"need_seat", "ACT_NEED_SEAT"},
          {"need_restroom", "ACT_NEED_RESTROOM"}, {"need_sanghathan", "ACT_NEED_SANGHATHAN"}}},
        {"elder", {{"take_home", "ACT_TAKE_HOME"}}},
        {"child", {{"play", "ACT_PLAY"}}},
        {"temple_dog", {{"follow", "ACT_FOLLOW"}, {"eat", "ACT_EAT"}, {"sleep", "ACT_SLEEP"}}},
    };
    return table;
}

// Monks have their own words for eating and sleeping, the same keys as in their legend rows.
// Everything else follows the pattern, so "study" gives ACT_STUDY.
String AgentInfo::day_word_key(const String& kind, const String& activity) {
    if (kind == "monk" && activity == "eat") return "ACT_EAT_MONK";
    if (kind == "monk" && activity == "sleep") return "ACT_SLEEP_MONK";
    return "ACT_" + upper(activity);
}

String AgentInfo::heading_text(const String& kind) {
    // "WHO_VILLAGER" names one villager ("Villager {village}"): here it heads the kind, so its
    // placeholders are left empty.
    String text = keyed("WHO_", kind);
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            // "Villager {village}" is copied up to the brace, the placeholder is jumped over, and
            // the trimming below removes the space left behind, giving "Villager". A brace that is
            // never closed is kept as plain text.
            const size_t end = text.find('}', i);
            if (end != String::npos) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    size_t start = 0;
    while (start < out.size() && (out[start] == ' ' || out[start] == '\t')) ++start;
    return out.substr(start);
}

AgentInfo::AgentInfo() : Control("AgentInfo") {
    // The node spans the whole area, so it must let the pointer through to the map below.
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    _tag = make_child<Label>("Tag");
    _tag->add_theme_font_size_override("font_size", Fonts::TEXT);
    _tag->add_theme_color_override("font_color", Palette::TAG_TEXT);
    _tag->add_theme_color_override("font_outline_color", Palette::TAG_BACK);
    _tag->add_theme_constant_override("outline_size", 4);
    _tag->set_mouse_filter(MouseFilter::IGNORE);
    _tag->set_visible(false);
}

void AgentInfo::ready() {
    _build_legend();
    set_process(true);
    // Without a bus the legend is still built and can be toggled by a direct call.
    if (EventBus* b = bus())
        _links.push_back(b->icon_legend_toggle_requested.connect(this, [this] { toggle_legend(); }));
}

// Picks in screen space: the agent whose body centre is nearest to the point, among those whose
// pick circle contains it. Null when there is no tree or no circle is hit.
Object* AgentInfo::agent_at(Vec2 screen) const {
    SceneTree* t = tree();
    if (!t) return nullptr;
    const Viewport* vp = Viewport::of(t);
    const Transform2D view = vp ? vp->world_transform() : Transform2D();
    // The length of the view's x axis is its scale, which turns a pick radius in world units into
    // pixels: a radius of 8 at zoom 3 reaches 24 pixels. This relies on the view scaling both axes
    // alike.
    const float zoom = view.x.length();
    Agent* best = nullptr;
    float best_d = 0.0f;
    // Walkers share a few parents: their transform and visibility are worked out once per parent.
    const Node* last_parent = nullptr;
    Transform2D parent_xf;
    bool parent_shown = false;
    for (Node* n : t->group_nodes(GameClock::AGENTS_GROUP)) {
        auto* a = dynamic_cast<Agent*>(n);
        if (!a || !a->is_visible()) continue;
        // The cached values hold while neighbours in the group list share a parent. Agents in
        // mixed order just cause them to be worked out again, with the same result.
        if (a->parent() != last_parent) {
            last_parent = a->parent();
            parent_shown = a->is_visible_in_tree();  // it is visible itself: this asks its ancestors
            // Multiplying the global transform by the inverse of the agent's own local one leaves
            // the parent's global transform, so the parent's type need not be known.
            parent_xf = view * (a->global_transform() * a->transform().affine_inverse());
        }
        if (!parent_shown) continue;
        const Vec2 centre = parent_xf.xform(a->transform().xform(a->body_centre()));
        const float d = (centre - screen).length();
        if (d > float(a->pick_radius()) * zoom) continue;
        // The comparison is strict, so of two agents at the same distance the earlier one in the
        // group wins.
        if (!best || d < best_d) {
            best = a;
            best_d = d;
        }
    }
    return best;
}

Agent* AgentInfo::hovered() const { return _hovered.get(); }

// Puts the tag up and to the right of the pointer, then pushes it back inside the area. With the
// pointer at (630, 10), a tag of 60 x 16 and an area of 640 x 360, the raw spot (640, -10) becomes
// (580, 0).
Vec2 AgentInfo::tag_spot(Vec2 at, Vec2 tag_size, Vec2 area) {
    Vec2 p{at.x + 10.0f, at.y - 4.0f - tag_size.y};
    // The inner max matters when the tag is wider than the area: std::clamp needs an upper bound
    // that is not below the lower one. Such a tag starts at 0 and runs over the right edge.
    p.x = std::clamp(p.x, 0.0f, std::max(0.0f, area.x - tag_size.x));
    p.y = std::clamp(p.y, 0.0f, std::max(0.0f, area.y - tag_size.y));
    return {std::round(p.x), std::round(p.y)};
}

void AgentInfo::process(double) {
    const Gui* gui = Gui::of(tree());
    Agent* now = nullptr;
    Vec2 pointer;
    if (gui && !is_legend_open()) {
        pointer = gui->pointer_position();
        if (!gui->control_at(pointer)) now = dynamic_cast<Agent*>(agent_at(pointer));
    }
    // Set on every frame, also to null, so `hovered` stops naming an agent as soon as the pointer
    // leaves it or the legend opens.
    _hovered.reset(now);
    if (!now) {
        if (_tag->is_visible()) _tag->set_visible(false);
        return;
    }
    const String text = now->describe();
    // Compares the text, not the agent, since the description may change while the pointer rests
    // on the same one. The size is reset before it is used to place the tag below.
    if (text != _shown_tag) {
        _shown_tag = text;
        _tag->set_text(text);
        _tag->reset_size();
    }
    _tag->set_visible(true);
    _tag->set_position(tag_spot(screen_to_local(pointer), _tag->size(), size()));
}

// Also false before the legend is built, so callers need no check of their own.
bool AgentInfo::is_legend_open() const { return _legend && _legend->is_visible(); }

void AgentInfo::toggle_legend() {
    if (!_legend) return;
    _legend->set_visible(!_legend->is_visible());
    // Fitted twice on opening: the direct call below places the panel at once, and the deferred
    // one measures again after the current calls have finished. On closing, both return early
    // because the panel is hidden.
    call_deferred([this] { _fit_legend(); });
    _fit_legend();
    // Sent after the change, on opening and on closing alike, so listeners receive the new state.
    if (EventBus* b = bus()) b->icon_legend_visibility_changed.emit(_legend->is_visible());
}

// Any name but "day" selects the icons page. May be called only after `ready` has built the pages
// and tabs.
void AgentInfo::show_page(const String& page) {
    const bool icons = page != "day";
    _icons_page->set_visible(icons);
    _day_page->set_visible(!icons);
    // Both tabs are set on every call, because clicking the active toggle button releases it and
    // this presses it again. The silent setter keeps that from raising further signals.
    _tab_icons->set_pressed_no_signal(icons);
    _tab_day->set_pressed_no_signal(!icons);
    call_deferred([this] { _fit_legend(); });
}

// Adds one icon with its words to any parent: a cell of the two-column grid on the icons page, or
// the rest of a line behind the time on the day page.
void AgentInfo::_icon_line(Control* parent, const String& activity, const String& words) {
    auto* row = parent->make_child<HBoxContainer>("IconLine");
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::IGNORE);
    row->add_child(std::make_unique<IconBox>(activity));
    auto* l = row->make_child<Label>("Words", words);
    l->add_theme_font_size_override("font_size", Fonts::TEXT);
    l->add_theme_color_override("font_color", Palette::INK);
    l->set_mouse_filter(MouseFilter::IGNORE);
}

void AgentInfo::_build_legend() {
    auto* panel = make_child<PanelContainer>("Legend");
    auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER);
    box->border_color = Palette::EDGE;
    box->set_border_width_all(1);
    box->set_corner_radius_all(6);
    box->set_content_margin_all(6);
    panel->add_theme_stylebox_override("panel", box);
    // The open panel takes the pointer itself, so clicks on its background do not reach the map.
    panel->set_mouse_filter(MouseFilter::STOP);
    panel->set_visible(false);
    _legend = panel;
    auto* col = panel->make_child<VBoxContainer>("LegendColumn");
    col->set_separation(4);
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto* head = col->make_child<HBoxContainer>("LegendHead");
    head->set_separation(4);
    head->set_mouse_filter(MouseFilter::IGNORE);
    _head = head;
    auto* title = head->make_child<Label>("LegendTitle", tr("LEGEND_TITLE"));
    Fonts::as_heading(title);
    title->add_theme_font_size_override("font_size", Fonts::BODY);
    title->add_theme_color_override("font_color", Palette::HEAD);
    // The title takes up the spare width, which pushes the two tabs to the right end of the head.
    title->set_h_size_flags(SizeFlags::EXPAND_FILL);
    title->set_mouse_filter(MouseFilter::IGNORE);
    auto tab = [&](const char* name, const char* key) {
        auto* b = head->make_child<Button>(name, tr(key));
        b->set_toggle_mode(true);
        b->set_focus_mode(FocusMode::NONE);
        b->add_theme_font_size_override("font_size", Fonts::CAPTION);
        Palette::round_button(b, 4);
        return b;
    };
    _tab_icons = tab("LegendTab_icons", "LEGEND_TAB_ICONS");
    _tab_day = tab("LegendTab_day", "LEGEND_TAB_DAY");
    _tab_icons->set_pressed_no_signal(true);
    _tab_icons->pressed.connect([this] { show_page("icons"); });
    _tab_day->pressed.connect([this] { show_page("day"); });
    auto* scroll = col->make_child<ScrollContainer>("LegendScroll");
    _scroll = scroll;
    auto* pages = scroll->make_child<VBoxContainer>("Pages");
    pages->set_mouse_filter(MouseFilter::IGNORE);

    // The icons page: per kind a heading, then its rows in two columns.
    auto* icons = pages->make_child<VBoxContainer>("IconsPage");
    icons->set_separation(3);
    icons->set_mouse_filter(MouseFilter::IGNORE);
    _icons_page = icons;
    for (const String& kind : Routines::WHO) {
        // Written for every kind in the list, even one without rows in the table, unlike the day
        // page, which drops empty kinds with their heading.
        heading(icons, kind);
        auto* grid = icons->make_child<GridContainer>("Grid_" + kind);
        grid->set_columns(2);
        grid->add_theme_constant_override("h_separation", 10);
        grid->add_theme_constant_override("v_separation", 1);
        grid->set_mouse_filter(MouseFilter::IGNORE);
        for (const LegendKind& k : LEGEND()) {
            if (k.kind != kind) continue;
            for (const LegendRow& r : k.rows) _icon_line(grid, String(r.activity), tr(String(r.key)));
        }
    }

    // The day page: per kind its routine rows by start hour; a kind without rows is left out.
    auto* day = pages->make_child<VBoxContainer>("DayPage");
    day->set_separation(1);
    day->set_mouse_filter(MouseFilter::IGNORE);
    day->set_visible(false);
    _day_page = day;
    for (const String& kind : Routines::WHO) {
        const Array entries = Routines::entries(kind);
        std::vector<std::pair<double, Dictionary>> rows;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Dictionary e = entries[i].as_dict();
            const Array hours = e.get("hours", Variant()).as_array();
            // These checks must come before the sort: a start hour that is not a number would
            // break the ordering std::stable_sort depends on. A bad row costs just itself, and the
            // rest of its kind is still listed.
            if (hours.size() != 2 || !hours[0].is_number() || !hours[1].is_number() ||
                !std::isfinite(hours[0].as_float()) || !std::isfinite(hours[1].as_float())) {
                log_warning("AgentInfo: routine row %d of \"%s\" has no two whole hours; left off the day page", int(i),
                            kind.c_str());
                continue;
            }
            rows.push_back({hours[0].as_float(), e});
        }
        // Tested after the filtering, so a kind whose rows were all refused gets no heading
        // either.
        if (rows.empty()) continue;
        // Stable, so rows with the same start hour keep their order from the data: starts of 13, 5
        // and 5 become 5, 5 and 13, with the two fives as they were.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        heading(day, kind);
        for (const auto& [start, e] : rows) {
            auto* line = day->make_child<HBoxContainer>("DayLine");
            line->set_separation(0);
            line->set_mouse_filter(MouseFilter::IGNORE);
            auto* time = line->make_child<Label>("Time", Routines::hours_text(e));
            time->add_theme_font_size_override("font_size", Fonts::TEXT);
            time->add_theme_color_override("font_color", Palette::MUTED);
            // A shared minimum width makes the icons behind the times line up in one column.
            time->set_custom_minimum_size({TIME_WIDTH, 0});
            time->set_mouse_filter(MouseFilter::IGNORE);
            const String activity = e.get("activity", "").as_string("");
            // The full form is "activity / others · place (when)". Each optional part brings its
            // own separator, so an empty one leaves no stray mark.
            String words = tr(day_word_key(kind, activity));
            const String others = e.get("others", "").as_string("");
            if (!others.empty()) words += " / " + keyed("ACT_", others);
            const String place = e.get("place", "").as_string("");
            if (!place.empty()) words += " \xC2\xB7 " + keyed("PLACE_", place);
            const String when = e.get("when", "").as_string("");
            if (!when.empty()) words += " (" + keyed("WHEN_", when) + ")";
            _icon_line(line, activity, words);
        }
    }

    // Added to the outer column, like the head, so both stay in view while the pages scroll
    // between them.
    auto* hint = col->make_child<Label>("LegendHint", tr("LEGEND_HINT"));
    hint->add_theme_font_size_override("font_size", Fonts::CAPTION);
    hint->add_theme_color_override("font_color", Palette::MUTED);
    hint->set_mouse_filter(MouseFilter::IGNORE);
    _hint = hint;
}

// Sizes the scroll area to the visible page, within the room between top bar and build menu, then
// centres the panel there. Does nothing while the legend is hidden, so it has to run again after
// each opening.
void AgentInfo::_fit_legend() {
    if (!_legend || !_legend->is_visible()) return;
    const Vec2 area = size();
    // A fallback for when no build menu is found. Otherwise its real top edge is used, looked up
    // on each call so that a menu that has moved is respected.
    float bottom = area.y - DOCK_ROOM - 4.0f;
    if (SceneTree* t = tree())
        if (Node* root = t->root())
            if (auto* dock = dynamic_cast<BuildMenu*>(root->find_node(BuildMenu::NODE_NAME)))
                bottom = dock->top_y() - 4.0f;
    const float top = TOP_BAR_ROOM;
    const Control* page = _icons_page->is_visible() ? _icons_page : _day_page;
    const Vec2 page_min = page->minimum_size();
    // The height around the scroll area: head, hint, two column gaps of 4 and the panel margin of
    // 6 above and below. It must follow the values set in `_build_legend`.
    const float own = _head->minimum_size().y + _hint->minimum_size().y + 8.0f + 12.0f;
    // With 270 between top and bottom and 60 taken by the rest, the room is 210: a page 120 high
    // gets 120, one 500 high gets 210 and scrolls. The floor of 40 also keeps the clamp's bounds
    // in order.
    const float room = std::max(40.0f, bottom - top - own);
    _scroll->set_custom_minimum_size({page_min.x + 8.0f, std::clamp(page_min.y, 40.0f, room)});
    // Must come before the size is read: it lets the panel shrink again after a switch to a
    // smaller page.
    _legend->reset_size();
    const Vec2 s = _legend->size();
    const float band = bottom - top;
    // A panel 200 high in a band of 270 starts 35 below the top. One taller than the band starts
    // at the top, so that its title and tabs stay visible and the excess runs out below.
    const float y = s.y > band ? top : top + (band - s.y) * 0.5f;
    _legend->set_position({std::round((area.x - s.x) * 0.5f), std::round(y)});
}

}  // namespace jv
