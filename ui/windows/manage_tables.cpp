/*
 * Turns the state of monks, temple boys and villages into the tables of the management window.
 * Each table has a `content`, which gathers plain values that can be compared, and a `fill`, which
 * appends widgets to the container it is given and clears nothing there first. The two have to
 * read the same data, or a change could be drawn without showing up in the comparison. Clicks
 * handled here change no game state: they go out as requests on the EventBus, and the new state
 * becomes visible when the table is filled again. Handlers can outlive the data they were built
 * from, so they hold copies and weak references.
 */
#include "ui/windows/manage_tables.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input_event_mouse_button.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "ui/hud/alms_controls.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/kit/tip_row.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "ui/windows/village_chips.hpp"

namespace jv {

namespace {

// Joins parts of one line, such as activity and state or the chip words. The middle dot is written
// as its UTF-8 bytes.
constexpr const char* DOT = " \xC2\xB7 ";

String tr(const String& key) { return TranslationServer::tr(key); }
String fmt(const String& key, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(tr(key), values);
}
// Turns an id into the tail of a translation key: "auto" becomes "AUTO", giving "JOB_AUTO". The
// cast matters because toupper is undefined for a negative char, which a non-ASCII byte can be.
String upper(String s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

// Labels ignore the mouse so that hover and clicks reach the row behind them. A label that needs
// its own tooltip must set the filter to PASS afterwards, as "DutyAuto" and the alms heading do.
Label* text_label(Control* parent, const char* name, const std::string& text, int size, Color color) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", color);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// Wrapping needs a width to break at, so the label gets a minimum one derived from the window's.
Label* wrapped(Control* parent, const char* name, const std::string& text, Color color) {
    Label* l = text_label(parent, name, text, Fonts::TEXT, color);
    l->set_autowrap(true);
    l->set_custom_minimum_size({ManageWindows::WIDTH - 12.0f, 0});
    return l;
}

// A ruled table row under the pointer turns light.
class MonkRow : public TipRow {
public:
    // Both hover handlers pass `ruled` as true, so only the background changes and the margins
    // stay put. Leaving the row calls `row_style` exactly as `MonksTable::fill` does, which
    // restores the first look.
    MonkRow() : TipRow("MonkRow") {
        set_mouse_filter(MouseFilter::STOP);
        set_cursor_shape(CursorShape::POINTING_HAND);
        mouse_entered.connect(this, [this] { ManageTables::row_style(this, true, Palette::PAPER_LIGHT); });
        mouse_exited.connect(this, [this] { ManageTables::row_style(this, true); });
    }
    // Weak because the figure may be freed while its row is still on screen. Set by
    // `MonksTable::fill`.
    WeakRef<MonkFigure> figure;

protected:
    // Reacts to the press and ignores the release, so one click asks for the sheet once. The event
    // is accepted before the figure is looked up: a click on a row whose figure is gone is still
    // consumed, but emits nothing.
    void handle_gui_input(const InputEvent& event) override {
        if (event.type() != InputEventType::MOUSE_BUTTON || !event.is_pressed()) return;
        const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event);
        if (mb && mb->button != MouseButton::LEFT) return;
        accept_event();
        if (MonkFigure* f = figure.get())
            if (EventBus* b = bus()) b->monk_sheet_requested.emit(f);
    }
};

// Camping is tested first and outranks the quality: a camping monk with GOOD quality still gets
// the BAD colour. Qualities not named here fall through to MUTED.
Color state_colour(const Monk& m) {
    if (m.is_camping() || m.quality == Quality::DISTURBED || m.quality == Quality::NO_KUTI) return Palette::BAD;
    return m.quality == Quality::GOOD ? Palette::GOOD : Palette::MUTED;
}

}  // namespace

// Makes a new style box on each call and replaces the row's override, so restyling one row on
// hover cannot change another row's look.
void ManageTables::row_style(PanelContainer* row, bool ruled, Color back) {
    if (!row) return;
    auto box = std::make_shared<StyleBoxFlat>(back);
    box->set_corner_radius_all(2);
    box->border_color = Palette::EDGE_SOFT;
    if (ruled) box->border_width = {0, 1, 0, 0};
    for (Side s : {Side::LEFT, Side::RIGHT, Side::BOTTOM}) box->set_content_margin(s, 4);
    // One pixel more at the top of a ruled row makes room for the rule, so the text keeps the same
    // distance of 4 from it.
    box->set_content_margin(Side::TOP, ruled ? 5 : 4);
    row->add_theme_stylebox_override("panel", box);
}

// Without a world or an EraGoals node the answer is 99, which passes any ordinary era threshold:
// with the default start era of 1, 99 >= 1 and the duty pickers are offered.
int ManageTables::era_of(const Node* world) {
    auto* goals = world ? dynamic_cast<EraGoals*>(world->get_node(EraGoals::NODE_NAME)) : nullptr;
    return goals ? goals->era : 99;
}

// The first era in which duties can be chosen; 1 when the balance does not say.
int ManageTables::duties_from_era() { return int(balance_section("duties").get_int("assign_from_era", 1)); }

// Reads a list of ids from the balance. Entries that are not strings are dropped silently, and an
// empty list is accepted without a warning; a missing or wrongly typed one gives an empty result
// and a warning.
std::vector<String> ManageTables::balance_ids(const char* section, const char* key) {
    const Variant list = balance_section(section).get(key, Variant());
    std::vector<String> ids;
    if (!list.is_array()) {
        // Lives as long as the program, so each section and key is reported once. Tables are
        // filled repeatedly, and without this every fill would log the same warning again.
        static std::set<std::string> told;
        if (told.insert(std::string(section) + "." + key).second)
            log_warning("ManageTables: %s.%s is missing or not a list; nothing to choose", section, key);
        return ids;
    }
    const Array a = list.as_array();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].is_string()) ids.push_back(a[i].as_string(""));
    return ids;
}

