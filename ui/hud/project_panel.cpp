/*
 * Shows the build queue as one row per project, with a picture, name, bar, status and two arrows.
 * A queue announcement reaches on_queue, which rebuilds the rows only if the list of ids differs
 * and then writes the changing values into them by index. _shown_project_ids and _project_rows are
 * renewed together in _rebuild and follow the queue's order. An arrow press only emits a request;
 * the rows move when a queue in a new order is announced.
 */
#include "ui/hud/project_panel.hpp"

#include <cmath>

#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }

Button* arrow(Control* row, const char* name, const char* text) {
    auto* b = row->make_child<Button>(name, text);
    b->set_flat(true);
    b->set_focus_mode(FocusMode::NONE);
    b->add_theme_font_size_override("font_size", ProjectPanel::ARROW_FONT);
    // Arrows are hidden by opacity, not by visibility, so showing them leaves the row's layout
    // alone. They start clear until update_arrows shows them.
    b->set_modulate(Color(1, 1, 1, 0));
    return b;
}

}  // namespace

// The short text stands in the row itself. Any status but these two, "ok" included, gets the
// general text.
const char* ProjectPanel::short_key(const String& status) {
    if (status == "no_builders") return "QUEUE_NO_BUILDERS_SHORT";
    if (status == "no_access") return "QUEUE_NO_ACCESS_SHORT";
    return "QUEUE_SHORT";
}

// The tooltip's text. It tells the same statuses apart as short_key, so a new status needs a line
// in both.
const char* ProjectPanel::long_key(const String& status) {
    if (status == "no_builders") return "QUEUE_NO_BUILDERS";
    if (status == "no_access") return "QUEUE_NO_ACCESS";
    return "QUEUE_ROW";
}

ProjectPanel::ProjectPanel() : PanelContainer("ProjectPanel") {
    set_visible(false);
    set_mouse_filter(MouseFilter::IGNORE);
    auto* col = make_child<VBoxContainer>("ProjectColumn");
    col->set_separation(2);
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto* title = col->make_child<Label>("ProjectTitle", tr("QUEUE_TITLE"));
    Fonts::as_heading(title);
    title->add_theme_font_size_override("font_size", Fonts::TEXT);
    title->add_theme_color_override("font_color", Palette::HEAD);
    title->set_mouse_filter(MouseFilter::IGNORE);
    _box = col->make_child<VBoxContainer>("ProjectBox");
    _box->set_separation(3);
    _box->set_mouse_filter(MouseFilter::IGNORE);
}

void ProjectPanel::ready() {
    if (EventBus* b = bus())
        _links.push_back(b->build_queue_changed.connect(this, [this](const Array& p) { on_queue(p); }));
}

void ProjectPanel::on_queue(const Array& projects) {
    std::vector<int64_t> ids;
    ids.reserve(projects.size());
    // An entry without a usable id counts as -1 and keeps its place, so ids and projects share
    // their indices.
    for (size_t i = 0; i < projects.size(); ++i) ids.push_back(projects[i].as_dict().get("id", -1).as_int(-1));
    // Order counts: going from 3, 5 to 5, 3 rebuilds, while a change of progress or status alone
    // keeps the widgets.
    if (ids != _shown_project_ids) _rebuild(projects, ids);
    for (size_t i = 0; i < projects.size() && i < _project_rows.size(); ++i) _update(_project_rows[i], projects[i].as_dict());
}

