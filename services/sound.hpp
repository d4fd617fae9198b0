#pragma once
// Sound: the global service node that plays everything the game sounds, by id from data/audio.json:
// one-shot effects on a small pool of voices, interface sounds on a voice of their own, music that
// crossfades between two players, and looping ambience layers that fade by level. It makes the
// audio buses and sets them to the player's volumes, clicks for every button that enters the tree,
// and keeps running while the game is paused. What plays when is the soundscape's choice.

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/node.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"

namespace jv {

class AudioPlayer;

class Sound : public Node {
public:
    // Linear volume below which a bus is muted.
    static constexpr double SILENT = 0.001;
    static constexpr double QUIET_DB = -80.0;
    static constexpr const char* AUDIO_FILE = "data/audio.json";
    // Bus keys (as the settings and the audio data name them) and bus names, Master first.
    static const std::vector<std::pair<String, String>> BUSES;

    // How a node that entered the tree is recognised as a pressable button: its press signal, or
    // null for any other node. Set by the first Sound made to the interface kit's Button (tests may
    // set their own); unset, no node is one.
    using PressedSignalOf = std::function<Signal<>*(Node*)>;
    static inline PressedSignalOf pressed_signal_of;

    Sound();
    ~Sound() override;

    // The parsed audio file.
    Dictionary data;
    // The track asked for last ("" for none) and the layers asked for last (id -> level 0 to 1).
    String music_id;
    Dictionary ambient_on;

    // The player's volume of a bus key: the setting "volume_<key>", else the audio data's bus
    // default, else 1; clamped to 0..1.
    double volume(const String& key) const;
    void set_volume(const String& key, double value);

    void play(const String& id);
    void cue(const String& name);
    // Crossfades to the track; "" fades the music out. True when the track plays (it started, or
    // it was playing already); false for "" and for an id without a playable track, after which
    // no finished signal follows.
    bool play_music(const String& id);
    // Makes these layers (id -> level 0 to 1) the ones that sound; all others fade out.
    void set_ambient(const Dictionary& layers);
    // Re-reads the audio file and forgets the loaded streams.
    void reload();

    // A sound started by play(id).
    Signal<const String&> played;
    // The current track ended by itself.
    Signal<const String&> music_finished;

    // ---- for tests and tools ----
    AudioPlayer* music_player(int index) const { return _music[index & 1]; }
    int current_music_player() const { return _current; }
    const std::vector<AudioPlayer*>& effect_voices() const { return _voices; }
    AudioPlayer* interface_voice() const { return _ui; }
    AudioPlayer* ambient_player(const String& layer) const;
    size_t cached_streams() const { return _streams.size(); }

    void enter_tree() override;
    void exit_tree() override;

private:
    void _read_file();
    void _make_buses();
    void _apply_volume(const String& key);
    // The stream of a sound entry ("files" at random, else "file"); null when it has none.
    // With no audio server nothing is heard (tests, benchmarks, scripted runs): nothing is read or
    // decoded, and a sound counts as played when its entry names a packaged file (looked up once).
    bool _would_play(const Dictionary& entry);
    std::unordered_map<String, bool> _unheard;
    AudioStreamRef _stream_for(const Dictionary& entry, bool streamed);
    AudioStreamRef _load(const String& path, bool streamed);
    AudioPlayer* _make_player(const String& name, const String& bus);
    // Fades the player's level; a running fade of it (with its stop) ends here.
    void _fade(AudioPlayer* player, double target_db, double seconds, bool stop_at_end);
    void _on_node_added(Node* node);
    void _on_music_ended(int index);
    double _seconds(const char* key, double fallback) const;

    std::vector<AudioPlayer*> _music{nullptr, nullptr};
    int _current = 0;
    std::vector<AudioPlayer*> _voices;
    AudioPlayer* _ui = nullptr;
    std::unordered_map<String, AudioPlayer*> _ambient;
    std::unordered_map<String, AudioStreamRef> _streams;
    Rng _rng;
    Connection _watching;
};

}  // namespace jv