// ---- monks ----

namespace {

// What a row shows of one monk. `content` and `fill` both take it from `values_of`, so a value
// added here must also be pushed in `content` to count as a change.
struct MonkValues {
    String name, activity, state, who, trait_lines, duty_name, duty, traits;
    int quality = 0;
    int64_t pansa = 0;
};

MonkValues values_of(const Monk& m) {
    MonkValues v;
    // The figure may be gone. The name then comes from the monk's record and the activity stays
    // empty, which `fill` shows as the state alone.
    MonkFigure* f = m.figure.get();
    v.name = f ? f->who() : m.display_name;
    v.activity = f ? f->activity_text() : String();
    v.state = MonkSheet::quality_text(m);
    v.pansa = m.profile.get_int("pansa", 0);
    v.traits = MonkProfile::trait_names(m.profile);
    // Left empty for a monk without a profile, so that the tooltip drops the line instead of
    // giving made-up zero values.
    v.who = m.profile.empty() ? String() : fmt("INSPECT_MONK_WHO", {{"pansa", v.pansa}, {"traits", v.traits}});
    v.trait_lines = MonkProfile::trait_lines(m.profile);
    v.duty = m.duty;
    v.duty_name = tr(String("DUTY_") + upper(m.duty));
    // -1 marks camping, which is not a quality of its own. Starting or ending camp thus changes
    // the value even when `m.quality` stays the same.
    v.quality = m.is_camping() ? -1 : int(m.quality);
    return v;
}

}  // namespace

