#pragma once
// AudioPlayer: a node that plays one stream on one voice of the audio server: a level in dB, a bus by
// name (an unknown bus plays on "Master"), looping, play / stop / is_playing, and `finished`, emitted
// on the main loop when the sound ends by itself (never for a looping one, never after `stop`).
// Fades are tweens on the level that run while the tree is paused.

#include <memory>
#include <string>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/node.hpp"
#include "engine/core/signal.hpp"

namespace jv {

class Tween;

class AudioPlayer : public Node {
public:
    explicit AudioPlayer(std::string name = "AudioPlayer");
    ~AudioPlayer() override;

    void set_stream(AudioStreamRef stream);
    const AudioStreamRef& stream() const { return _stream; }
    void set_volume_db(double db);
    double volume_db() const { return _volume_db; }
    void set_bus(const std::string& bus);
    const std::string& bus() const { return _bus; }
    void set_loop(bool loop);
    bool loop() const { return _loop; }

    // Starts the stream from `from_seconds`, cutting off what this player was playing.
    void play(double from_seconds = 0.0);
    void stop();
    bool is_playing() const { return _playing; }
    // Seconds into the sound (0 when not playing).
    double playback_position() const;

    // Animates the level to `target_db` over `seconds`, paused tree or not; a running fade of this
    // player is replaced. The caller may chain more on the returned tween (a stop at the end...).
    std::shared_ptr<Tween> fade_to(double target_db, double seconds);

    Signal<> finished;

    void exit_tree() override;

private:
    friend class AudioServer;
    void _voice_finished(uint32_t generation);
    void _voice_lost(uint32_t generation);
    int _bus_index(AudioServer& server) const;

    AudioStreamRef _stream;
    double _volume_db = 0.0;
    std::string _bus = "Master";
    bool _loop = false;
    bool _playing = false;
    AudioServer::VoiceHandle _voice;
    std::weak_ptr<Tween> _fade;
};

}  // namespace jv
