// The inspector's building view: its place in the construction queue or what it is for, how full
// it is, the funerals it hosts, its stages, its level and upgrade, and the move and demolish
// buttons. Rebuilt from scratch on every refresh; only the demolish confirmation is kept.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "buildings/building.hpp"
#include "buildings/building_registry.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/separator.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/temple_boys.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/tools/build_menu.hpp"
#include "ui/tools/placement_controller.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }
String fmt(const String& key, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(tr(key), values);
}
// Builds translation keys from ids and result codes, so a reason "era" becomes the "ERA" in
// "UPGRADE_NO_ERA". It works byte by byte; the cast to unsigned char is needed because
// std::toupper is undefined for negative values, which a plain char can hold.
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A definition key of the wrong type leaves its block out, told once per building kind and key.
bool wrong_type(const Dictionary& def, const char* key, bool ok, const String& id) {
    // A missing key is not a wrong type: it gives false here, so callers must settle for
    // themselves what absence means. True means the key is there but unusable, and the caller
    // drops its lines.
    if (!def.has(key) || ok) return false;
    static std::set<String> told;
    // insert().second is true only the first time a kind and key pair goes in. The view is rebuilt
    // several times a second, so without the set one bad definition would fill the log.
    if (told.insert(id + "/" + key).second)
        log_warning("Inspector: \"%s\" of building \"%s\" has the wrong type; its lines are left out", key, id.c_str());
    return true;
}

// Used when the balance data names no hall under funeral.temple.building_id.
const char* DEFAULT_FUNERAL_HALL = "sala_suat";

}  // namespace

// Sets the title, then lets each block append its lines below the last, so the order of the calls
// is the order on the panel. The blocks decide for themselves whether they apply and add nothing
// when they don't. Without the data service the raw id serves as title.
void Inspector::_show_building(Building& building) {
    const String& id = building.building_id();
    const DataDB* db = data();
    _title->set_text(db ? db->building_name(id) : id);
    const Dictionary def = building_definition_or_empty(id);
    // The queue list decides between progress and description, not is_complete(). The queue block
    // searches the same list again and counts on finding the building, so it must only be called
    // behind this test.
    if (std::find(_queue_ids.begin(), _queue_ids.end(), int64_t(building.object_id())) != _queue_ids.end())
        _building_queue_block(building);
    else {
        // The bonus is a fraction and the text wants whole percent: 0.15 is shown as 15. It is
        // handed to every description, whichever building is selected.
        const double bonus = balance_section("kitchen").get_float("host_faith_bonus", 0.0);
        Label* desc = _line(fmt("DESC_" + id, {{"pct", int64_t(std::llround(bonus * 100.0))}}), Palette::MUTED, true);
        desc->set_name("Description");
        // The build dock supplies the tooltip so that both places tell the same. If the dock isn't
        // found the cast gives null and the description simply has no tooltip.
        if (auto* dock = dynamic_cast<BuildMenu*>(_world_node(BuildMenu::NODE_NAME)))
            desc->set_tooltip_text(dock->tooltip_for(id));
    }
    // Tested apart from the queue, so a building that is both complete and in the queue list gets
    // its progress and its use.
    if (building.is_complete()) _building_use_block(building, def);
    _building_funeral_block(building);
    _building_stage_block(building, def);
    _building_level_block(building, def);
    _building_actions(building);
}

