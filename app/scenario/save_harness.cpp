/*
 * Drives the save system from a scenario: writes a slot, loads one into a fresh world, or shortens
 * a slot's file so that a failed load can be tried. The actions test the slot name first and
 * return a reason word at the step that failed. The dump section describes the saver and the slots
 * with the values that vary between runs removed.
 */
#include "app/scenario/save_harness.hpp"

#include <algorithm>

#include "app/scenario/scenario_file.hpp"
#include "app/scenario/scenario_runner.hpp"
#include "engine/io/files.hpp"
#include "systems/save/save_game.hpp"

namespace jv {

namespace {

using Field = ScenarioActions::Field;

String do_save(ScenarioRunner& run, const ScenarioAction& a) {
    SaveGame* save = run.saver();
    if (!save) return "no_world";
    const String slot = a.args.get_string("slot", "1");
    if (!SaveGame::is_slot(slot)) return "no_such_slot";
    // The saver's own reason for not saving now becomes the action's result, and nothing is
    // written.
    if (const String reason = save->busy(); !reason.empty()) return reason;
    return save->write(slot) ? String() : String("not_saved");
}

String do_load(ScenarioRunner& run, const ScenarioAction& a) {
    const String slot = a.args.get_string("slot", "");
    // A load without a slot skips this test and hands the empty name to load_file, whereas do_save
    // and do_damage fall back to slot "1".
    if (!slot.empty() && !SaveGame::is_slot(slot)) return "no_such_slot";
    const Dictionary state = SaveGame::load_file(slot);
    if (state.empty()) return "no_save";
    // Must come before the restart, because the new world picks up the prepared state. A failure
    // up to here leaves the running world as it was.
    if (!SaveGame::prepare(state)) return "not_prepared";
    run.restart_world();
    // A state still pending after the restart means the new world did not take it.
    return SaveGame::pending().empty() ? String() : String("not_applied");
}

// Cuts a slot's file to its first `keep` bytes (half of it by default), as a crash or a full disk
// in an older build would have left it.
String do_damage(ScenarioRunner&, const ScenarioAction& a) {
    const String slot = a.args.get_string("slot", "1");
    if (!SaveGame::is_slot(slot)) return "no_such_slot";
    const String which = a.args.get_string("file", "state");
    if (which != "state" && which != "description") return "no_such_file";
    const String path = which == "state" ? SaveGame::slot_path(slot) : SaveGame::meta_path(slot);
    std::string bytes;
    if (!Files::read_bytes(path, bytes)) return "no_file";
    // By default a file of 101 bytes keeps its first 50.
    const int64_t keep = a.args.has("keep") ? a.args.get_int("keep") : int64_t(bytes.size() / 2);
    // Held between 0 and the file's size: a negative count empties the file, and a larger one
    // leaves it unchanged, where a plain resize would pad it with zero bytes.
    bytes.resize(size_t(std::clamp<int64_t>(keep, 0, int64_t(bytes.size()))));
    return Files::write_atomic(path, bytes) ? String() : String("cannot_write");
}

}  // namespace

std::vector<ScenarioActions::Def> save_actions() {
    return {
        {"save", {{"slot", Field::STRING, false}}, do_save},
        {"load", {{"slot", Field::STRING, false}}, do_load},
        {"damage", {{"slot", Field::STRING, false}, {"file", Field::STRING, false}, {"keep", Field::INT, false}},
         do_damage},
    };
}

void add_save_dump(Dictionary& dump, const ScenarioRunner& run) {
    Dictionary d;
    const SaveGame* save = run.saver();
    d.set("busy", save ? save->busy() : String());
    d.set("loading", SaveGame::loading());
    // Without a saver the day is -1, which cannot be mistaken for a real day.
    d.set("saved_day", save ? save->saved_day() : -1);
    Dictionary slots;
    for (const String& slot : SaveGame::slots()) {
        Dictionary info = SaveGame::slot_info(slot);
        // The moment of saving differs from run to run; the dump repeats without it.
        info.erase("saved_at");
        info.erase("saved_local");
        slots.set(slot, info);
    }
    d.set("slots", slots);
    dump.set("save", d);
}

}  // namespace jv