// A null manager gives an empty list. The era and the configured duty choices are not part of the
// result, since they reach the table through `fill` alone.
Array MonksTable::content(const MonkManager* monks) {
    Array c;
    if (!monks) return c;
    for (const MonkRef& m : monks->monks) {
        // `fill` skips the same null entries, so each inner list here stands for one drawn row.
        if (!m) continue;
        const MonkValues v = values_of(*m);
        Array row;
        row.push_back(v.name);
        row.push_back(v.activity);
        row.push_back(v.state);
        // The address serves purely as an identity. Rows keep a weak reference to the figure, so a
        // monk given a new figure must count as changed even if all the texts are equal.
        row.push_back(int64_t(reinterpret_cast<intptr_t>(m->figure.get())));
        row.push_back(v.who);
        row.push_back(v.trait_lines);
        row.push_back(v.duty_name);
        row.push_back(int64_t(v.quality));
        row.push_back(v.pansa);
        row.push_back(v.duty);
        row.push_back(v.traits);
        c.push_back(row);
    }
    return c;
}

void MonksTable::fill(VBoxContainer* lines, const MonkManager* monks, int era) {
    if (!lines || !monks) return;
    // With a start era of 1, era 0 shows the fixed "auto" text and era 1 shows the pickers.
    // `choices` stays empty below the threshold, so the balance list is not read then.
    const bool choose = era >= ManageTables::duties_from_era();
    const std::vector<String> choices = choose ? ManageTables::balance_ids("duties", "choices") : std::vector<String>{};
    // The duty names and texts once for the table, not once a row.
    std::vector<String> names, effects;
    // `names` and `effects` run parallel to `choices`: index i means the same duty in all three
    // and in the picker's items. Skipping an id in one of them would shift the others.
    for (const String& id : choices) {
        names.push_back(tr(String("DUTY_") + upper(id)));
        effects.push_back(MonkSheet::duty_effect(id));
    }
    const String duty_tip = tr("DUTY_TIP");
    const String auto_text = tr("DUTY_AUTO"), later_tip = tr("DUTY_LATER_TIP");
    for (const MonkRef& m : monks->monks) {
        if (!m) continue;
        const MonkValues v = values_of(*m);
        // The container takes ownership; `row` is a plain pointer for finishing the row below.
        auto* row = lines->add_child(std::make_unique<MonkRow>());
        ManageTables::row_style(row, true);
        row->figure.reset(m->figure.get());
        // An untranslated marker, not words for the player. The lines of the tooltip are built at
        // the end of the loop and go into `tip_lines`.
        row->set_tooltip_text("MonkRow");
        auto* box = row->make_child<HBoxContainer>("MonkBox");
        box->set_separation(4);
        box->set_mouse_filter(MouseFilter::IGNORE);
        auto* left = box->make_child<VBoxContainer>("Left");
        left->set_separation(0);
        left->set_h_size_flags(SizeFlags::EXPAND_FILL);
        left->set_mouse_filter(MouseFilter::IGNORE);
        auto* top = left->make_child<HBoxContainer>("Top");
        top->set_separation(4);
        top->set_mouse_filter(MouseFilter::IGNORE);
        Fonts::as_bold(text_label(top, "Name", v.name, Fonts::TEXT, Palette::INK));
        text_label(top, "Pansa", fmt("MONKS_PANSA_SHORT", {{"pansa", v.pansa}}), Fonts::TEXT, Palette::MUTED);
        if (!v.traits.empty()) {
            Label* skill = text_label(top, "Skill", fmt("MONKS_SKILL", {{"traits", v.traits}}), Fonts::TEXT, Palette::FAITH);
            // A long list of traits is cut at the label's edge instead of widening the row.
            skill->set_clip_text(true);
            skill->set_h_size_flags(SizeFlags::EXPAND_FILL);
        }
        // Activity and state share one line; with no activity the separator is left out too.
        Label* state = text_label(left, "State", v.activity.empty() ? v.state : v.activity + DOT + v.state, Fonts::TEXT,
                                  state_colour(*m));
        state->set_clip_text(true);
        state->set_custom_minimum_size({ManageTables::STATE_WIDTH, 0});
        // The duty cell.
        if (!choose) {
            Label* autod = text_label(box, "DutyAuto", auto_text, Fonts::TEXT, Palette::MUTED);
            // Undoes the IGNORE from `text_label`: the label must receive the pointer to show its
            // tooltip, while PASS still lets a click go on to the row.
            autod->set_mouse_filter(MouseFilter::PASS);
            autod->set_tooltip_text(later_tip);
            autod->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        } else {
            auto* pick = box->make_child<OptionButton>("DutyPick");
            pick->set_focus_mode(FocusMode::NONE);
            pick->add_theme_font_size_override("font_size", Fonts::TEXT);
            pick->set_custom_minimum_size({ManageTables::PICKER_WIDTH, 0});
            pick->set_v_size_flags(SizeFlags::SHRINK_CENTER);
            String tip = duty_tip;
            for (size_t i = 0; i < choices.size(); ++i) {
                pick->add_item(names[i], effects[i]);
                // Marks the current duty and adds its effect to the tip. If the monk's duty is not
                // among the choices, nothing is selected here and the tip keeps its general text.
                // This runs before `item_selected` is connected below, so building the table
                // cannot send a duty request.
                if (choices[i] == m->duty) {
                    pick->select(int(i));
                    tip += "\n" + effects[i];
                }
            }
            pick->set_tooltip_text(tip);
            // While the list is open each item also carries the short effect; the handler below
            // puts the bare names back for the closed picker. `choices` is captured by copy
            // because the local vector ends with `fill`, long before the popup opens.
            pick->popup_opened.connect(pick, [pick, choices] {
                for (size_t i = 0; i < choices.size(); ++i)
                    pick->set_item_text(int(i), tr(String("DUTY_") + upper(choices[i])) + "  \xC2\xB7  " + MonkSheet::duty_short(choices[i]));
            });
            pick->popup_closed.connect(pick, [pick, choices] {
                for (size_t i = 0; i < choices.size(); ++i) pick->set_item_text(int(i), tr(String("DUTY_") + upper(choices[i])));
            });
            // The monk's figure may disappear while the picker is on screen, so the handler holds
            // it weakly and gives up when it is gone.
            WeakRef<MonkFigure> figure(m->figure.get());
            pick->item_selected.connect(pick, [figure, choices](int index) {
                MonkFigure* f = figure.get();
                // Testing for a negative index first keeps "nothing selected" from becoming a huge
                // value in the size_t cast below.
                if (!f || index < 0 || index >= int(choices.size())) return;
                // Just a request: `m->duty` is not touched here, and the picker reads it again at
                // the next fill.
                if (EventBus* b = bus()) b->monk_duty_requested.emit(f, choices[size_t(index)]);
            });
        }
        // The row's tooltip.
        TipLines tip{TipLine::plain(v.name, Palette::TIP_HEAD, true)};
        if (!v.who.empty()) tip.push_back(TipLine::plain(v.who, Palette::TIP_TEXT));
        tip.push_back(TipLine::plain(fmt("MANAGE_MONK_DUTY", {{"duty", v.duty_name}}), Palette::TIP_TEXT));
        if (!v.trait_lines.empty()) {
            size_t at = 0;
            // Splits the trait text at line breaks and skips empty pieces. For "a\nb" the first
            // pass takes "a" and sets `at` to 2, the second finds no break, takes "b" and stops.
            // After a trailing break `at` equals the size, where substr is still valid and gives
            // an empty piece.
            while (at <= v.trait_lines.size()) {
                const size_t end = v.trait_lines.find('\n', at);
                const String line = v.trait_lines.substr(at, end == String::npos ? String::npos : end - at);
                if (!line.empty()) tip.push_back(TipLine::plain(line, Palette::TIP_MUTED));
                if (end == String::npos) break;
                at = end + 1;
            }
        }
        tip.push_back(TipLine::plain(tr("MANAGE_MONK_CLICK"), Palette::TIP_MUTED));
        row->tip_lines = tip;
    }
}