// Shows progress, any hold-up and the place in the queue, all from the kept broadcasts `_projects`
// and `_queue_ids` and not from the building itself. The building must be in `_queue_ids`.
void Inspector::_building_queue_block(Building& building) {
    const int64_t iid = int64_t(building.object_id());
    // An id with no kept entry gets an empty one here, which the defaults below turn into progress
    // 0, status "ok" and -1 days.
    const Dictionary& entry = _projects[iid];
    const Variant p = entry.get("progress", Variant());
    // A missing, non-numeric or non-finite progress counts as 0. The finite test has to come
    // before the clamp, because std::clamp doesn't turn a NaN into a usable number and the later
    // conversion to an integer would be undefined.
    const double progress = p.is_number() && std::isfinite(p.as_float()) ? std::clamp(p.as_float(), 0.0, 1.0) : 0.0;
    const String status = entry.get("status", "ok").as_string("ok");
    // Rounded down so that 100 percent shows only when progress has reached 1: 0.999 gives 99. The
    // bold figure further down uses the same rounding, so the row and its tooltip agree.
    const std::vector<std::pair<String, Variant>> values{{"percent", int64_t(std::floor(progress * 100.0))},
                                                         {"days", entry.get("days", -1).as_int(-1)}};
    // Only the two hold-ups have their own text; any other status, even an unknown one, reads as
    // an ordinary queue row.
    const char* tip_key = status == "no_builders" ? "QUEUE_NO_BUILDERS" : status == "no_access" ? "QUEUE_NO_ACCESS" : "QUEUE_ROW";
    const String tip = fmt(tip_key, values);
    auto* row = _lines->make_child<HBoxContainer>("Progress");
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::PASS);
    row->set_tooltip_text(tip);
    Control* bar = _bar(progress, Palette::GOOD, row);
    bar->set_h_size_flags(SizeFlags::EXPAND_FILL);
    char pct[16];
    std::snprintf(pct, sizeof pct, "%d%%", int(std::floor(progress * 100.0)));
    Label* figure = _label(pct, Palette::INK, row);
    Fonts::as_bold(figure);
    // The hold-up also gets a visible red line in a short wording, with the full text kept as its
    // tooltip.
    if (status == "no_builders" || status == "no_access") {
        Label* line = _line(fmt(status == "no_builders" ? "QUEUE_NO_BUILDERS_SHORT" : "QUEUE_NO_ACCESS_SHORT", values),
                            Palette::BAD, true);
        line->set_name("QueueStatus");
        line->set_tooltip_text(tip);
    }
    const auto at = std::find(_queue_ids.begin(), _queue_ids.end(), iid);
    // Counts from 0 and is shown from 1. The second of three buildings reads n = 2, of = 3 with
    // both arrows live; the first can't go earlier, the last can't go later, and a lone building
    // has both arrows disabled.
    const int place = int(at - _queue_ids.begin());
    const int of = int(_queue_ids.size());
    auto* place_row = _lines->make_child<HBoxContainer>("QueuePlace");
    place_row->set_separation(2);
    place_row->set_mouse_filter(MouseFilter::IGNORE);
    Label* where = _label(fmt("INSPECT_QUEUE_PLACE", {{"n", int64_t(place + 1)}, {"of", int64_t(of)}}), Palette::MUTED,
                          place_row);
    where->set_h_size_flags(SizeFlags::EXPAND_FILL);
    // The arrows capture the id alone, so a press doesn't touch the building object. They only
    // send a request, -1 for earlier and 1 for later, and don't reorder `_queue_ids` themselves.
    Button* up = _small_button("\xE2\x96\xB2", place == 0, [iid] {
        if (EventBus* b = bus()) b->build_priority_requested.emit(iid, -1);
    }, place_row);
    up->set_name("Earlier");
    Button* down = _small_button("\xE2\x96\xBC", place + 1 >= of, [iid] {
        if (EventBus* b = bus()) b->build_priority_requested.emit(iid, 1);
    }, place_row);
    down->set_name("Later");
}

// Shows how full the building is: visitors, monks and temple boys, each row only if the building
// has that kind of room. The caller runs it for complete buildings only.
void Inspector::_building_use_block(Building& building, const Dictionary& def) {
    const String& id = building.building_id();
    const int capacity = building.capacity();
    // An absent key yields an empty Variant, which is no number either. That is why the two lines
    // below ask has() first and only then report a wrong type.
    const bool monks_ok = def.get("capacity_monks", Variant()).is_number();
    const bool boys_ok = def.get("capacity_boys", Variant()).is_number();
    const bool has_monks = def.has("capacity_monks") && !wrong_type(def, "capacity_monks", monks_ok, id);
    const bool has_boys = def.has("capacity_boys") && !wrong_type(def, "capacity_boys", boys_ok, id);
    // Leaves before the heading is written, so a building with no room of any kind doesn't get an
    // empty section.
    if (capacity <= 0 && !has_monks && !has_boys) return;
    _section(tr("INSPECT_SECTION_USE"));
    if (capacity > 0) _count_row("users", tr("INSPECT_ROW_USERS"), building.visitors(), capacity);
    if (has_monks) {
        // Counted afresh by comparing each monk's `kuti` with this building's address; null
        // entries add nothing. Without the monk manager the row still appears, with 0 monks.
        int monks = 0;
        if (auto* mm = dynamic_cast<MonkManager*>(_world_node(MonkManager::NODE_NAME)))
            for (const MonkRef& m : mm->monks) monks += m && m->kuti.get() == &building;
        _count_row("monks", tr("INSPECT_ROW_MONKS"), monks, int(def.get_int("capacity_monks", 0)));
    }
    if (has_boys) {
        // Counted like the monks, through `house`. The limit is asked from the building this time,
        // so in this block the definition's "capacity_boys" decides only whether the row is shown.
        int boys = 0;
        if (auto* tb = dynamic_cast<TempleBoys*>(_world_node(TempleBoys::NODE_NAME)))
            for (const BoyRef& b : tb->boys) boys += b && b->house.get() == &building;
        _count_row("boys", tr("INSPECT_ROW_BOYS"), boys, building.capacity_boys());
    }
    // The week's figures belong to the visitors row and so depend on the same capacity. One
    // visitor turned away is enough to colour the line red.
    if (capacity > 0) {
        const Building::UsageWeek week = building.usage_week();
        Label* l = _line(fmt("INSPECT_USAGE_WEEK", {{"full", int64_t(week.full_days)}, {"turned", int64_t(week.turned_away)}}),
                         week.turned_away > 0 ? Palette::BAD : Palette::MUTED, true);
        l->set_name("UsageWeek");
        l->add_theme_font_size_override("font_size", Fonts::CAPTION);
    }
}

