/*
 * Plays effects, music and ambient layers described by the audio data file, each on its own bus,
 * and gives buttons a click. An id leads to an entry in that data, the entry to a file path, and
 * the path to a cached stream handed to a player. Effects share a fixed set of voices, music
 * alternates between two players so tracks can cross-fade, and each ambient layer has a looping
 * player made on first use. Without an audio server nothing is loaded, but play() still announces
 * sounds whose file exists.
 */
#include "services/sound.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/core/tween.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "services/settings_check.hpp"

namespace jv {

namespace {
constexpr const char* WHO = "Sound";
// Marks a node whose pressed signal already has the click connected.
constexpr const char* CUE_META = "_sound_button_cue";

String lower_extension(const String& path) {
    // A dot before the last slash belongs to a folder, so "a.b/rain" has no extension while
    // "a.b/Rain.OGG" gives "ogg".
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == String::npos || (slash != String::npos && dot < slash)) return "";
    String ext = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Full volume, 1.0, is 0 dB and 0.5 is about -6 dB. The floor at SILENT keeps zero out of the
// logarithm, where it would give minus infinity.
double to_db(double linear) { return 20.0 * std::log10(std::max(linear, Sound::SILENT)); }
}  // namespace

// The first name is the key in settings and data, the second the bus name on the audio server.
const std::vector<std::pair<String, String>> Sound::BUSES = {
    {"master", "Master"}, {"music", "Music"}, {"ambient", "Ambient"}, {"sfx", "SFX"}, {"ui", "UI"}};

Sound::Sound() : Node("Sound") {
    // Every interface button clicks.
    if (!pressed_signal_of) pressed_signal_of = [](Node* n) -> Signal<>* {
        // The cast gives null for nodes that are not buttons, and _on_node_added then leaves them
        // alone.
        auto* b = dynamic_cast<Button*>(n);
        return b ? &b->pressed : nullptr;
    };
    // Music, ambience, clicks and fades go on while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
    _rng.randomize();
    // The order matters from here: volumes fall back to the file's data, and _apply_volume skips a
    // bus the server does not have yet.
    _read_file();
    _make_buses();
    for (const auto& bus : BUSES) _apply_volume(bus.first);
    for (int i = 0; i < 2; ++i) {
        // The index is captured so that _on_music_ended can tell which of the two players
        // finished.
        _music[size_t(i)] = _make_player("Music" + std::to_string(i), "Music");
        _music[size_t(i)]->finished.connect(this, [this, i] { _on_music_ended(i); });
    }
    // The minimum of 1 is what lets play() take _voices.front() without a check; the cap of 64
    // limits how many players a data file can ask for.
    int voices = SettingsCheck::whole_at_least(data, WHO, "audio", "sfx_voices", 1, 8, false);
    voices = std::min(voices, 64);
    for (int i = 0; i < voices; ++i) _voices.push_back(_make_player("Sfx" + std::to_string(i), "SFX"));
    _ui = _make_player("Ui", "UI");
}

Sound::~Sound() {
    // Another instance may have been set in the meantime, and its pointer must survive this one's
    // end.
    if (sound() == this) set_sound(nullptr);
}

void Sound::enter_tree() {
    // Every node that enters the tree from now on is looked at once: buttons get their click.
    if (!_watching.connected() && tree())
        _watching = tree()->node_added.connect(this, [this](Node* n) { _on_node_added(n); });
}

// Disconnecting lets enter_tree connect again if this node returns to a tree, without a second
// handler.
void Sound::exit_tree() { _watching.disconnect(); }

// ---------------------------------------------------------------------------------------------
// Data and buses

void Sound::_read_file() {
    // Clearing first means each early return below leaves an empty record, in which no id finds a
    // file.
    data = Dictionary();
    String path = Paths::data_path(AUDIO_FILE);
    if (!Files::exists(path)) {
        log_warning("Sound: %s is missing; the game is silent", path.c_str());
        return;
    }
    Variant parsed;
    String error;
    if (!json_load_file(path, parsed, &error) || !parsed.is_dict()) {
        log_error("Sound: cannot read %s (%s); the game is silent", path.c_str(),
                  error.empty() ? "not a JSON object" : error.c_str());
        return;
    }
    data = parsed.as_dict();
}

void Sound::reload() {
    _read_file();
    // The cache also remembers failed loads, so dropping it gives a file that was missing another
    // try.
    _streams.clear();
}

void Sound::_make_buses() {
    // Buses the server already has are kept. The new ones feed into Master, so its volume scales
    // them as well.
    AudioServer* server = AudioServer::singleton();
    if (!server) return;
    for (const auto& [key, name] : BUSES)
        if (name != "Master" && server->bus_index(name) < 0) server->add_bus(name, "Master");
}

double Sound::volume(const String& key) const {
    // The stored setting wins, then the level in the data file's "buses", then 1.0.
    Variant stored = GameSettings::get_value("volume_" + key);
    double v = 1.0;
    if (stored.is_number())
        v = stored.as_float();
    else if (data.get_dict("buses").get(key).is_number())
        v = data.get_dict("buses").get_float(key);
    // clamp would pass NaN through, because comparisons with it are false, so it is replaced
    // beforehand.
    if (!std::isfinite(v)) v = 1.0;
    return std::clamp(v, 0.0, 1.0);
}

void Sound::set_volume(const String& key, double value) {
    // Unknown keys stop here, before a setting that belongs to no bus could be saved.
    if (std::none_of(BUSES.begin(), BUSES.end(), [&](const auto& b) { return b.first == key; })) return;
    double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
    // The value must be stored before _apply_volume runs, since that reads it back through
    // volume().
    GameSettings::set_value("volume_" + key, v);
    _apply_volume(key);
}

void Sound::_apply_volume(const String& key) {
    AudioServer* server = AudioServer::singleton();
    auto bus = std::find_if(BUSES.begin(), BUSES.end(), [&](const auto& b) { return b.first == key; });
    if (!server || bus == BUSES.end() || server->bus_index(bus->second) < 0) return;
    double v = volume(key);
    // to_db stops at a finite floor, so a level below SILENT is muted to be fully quiet.
    server->set_bus_mute(bus->second, v < SILENT);
    server->set_bus_volume_db(bus->second, to_db(v));
}

// ---------------------------------------------------------------------------------------------
// Streams

AudioStreamRef Sound::_stream_for(const Dictionary& entry, bool streamed) {
    String path;
    // A non-empty "files" list takes precedence over "file", and one of its paths is picked at
    // random on each call.
    Array files = entry.get_array("files");
    if (!files.empty())
        path = files.get_string(size_t(_rng.pick_index(files.size())));
    else
        path = entry.get_string("file");
    if (path.empty()) return nullptr;
    // With no audio server nothing can be heard (tests, benchmarks, scripted runs): nothing is read.
    if (!AudioServer::singleton()) return nullptr;
    // The key is the path alone, so whichever caller loads a file first decides whether it is
    // streamed for later ones too.
    auto it = _streams.find(path);
    if (it != _streams.end()) return it->second;
    AudioStreamRef stream = _load(path, streamed);
    _streams.emplace(path, stream);  // a failed load too: tried once
    return stream;
}

AudioStreamRef Sound::_load(const String& path, bool streamed) {
    // Paths are packaged files below the data root. One that is refused, missing or does not
    // decode is silent, with one line (the cache keeps the failure, so it is said once).
    auto silent = [&](const String& why) -> AudioStreamRef {
        log_warning("Sound: \"%s\" %s; it stays silent", path.c_str(), why.c_str());
        return nullptr;
    };
    String ext = lower_extension(path);
    if (ext != "ogg" && ext != "wav" && ext != "mp3") return silent("is not an ogg, wav or mp3 file");
    // This check comes before the full path is built, so a refused path is not looked up on disk.
    if (!Paths::is_safe_relative_path(path)) return silent("is not a path below the data folder");
    String full = Paths::data_path(path);
    if (!Files::exists(full)) return silent("is missing");
    String error;
    AudioStreamRef stream = streamed ? AudioStream::load_streamed(full, &error) : AudioStream::load(full, &error);
    if (!stream) return silent("does not decode (" + error + ")");
    return stream;
}

// ---------------------------------------------------------------------------------------------
// Players

AudioPlayer* Sound::_make_player(const String& name, const String& bus) {
    auto* p = make_child<AudioPlayer>(name);
    p->set_bus(bus);
    return p;
}

AudioPlayer* Sound::ambient_player(const String& layer) const {
    // A layer has no player until set_ambient first finds a playable stream for it.
    auto it = _ambient.find(layer);
    return it == _ambient.end() ? nullptr : it->second;
}

double Sound::_seconds(const char* key, double fallback) const {
    double s = SettingsCheck::real(data, WHO, "audio", key, fallback, false);
    // The lower bound keeps a zero or negative setting from giving a fade without length.
    return std::max(s, 0.01);
}

void Sound::_fade(AudioPlayer* player, double target_db, double seconds, bool stop_at_end) {
    // The player's new fade replaces its running one, and with it any stop that fade would make.
    std::shared_ptr<Tween> t = player->fade_to(target_db, std::max(seconds, 0.01));
    // Stopping at the end makes is_playing() false, so set_ambient later starts the layer afresh
    // instead of only raising its volume.
    if (stop_at_end) t->tween_callback([player] { player->stop(); });
}

bool Sound::_would_play(const Dictionary& entry) {
    String path = entry.get_string("file");
    // The first listed file stands for the whole list, which keeps the answer for an entry the
    // same from call to call.
    if (path.empty() && !entry.get_array("files").empty()) path = entry.get_array("files").get_string(0);
    if (path.empty()) return false;
    // The disk is asked once per path and the answer kept. Existence is enough here; whether the
    // file decodes is not tested.
    auto it = _unheard.find(path);
    if (it == _unheard.end())
        it = _unheard.emplace(path, Paths::is_safe_relative_path(path) && Files::exists(Paths::data_path(path))).first;
    return it->second;
}

void Sound::play(const String& id) {
    Dictionary entry = data.get_dict("sounds").get_dict(id);
    if (!AudioServer::singleton()) {
        if (_would_play(entry)) played.emit(id);
        return;
    }
    AudioStreamRef stream = _stream_for(entry, false);
    if (!stream) return;
    played.emit(id);
    AudioPlayer* voice = nullptr;
    // Interface sounds share a single player, so a new one takes over from the one before and uses
    // up no effect voice.
    if (entry.get_string("bus") == "ui") {
        voice = _ui;
    } else {
        for (AudioPlayer* v : _voices)
            if (!v->is_playing()) {
                voice = v;
                break;
            }
        // With every voice busy the first is reused and its sound cut off: with 8 voices, a ninth
        // sound at the same moment takes voice 0.
        if (!voice) voice = _voices.front();
    }
    voice->set_stream(stream);
    voice->set_loop(false);
    voice->set_volume_db(entry.get_float("volume_db", 0.0));
    voice->play();
}

void Sound::cue(const String& name) {
    // A cue leads to a sound id through the "soundscape" data; a name with no string there plays
    // nothing and logs nothing.
    const Variant& id = data.get_dict("soundscape").get_dict("cues").get(name);
    if (id.is_string()) play(id.as_string());
}

bool Sound::play_music(const String& id) {
    AudioPlayer* current = _music[size_t(_current)];
    // Asking again for the running track changes nothing and returns true, but a track that has
    // ended starts anew. An empty id means no music and returns false.
    if (id == music_id && (id.empty() || current->is_playing())) return !id.empty();
    // The id is recorded before loading, so it names the requested track even if that fails; by
    // then the old one is already fading out.
    music_id = id;
    const double fade = _seconds("music_fade_seconds", 3.0);
    if (current->is_playing()) _fade(current, QUIET_DB, fade, true);
    Dictionary entry = data.get_dict("music").get_dict(id);
    if (!AudioServer::singleton()) return !id.empty() && _would_play(entry);
    AudioStreamRef stream = id.empty() ? nullptr : _stream_for(entry, true);
    if (!stream) return false;
    // Switching 0 to 1 or 1 to 0 leaves the old player to its fade. If the chosen player is still
    // fading out from an earlier change, the new fade below also cancels its pending stop.
    _current = 1 - _current;
    AudioPlayer* next = _music[size_t(_current)];
    next->set_stream(stream);
    next->set_loop(false);  // tracks play once; the soundscape picks what follows
    next->set_volume_db(QUIET_DB);
    next->play();
    _fade(next, entry.get_float("volume_db", 0.0), fade, false);
    return true;
}

void Sound::_on_music_ended(int index) {
    // An end reported by the player that is fading out is ignored, as is one that comes after
    // music was turned off.
    if (index == _current && !music_id.empty()) music_finished.emit(music_id);
}

void Sound::set_ambient(const Dictionary& layers) {
    const double fade = _seconds("ambient_fade_seconds", 4.0);
    // The ids are collected first because erasing from ambient_on inside the loop would change the
    // record being walked.
    Array gone;
    for (const auto& [id, level] : ambient_on)
        if (!layers.has(id)) gone.push_back(id);
    for (const Variant& id : gone) {
        ambient_on.erase(id);
        if (AudioPlayer* p = ambient_player(id.as_string()); p && p->is_playing()) _fade(p, QUIET_DB, fade, true);
    }
    Dictionary entries = data.get_dict("ambient");
    for (const auto& [idv, levelv] : layers) {
        if (!idv.is_string()) continue;
        const String& id = idv.as_string();
        double level = levelv.is_number() ? std::clamp(levelv.as_float(), 0.0, 1.0) : 1.0;
        Dictionary entry = entries.get_dict(id);
        AudioStreamRef stream = _stream_for(entry, true);
        // The level is recorded even when no stream is found, so ambient_on holds what was asked
        // for, not what can be heard.
        ambient_on.set(id, level);
        if (!stream) continue;
        // The map creates a null pointer for a new layer, and the reference stores the player made
        // below in that slot.
        AudioPlayer*& p = _ambient[id];
        if (!p) p = _make_player("Ambient_" + id, "Ambient");
        // A layer that is still sounding, even one fading out, keeps its stream and position; the
        // fade below brings it to the new level and drops any pending stop.
        if (!p->is_playing()) {
            p->set_stream(stream);
            p->set_loop(true);
            p->set_volume_db(QUIET_DB);
            p->play();
        }
        // Decibels add where linear gains multiply: an entry at -6 dB with level 0.5 ends near -12
        // dB.
        _fade(p, entry.get_float("volume_db", 0.0) + to_db(level), fade, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons

void Sound::_on_node_added(Node* node) {
    if (!pressed_signal_of || node->has_meta(CUE_META)) return;
    Signal<>* pressed = pressed_signal_of(node);
    if (!pressed) return;
    // Once per button: one that leaves the tree and comes back keeps its one click.
    node->set_meta(CUE_META, true);
    // The cue is looked up at each press, so reloaded data changes the click without reconnecting.
    pressed->connect(this, [this] { cue("button"); });
}

}  // namespace jv
