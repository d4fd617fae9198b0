// The one-shot moments and what says them: the bus signals the overlay listens to after the first
// part, the daily and hourly checks, the counts and the festival remarks; and the quest lines'
// causes.

#include <algorithm>

#include "buildings/building.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/game_clock.hpp"
#include "services/services.hpp"
#include "systems/people/alms_round.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/rites/festival_system.hpp"
#include "ui/tutorial/tutorial.hpp"
#include "world/calm_map.hpp"

namespace jv {

namespace {

// A word's text in a language: a record gives its name (cut before the first " · "), any other
// value its plain text.
String word_text(const Variant& value, const char* lang) {
    // Anything that is not a record skips the name lookup and the cut below, so a count such as 3
    // comes out as its plain value in both languages.
    if (!value.is_dict()) return TranslationServer::value_text(value);
    const Dictionary& record = value.as_dict();
    // A record without a name in the asked language falls back to its English name, so a
    // half-translated record still fills the placeholder.
    String name = record.get_string(String("name_") + lang, record.get_string("name_en"));
    // The bytes C2 B7 are the UTF-8 middle dot. A name "A · B" is cut to "A"; a name without the
    // spaced dot stays whole.
    if (const size_t cut = name.find(" \xC2\xB7 "); cut != String::npos) name.resize(cut);
    return name;
}

}  // namespace

// Says a moment at most once per key. The key is the id unless once_key is given, which lets two
// ids share one turn or one id have several. Each refusal returns false before the key is marked,
// so the same cause can try again later. Nothing is said during the first part or while lessons
// are off.
bool Tutorial::moment(const String& id, const Dictionary& words, const String& once_key) {
    const String& key = once_key.empty() ? id : once_key;
    if (!part1_over || _said.has(key) || !lessons_on()) return false;
    const Dictionary record = moment_record(id);
    if (record.empty()) return false;
    std::vector<String> given;
    if (!moment_words(id, &given)) return false;
    // Lines, filled in for both languages on copies.
    std::vector<std::pair<String, Variant>> th, en;
    th.reserve(words.size());
    en.reserve(words.size());
    for (const auto& [w, v] : words) {
        const String name = w.as_string(String());
        th.emplace_back(name, word_text(v, "th"));
        en.emplace_back(name, word_text(v, "en"));
    }
    Array lines;
    for (const Variant& lv : record.get_array("lines")) {
        if (!lv.is_dict()) continue;
        // A deep copy, because the texts are overwritten below; writing into the record itself
        // would leave the first village's or festival's name in place of the placeholder.
        Dictionary line = lv.as_dict().duplicate(true);
        for (const char* lang : {"th", "en"}) {
            const String text = line.get_string(lang);
            // A placeholder the cause does not give would show as it is.
            for (size_t at = text.find('{'); at != String::npos; at = text.find('{', at + 1)) {
                // For "{village} waits" the brace is at 0 and its partner at 8, so the word
                // checked is the 7 characters "village". An opening brace with no partner ends the
                // scan and the text is kept.
                const size_t end = text.find('}', at);
                if (end == String::npos) break;
                const String w = text.substr(at + 1, end - at - 1);
                // The check is against the words listed for this cause, not those passed in this
                // call. One unlisted word in either language drops the whole moment, and the key
                // stays unmarked.
                if (std::find(given.begin(), given.end(), w) == given.end()) {
                    Tutorial::_warn_once("moment \"" + id + "\": its cause gives no {" + w + "}; not said");
                    return false;
                }
            }
            // The first letter is enough to tell "th" from "en". The scan above ran on the raw
            // text, so a brace inside an inserted name is not taken for a placeholder.
            line.set(lang, TranslationServer::format(text, lang[0] == 't' ? th : en));
        }
        lines.push_back(line);
    }
    // Marked before the lines are spoken, so a second call with the same key is turned away from
    // here on.
    _said.set(key, true);
    _remember_said(record, lines);
    say_quest(lines, record.get_string("highlight"));
    return true;
}

// Runs at every month change, but the once-only key lets only the first month found in the rains
// season speak.
void Tutorial::on_month(int) {
    const GameClock* clock = game_clock();
    if (!clock) return;
    const String rains = balance_section("time").get_string("rains_season", "rain");
    if (clock->season() == rains) moment("rains");
}

// Daily look for a village close to losing faith from neglect. Both remarks share the key
// "unserved", so whichever fits first silences the other.
void Tutorial::check_unserved() {
    if (!part1_over || _said.has("unserved")) return;
    Node* world = _world();
    auto* villages = world ? world->get<VillageManager>(VillageManager::NODE_NAME) : nullptr;
    auto* alms = world ? world->get<AlmsRound>(AlmsRound::NODE_NAME) : nullptr;
    auto* monks = world ? world->get<MonkManager>(MonkManager::NODE_NAME) : nullptr;
    if (!villages || !alms || !monks) return;
    const int fade_after = int(balance_section("village_faith").get_int("fade_after_unserved_days", 3));
    const DataDB* db = data();
    const int before = int(db ? db->tutorial.get_dict("moment_settings").get_int("unserved_days_before_fade", 1) : 1);
    // A village served today is not neglected, whatever the settings say.
    const int threshold = std::max(1, fade_after - before);
    for (const VillageRef& v : villages->villages) {
        // A village with no faith left has nothing to lose and is passed over.
        if (!v || v->faith <= 0.0 || villages->days_unserved(*v) < threshold) continue;
        const Dictionary words{{"village", v->data}};
        if (alms->staying() > 0)
            moment("unserved_free", words, "unserved");
        else if (monks->monks.size() == 1)
            moment("unserved_alone", words, "unserved");
        // Only the first neglected village is considered. If neither remark fits, nothing is
        // marked and the next day's check tries again.
        return;
    }
}

void Tutorial::check_kuti_calm() {
    if (!part1_over || _said.has("kuti_calm")) return;
    Node* world = _world();
    auto* calm = world ? world->get<CalmMap>(CalmMap::NODE_NAME) : nullptr;
    if (!calm) return;
    // The limit is exclusive: with the default 60, a calm of 59.9 speaks and 60 does not. One such
    // kuti is enough.
    const double good = balance_section("monk_practice").get_float("calm_good", 60.0);
    for (Building* kuti : calm->kutis())
        if (kuti && calm->kuti_calm(*kuti) < good) {
            moment("kuti_calm");
            return;
        }
}

// Polled each hour besides the era signal, so lessons are also checked when the era is already 2
// or more and no change is announced.
void Tutorial::check_era2() {
    if (!part1_over) return;
    Node* world = _world();
    const auto* goals = world ? world->get<EraGoals>(EraGoals::NODE_NAME) : nullptr;
    if (goals && goals->era >= 2) check_lessons();
}

void Tutorial::on_festival_near(const String& festival_id, int days) {
    const DataDB* db = data();
    const Dictionary festival = db ? db->festival(festival_id) : Dictionary();
    // An unknown festival or one that is today (0 days) gets no remark.
    if (festival.empty() || days < 1) return;
    // A resting festival is keyed with its own id, so each one gets its remark once. The other
    // remark uses its plain id as key and is said once for all festivals together.
    if (FestivalSystem::resting(festival_id))
        moment("festival_year_one", Dictionary{{"name", festival}}, "festival_year_one@" + festival_id);
    else
        moment("festival_ahead", Dictionary{{"name", festival}, {"days", int64_t(days)}});
}

void Tutorial::on_count(const String& kind, int count) {
    // -1 stands for "never reported". The first report only sets the baseline, so monks or boys
    // already there do not count as newcomers: a first 3 is silent, a following 4 says the joined
    // moment, a drop back to 3 is silent.
    const int before = int(_counts.get_int(kind, -1));
    _counts.set(kind, int64_t(count));
    if (before >= 0 && count > before) moment(kind + "_joined");
}

// Ties the bus signals to the checks above. The links are kept in _links, and without a bus
// nothing is connected.
void Tutorial::_connect_lessons() {
    if (const DataDB* db = data())
        for (const String& fault : lesson_data_faults(db->tutorial, db->quests)) Tutorial::_warn_once(fault);
    EventBus* b = bus();
    if (!b) return;
    // Hands the work to the tree's deferred calls instead of running it inside the signal. The
    // weak reference covers an overlay that is gone by then; without a tree the call is dropped.
    auto later = [this](auto fn) {
        if (SceneTree* t = tree()) t->call_deferred([ref = WeakRef<Tutorial>(this), fn] {
            if (Tutorial* me = ref.get()) fn(me);
        });
    };
    // Lessons.
    _links.push_back(b->requests_changed.connect(this, [this](const Array&) { check_lessons(); }));
    _links.push_back(b->building_stage_done.connect(this, [this](BuildingEvent, int) { check_lessons(); }));
    _links.push_back(b->era_changed.connect(this, [later](int) { later([](Tutorial* me) { me->check_lessons(); }); }));
    // Before era 2, meeting all goals is a one-time remark; from era 2 on it only has the lessons
    // looked at again.
    _links.push_back(b->era_progress_changed.connect(this, [this](int era, const Array&, bool all_met) {
        if (!all_met) return;
        if (era < 2)
            moment("era_ready");
        else
            check_lessons();
    }));
    _links.push_back(b->hour_passed.connect(this, [this](int) {
        check_era2();
        check_kuti_calm();
    }));
    // Moments.
    _links.push_back(b->month_passed.connect(this, [this](int month) { on_month(month); }));
    _links.push_back(b->day_passed.connect(this, [this](int) { check_unserved(); }));
    _links.push_back(b->monks_changed.connect(this, [this](const Dictionary& summary) {
        // A summary without a numeric count is ignored, so it cannot disturb the stored baseline
        // and make the next real count look like an arrival.
        if (summary.get("count").is_number()) on_count("monk", int(summary.get_int("count")));
    }));
    _links.push_back(b->boys_changed.connect(this, [this](const Array& boys) { on_count("boy", int(boys.size())); }));
    _links.push_back(b->festival_checklist_changed.connect(
        this, [this](const String& id, int days, const Array&) { on_festival_near(id, days); }));
    _links.push_back(b->event_resolved.connect(this, [this](const String&, const String&) { moment("event_done"); }));
    // A finished kuti raises the same "boy_joined" moment as a growing number of boys; the shared
    // key lets only the first of the two speak.
    _links.push_back(b->building_completed.connect(this, [this](BuildingEvent e) {
        if (!e.building) return;
        const String& id = e.building->building_id();
        const DataDB* db = data();
        if (db && db->festival_settings.get_array("sala_buildings").has(id)) moment("sala_done");
        for (const char* kuti : MonkManager::KUTI_IDS)
            if (id == kuti) moment("boy_joined");
    }));
    _links.push_back(b->building_dirty_changed.connect(this, [this](BuildingEvent e) {
        // The signal covers both directions, so a building that has just been cleaned is filtered
        // out here.
        if (e.building && e.building->is_dirty()) moment("dirty", Dictionary{{"name", e.building->definition()}});
    }));
    _links.push_back(b->faith_ledger_changed.connect(this, [this](const Dictionary& yesterday) {
        // A fade is a negative number; zero, a gain or a missing value ends here. Once lesson L2
        // has been said, this remark is no longer needed.
        if (!(yesterday.get_float("fade", 0.0) < 0.0) || _said.has("lesson:L2")) return;
        Node* world = _world();
        auto* villages = world ? world->get<VillageManager>(VillageManager::NODE_NAME) : nullptr;
        if (villages && villages->fades_always()) moment("faith_fade");
    }));
    _links.push_back(b->build_queue_changed.connect(this, [this](const Array& projects) {
        if (projects.size() >= 2) moment("build_queue");
    }));
    // Quest lines.
    _links.push_back(b->quest_changed.connect(this, [this](const Dictionary& quest, int, int) { _last_quest = quest; }));
    _links.push_back(b->quest_started.connect(this, [this](const Dictionary& quest) {
        const Variant& lines = quest.get("lines");
        // A quest that is covered or has no list of lines starts without speech.
        if (!lines.is_array() || quest_covered(quest.get_string("id"))) return;
        say_quest(lines.as_array(), quest.get_string("highlight"));
    }));
    _links.push_back(b->quest_completed.connect(this, [this](const Dictionary& quest) {
        const Variant& done_line = quest.get("done");
        // The finishing line is a single record, wrapped in a list because say_quest takes several
        // lines.
        if (done_line.is_dict()) say_quest(Array{done_line}, String());
    }));
    _links.push_back(b->quest_set_aside.connect(this, [this](const Dictionary& quest) {
        if (!quest.empty()) say_quest(Array{set_aside_line(quest)}, String());
    }));
    // Replays the quest kept from the last quest_changed signal. It does not ask quest_covered, so
    // lines held back at the start can still be heard on request.
    _links.push_back(b->quest_repeat_requested.connect(this, [this] {
        const Variant& lines = _last_quest.get("lines");
        if (!_last_quest.empty() && lines.is_array()) say_quest(lines.as_array(), _last_quest.get_string("highlight"));
    }));
}

}  // namespace jv