std::vector<Inspector::FuneralLine> Inspector::_funerals_in(Node* system, const Building& building) const {
    // Wired to the funeral system's `funerals` once it lands: for each record whose `sala` is this
    // building (skipping one whose hall is gone), the village's name, `nights_total`,
    // `nights_left` and the number of `monks`.
    (void)system;
    (void)building;
    return {};
}

// Applies to a complete building of the one kind that the balance data names as funeral hall, and
// only while a node "FuneralSystem" exists. It lists the running funerals, then says whether there
// is room for another.
void Inspector::_building_funeral_block(Building& building) {
    Node* system = _world_node("FuneralSystem");
    if (!system || !building.is_complete()) return;
    const String hall = balance_section("funeral").get_dict("temple").get_string("building_id", DEFAULT_FUNERAL_HALL);
    if (building.building_id() != hall) return;
    _section(tr("INSPECT_SECTION_FUNERAL"));
    const std::vector<FuneralLine> running = _funerals_in(system, building);
    for (const FuneralLine& f : running) {
        // Raised to at least 1, the same floor that funeral_night() is declared with, so the line
        // can't read as night 1 of 0.
        const int total = std::max(f.nights_total, 1);
        _line(fmt("INSPECT_FUNERAL_NOW", {{"village", f.village},
                                          {"night", int64_t(funeral_night(f.nights_total, f.nights_left))},
                                          {"nights", int64_t(total)},
                                          {"monks", int64_t(f.monks)}}),
              Palette::INK, true);
    }
    // A hall counts as holding at least one funeral, whatever the building reports.
    const int at_once = std::max(building.funerals_at_once(), 1);
    const int held = int(running.size());
    // A missing road outranks free room, since only one of the two lines is shown. With a road and
    // all places taken there is no line. With room, a single-funeral hall gets the plain text and
    // a larger one the numbers, such as 1 held of 3.
    if (!building.has_access()) {
        _line(tr("INSPECT_FUNERAL_NO_ROAD"), Palette::BAD, true)->set_name("FuneralNoRoad");
    } else if (held < at_once) {
        Label* l = at_once == 1 ? _line(tr("INSPECT_FUNERAL_FREE"), Palette::GOOD, true)
                                : _line(fmt("INSPECT_FUNERAL_FREE_OF", {{"held", int64_t(held)}, {"of", int64_t(at_once)}}),
                                        Palette::GOOD, true);
        l->set_name("FuneralFree");
    }
}

