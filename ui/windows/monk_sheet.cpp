/*
 * Shows one monk at a time in a draggable window, opened when the event bus asks for the sheet of
 * a figure. open stores the monk and calls rebuild, which refills the head and the lines from his
 * current state and queues place. process repeats the rebuild at intervals, holds it while the
 * duty list is open and closes the sheet once the monk is gone. The monk, his figure, his hut and
 * the picker are all held weakly, so each is checked before use. The static text methods turn
 * trait and duty ids into translated words and need no open sheet.
 */
#include "ui/windows/monk_sheet.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "agents/monk_figure.hpp"
#include "agents/monk_profile.hpp"
#include "buildings/building.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/option_button.hpp"
#include "engine/ui/panel_container.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/style_box_flat.hpp"
#include "engine/ui/texture_rect.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/rites/ordination.hpp"
#include "ui/hud/hud.hpp"
#include "ui/hud/panel_widgets.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/window_drag.hpp"
#include "ui/windows/manage_tables.hpp"
#include "ui/windows/manage_windows.hpp"
#include "view/camera.hpp"

namespace jv {

namespace {

constexpr const char* DOT = " \xC2\xB7 ";

String tr(const String& key) { return TranslationServer::tr(key); }
// Works on its own copy, so callers keep the original id. The unsigned char cast keeps toupper
// defined for bytes above 127.
String upper(String s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}
// Tests the beginning of the language code, so "th" and "th_TH" both count.
bool thai() { return TranslationServer::language().rfind("th", 0) == 0; }

// Labels ignore the mouse by default; those with a tooltip are switched to PASS after creation.
Label* text_label(Control* parent, const char* name, const std::string& text, int size, Color color) {
    auto* l = parent->make_child<Label>(name, text);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", color);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// The search starts at the parent, not at the node itself, and accepts null.
HUD* hud_of(const Node* n) {
    for (Node* p = n ? n->parent() : nullptr; p; p = p->parent())
        if (auto* h = dynamic_cast<HUD*>(p)) return h;
    return nullptr;
}

// An unknown id, a missing database or an entry that is not a record all give an empty record, so
// callers can read fields with defaults and need no check of their own.
Dictionary trait_record(const String& id) {
    DataDB* db = data();
    const Variant t = db ? db->traits.get(id, Variant()) : Variant();
    return t.is_dict() ? t.as_dict() : Dictionary();
}

// Both bonuses are stored as fractions and offered to the text as whole percentages: 0.25 becomes
// 25. Rounding rather than cutting matters, since a product such as 0.29 * 100 may fall just below
// 29.
String duty_text(const String& prefix, const String& duty) {
    const Dictionary effects = balance_section("monk_effects");
    return TranslationServer::format(
        tr(prefix + upper(duty)),
        {{"supervise", int64_t(std::llround(effects.get_float("supervise_bonus", 0.0) * 100.0))},
         {"practice", int64_t(std::llround(effects.get_float("practice_duty_bonus", 0.0) * 100.0))}});
}

}  // namespace

// Falls back to the id when the trait has no name in the current language, so a gap in the data
// stays visible and never leaves a blank tag.
String MonkSheet::trait_name(const String& id) {
    const Dictionary t = trait_record(id);
    String name = t.get_string(thai() ? "name_th" : "name_en", "");
    return name.empty() ? id : name;
}

// Looks the duty up under "suits" in the "duties" balance section. It gives an empty text if the
// table, the entry or usable ids are missing, which lets duty_effect and duty_short leave the part
// out.
String MonkSheet::duty_suits(const String& duty) {
    const Variant suits = balance_section("duties").get("suits", Variant());
    if (!suits.is_dict()) return "";
    const Variant ids = suits.as_dict().get(duty, Variant());
    if (!ids.is_array()) return "";
    String names;
    const Array a = ids.as_array();
    for (size_t i = 0; i < a.size(); ++i) {
        // Entries that are not strings are passed over, and the separator depends on the names
        // gathered so far, so a skipped first entry leaves no leading dot.
        if (!a[i].is_string()) continue;
        names += (names.empty() ? "" : DOT) + trait_name(a[i].as_string(""));
    }
    if (names.empty()) return "";
    return TranslationServer::format(tr("DUTY_SUITS"), {{"traits", names}});
}

// The long form, used for item tips and the picker's tooltip; duty_short gives the same facts on a
// single line for the open list and the line below the picker.
String MonkSheet::duty_effect(const String& duty) {
    String text = duty_text("DUTY_EFFECT_", duty);
    const String suits = duty_suits(duty);
    if (!suits.empty()) text += "\r\n" + suits;
    return text;
}

String MonkSheet::duty_short(const String& duty) {
    String text = duty_text("DUTY_SHORT_", duty);
    const String suits = duty_suits(duty);
    if (!suits.empty()) text += DOT + suits;
    return text;
}

// Camping takes precedence over the practice quality. Otherwise the quality's number is the index
// into QUALITY_KEYS, so a new quality needs its key at the same place in that list.
String MonkSheet::quality_text(const Monk& monk) {
    const String key = monk.is_camping() ? String("MONK_CAMPING") : String(QUALITY_KEYS[size_t(monk.quality)]);
    // The need follows after a dot: its text carries no separator of its own.
    const String need = MonkProfile::need_text(monk.profile);
    return TranslationServer::format(tr(key), {{"calm", int64_t(std::llround(monk.calm))}}) +
           (need.empty() ? String() : DOT + need);
}

// Builds the fixed parts once: the head's labels and portrait are updated in place, while
// everything in `_lines` is thrown away and made anew by rebuild.
MonkSheet::MonkSheet() : Control("MonkSheet") {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    // 1. The window, hidden at first.
    _window = make_child<PanelContainer>("SheetWindow");
    Cards::paper(_window);
    _window->set_visible(false);
    auto* body = _window->make_child<VBoxContainer>("SheetBody");
    body->set_separation(4);
    body->set_mouse_filter(MouseFilter::IGNORE);
    // 2. The head: portrait, name, meaning, years, close button.
    auto* head = body->make_child<HBoxContainer>("SheetHead");
    head->set_separation(6);
    _portrait = head->make_child<TextureRect>("Portrait");
    _portrait->set_expand(true);
    _portrait->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    _portrait->set_filter(TextureFilter::NEAREST);
    _portrait->set_custom_minimum_size({PORTRAIT_SIZE, PORTRAIT_SIZE});
    _portrait->set_mouse_filter(MouseFilter::IGNORE);
    auto* words = head->make_child<VBoxContainer>("SheetWords");
    words->set_separation(1);
    words->set_h_size_flags(SizeFlags::EXPAND_FILL);
    words->set_mouse_filter(MouseFilter::IGNORE);
    _name = text_label(words, "SheetName", "", Fonts::TITLE, Palette::HEAD);
    Fonts::as_heading(_name);
    _meaning = text_label(words, "SheetMeaning", "", Fonts::TEXT, Palette::INK);
    _meaning->set_autowrap(true);
    // An autowrapping label needs a given width to work out its height. This is what the portrait
    // and a further 30 leave of WIDTH.
    _meaning->set_custom_minimum_size({WIDTH - PORTRAIT_SIZE - 30.0f, 0});
    _years = text_label(words, "SheetYears", "", Fonts::TEXT, Palette::MUTED);
    _years->set_autowrap(true);
    _years->set_custom_minimum_size({WIDTH - PORTRAIT_SIZE - 30.0f, 0});
    // Undoes the IGNORE set by text_label, without which the tooltip could not appear.
    _years->set_mouse_filter(MouseFilter::PASS);
    _years->set_tooltip_text(tr("GLOSS_PANSA"));
    auto* x = head->make_child<Button>("CloseButton", "\xC3\x97");
    WindowDrag::round_close(x);
    x->set_v_size_flags(SizeFlags::SHRINK_BEGIN);
    x->pressed.connect(this, [this] { close(); });
    WindowDrag::head_band(head);
    _scroll = body->make_child<ScrollContainer>("SheetScroll");
    _lines = _scroll->make_child<VBoxContainer>("SheetLines");
    _lines->set_separation(3);
    _lines->set_mouse_filter(MouseFilter::IGNORE);
    // 3. One drag spot for every monk.
    _drag = std::make_unique<WindowDrag>(head, _window);
    _drag->key = "sheet";
    _drag->changed.connect(this, [this] { place(); });
}

// The handler in ready captures this object, so the link must not outlive it.
MonkSheet::~MonkSheet() {
    for (Connection& c : _links) c.disconnect();
}

// Without an event bus nothing here opens the sheet, though open can still be called directly.
void MonkSheet::ready() {
    set_process(true);
    EventBus* b = bus();
    if (!b) return;
    _links.push_back(b->monk_sheet_requested.connect(this, [this](MonkFigure* figure) {
        MonkManager* m = _manager();
        // A figure the manager does not know finds no monk and leaves the sheet as it is.
        if (!m || !figure) return;
        if (MonkRef monk = m->find_by_figure(figure)) open(monk);
    }));
}

bool MonkSheet::_window_visible() const { return _window && _window->is_visible(); }

MonkManager* MonkSheet::_manager() const {
    HUD* h = hud_of(this);
    Node* world = h ? h->parent() : nullptr;
    return world ? dynamic_cast<MonkManager*>(world->get_node(MonkManager::NODE_NAME)) : nullptr;
}

int MonkSheet::_era() const {
    HUD* h = hud_of(this);
    return ManageTables::era_of(h ? h->parent() : nullptr);
}

// Also switches an open sheet to another monk, since rebuild replaces all of the content. The monk
// is not kept alive by the sheet.
void MonkSheet::open(const std::shared_ptr<Monk>& monk) {
    if (!monk) return;
    _monk = monk;
    _window->set_visible(true);
    rebuild();
}

// Drops the monk and the picker before retiring the lines, so no later check meets a control on
// its way out.
void MonkSheet::close() {
    _monk.reset();
    _picker.reset();
    _window->set_visible(false);
    PanelWidgets::retire_children(_lines);
}

bool MonkSheet::_picker_open() const {
    OptionButton* p = _picker.get();
    return p && p->is_popup_open();
}

// A hidden sheet costs no more than the visibility test. While it is shown, the monk is looked up
// again each frame, so the sheet does not outlast him by up to a refresh.
void MonkSheet::process(double delta) {
    if (!_window_visible()) return;
    // 1. The sheet closes when its monk is gone.
    MonkRef monk = _monk.lock();
    MonkManager* m = _manager();
    // A live pointer is not enough: something else may still hold a monk who is no longer in the
    // manager's list. The sheet closes in that case, and also when his figure is gone.
    const bool listed = monk && m && std::find(m->monks.begin(), m->monks.end(), monk) != m->monks.end();
    if (!monk || !listed || !monk->figure.valid()) {
        close();
        return;
    }
    // 2-3. The countdown, held while the duty list is open.
    _countdown -= delta;
    // The countdown keeps falling below zero while the list is open, so the rebuild follows in the
    // first frame after it closes.
    if (_picker_open()) return;
    if (_countdown <= 0.0) rebuild();
}

// Refills the sheet without comparing old and new content, so each pass makes new controls.
// Anything that must survive a rebuild has to live in a member, not among the lines.
void MonkSheet::rebuild() {
    _countdown = REFRESH_SECONDS;
    MonkRef monk = _monk.lock();
    if (!monk) return;
    const Monk& m = *monk;
    ++builds;
    // Old lines leave now and are freed at the frame's end (the picker may be the one pressed).
    PanelWidgets::retire_children(_lines);
    // The old picker is on its way out; `_picker` stays empty unless a new one is made below.
    _picker.reset();
    // 1-4. The head.
    _portrait->set_texture(MonkProfile::portrait_texture(m.profile));
    _name->set_text(m.display_name);
    const String meaning = MonkProfile::meaning(m.profile);
    _meaning->set_text(TranslationServer::format(tr("SHEET_MEANING"), {{"meaning", meaning}}));
    // The line is hidden when there is no meaning, so the head does not keep a row with an empty
    // phrase.
    _meaning->set_visible(!meaning.empty());
    const int era = _era();
    // joined_day counts from 0 and the text from 1: a monk with joined_day 0 is shown as joining
    // on day 1. The protagonist gets a title instead, which changes at era 2.
    String since = m.is_protagonist ? tr(era >= 2 ? "SHEET_ABBOT" : "SHEET_PROTAGONIST")
                                    : TranslationServer::format(tr("SHEET_JOINED"), {{"day", int64_t(m.joined_day + 1)}});
    if (m.profile.get("upajjhaya", false).as_bool(false)) {
        const String label = Ordination::story("label");
        if (!label.empty()) since += DOT + label;
    }
    const int64_t pansa = m.profile.get_int("pansa", 0);
    _years->set_text(TranslationServer::format(tr("SHEET_PANSA"), {{"pansa", pansa}, {"since", since}}));
    // Puts the rule and the heading into one group, so the distance between them differs from the
    // general line gap.
    auto section = [this](const char* key) {
        auto* gap = _lines->make_child<VBoxContainer>("Section");
        gap->set_separation(6);
        gap->set_mouse_filter(MouseFilter::IGNORE);
        gap->add_child(Cards::rule());
        Fonts::as_bold(text_label(gap, "SectionHead", tr(key), Fonts::CAPTION, Palette::HEAD));
    };
    // 5. Traits.
    const std::vector<String> traits = MonkProfile::traits(m.profile);
    // A monk without traits gets no heading either.
    if (!traits.empty()) {
        section("SHEET_SECTION_TRAITS");
        for (const String& id : traits) {
            auto* tag = _lines->make_child<PanelContainer>("TraitTag");
            auto box = std::make_shared<StyleBoxFlat>(Palette::PAPER_DEEP);
            box->set_corner_radius_all(8);
            box->set_content_margin(Side::LEFT, 7);
            box->set_content_margin(Side::RIGHT, 7);
            tag->add_theme_stylebox_override("panel", box);
            tag->set_h_size_flags(SizeFlags::SHRINK_BEGIN);
            tag->set_mouse_filter(MouseFilter::IGNORE);
            Fonts::as_bold(text_label(tag, "TraitName", trait_name(id), Fonts::TEXT, Palette::HEAD));
            // The record may be empty for an unknown id: the tag then shows the id and the
            // description stays blank.
            const Dictionary t = trait_record(id);
            Label* d = text_label(_lines, "TraitDesc", t.get_string(thai() ? "desc_th" : "desc_en", ""), Fonts::CAPTION,
                                  Palette::MUTED);
            d->set_autowrap(true);
            d->set_custom_minimum_size({WIDTH, 0});
        }
    }
    // 6-8. Now: the duty.
    section("SHEET_SECTION_NOW");
    auto* duty_row = _lines->make_child<HBoxContainer>("DutyRow");
    duty_row->set_separation(4);
    duty_row->set_mouse_filter(MouseFilter::IGNORE);
    text_label(duty_row, "DutyHead", tr("INSPECT_DUTY"), Fonts::TEXT, Palette::MUTED)->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    // Duties can be chosen once the era reaches the configured one. Without a world the era is 99,
    // so the picker appears with the default setting of 1.
    const bool choose = era >= ManageTables::duties_from_era();
    if (!choose) {
        Label* a = text_label(duty_row, "DutyAuto", tr("DUTY_AUTO"), Fonts::TEXT, Palette::INK);
        // The tooltip explaining why there is no choice yet needs the mouse, which text_label
        // switched off.
        a->set_mouse_filter(MouseFilter::PASS);
        a->set_tooltip_text(tr("DUTY_LATER_TIP"));
    } else {
        // The list's order ties the picker to the duties: item i stands for choices[i]. The
        // handlers below keep their own copies, so items must be added in this order and none left
        // out.
        const std::vector<String> choices = ManageTables::balance_ids("duties", "choices");
        auto* pick = duty_row->make_child<OptionButton>("DutyPicker");
        pick->set_focus_mode(FocusMode::NONE);
        pick->add_theme_font_size_override("font_size", Fonts::TEXT);
        pick->set_h_size_flags(SizeFlags::EXPAND_FILL);
        String tip = tr("DUTY_TIP");
        for (size_t i = 0; i < choices.size(); ++i) {
            pick->add_item(tr(String("DUTY_") + upper(choices[i])), duty_effect(choices[i]));
            // A duty missing from the list matches no item; nothing is selected here and the
            // tooltip keeps its general part alone.
            if (choices[i] == m.duty) {
                pick->select(int(i));
                tip += "\n" + duty_effect(m.duty);
            }
        }
        pick->set_tooltip_text(tip);
        // The items carry their short effects only while the list is open. Closing puts the plain
        // names back, so the picker in its narrow row shows just the duty.
        pick->popup_opened.connect(pick, [pick, choices] {
            for (size_t i = 0; i < choices.size(); ++i)
                pick->set_item_text(int(i), tr(String("DUTY_") + upper(choices[i])) + "  \xC2\xB7  " + duty_short(choices[i]));
        });
        pick->popup_closed.connect(pick, [pick, choices] {
            for (size_t i = 0; i < choices.size(); ++i) pick->set_item_text(int(i), tr(String("DUTY_") + upper(choices[i])));
        });
        // The figure may be gone by the time a duty is picked, so the handler holds it weakly and
        // checks it.
        WeakRef<MonkFigure> figure(m.figure.get());
        pick->item_selected.connect(pick, [figure, choices](int index) {
            MonkFigure* f = figure.get();
            // An index outside the copied list is ignored, which also covers a negative one.
            if (!f || index < 0 || index >= int(choices.size())) return;
            // The choice is only a request. The sheet shows the duty the monk really has, so the
            // line below changes with a later rebuild.
            if (EventBus* b = bus()) b->monk_duty_requested.emit(f, choices[size_t(index)]);
        });
        _picker.reset(pick);
        Label* does = text_label(_lines, "DutyDoes", duty_short(m.duty), Fonts::CAPTION, Palette::GOOD);
        does->set_autowrap(true);
        does->set_custom_minimum_size({WIDTH, 0});
    }
    // 9. What he is doing.
    if (MonkFigure* f = m.figure.get()) {
        // The activity comes from the figure, so without a figure the line is left out.
        Label* doing = text_label(_lines, "SheetDoing",
                                  TranslationServer::format(tr("SHEET_DOING"), {{"doing", f->activity_text()}}), Fonts::TEXT,
                                  Palette::INK);
        doing->set_autowrap(true);
        doing->set_custom_minimum_size({WIDTH, 0});
    }
    // 10. Practice, and the hut on the map.
    auto* practice = _lines->make_child<HBoxContainer>("PracticeRow");
    practice->set_separation(4);
    practice->set_mouse_filter(MouseFilter::IGNORE);
    Label* state = text_label(practice, "Practice",
                              TranslationServer::format(tr("INSPECT_PRACTICE"), {{"state", quality_text(m)}}), Fonts::TEXT,
                              Palette::INK);
    state->set_autowrap(true);
    state->set_h_size_flags(SizeFlags::EXPAND_FILL);
    // With a hut the text gives up 90 of its width to the button beside it; without one it takes
    // the full width.
    state->set_custom_minimum_size({m.kuti.valid() ? WIDTH - 90.0f : WIDTH, 0});
    if (m.kuti.valid()) {
        auto* show = practice->make_child<Button>("ShowKuti", tr("SHEET_SHOW_KUTI"));
        show->set_focus_mode(FocusMode::NONE);
        show->add_theme_font_size_override("font_size", Fonts::CAPTION);
        show->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        // Held weakly, since the hut may be removed between this build and the press.
        WeakRef<Building> hut(m.kuti.get());
        show->pressed.connect(this, [this, hut] {
            Building* b = hut.get();
            HUD* h = hud_of(this);
            Node* world = h ? h->parent() : nullptr;
            auto* cam = world ? dynamic_cast<Camera*>(world->find_node(Camera::NODE_NAME)) : nullptr;
            if (!b || !cam) return;
            // The position is clamped right after centring, so a hut near the edge of the map does
            // not carry the view past the camera's limits.
            cam->set_centre(b->global_position());
            cam->_clamp_position();
        });
    }
    // 11. Shrink and place at the frame's end.
    if (_place_queued) return;
    // Several rebuilds in one frame lead to one placement. The early return above skips nothing
    // else, as this is the last step; new steps belong before it.
    _place_queued = true;
    call_deferred([this] {
        _place_queued = false;
        place();
    });
}

// Finds the free band between top bar and button row, fits the scroll area into it and then
// positions the window. Sizes must be settled first, because the spot is worked out from the final
// height.
void MonkSheet::place() {
    // The sheet may have been closed or taken out of the tree since the placement was queued.
    if (!_window_visible() || !is_inside_tree()) return;
    HUD* h = hud_of(this);
    const Vec2 screen = h ? h->ui_area() : parent_area_size();
    // 1-2. Between the top bar and the management row.
    float top = MARGIN;
    if (auto* bar = h ? dynamic_cast<Control*>(h->find_node("TopBar")) : nullptr; bar && bar->is_visible_in_tree())
        top = bar->global_rect().end().y + MARGIN;
    float bottom = screen.y - MARGIN;
    auto* windows = h ? dynamic_cast<ManageWindows*>(h->find_node("ManageWindows")) : nullptr;
    // While the row is hidden or absent, the band reaches down to the screen's lower margin.
    if (windows && windows->_row && windows->_row->is_visible_in_tree())
        bottom = windows->_row->global_rect().position.y - MARGIN;
    // 3. The scroll area and the window's least size.
    _lines->update_minimum_size();
    const float wanted = _lines->minimum_size().y;
    // Measuring with the smallest scroll area gives the height of everything around it, the frame,
    // which is then taken off the free band.
    _scroll->set_custom_minimum_size({WIDTH, LEAST_SCROLL});
    _window->update_minimum_size();
    const float frame = _window->minimum_size().y - LEAST_SCROLL;
    // A band of 300 with a frame of 50 leaves 250: lines wanting 180 get 180, lines wanting 400
    // get 250 and scroll. In a band that is too low, LEAST_SCROLL wins and the bounds stay in
    // order.
    _scroll->set_custom_minimum_size({WIDTH, std::clamp(wanted, LEAST_SCROLL, std::max(bottom - top - frame, LEAST_SCROLL))});
    _window->update_minimum_size();
    _window->reset_size();
    const Vec2 size = _window->minimum_size();
    _window->set_size(size);
    // 4-6. Beside an open management window, centred in height.
    float x = MARGIN;
    // Places the sheet to the right of the open management window, so both can be read together.
    if (windows && windows->is_open() && windows->_window) x = windows->_window->global_rect().end().x + MARGIN;
    // With top 30, bottom 330 and a height of 200 the sheet starts at 80. If it is taller than the
    // band, the upper limit becomes `top`, so the head with its close button stays in view.
    const float y = std::clamp((top + bottom - size.y) * 0.5f, top, std::max(bottom - size.y, top));
    // The right screen edge has priority over the neighbour: with x at 400 and a limit of 376 the
    // sheet moves to 376 and overlaps the management window.
    const Vec2 spot{std::round(std::min(x, screen.x - size.x - MARGIN)), std::round(y)};
    _window->set_position(_drag->place(spot, size, screen));
}

}  // namespace jv
