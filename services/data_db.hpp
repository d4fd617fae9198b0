#pragma once
// DataDB: the game data service. At start it reads every packaged data file, checks the records
// everything else relies on, derives the routine table into the balance, applies the map over the
// balance and the villages, loads the translation table and sets the language. Every other part
// reads game data only through it: the parsed files are public fields (read them, never write
// them), and the lookups below answer the common questions.
//
// Listens: nothing; announces: data_reloaded.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/node.hpp"
#include "engine/core/variant.hpp"
#include "engine/text/translation_server.hpp"

namespace jv {

class DataDB : public Node {
public:
    static constexpr const char* DEFAULT_MAP_ID = "beta";
    // The largest map side the world is built for; a larger "size" is refused.
    static constexpr int MAX_MAP_SIDE = 512;

    DataDB();
    ~DataDB() override;

    // The start-up steps: reads all data, applies the map, loads the texts, sets the language.
    void start();

    // ---- the data ----
    Dictionary buildings;        // id -> definition
    Dictionary balance;          // after the routine derivation and the map merge
    Array villages;              // open from the start
    Array locked_villages;       // with a non-empty "unlock"
    Array monk_names;
    Dictionary traits;           // id -> trait
    double second_trait_chance = 0.0;
    Array festivals;
    Dictionary festival_settings;  // the festivals file without its "festivals"
    Array events;
    Dictionary event_settings;
    Dictionary tutorial, quests, ceremonies, era2_story;
    String map_id = DEFAULT_MAP_ID;
    bool map_chosen = false;
    int map_generation = 0;
    // Raised by one by every successful `reload` (the game goes on after one; a map selection is
    // a new game).
    int reload_count = 0;

    // ---- lookups ----
    Dictionary get_building(const String& id) const;
    String building_name(const String& id) const;
    String building_short_name(const String& id) const;
    Vec2i building_size(const String& id) const;
    String ceremony_text(const String& section, const String& key) const;
    Array maps(bool include_test = false) const;
    Array map_cards() const;
    bool select_map(const String& id);
    bool reload();
    int load_strings();
    Array all_villages() const;
    Dictionary village_data(const String& id) const;
    String village_name(const Dictionary& village) const;
    Dictionary event(const String& id) const;
    Dictionary festival(const String& id) const;
    Array festivals_on(const String& season, int day) const;
    String festival_text(const Dictionary& record, const String& field) const;
    // A trait's effect value; `def` when the trait or the effect is missing or not a number.
    double trait_effect(const String& trait_id, const String& effect, double def = 1.0) const;
    void refill_screen();
    // The window control that refill_screen drives (set by the app once a window exists).
    std::function<void()> refill_screen_hook;

    // Top-level balance keys that do not begin with "_".
    int balance_sections() const;
    // The ids a listing of the maps folder shows (test and coming maps included).
    std::vector<String> map_file_ids() const;
    // The translation catalogues this service registered.
    const std::vector<TranslationServer::CataloguePtr>& string_catalogues() const { return _catalogues; }
    int string_rows() const { return _string_rows; }

    // Folders and files, under the packaged data root.
    static String data_dir();
    static String maps_dir();
    static String strings_path();
    static String map_path(const String& id);

private:
    Dictionary _read_buildings(const String& path) const;
    Array _read_villages(const String& path) const;
    void _split_villages(const Array& all);
    void _apply_map(const String& id, const Dictionary& map);
    void _read_rest();
    void _read_traits();
    void _read_festivals();
    void _check_scene_hours(const Dictionary& festival) const;
    void _read_events();
    void _check_data() const;
    Array _list_maps(bool include_test, bool include_coming) const;
    // True when the id is a safe name and a listing of the maps folder shows its file.
    bool _map_file_listed(const String& id) const;
    String _lang() const;
    String _localised(const Dictionary& rec, const String& base, const String& last) const;

    std::vector<TranslationServer::CataloguePtr> _catalogues;
    int _string_rows = 0;
};

}  // namespace jv