// For buildings raised in stages: the facing, the last stage built, and a button for the next one.
// A definition without "stages", or with an empty list, gives no lines.
void Inspector::_building_stage_block(Building& building, const Dictionary& def) {
    auto* registry = dynamic_cast<BuildingRegistry*>(_world_node("Entities/Buildings"));
    const String& id = building.building_id();
    if (!registry || !def.has("stages")) return;
    if (wrong_type(def, "stages", def.get("stages", Variant()).is_array(), id)) return;
    const int count = int(def.get_array("stages").size());
    if (count == 0) return;
    // Comes before the fully_built() return on purpose of order: the facing stays on view once the
    // last stage stands, while the stage lines below go away.
    if (def.get_bool("blessed_facing", false)) {
        const String blessing = BuildingRegistry::facing_blessing(id, building.anchor(), building.facing());
        Label* l = blessing.empty() ? _line(tr("FACING_NONE"), Palette::MUTED, true)
                                    : _line(tr(String("FACING_") + upper(blessing)), Palette::GOOD, true);
        l->set_name("Facing");
    }
    if (building.fully_built()) return;
    // The stage's number is appended to this, counting from 1: for "sala_suat" the first stage is
    // looked up as "STAGE_SALA_SUAT_1".
    const String stage_key = "STAGE_" + upper(id) + "_";
    const int built = building.stage_built();
    Label* stage = built >= 1 ? _line(fmt("INSPECT_STAGE", {{"n", int64_t(built)},
                                                            {"of", int64_t(count)},
                                                            {"stage", tr(stage_key + std::to_string(built))}}),
                                      Palette::INK, true)
                              : _line(tr("INSPECT_STAGE_NONE"), Palette::MUTED, true);
    stage->set_name("Stage");
    // An empty answer means the stage can be ordered. "building" and "done" leave no button at
    // all; any other answer keeps the button, disabled, and is spelled out in the line below it.
    const String check = registry->stage_check(building);
    if (check == "building" || check == "done") return;
    // Counted from the stages paid for, not from those built, because the two are kept apart: with
    // two paid the button offers stage 3, even if only one is standing.
    const int next = building.stages_paid + 1;
    Building* target = &building;
    Button* b = _small_button(fmt("INSPECT_NEXT_STAGE", {{"n", int64_t(next)},
                                                         {"stage", tr(stage_key + std::to_string(next))},
                                                         {"cost", int64_t(std::llround(BuildingRegistry::next_stage_cost(building)))}}),
                              !check.empty(), [this, registry, target] {
        registry->build_next_stage(target);
        _show();
    });
    b->set_name("NextStage");
    b->set_tooltip_text(tr("INSPECT_NEXT_STAGE_TIP"));
    if (!check.empty()) _line(tr(String("UPGRADE_NO_") + upper(check)), Palette::MUTED, true)->set_name("StageRefused");
}

// Shows the level, what the reached levels brought, and a card offering the next one. Needs the
// registry, a complete building and a definition with more than one level.
void Inspector::_building_level_block(Building& building, const Dictionary& def) {
    auto* registry = dynamic_cast<BuildingRegistry*>(_world_node("Entities/Buildings"));
    const String& id = building.building_id();
    if (!registry || !building.is_complete()) return;
    // A missing "upgrade_levels" passes this test, then counts as 1 level and ends the block just
    // below without a warning.
    if (wrong_type(def, "upgrade_levels", def.get("upgrade_levels", Variant()).is_number(), id)) return;
    const int levels = int(def.get_int("upgrade_levels", 1));
    if (levels <= 1) return;
    const int level = building.level();
    // Empty means the upgrade is allowed; otherwise it is a code for the refusal, which also
    // serves as the end of a translation key.
    const String reason = registry->upgrade_check(building);
    // At level 1 there is nothing reached to show, so the section is left out when there is no
    // upgrade to look forward to either. From level 2 on it stays, for the sake of the effects
    // already gained.
    if (level == 1 && (!balance_section("upgrades").has("level_2") || reason == "no_upgrade" || reason == "max_level" ||
                       reason == "era"))
        return;
    _section(tr("INSPECT_SECTION_LEVEL"));
    auto level_name = [](int n) { return tr(String("LEVEL_NAME_") + std::to_string(n)); };
    Label* head = _line(fmt("INSPECT_LEVEL", {{"level", int64_t(level)}, {"name", level_name(level)}}), Palette::INK);
    head->set_name("Level");
    Fonts::as_bold(head);
    // Starts at 2 because effects are listed per upgrade: a building at level 3 shows those of
    // level 2 and then of level 3, one at level 1 shows none.
    for (int l = 2; l <= level; ++l)
        for (const String& key : BuildingRegistry::upgrade_effect_lines(id, l))
            _line("\xE2\x9C\x93 " + tr(key), Palette::GOOD, true)->set_name("Reached");
    // Past this point there is a next level to offer. A remaining reason, such as "era" on a
    // building at level 2, still gets the card, with the button disabled and the refusal written
    // out.
    if (building.is_upgrading() || reason == "upgrading" || reason == "no_upgrade" || reason == "max_level") return;
    const int next = level + 1;
    const std::vector<String> effects = BuildingRegistry::upgrade_effect_lines(id, next);
    auto* card = _lines->make_child<PanelContainer>("UpgradeBox");
    auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER_LIGHT);
    box->border_color = Palette::EDGE_SOFT;
    box->border_width = {1, 1, 1, 1};
    box->corner_radius = {4, 4, 4, 4};
    box->set_content_margin_all(5);
    card->add_theme_stylebox_override("panel", box);
    card->set_mouse_filter(MouseFilter::IGNORE);
    auto* col = card->make_child<VBoxContainer>("UpgradeColumn");
    col->set_separation(LINE_SPACING);
    col->set_mouse_filter(MouseFilter::IGNORE);
    const bool refused = !reason.empty();
    const String refusal = refused ? tr(String("UPGRADE_NO_") + upper(reason)) : String();
    Building* target = &building;
    Button* up = _small_button(fmt("INSPECT_UPGRADE", {{"name", level_name(next)},
                                                       {"cost", int64_t(std::llround(BuildingRegistry::upgrade_cost_at(id, next)))}}),
                               refused, [this, registry, target] {
        registry->upgrade(target);
        _show();
    }, col);
    up->set_name("Upgrade");
    up->set_h_size_flags(SizeFlags::EXPAND_FILL);
    if (!refused) Cards::main_button(up);
    // The tooltip repeats the card's content in one text: the level, one line for each effect, and
    // last the refusal if there is one.
    String tip = fmt("INSPECT_UPGRADE_TIP", {{"level", int64_t(next)}, {"name", level_name(next)}});
    for (const String& key : effects) tip += "\r\n\xC2\xB7 " + tr(key);
    if (refused) tip += "\r\n" + refusal;
    up->set_tooltip_text(tip);
    if (!effects.empty()) {
        _line(fmt("INSPECT_UPGRADE_BRINGS", {{"name", level_name(next)}}), Palette::MUTED, true, col);
        for (const String& key : effects) _line("\xC2\xB7 " + tr(key), Palette::GOOD, true, col)->set_name("Brings");
    }
    if (refused) _line(refusal, Palette::BAD, true, col)->set_name("UpgradeRefused");
}