void ProjectPanel::_rebuild(const Array& projects, const std::vector<int64_t>& ids) {
    ++_rebuilds;
    _shown_project_ids = ids;
    // A queue arrow may be the button whose press led here: its row is freed at the end of the frame.
    PanelWidgets::retire_children(_box);
    // The old entries point to widgets about to be freed, so they go before anything can update
    // them.
    _project_rows.clear();
    set_visible(!ids.empty());
    fit_requested.emit();
    const DataDB* db = data();
    for (size_t i = 0; i < projects.size(); ++i) {
        const Dictionary entry = projects[i].as_dict();
        const int64_t id = ids[i];
        const String building = entry.get("building_id", "").as_string("");
        Row r;
        auto* row = _box->make_child<HBoxContainer>("ProjectRow");
        row->set_separation(3);
        row->set_mouse_filter(MouseFilter::PASS);
        TipText::attach(row);
        r.row = row;
        auto* symbol = row->make_child<TextureRect>("Symbol");
        symbol->set_custom_minimum_size(SYMBOL_SIZE);
        symbol->set_expand(true);
        symbol->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        symbol->set_mouse_filter(MouseFilter::IGNORE);
        symbol->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        // An upgrade shows the common upgrade picture instead of its building's own.
        const String name = entry.get("upgrade", false).as_bool(false) ? String("upgrade") : building;
        // Without a known picture the texture stays unset, but the least size still holds the
        // room, so the names line up.
        if (ResourceIcon::is_picture_name(name)) symbol->set_texture(ResourceIcon::symbol(name));
        symbol->set_self_modulate(Palette::SYMBOL_TINT);
        // Without the database the building's id stands in for its name.
        Label* label = row->add_child(
            PanelWidgets::row_label(db ? db->building_short_name(building) : building, ROW_NAME_WIDTH - 19.0f));
        label->set_name("ProjectName");
        label->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        // Starts at 0; on_queue calls _update right after the rebuild and sets the real value.
        r.bar = row->add_child(std::make_unique<ThinBar>(0.0, Palette::GOOD, PROJECT_BAR_SIZE));
        r.status = row->make_child<Label>("ProjectStatus");
        Fonts::as_bold(r.status);
        r.status->add_theme_font_size_override("font_size", Fonts::TEXT);
        r.status->set_mouse_filter(MouseFilter::IGNORE);
        r.status->set_h_size_flags(SizeFlags::EXPAND_FILL);
        r.up = arrow(row, "Earlier", "\xE2\x96\xB2");
        r.down = arrow(row, "Later", "\xE2\x96\xBC");
        // The first project cannot go earlier nor the last one later; a lone project has both
        // arrows disabled.
        r.up->set_disabled(i == 0);
        r.down->set_disabled(i + 1 == projects.size());
        // Captures the id by value and nothing else, so the handler depends neither on the local
        // `r` nor on the row's index. -1 asks for one place earlier, 1 for one place later.
        r.up->pressed.connect([id] {
            if (EventBus* b = bus()) b->build_priority_requested.emit(id, -1);
        });
        r.down->pressed.connect([id] {
            if (EventBus* b = bus()) b->build_priority_requested.emit(id, 1);
        });
        // Copies only pointers; the widgets themselves belong to _box.
        _project_rows.push_back(r);
    }
}

void ProjectPanel::_update(Row& row, const Dictionary& entry) {
    const Variant p = entry.get("progress", Variant());
    // A missing, non-numeric or non-finite progress reads 0, and the rest is held to 0…1.
    const double progress = p.is_number() && std::isfinite(p.as_float()) ? std::clamp(p.as_float(), 0.0, 1.0) : 0.0;
    const String status = entry.get("status", "ok").as_string("ok");
    const int64_t days = entry.get("days", -1).as_int(-1);
    // Rounded down, so 0.996 reads 99 and 100 appears only at full progress. An entry without days
    // passes -1.
    const std::vector<std::pair<String, Variant>> values{{"percent", int64_t(std::floor(progress * 100.0))},
                                                         {"days", days}};
    row.bar->set_value(progress);
    const String shown = TranslationServer::format(tr(short_key(status)), values);
    // The text is set only when it differs, since announcements can repeat the same values; the
    // tooltip below is treated the same way.
    if (row.status->text() != shown) row.status->set_text(shown);
    // Any status other than "ok" is coloured as bad, even one that short_key gives the general
    // text.
    row.status->add_theme_color_override("font_color", status == "ok" ? Palette::INK : Palette::BAD);
    // Three lines: the heading with the project's name, the long status text and the queue's
    // title.
    const String tip = tr("BUILDING_NOW_TITLE") + ": " + entry.get("name", "").as_string("") + "\n" +
                       TranslationServer::format(tr(long_key(status)), values) + "\n" + tr("QUEUE_TITLE");
    if (row.row->tooltip_text() != tip) row.row->set_tooltip_text(tip);
}

// On touch every row shows its arrows, as there is no pointer to hover with. Otherwise only a row
// under a known pointer does.
void ProjectPanel::update_arrows(bool touch, Vec2 pointer_screen, bool pointer_known) {
    for (Row& r : _project_rows) {
        bool on = touch;
        if (!on && pointer_known && r.row->is_visible_in_tree()) {
            const Vec2 local = r.row->screen_to_local(pointer_screen);
            // The left and top edges belong to the row, the right and bottom ones do not, so a
            // point at y equal to the height is already outside.
            on = local.x >= 0 && local.y >= 0 && local.x < r.row->size().x && local.y < r.row->size().y;
        }
        const float a = on ? 1.0f : 0.0f;
        // Both arrows of a row are changed together, so the upper one's opacity speaks for both.
        // It is exactly 0 or 1, which makes the plain comparison enough.
        if (r.up->modulate().a != a) {
            r.up->set_modulate(Color(1, 1, 1, a));
            r.down->set_modulate(Color(1, 1, 1, a));
        }
    }
}

}  // namespace jv
