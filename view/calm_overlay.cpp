/*
 * Colours the map by one of three readings (calm, cleanliness or temple access), with tags on
 * buildings and a legend card for each. Mode changes and game events raise a pending flag, and
 * process answers it with a rebuild that is spaced out by a cooldown. The rebuild fills the tag
 * list and, for calm, a texture with one pixel per cell; the draw methods then paint from these
 * and from some live map data. Ground colours are painted by the overlay itself, outlines and tags
 * by a child with its own depth, so both are queued after a rebuild. An empty mode string means
 * the overlay is off.
 */
#include "view/calm_overlay.hpp"

#include <algorithm>
#include <cmath>

#include "agents/monk_profile.hpp"
#include "buildings/building.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/key.hpp"
#include "engine/io/image.hpp"
#include "engine/render/canvas_layer.hpp"
#include "engine/text/font.hpp"
#include "engine/text/font_library.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/color_rect.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/theme.hpp"
#include "engine/ui/control.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"
#include "systems/people/cleanliness.hpp"
#include "systems/people/monk_manager.hpp"
#include "world/calm_map.hpp"
#include "world/iso_grid.hpp"
#include "world/road_map.hpp"

namespace jv {

namespace {

// Replaces every "{key}" in the text with the number. The search resumes where the number was put
// in; this ends because digits can never form the mark again. A text without the mark comes back
// unchanged.
String fill(String text, const char* key, long value) {
    const String mark = String("{") + key + "}";
    for (size_t at = text.find(mark); at != String::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), std::to_string(value));
    return text;
}

Color blend(Color a, Color b, double t) {
    if (t <= 0.0) return a;
    if (t >= 1.0) return b;  // exactly: the ends are the reading's own colours
    return a.lerp(b, float(t));
}

std::vector<Vec2> cell_diamond(Vec2i cell) {
    const auto p = IsoGrid::cell_polygon(cell);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

// Rings, outlines, ways and tags, above the buildings.
class CalmOverlay::Tags : public CanvasItem {
public:
    // The pointer back to the overlay is not owned. The overlay adds this item as its own child
    // and does the painting itself, so this class supplies just a second draw pass at another
    // depth.
    explicit Tags(CalmOverlay* o) : CanvasItem("MapTags"), _o(o) {}

protected:
    void draw(Canvas& canvas) override { _o->_draw_tags(canvas); }

private:
    CalmOverlay* _o;
};

CalmOverlay::CalmOverlay() : CanvasItem(NODE_NAME) {}
CalmOverlay::~CalmOverlay() = default;

void CalmOverlay::bind_keys() {
    InputMap& map = InputMap::shared();
    // O and P: Z, X, C and V open the build dock's zones.
    if (!map.has_action(TOGGLE_ACTION)) map.action_add_key(TOGGLE_ACTION, Key::letter('o'));
    if (!map.has_action(ACCESS_ACTION)) map.action_add_key(ACCESS_ACTION, Key::letter('p'));
}

std::vector<Vec2> CalmOverlay::rect_outline(Rect2i r) {
    // The rect's end is exclusive, so the last cell is one less on both axes: position (2, 3) with
    // size (2, 2) ends at cell (3, 4). Each point is the outer tip of a corner cell, 16 sideways
    // or 8 up or down from its grid point, and the first point is repeated to close the line. A
    // 1x1 rect gives the diamond of its single cell.
    const Vec2i first = r.position, last = r.end() - Vec2i(1, 1);
    const Vec2 top = IsoGrid::grid_to_world(first) + Vec2(0, -8);
    return {top, IsoGrid::grid_to_world({last.x, first.y}) + Vec2(16, 0), IsoGrid::grid_to_world(last) + Vec2(0, 8),
            IsoGrid::grid_to_world({first.x, last.y}) + Vec2(-16, 0), top};
}

Color CalmOverlay::calm_color(double calm, double good) {
    // The small tolerance keeps a value that falls just short through float rounding in the high
    // band; the calm texture uses the same margin.
    if (calm >= good - 0.001) return HIGH;
    if (calm >= balance_section("monk_practice").get_float("calm_bad")) return MID;
    return LOW;
}

Color CalmOverlay::clean_color(double cleanliness) {
    const double t = std::clamp(cleanliness / 100.0, 0.0, 1.0);
    // Two blends meet at 50: 25 gives halfway from LOW to MID, 50 gives exactly MID, and 75 gives
    // halfway from MID to HIGH. Values outside 0 to 100 take the end colours.
    return t < 0.5 ? blend(LOW, MID, 2.0 * t) : blend(MID, HIGH, 2.0 * t - 1.0);
}

// The calm a hut must reach to be shown as high: the general threshold, raised to the strictest
// need among the monks who live there. With a threshold of 60 and a resident who needs 75, a calm
// of 70 is not tagged HIGH, though the ground texture, which knows just the general threshold,
// still paints 70 as high. Without a monk manager the threshold stands alone.
double CalmOverlay::need_at(const Building& kuti) const {
    double need = balance_section("monk_practice").get_float("calm_good");
    Node* world = parent();
    if (auto* monks = world ? world->get<MonkManager>("MonkManager") : nullptr)
        for (const MonkRef& m : monks->monks)
            if (m && m->kuti.get() == &kuti) need = std::max(need, MonkProfile::calm_needed(m->profile));
    return need;
}

CalmMap* CalmOverlay::_calm_map() const { return parent() ? parent()->get<CalmMap>(calm_map_path) : nullptr; }
Cleanliness* CalmOverlay::_cleanliness() const {
    // An empty path means there is no cleanliness reading; `_toggle` relies on the null result to
    // leave that mode out.
    return parent() && !cleanliness_path.empty() ? parent()->get<Cleanliness>(cleanliness_path) : nullptr;
}

// Gives null for a mode without a card, before the legends are built, and once the card is gone.
Control* CalmOverlay::legend(const String& for_mode) const {
    for (const auto& [m, l] : _legends)
        if (m == for_mode) return l.get();
    return nullptr;
}

// ---- modes ----------------------------------------------------------------------------------

void CalmOverlay::set_mode(const String& value) {
    mode = value;
    set_visible(!mode.empty());
    if (CanvasItem* t = _tags.get()) t->set_visible(!mode.empty());
    _pending = true;
    // Clearing the cooldown lets the next process call rebuild at once, while a rebuild asked for
    // by an event still waits its turn.
    _cooldown = 0.0;
    // Marks on buildings outlive a redraw, and neither the calm mode nor the off state clears them
    // later, so they are dropped here. When clean is entered they stay until `_redraw` resets
    // them.
    if (mode != CLEAN) _untag_all();
    for (const auto& [m, l] : _legends)
        if (Control* c = l.get()) c->set_visible(m == mode);
    // Sent last, so listeners find the mode, the visibility and the legends already switched.
    if (EventBus* b = bus()) {
        b->calm_overlay_visibility_changed.emit(!mode.empty());
        b->overlay_mode_changed.emit(mode);
    }
}

void CalmOverlay::_toggle() {
    size_t i = 0;
    while (i < MODES.size() && mode != MODES[i]) ++i;
    // The remainder wraps the last entry round to the first. A current mode that is not in the
    // list leaves i at the list's size and starts from the first entry.
    String next = i < MODES.size() ? MODES[(i + 1) % MODES.size()] : MODES[0];
    // Without cleanliness data the clean mode would have nothing to show, so this step turns the
    // overlay off instead.
    if (next == CLEAN && !_cleanliness()) next = "";
    set_mode(next);
}

void CalmOverlay::unhandled_input(const InputEvent& event) {
    const InputMap& map = InputMap::shared();
    if (map.is_action_pressed(event, TOGGLE_ACTION)) {
        _toggle();
    } else if (map.is_action_pressed(event, ACCESS_ACTION)) {
        // From any other mode this switches straight to access; a second press turns the overlay
        // off.
        set_mode(mode == ACCESS ? "" : ACCESS);
    } else {
        // Other events leave before being marked as handled, so they stay available to the rest of
        // the tree.
        return;
    }
    if (SceneTree* t = tree()) t->set_input_as_handled();
}

// ---- life -----------------------------------------------------------------------------------

void CalmOverlay::enter_tree() {
    CanvasItem::enter_tree();
    bind_keys();
    set_process(true);
    set_process_unhandled_input(true);
    // The tags item and the legend layer are children that stay with the overlay when it leaves
    // the tree, so entering again must not build a second set.
    if (!_tags.get()) {
        auto tags = std::make_unique<Tags>(this);
        tags->set_z_as_relative(false);
        tags->set_z_index(Z_TAGS);
        _tags = WeakRef<CanvasItem>(add_child(std::move(tags)));
    }
    if (!_legend_layer.get()) _build_legends();
    if (!_calm_map()) log_error("CalmOverlay: no calm map at \"%s\"; the overlay stays off", calm_map_path.c_str());
    if (EventBus* b = bus()) {
        // The handlers just raise the flag, so a burst of events within one frame costs a single
        // rebuild.
        auto pend = [this] { _pending = true; };
        _connections.push_back(b->calm_changed.connect(this, pend));
        _connections.push_back(b->hour_passed.connect(this, [this](int) { _pending = true; }));
        _connections.push_back(b->monks_changed.connect(this, [this](const Dictionary&) { _pending = true; }));
        _connections.push_back(b->calm_overlay_toggle_requested.connect(this, [this] { _toggle(); }));
    }
    // The tags item may have been created a moment ago, so its visibility is taken from the mode
    // again.
    set_visible(!mode.empty());
    if (CanvasItem* t = _tags.get()) t->set_visible(!mode.empty());
}

void CalmOverlay::exit_tree() {
    // Entering the tree connects everything anew; links left over from the last stay would make
    // each toggle request run twice.
    for (Connection& c : _connections) c.disconnect();
    _connections.clear();
}

void CalmOverlay::process(double delta) {
    // Runs each frame, ahead of the early return, because the limits can move while no rebuild is
    // pending.
    if (!mode.empty() && Touch::is_mobile()) _lift_legends();
    _cooldown -= delta;
    // The pending flag stays up while the cooldown runs, so a change in that time is delayed and
    // not lost.
    if (mode.empty() || !_pending || _cooldown > 0.0) return;
    // The calm map is required for all modes: without it clean and access are switched off too.
    if (!_calm_map()) {
        set_mode("");
        return;
    }
    _pending = false;
    _cooldown = REDRAW_INTERVAL;
    _redraw();
}

void CalmOverlay::_redraw() {
    ++_redraws;
    const Dictionary practice = balance_section("monk_practice");
    // Both thresholds must be read before the texture is rebuilt, since it sorts its cells by
    // them.
    _good = practice.get_float("calm_good", 60.0);
    _bad = practice.get_float("calm_bad", 40.0);
    if (mode == CALM) _rebuild_calm_texture();
    _tag_list.clear();
    if (mode == CLEAN) {
        // Old marks go first, so a building that has left the list since the last rebuild does not
        // keep one.
        _untag_all();
        if (Cleanliness* c = _cleanliness())
            for (Building* b : c->buildings()) {
                _tag_building(b);
                // The text is rounded but the colour uses the exact value: 72.6 reads "73%" and is
                // coloured as 72.6.
                _tag_list.push_back({b, std::to_string(int(std::lround(b->cleanliness()))) + "%",
                                     clean_color(b->cleanliness())});
            }
    } else if (mode == ACCESS) {
        _untag_all();
        // Text tags go to the buildings that lack access; those that have it get an outline in
        // `_draw_tags`.
        for (Building* b : _access_buildings())
            if (!b->has_access()) {
                _tag_building(b);
                _tag_list.push_back({b, TranslationServer::tr("OVERLAY_NO_ACCESS_TAG"), LOW});
            }
    } else if (mode == CALM) {
        if (CalmMap* calm = _calm_map())
            for (Building* k : calm->kutis()) {
                const double v = calm->kuti_calm(*k);
                _tag_list.push_back({k, std::to_string(int(std::lround(v))), calm_color(v, need_at(*k))});
            }
    }
    queue_redraw();
    if (CanvasItem* t = _tags.get()) t->queue_redraw();
}

void CalmOverlay::_rebuild_calm_texture() {
    CalmMap* calm = _calm_map();
    if (!calm) return;
    const Vec2i size = IsoGrid::map_size();
    const std::vector<double>& values = calm->calm_values();
    // An image needs at least one pixel each way, even when the map size is zero.
    Image img(std::max(1, size.x), std::max(1, size.y));
    // The middle band is about a third as opaque as the two ends, so the ground shows through it
    // more.
    const Color high = HIGH.with_alpha(140 / 255.0f), mid = MID.with_alpha(46 / 255.0f), low = LOW.with_alpha(140 / 255.0f);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            // Values are stored row by row: on a map 10 cells wide, cell (3, 2) is entry 23.
            const size_t i = size_t(y) * size_t(size.x) + size_t(x);
            if (i >= values.size()) {
                img.set_pixel(x, y, Color(0, 0, 0, 0));  // a short list draws only the cells it covers
                continue;
            }
            const double v = values[i];
            img.set_pixel(x, y, v >= _good - 0.001 ? high : (v >= _bad ? mid : low));
        }
    // The texture is updated in place while the map keeps its size; a new size needs a new
    // texture. Nearest filtering keeps the edges between cells sharp, as each pixel stands for one
    // cell.
    if (!_calm_texture || _texture_size != size) {
        _calm_texture = Texture::from_image(img, TextureFilter::NEAREST);
        _texture_size = size;
    } else {
        _calm_texture->update(img);
    }
}

void CalmOverlay::_untag_all() {
    // The references are weak, so a building removed since it was tagged is skipped.
    for (WeakRef<Building>& w : _tagged)
        if (Building* b = w.get()) b->set_map_tag(false);
    _tagged.clear();
}

void CalmOverlay::_tag_building(Building* b) {
    b->set_map_tag(true);
    _tagged.push_back(WeakRef<Building>(b));
}

std::vector<Building*> CalmOverlay::_access_buildings() const {
    std::vector<Building*> out;
    Node* registry = parent() ? parent()->get_node("Entities/Buildings") : nullptr;
    if (!registry) return out;
    for (Node* c : registry->children())
        if (auto* b = dynamic_cast<Building*>(c))
            if (b->needs_access() && !b->definition().has("art_set")) out.push_back(b);
    return out;
}

// ---- drawing --------------------------------------------------------------------------------

void CalmOverlay::draw(Canvas& canvas) {
    if (mode == CALM && _calm_texture) {
        const float w = float(_texture_size.x), h = float(_texture_size.y);
        // Maps a cell corner to the ground. The -8 moves from the middle of cell (0, 0) to its top
        // tip: at(0, 0) is (0, -8) and at(1, 1) is (0, 8), the bottom tip of the same cell. The
        // whole map is therefore one textured quad, and its corners must agree with the offsets in
        // `rect_outline`.
        auto at = [](float u, float v) { return Vec2(16.0f * (u - v), 8.0f * (u + v) - 8.0f); };
        canvas.draw_colored_polygon({at(0, 0), at(w, 0), at(w, h), at(0, h)}, Color(1, 1, 1, 1),
                                    {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}, _calm_texture);
    } else if (mode == CLEAN) {
        for (const Tag& t : _tag_list)
            for (const Vec2i& c : t.building->cells()) canvas.draw_colored_polygon(cell_diamond(c), t.colour.with_alpha(ALPHA));
    } else if (mode == ACCESS) {
        // The ways and gates lie on the ground, under the buildings; outlines and tags above.
        if (auto* roads = parent() ? parent()->get<RoadMap>("RoadMap") : nullptr) {
            for (const Vec2i& c : roads->temple_ways()) canvas.draw_colored_polygon(cell_diamond(c), HIGH.with_alpha(WAY_ALPHA));
            std::vector<Vec2i> gates;
            // NO_CELL means that there is no main gate. The bounds check below covers both this
            // gate and the side gates.
            if (roads->gate != IsoGrid::NO_CELL) gates.push_back(roads->gate);
            const Array side = roads->side_gate_list();
            for (size_t i = 0; i < side.size(); ++i) gates.push_back(side.at(i).as_cell());
            for (const Vec2i& g : gates)
                if (IsoGrid::is_in_bounds(g)) canvas.draw_colored_polygon(cell_diamond(g), MID.with_alpha(GATE_ALPHA));
        }
    }
}

void CalmOverlay::_draw_tags(Canvas& canvas) {
    if (mode == CALM) {
        if (CalmMap* calm = _calm_map())
            for (const Rect2i& r : calm->noise_rings()) canvas.draw_polyline(rect_outline(r), LOW.with_alpha(RING_ALPHA), 1.0f);
    } else if (mode == ACCESS) {
        // Access is asked for live here, while the text tags date from the last rebuild.
        for (Building* b : _access_buildings())
            if (b->has_access()) canvas.draw_polyline(rect_outline(Rect2i(b->anchor(), b->size())), HIGH, 1.0f);
    }
    // Tags come after rings and outlines, so their text lies on top of them.
    for (const Tag& t : _tag_list)
        if (t.building && _tags.get()) _tag(canvas, *t.building, t.text, t.colour);
}

void CalmOverlay::_tag(Canvas& canvas, Building& b, const String& text, Color colour) {
    const std::vector<Vec2i> cells = b.cells();
    // The bounds below start from the first cell, so an empty list has to leave here.
    if (cells.empty()) return;
    Vec2i lo = cells[0], hi = cells[0];
    for (const Vec2i& c : cells) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    // `hi` is the last cell itself, hence the added one: cells (2, 3) to (4, 3) give a size of (3,
    // 1). A building that is not a rectangle is outlined by its bounding rectangle.
    const std::vector<Vec2> outline = rect_outline(Rect2i(lo, hi - lo + Vec2i(1, 1)));
    // The wide line goes first and the narrow one over it, which leaves a rim of one pixel on each
    // side.
    canvas.draw_polyline(outline, TAG_TEXT, 3.0f);
    canvas.draw_polyline(outline, colour, 1.0f);
    const auto font = FontLibrary::body();
    if (!font) return;
    const Vec2 size = font->string_size(text, float(TAG_FONT_SIZE));
    // The roof point is in global coordinates and drawing is local to the item, so the overlay's
    // own position is taken off.
    const Vec2 roof = b.roof_point() - global_position();
    // Rounding puts the box on whole pixels. It is 6 wider than the text, which starts 3 in, so
    // the margins left and right are about equal. The larger rect drawn first becomes a border of
    // one pixel.
    const Rect2 box(Vec2(roof.x - size.x / 2 - TAG_GAP, roof.y - size.y - TAG_GAP).round(),
                    Vec2(size.x + 6.0f, size.y).round());
    canvas.draw_rect(Rect2(box.position - Vec2(1, 1), box.size + Vec2(2, 2)), TAG_TEXT);
    canvas.draw_rect(box, colour);
    canvas.draw_string(*font, Vec2(box.position.x + 3.0f, box.position.y), text, float(TAG_FONT_SIZE), TAG_TEXT);
}

// ---- legends --------------------------------------------------------------------------------

void CalmOverlay::_build_legends() {
    auto layer = std::make_unique<CanvasLayer>("OverlayLegends", LEGEND_LAYER);
    auto* root = layer->add_child(std::make_unique<Control>("LegendArea"));
    root->set_anchors_preset(LayoutPreset::FULL_RECT);
    // This area fills the whole screen and would otherwise catch mouse input meant for the map.
    root->set_mouse_filter(MouseFilter::IGNORE);
    // Moving the layer hands over ownership without moving the object, so `root` stays valid for
    // the cards added below.
    _legend_layer = WeakRef<CanvasLayer>(add_child(std::move(layer)));

    const Dictionary practice = balance_section("monk_practice"), calm = balance_section("calm"),
                     clean = balance_section("cleanliness");
    // The cast cuts off fractions, so a threshold of 59.5 is written as 59. The numbers are read
    // once, when the cards are built.
    const long good = long(practice.get_float("calm_good")), bad = long(practice.get_float("calm_bad"));
    const long above = long(clean.get_float("clean_bonus_above")), dirty = long(clean.get_float("dirty_below"));
    // With a swatch, the colour fills the square and the text is in ink; without one, the colour
    // is that of the text.
    struct Row {
        bool swatch;
        Color colour;
        String text;
    };
    auto panel = [&](const char* name, const String& for_mode, const char* title, const std::vector<Row>& rows) {
        // A light paper card keeps the rows readable over any part of the map.
        auto card = std::make_unique<PanelContainer>(name);
        auto look = std::make_shared<StyleBoxFlat>(Palette::PAPER.with_alpha(0.86f));
        look->set_corner_radius_all(3.0f);
        look->set_content_margin_all(4.0f);
        card->add_theme_stylebox_override("panel", look);
        card->set_mouse_filter(MouseFilter::IGNORE);
        auto* box = card->add_child(std::make_unique<VBoxContainer>("Rows"));
        box->set_separation(1);
        box->set_mouse_filter(MouseFilter::IGNORE);
        auto* head = box->add_child(std::make_unique<Label>("Title", TranslationServer::tr(title)));
        head->add_theme_color_override("font_color", Palette::HEAD);
        head->add_theme_font_size_override("font_size", LEGEND_TITLE_SIZE);
        for (const Row& r : rows) {
            auto line = std::make_unique<HBoxContainer>();
            line->set_separation(4);
            line->set_mouse_filter(MouseFilter::IGNORE);
            if (r.swatch) {
                auto* sw = line->add_child(std::make_unique<ColorRect>("Swatch", r.colour));
                sw->set_custom_minimum_size(SWATCH);
                sw->set_v_size_flags(SizeFlags::SHRINK_CENTER);
                sw->set_mouse_filter(MouseFilter::IGNORE);
            }
            auto* text = line->add_child(std::make_unique<Label>("Text", r.text));
            text->add_theme_color_override("font_color", r.swatch ? Palette::INK : r.colour);
            text->add_theme_font_size_override("font_size", LEGEND_TEXT_SIZE);
            box->add_child(std::move(line));
        }
        // Both vertical anchors sit at the bottom edge with equal offsets, so the card starts with
        // no height and grows upwards with its content. `_lift_legends` relies on this: moving
        // both offsets together moves the card's lower edge.
        card->set_anchor(Side::LEFT, 0.0f);
        card->set_anchor(Side::RIGHT, 0.0f);
        card->set_anchor(Side::TOP, 1.0f);
        card->set_anchor(Side::BOTTOM, 1.0f);
        card->set_v_grow(GrowDirection::BEGIN);
        card->set_offset(Side::LEFT, LEGEND_MARGIN.x);
        card->set_offset(Side::RIGHT, LEGEND_MARGIN.x);
        card->set_offset(Side::TOP, -LEGEND_MARGIN.y);
        card->set_offset(Side::BOTTOM, -LEGEND_MARGIN.y);
        // Cards start hidden; `set_mode` shows the one whose mode matches.
        card->hide();
        _legends.push_back({for_mode, WeakRef<Control>(root->add_child(std::move(card)))});
    };
    using TS = TranslationServer;
    // The middle row ends one below the good threshold: with 60 and 40 the rows give 60, then 40
    // to 59, then 40 as the limit of the low band.
    panel("CalmLegend", CALM, "OVERLAY_CALM",
          {{true, HIGH, fill(TS::tr("CALM_LEGEND_GOOD"), "good", good)},
           {true, MID, fill(fill(TS::tr("CALM_LEGEND_NORMAL"), "bad", bad), "below", good - 1)},
           {true, LOW, fill(TS::tr("CALM_LEGEND_BAD"), "bad", bad)},
           {false, Palette::INK,
            fill(fill(fill(TS::tr("CALM_LEGEND_QUIET"), "each", long(calm.get_float("quiet_each"))), "range",
                      long(calm.get_float("quiet_range"))),
                 "max", long(calm.get_float("quiet_max")))},
           {false, Palette::BAD, TS::tr("CALM_LEGEND_NOISE")}});
    // Each swatch takes the colour at the middle of its band: limits of 80 and 40 give the colours
    // for 90, 60 and 20.
    panel("CleanLegend", CLEAN, "OVERLAY_CLEAN",
          {{true, clean_color((above + 100) / 2.0), fill(TS::tr("CLEAN_LEGEND_GOOD"), "above", above)},
           {true, clean_color((dirty + above) / 2.0),
            fill(fill(TS::tr("CLEAN_LEGEND_NORMAL"), "dirty", dirty), "below", above - 1)},
           {true, clean_color(dirty / 2.0), fill(TS::tr("CLEAN_LEGEND_BAD"), "dirty", dirty)},
           {false, Palette::INK, TS::tr("CLEAN_LEGEND_NOTE")}});
    panel("AccessLegend", ACCESS, "OVERLAY_ACCESS",
          {{true, HIGH, TS::tr("ACCESS_LEGEND_WAY")},
           {true, MID, TS::tr("ACCESS_LEGEND_GATE")},
           {true, LOW, TS::tr("ACCESS_LEGEND_NONE")}});
}

// Keeps the legend cards above whatever reports a limit on their lower edge. Limits are held
// weakly, and expired ones are erased on the way; erasing already yields the next entry, so that
// branch must not advance again.
void CalmOverlay::_lift_legends() {
    bool any = false;
    float limit = 0.0f;
    for (auto it = _limits.begin(); it != _limits.end();) {
        auto l = it->lock();
        if (!l) {
            it = _limits.erase(it);
            continue;
        }
        float y;
        if (l->top_limit(y)) {
            // Screen y grows downwards, so the smallest value is the strictest limit.
            limit = any ? std::min(limit, y) : y;
            any = true;
        }
        ++it;
    }
    if (!any) return;
    // Never lower than the normal place.
    for (const auto& [m, w] : _legends)
        if (Control* c = w.get()) {
            const Control* area = dynamic_cast<const Control*>(c->parent());
            const float h = area ? area->size().y : 0.0f;
            // With an area 360 high, a margin of 8 and a limit of 300, the lower edge goes to 294
            // and the offset is -66, because offsets count from the bottom anchor. A limit of 400
            // gives 352 and the normal offset of -8.
            const float bottom = std::min(limit - 6.0f, h - LEGEND_MARGIN.y);
            c->set_offset(Side::BOTTOM, bottom - h);
            c->set_offset(Side::TOP, bottom - h);
            _lifted = bottom;
        }
}

}  // namespace jv