// ---- boys ----

Array BoysTable::content(const Array& boys, const String& status) {
    // The boys' records go in whole, so a difference in any of their fields counts, even one that
    // `fill` does not draw.
    Array c;
    c.push_back(boys);
    c.push_back(status);
    return c;
}

void BoysTable::fill(VBoxContainer* lines, const Array& boys, const String& status) {
    if (!lines) return;
    int shown = 0;
    std::vector<String> jobs;
    // The job list is read at the first usable boy and then kept, so a table without boys never
    // asks for it. A flag is needed because an empty list is a possible result and would otherwise
    // be read again for every boy.
    bool jobs_read = false;
    for (size_t i = 0; i < boys.size(); ++i) {
        // A record without a numeric id is skipped, since the job request could not say which boy
        // it means. The dictionary test must come first, before `as_dict`.
        if (!boys[i].is_dict() || !boys[i].as_dict().get("id", Variant()).is_number()) continue;
        if (!jobs_read) {
            jobs = ManageTables::balance_ids("temple_boys", "jobs");
            jobs_read = true;
        }
        const Dictionary boy = boys[i].as_dict();
        const int id = int(boy.get_int("id", 0));
        const String job = boy.get_string("job", "");
        const bool on_auto = boy.get("auto", false).as_bool(false);
        Fonts::as_bold(text_label(lines, "BoyName", boy.get_string("name", ""), Fonts::TEXT, Palette::INK));
        auto* row = lines->make_child<HBoxContainer>("BoyJobs");
        row->set_separation(2);
        row->set_mouse_filter(MouseFilter::IGNORE);
        for (const String& j : jobs) {
            // On auto, the "auto" button also names the job in `job`. With `auto` true and `job`
            // "sweep", it shows JOB_AUTO_NOW filled with the text of JOB_SWEEP.
            const String label = j == "auto" && on_auto ? fmt("JOB_AUTO_NOW", {{"job", tr(String("JOB_") + upper(job))}})
                                                        : tr(String("JOB_") + upper(j));
            auto* b = row->make_child<Button>("Job_" + j, label);
            b->set_toggle_mode(true);
            b->set_focus_mode(FocusMode::NONE);
            b->add_theme_font_size_override("font_size", Fonts::TEXT);
            b->set_h_size_flags(SizeFlags::EXPAND_FILL);
            // `auto` decides before `job`: in that same case "auto" is down and "sweep" is up,
            // although "sweep" is the current job. Set without a signal, as this is display and
            // not a choice.
            b->set_pressed_no_signal(on_auto ? j == "auto" : j == job);
            // A click on the button that is already down would toggle it up and leave the boy with
            // no job marked, so it is pressed again, without a signal. `id` and `j` are copied
            // because the loop variables are gone by then.
            b->pressed.connect([b, id, j] {
                b->set_pressed_no_signal(true);
                if (EventBus* bb = bus()) bb->boy_job_requested.emit(id, j);
            });
        }
        ++shown;
    }
    // Counts drawn boys rather than the size of the list, so a list holding nothing but unusable
    // records also gets this message.
    if (shown == 0) wrapped(lines, "NoBoys", tr("MANAGE_NO_BOYS"), Palette::MUTED);
    // Independent of the boys: a status is shown even under the "no boys" message.
    if (!status.empty()) wrapped(lines, "BoysStatus", status, Palette::MUTED);
}

