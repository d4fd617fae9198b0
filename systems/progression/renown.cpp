#include "systems/progression/renown.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "systems/balance_keys.hpp"
#include "systems/progression/era_goals.hpp"
#include "systems/save/save_game.hpp"

namespace jv {

namespace {

// The star thresholds as the data gives them (the resources read the same list).
Array star_list() { return BalanceKeys::section("era2").get_dict("renown").get_array("stars"); }

}  // namespace

Renown::Renown() : Node(NODE_NAME) {}
Renown::~Renown() = default;

const EraGoals* Renown::_goals() const { return dynamic_cast<const EraGoals*>(get_node(era_goals_path)); }

bool Renown::active() const {
    const EraGoals* g = _goals();
    return g && g->era >= 2;
}

double Renown::total() const {
    const EraGoals* g = _goals();
    if (!g) return 0.0;
    int done = std::max(g->era - 2, 0);
    if (g->era >= 2 && g->granted) ++done;
    return double(std::min<int64_t>(done, int64_t(star_list().size())));
}

void Renown::refresh() {
    if (!is_inside_tree() || !_goals()) return;  // without the era state renown is left as it is
    Resources* r = resources();
    if (!r) return;
    const int before = r->renown_stars();
    r->set_renown(total());
    const int now = r->renown_stars();
    if (now > before && active() && !SaveGame::loading())
        if (EventBus* b = bus())
            b->notify(TranslationServer::format(TranslationServer::tr("NOTIFY_RENOWN_STAR"), {{"stars", int64_t(now)}}),
                      EventBus::BOOK_OTHER);
}

double Renown::visitor_factor() {
    const Resources* r = resources();
    const int stars = r ? r->renown_stars() : 0;
    if (stars <= 0) return 1.0;
    const Dictionary renown = BalanceKeys::section("era2").get_dict("renown");
    return 1.0 + BalanceKeys::real(renown, "Renown", "era2.renown", "visitors_per_star", 0.0) * stars;
}

void Renown::_check_settings() const {
    // A missing section or star list is told by the resources, which read the list: once is enough.
    const Dictionary era2 = BalanceKeys::section("era2");
    const Variant* section = era2.find("renown");
    if (!section || !section->is_dict()) return;
    const Dictionary renown = section->as_dict();
    // Read once so that a missing share is told now rather than at the first star.
    BalanceKeys::real(renown, "Renown", "era2.renown", "visitors_per_star", 0.0);
    const Variant* stars = renown.find("stars");
    if (!stars || !stars->is_array()) return;
    // Renown counts completed eras and stops at the list's length: a threshold above that length is
    // never reached.
    const Array list = stars->as_array();
    for (const Variant& v : list)
        if (v.is_number() && v.as_float() > double(list.size()))
            BalanceKeys::log_once("Renown: era2.renown.stars holds " + v.to_string() +
                                      ", above the highest renown " + std::to_string(list.size()) +
                                      " (one a completed era, at most the list's length); that star is never reached",
                                  false);
}

void Renown::_refresh_later() {
    if (_refresh_queued) return;
    _refresh_queued = true;
    call_deferred([this] {
        _refresh_queued = false;
        refresh();
    });
}

void Renown::enter_tree() {
    _check_settings();
    if (!_goals()) log_error("Renown: no era state at %s; renown stays as it is", era_goals_path.c_str());
    if (EventBus* b = bus()) {
        _links.push_back(b->era_completed.connect(this, [this](const Dictionary&) { refresh(); }));
        _links.push_back(b->era_changed.connect(this, [this](int) { _refresh_later(); }));
        _links.push_back(b->game_loaded.connect(this, [this] { _refresh_later(); }));
        _links.push_back(b->data_reloaded.connect(this, [this] { _check_settings(); }));
    }
    _refresh_later();
}

void Renown::exit_tree() {
    _refresh_queued = false;
    for (Connection& c : _links) c.disconnect();
    _links.clear();
}

}  // namespace jv
