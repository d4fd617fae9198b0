// The inspector's village view (faith and its heading, what the villagers lacked, the monks sent
// on the morning alms round) and walker view (who it is, what it does, a temple boy's job
// buttons). Both are rebuilt from scratch on every refresh.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "agents/agent.hpp"
#include "agents/temple_boy.hpp"
#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel_container.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "systems/people/temple_boys.hpp"
#include "systems/people/village_manager.hpp"
#include "ui/hud/alms_controls.hpp"
#include "ui/hud/inspector.hpp"
#include "ui/kit/cards.hpp"
#include "ui/kit/fonts.hpp"
#include "ui/kit/palette.hpp"
#include "ui/kit/resource_icon.hpp"
#include "ui/windows/village_chips.hpp"

namespace jv {

namespace {

String tr(const String& key) { return TranslationServer::tr(key); }
String fmt(const String& key, const std::vector<std::pair<String, Variant>>& values) {
    return TranslationServer::format(tr(key), values);
}
String upper(String s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Text of nothing but white space gives an empty string. For " ab " a is 1 and b is 2, so b - a +
// 1 keeps two characters.
String trim(const String& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == String::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

// Looks the village up again by its id on each rebuild. A waiting village gets a short view of its
// own and ends there; the others get faith, chips and, if an alms plan was broadcast for them,
// needs and the alms row.
void Inspector::_show_village() {
    auto* manager = dynamic_cast<VillageManager*>(_world_node(VillageManager::NODE_NAME));
    const VillageRef village = manager ? manager->find_village(_village_id) : nullptr;
    // With the manager or the village gone there is nothing left to show, so the selection is
    // dropped and the panel hides.
    if (!village) {
        clear();
        return;
    }
    const DataDB* db = data();
    _title->set_text(db ? db->village_name(village->data) : village->id);
    const Dictionary faith_balance = balance_section("village_faith");
    if (manager->is_waiting(*village)) {
        _line(fmt("INSPECT_VILLAGE_WAITING", {{"era", int64_t(village->era)},
                                              {"era_name", tr(String("ERA_NAME_") + std::to_string(village->era))}}),
              Palette::MUTED, true)
            ->set_name("Waiting");
        // The trait comes from the village's own data, in the current language if it has one and
        // otherwise in English. In the full view below it is taken from the alms plan instead.
        const String lang = TranslationServer::language();
        String trait = village->data.get_string("trait_" + lang, "");
        if (trait.empty()) trait = village->data.get_string("trait_en", "");
        _lines->add_child(VillageChips::make(village->data, trait, [](const String& k) { return tr(k); }));
        _line(trait, Palette::MUTED, true)->set_name("Trait");
        return;
    }
    // The faith row.
    const double cap = std::max(faith_balance.get_float("max", VillageManager::DEFAULT_MAX), 1.0);
    const double faith = village->faith;
    const double trend = manager->trend(*village);
    // Faith is rounded down here and in the bold figure of the row, so 59.7 reads as 59 in both
    // places; the other values are rounded to the nearest.
    const String faith_tip = fmt("VILLAGE_TIP_FAITH", {{"faith", int64_t(std::floor(faith))},
                                                       {"max", int64_t(std::llround(cap))},
                                                       {"trend", int64_t(std::llround(trend))},
                                                       {"days", faith_balance.get_int("trend_days", VillageManager::DEFAULT_TREND_DAYS)}});
    auto* row = _lines->make_child<HBoxContainer>("FaithRow");
    row->set_separation(4);
    row->set_mouse_filter(MouseFilter::PASS);
    row->set_tooltip_text(faith_tip);
    Control* icon = row->add_child(ResourceIcon::make(ResourceIcon::FAITH, 1.0f, faith_tip));
    icon->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    // `cap` was raised to at least 1 above, so a missing or zero maximum in the balance data can't
    // cause a division by zero. Faith 45 with a cap of 90 fills half the bar.
    Control* bar = _bar(faith / cap, Palette::FAITH, row);
    bar->set_h_size_flags(SizeFlags::EXPAND_FILL);
    Label* figure = _label(std::to_string(int64_t(std::floor(faith))), Palette::INK, row);
    figure->set_name("Faith");
    Fonts::as_bold(figure);
    // Smaller differences get no arrow: with faith at 50, a trend of 50.6 shows nothing and one of
    // 48.5 shows the falling arrow.
    if (std::fabs(trend - faith) >= 1.0) {
        Label* arrow = trend > faith ? _label("\xE2\x96\xB2", Palette::GOOD, row) : _label("\xE2\x96\xBC", Palette::BAD, row);
        arrow->set_name("Trend");
    }
    if (manager->fades_always()) {
        // The value faith is moving towards, told only when fading is constant. A negative result
        // means there is none to show.
        const double heading = manager->equilibrium(*village);
        if (heading >= 0.0)
            _line(fmt("VILLAGE_TIP_HEADING", {{"n", int64_t(std::llround(heading))}}), Palette::MUTED, true)
                ->set_name("Heading");
    }
    // The plans are keyed by village id and come from the last alms broadcast. Without one the
    // chips are made with an empty trait and the view stops after them.
    const auto plan_at = _alms.find(village->id);
    const String trait = plan_at == _alms.end() ? String() : plan_at->second.get_string("trait", "");
    _lines->add_child(VillageChips::make(village->data, trait, [](const String& k) { return tr(k); }));
    if (plan_at == _alms.end()) return;
    const Dictionary& plan = plan_at->second;
    const String needs = ManageWindows::needs_line(*village);
    if (!needs.empty()) _line(needs, Palette::BAD, true)->set_name("Needs");
    // The alms row: the count controls and a tooltip naming the monks and the trip.
    const int64_t count = plan.get_int("count", 0);
    // Gathers the tooltip line by line: who goes, the trip, the streak, then the general
    // explanation. The monks and the streak are left out when nobody is sent; the explanation is
    // added in either case.
    std::vector<String> tip;
    if (count > 0)
        tip.push_back(trim(fmt("HUD_ALMS_WHO", {{"today", monk_list(plan.get_array("today"))},
                                                {"tomorrow", monk_list(plan.get_array("tomorrow"))}})));
    for (const auto& [text, colour] : AlmsControls::trip_lines(plan.get_dict("trip"))) tip.push_back(text);
    const int64_t streak = plan.get_int("streak", 0);
    if (count > 0 && streak > 0) tip.push_back(fmt("ALMS_STREAK", {{"days", streak}}));
    tip.push_back(tr("GLOSS_ALMS"));
    String tip_text;
    // The line break goes in front of a line, and only once there is text, so the tooltip doesn't
    // open with an empty line.
    for (const String& t : tip) tip_text += (tip_text.empty() ? "" : "\n") + t;
    auto* alms = _lines->make_child<HBoxContainer>("AlmsRow");
    alms->set_separation(4);
    alms->set_mouse_filter(MouseFilter::PASS);
    alms->set_tooltip_text(tip_text);
    Label* label = _line(tr("ALMS_COUNT"), Palette::INK, false, alms);
    label->set_h_size_flags(SizeFlags::EXPAND_FILL);
    label->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    label->set_tooltip_text(tip_text);
    alms->add_child(AlmsControls::count_buttons(plan, _alms_staying));
    // Nobody is sent: say for how many days the village has gone without, or at 0 days just that
    // nobody comes.
    if (count <= 0) {
        const int unserved = manager->days_unserved(*village);
        String warn = unserved >= 1 ? fmt("VILLAGE_TIP_UNSERVED", {{"days", int64_t(unserved)}}) : tr("VILLAGE_TIP_NOBODY");
        // A threshold matters only when faith doesn't fade all the time. With a threshold of 3,
        // one unserved day picks the "fades in" wording and the third day switches to "fading".
        if (!manager->fades_always()) {
            const int64_t fade_after = faith_balance.get_int("fade_after_unserved_days", 0);
            warn += " \xC2\xB7 " + fmt(unserved < fade_after ? "VILLAGE_TIP_FADES_IN" : "VILLAGE_TIP_FADING",
                                        {{"days", fade_after}});
        }
        _line(warn, Palette::BAD, true)->set_name("Unserved");
    }
}

// Gives any walker a name and an activity. Only a temple boy gets more: one toggle for each job in
// the balance data, and the status line.
void Inspector::_show_walker(Agent& agent) {
    _title->set_text(agent.who());
    _line(agent.activity_text(), Palette::MUTED, true)->set_name("Activity");
    auto* boys = dynamic_cast<TempleBoys*>(_world_node(TempleBoys::NODE_NAME));
    if (!boys) return;
    BoyRef boy;
    // The walker is recognised as a boy by comparing the figure's address with the agent's. A boy
    // whose figure is gone yields null and can't match.
    for (const BoyRef& b : boys->boys)
        if (b && static_cast<Agent*>(b->figure.get()) == &agent) boy = b;
    if (!boy) return;
    const Array jobs = balance_section("temple_boys").get_array("jobs");
    // Without jobs the row is skipped and the warning is logged once, not at each rebuild; the
    // status line at the end still appears.
    if (jobs.size() == 0) {
        static bool told = false;
        if (!told) log_warning("Inspector: \"temple_boys.jobs\" is missing or empty; no job buttons");
        told = true;
    } else {
        auto* row = _lines->make_child<HBoxContainer>("JobRow");
        row->set_separation(2);
        row->set_mouse_filter(MouseFilter::IGNORE);
        // A boy on automatic counts as having the automatic job, whatever he is doing at the
        // moment, so that toggle is the one shown pressed.
        const String pressed = boy->is_auto ? String(TempleBoys::AUTO) : boy->job;
        // The toggles capture this number and the job's name, so a press sends a request without
        // holding on to the boy's record.
        const int64_t boy_id = boy->id;
        std::vector<Button*> toggles;
        for (size_t i = 0; i < jobs.size(); ++i) {
            const String job = jobs[i].as_string("");
            if (job.empty()) continue;
            String text = tr(String("JOB_") + upper(job));
            // The automatic toggle also names the job the boy has been given, unless that is empty
            // or is the automatic entry itself.
            if (job == TempleBoys::AUTO && boy->is_auto && !boy->job.empty() && boy->job != TempleBoys::AUTO)
                text = fmt("JOB_AUTO_NOW", {{"job", tr(String("JOB_") + upper(boy->job))}});
            Button* b = _small_button(text, false, [boy_id, job] {
                if (EventBus* bus_ = bus()) bus_->boy_job_requested.emit(int(boy_id), job);
            }, row);
            b->set_name("Job_" + job);
            b->set_toggle_mode(true);
            // Set from the boy's record on each rebuild. If his job isn't in the list, no toggle
            // is pressed.
            b->set_pressed_no_signal(job == pressed);
            b->set_h_size_flags(SizeFlags::EXPAND_FILL);
            toggles.push_back(b);
        }
        // The toggles share the row's width equally: each as wide as the widest.
        float widest = 0.0f;
        // All toggles must exist before the widest is known, hence two passes: minimum widths of
        // 40, 52 and 47 make each one 52 wide.
        for (Button* b : toggles) widest = std::max(widest, b->minimum_size().x);
        for (Button* b : toggles) b->set_custom_minimum_size({widest, 0});
    }
    if (!_boy_status.empty()) _line(_boy_status, Palette::MUTED, true)->set_name("BoysStatus");
}

}  // namespace jv