// ---- villages ----

Array VillagesTable::content(const Array& alms, int monks, int staying, const VillageManager* villages) {
    // The alms plan goes in whole, and the per-village values are left out when there is no
    // manager. `monks` counts as a change too, although `fill` does not take it.
    Array c;
    c.push_back(alms);
    c.push_back(int64_t(monks));
    c.push_back(int64_t(staying));
    if (villages)
        for (const VillageRef& v : villages->villages) {
            if (!v) continue;
            c.push_back(v->id);
            // Floored like the number in the row: faith moving from 41.2 to 41.7 still gives 41
            // and is no change.
            c.push_back(std::floor(v->faith));
            c.push_back(ManageWindows::needs_line(*v));
            c.push_back(std::round(villages->trend(*v)));
            c.push_back(int64_t(villages->days_unserved(*v)));
        }
    return c;
}

namespace {

// Keeps the line short: no names give "-", one or two are listed with a comma, and from three on
// only the number is given, so three names become HUD_ALMS_MONKS with n = 3.
String name_list(const Array& names) {
    if (names.size() == 0) return "-";
    if (names.size() <= 2) {
        String out;
        for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i].as_string("");
        return out;
    }
    return fmt("HUD_ALMS_MONKS", {{"n", int64_t(names.size())}});
}