// Both buttons hang on can_demolish(), so a building that can't be demolished can't be moved from
// here either. The "temple_gate" is left out by its id.
void Inspector::_building_actions(Building& building) {
    if (building.building_id() == "temple_gate" || !BuildingRegistry::can_demolish(building)) return;
    auto* rule = _lines->make_child<HSeparator>("Rule");
    rule->set_mouse_filter(MouseFilter::IGNORE);
    auto* row = _lines->make_child<HBoxContainer>("Actions");
    row->set_alignment(BoxAlignment::END);
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::IGNORE);
    Building* target = &building;
    // The weak reference is taken before clear() drops the selection, and is asked again
    // afterwards, so that the placement tool is given the building only if it still exists.
    Button* move = _small_button(tr("BUILD_MOVE"), false, [this, target] {
        WeakRef<Building> keep(target);
        clear();
        if (auto* pc = dynamic_cast<PlacementController*>(_world_node(PlacementController::NODE_NAME)))
            if (Building* b = keep.get()) pc->pick_to_move(b);
    }, row);
    move->set_name("Move");
    move->set_tooltip_text(tr("DESC_move"));
    // A fraction shown as whole percent: 0.5 reads as 50.
    const double pct = game_balance().get_float("demolish_refund_pct", 0.0);
    // Demolishing takes two presses. The first only sets the flag and rebuilds the view, which
    // brings back this button with the question as its text and in red; the second goes to the
    // registry. The flag lives in the inspector because the button itself is replaced at each
    // rebuild.
    Button* demolish = _small_button(tr(_confirm_demolish ? "INSPECT_DEMOLISH_SURE" : "BUILD_DEMOLISH"), false,
                                     [this, target] {
        if (!_confirm_demolish) {
            _confirm_demolish = true;
            _show();
            return;
        }
        if (auto* registry = dynamic_cast<BuildingRegistry*>(_world_node("Entities/Buildings")))
            registry->demolish(target);
    }, row);
    demolish->set_name("Demolish");
    demolish->set_tooltip_text(fmt("DESC_demolish", {{"pct", int64_t(std::llround(pct * 100.0))}}));
    if (_confirm_demolish) demolish->add_theme_color_override("font_color", Palette::BAD);
}

}  // namespace jv