String trim(const String& s) {
    const size_t a = s.find_first_not_of(" \t\n");
    // Text of blanks alone must leave here, since substr would throw on npos as its start. Past
    // this point the search from the end is sure to find a character.
    if (a == String::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\n") - a + 1);
}

// Returns the row for its tooltip and hands the inner box back through `box`. The caller reuses
// one variable for the head, the village rows and the foot, so `box` points at the row made last.
TipRow* columns_row(VBoxContainer* lines, const char* name, bool ruled, Color back, HBoxContainer*& box) {
    auto* row = lines->make_child<TipRow>(name);
    ManageTables::row_style(row, ruled, back);
    row->set_mouse_filter(MouseFilter::PASS);
    box = row->make_child<HBoxContainer>("Columns");
    box->set_separation(4);
    box->set_mouse_filter(MouseFilter::IGNORE);
    return row;
}

// Columns have no shared grid. They line up because the head and the village rows make the same
// cells in the same order with the same `least` widths, and just the name cell stretches. A
// changed width or a new cell has to go into both.
HBoxContainer* cell(HBoxContainer* box, const char* name, float least, bool fill) {
    auto* c = box->make_child<HBoxContainer>(name);
    c->set_separation(3);
    c->set_mouse_filter(MouseFilter::IGNORE);
    c->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    c->set_custom_minimum_size({least, 0});
    if (fill) c->set_h_size_flags(SizeFlags::EXPAND_FILL);
    return c;
}

}  // namespace

void VillagesTable::fill(VBoxContainer* lines, const Array& alms, int staying, const VillageManager* villages) {
    if (!lines) return;
    const Dictionary faith_balance = balance_section("village_faith");
    // At least 1, so a zero or negative maximum in the balance never reaches the tooltip.
    const double cap = std::max(faith_balance.get_float("max", VillageManager::DEFAULT_MAX), 1.0);
    const int64_t trend_days = faith_balance.get_int("trend_days", VillageManager::DEFAULT_TREND_DAYS);
    // With the default of 0 no number of unserved days is below the limit, so the tooltip speaks
    // of fading at once.
    const int64_t fade_after = faith_balance.get_int("fade_after_unserved_days", 0);
    // 1. The header.
    HBoxContainer* box = nullptr;
    columns_row(lines, "VillagesHead", false, Color{0, 0, 0, 0}, box);
    text_label(cell(box, "NameCell", 0, true), "Name", tr("VILLAGES_COL_NAME"), Fonts::CAPTION, Palette::MUTED);
    text_label(cell(box, "FaithCell", ManageTables::FAITH_COLUMN, false), "Faith", tr("VILLAGES_COL_FAITH"), Fonts::CAPTION,
               Palette::MUTED);
    HBoxContainer* alms_head = cell(box, "AlmsCell", ManageTables::ALMS_COLUMN, false);
    alms_head->set_alignment(BoxAlignment::CENTER);
    Label* count_head = text_label(alms_head, "Alms", tr("ALMS_COUNT"), Fonts::CAPTION, Palette::MUTED);
    count_head->set_mouse_filter(MouseFilter::PASS);
    count_head->set_tooltip_text(tr("GLOSS_ALMS"));
    // 2. A row per entry of the plan.
    for (size_t i = 0; i < alms.size(); ++i) {
        if (!alms[i].is_dict()) continue;
        const Dictionary entry = alms[i].as_dict();
        if (!entry.get("id", Variant()).is_string()) continue;
        const VillageRef v = villages ? villages->get_village(entry.get_string("id", "")) : nullptr;
        // From here on `villages` is known to be set, because `v` can only be found through it.
        // The calls on `villages` below rely on this and do not check again.
        if (!v) continue;
        const int64_t count = entry.get_int("count", 0);
        // Zero monks for a village tints its row; the same `count` picks the warning branch of the
        // tooltip below.
        auto* row = columns_row(lines, "VillageRow", true, count == 0 ? Palette::ROW_ALERT : Color{0, 0, 0, 0}, box);
        const String name = entry.get_string("name", v->id);
        HBoxContainer* name_cell = cell(box, "NameCell", 0, true);
        Label* n = text_label(name_cell, "Name", name, Fonts::BODY, Palette::INK);
        Fonts::as_bold(n);
        n->set_clip_text(true);
        n->set_h_size_flags(SizeFlags::EXPAND_FILL);
        // Collected along with the icons, so the tooltip names the chips in the order they appear
        // in the row.
        std::vector<String> chip_words;
        for (const VillageChips::Chip& chip : VillageChips::CHIPS) {
            // 0 means no chip. Up and down share one icon: a negative direction is told apart by
            // the lower alpha and by the CHIP_DOWN_ text.
            const int dir = VillageChips::direction(v->data, chip);
            if (dir == 0) continue;
            chip_words.push_back(tr(String(dir > 0 ? "CHIP_UP_" : "CHIP_DOWN_") + chip.stem));
            auto* icon = name_cell->make_child<TextureRect>("Chip");
            icon->set_texture(ResourceIcon::texture(chip.icon));
            icon->set_expand(true);
            icon->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
            icon->set_custom_minimum_size({ManageTables::SMALL_ICON, ManageTables::SMALL_ICON});
            icon->set_mouse_filter(MouseFilter::IGNORE);
            if (dir < 0) icon->set_modulate(Color{1, 1, 1, ManageTables::LESS_ALPHA});
        }
        const double faith = v->faith;
        const double trend = villages->trend(*v);
        HBoxContainer* faith_cell = cell(box, "FaithCell", ManageTables::FAITH_COLUMN, false);
        auto* ficon = faith_cell->make_child<TextureRect>("FaithIcon");
        ficon->set_texture(ResourceIcon::texture(ResourceIcon::FAITH));
        ficon->set_expand(true);
        ficon->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
        ficon->set_custom_minimum_size({ManageTables::SMALL_ICON, ManageTables::SMALL_ICON});
        ficon->set_mouse_filter(MouseFilter::IGNORE);
        Fonts::as_bold(text_label(faith_cell, "Faith", std::to_string(int64_t(std::floor(faith))), Fonts::BODY, Palette::INK));
        // The arrow compares the exact values, not the floored number beside it. Faith 41.7 with
        // trend 42.5 differs by 0.8 and shows none; with trend 42.8 the gap is 1.1 and an up arrow
        // appears.
        if (std::fabs(trend - faith) >= 1.0)
            text_label(faith_cell, "Trend", trend > faith ? "\xE2\x96\xB2" : "\xE2\x96\xBC", Fonts::CAPTION,
                       trend > faith ? Palette::GOOD : Palette::BAD);
        HBoxContainer* alms_cell = cell(box, "AlmsCell", ManageTables::ALMS_COLUMN, false);
        alms_cell->set_alignment(BoxAlignment::CENTER);
        alms_cell->add_child(AlmsControls::count_buttons(entry, staying));
        // 3. The tooltip.
        TipLines tip{TipLine::plain(name, Palette::TIP_HEAD, true)};
        // Faith is floored again so that the tooltip agrees with the number in the row; the
        // maximum and the trend are rounded to the nearest whole.
        tip.push_back(TipLine::plain(fmt("VILLAGE_TIP_FAITH", {{"faith", int64_t(std::floor(faith))},
                                                               {"max", int64_t(std::llround(cap))},
                                                               {"trend", int64_t(std::llround(trend))},
                                                               {"days", trend_days}}),
                                     Palette::TIP_TEXT));
        if (villages->fades_always()) {
            const double heading = villages->equilibrium(*v);
            // A negative equilibrium is treated as "none", and the line is left out.
            if (heading >= 0.0)
                tip.push_back(TipLine::plain(fmt("VILLAGE_TIP_HEADING", {{"n", int64_t(std::llround(heading))}}), Palette::TIP_TEXT));
            char pct[32];
            // The rate is a fraction, turned into a percentage with one decimal: 0.0347 becomes
            // 34.7, rounds to 35 and prints as "3.5".
            std::snprintf(pct, sizeof pct, "%.1f", std::round(villages->decay_pct() * 1000.0) / 10.0);
            tip.push_back(TipLine::plain(fmt("VILLAGE_TIP_FADES_DAILY", {{"pct", String(pct)}}), Palette::TIP_MUTED));
        }
        if (count == 0) {
            const int unserved = villages->days_unserved(*v);
            // Zero unserved days means nobody is assigned but no day has been missed yet, so the
            // text comes without a number.
            tip.push_back(TipLine::plain(unserved > 0 ? fmt("VILLAGE_TIP_UNSERVED", {{"days", int64_t(unserved)}})
                                                      : tr("VILLAGE_TIP_NOBODY"),
                                         Palette::TIP_WARN));
            // Applies where fading waits for a number of unserved days. With a limit of 3, day 2
            // gives FADES_IN and day 3 gives FADING; both texts receive the limit itself.
            if (!villages->fades_always())
                tip.push_back(TipLine::plain(fmt(unserved < fade_after ? "VILLAGE_TIP_FADES_IN" : "VILLAGE_TIP_FADING",
                                                 {{"days", fade_after}}),
                                             Palette::TIP_WARN));
        } else {
            // Trimmed after formatting, so blanks or line breaks around the translated text leave
            // no gap in the tooltip.
            tip.push_back(TipLine::plain(trim(fmt("HUD_ALMS_WHO", {{"today", name_list(entry.get_array("today"))},
                                                                   {"tomorrow", name_list(entry.get_array("tomorrow"))}})),
                                         Palette::TIP_TEXT));
            const int64_t streak = entry.get_int("streak", 0);
            if (streak > 0) tip.push_back(TipLine::plain(fmt("ALMS_STREAK", {{"days", streak}}), Palette::TIP_MUTED));
        }
        // The colour that comes with each trip line is not used; in the tooltip they all take the
        // warning colour.
        for (const auto& [text, colour] : AlmsControls::trip_lines(entry.get_dict("trip")))
            tip.push_back(TipLine::plain(text, Palette::TIP_WARN));
        const String needs = ManageWindows::needs_line(*v);
        if (!needs.empty()) tip.push_back(TipLine::plain(needs, Palette::TIP_WARN));
        if (!chip_words.empty()) {
            String words;
            // The separator goes before every word except the first, so none is left hanging at
            // either end.
            for (const String& w : chip_words) words += (words.empty() ? "" : DOT) + w;
            tip.push_back(TipLine::plain(words, Palette::TIP_MUTED));
        }
        const String trait = entry.get_string("trait", "");
        if (!trait.empty()) tip.push_back(TipLine::plain(trait, Palette::TIP_MUTED));
        row->tip_lines = tip;
        row->set_tooltip_text("VillageRow");
    }
    // 4. The foot row.
    auto* foot = columns_row(lines, "VillagesFoot", true, Color{0, 0, 0, 0}, box);
    foot->set_tooltip_text(tr("GLOSS_ALMS"));
    text_label(box, "Staying", fmt("VILLAGES_FOOT_STAYING", {{"staying", int64_t(staying)}}), Fonts::CAPTION, Palette::MUTED);
}

}  // namespace jv
