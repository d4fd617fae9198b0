/*
 * Ties a node to one voice of the audio server through a handle. Level, bus and loop are kept in
 * the node and also sent to the voice when a server exists, so a setting made while nothing plays
 * takes effect at the next play. The server calls back when a voice ends or is lost, and both
 * paths leave the player with an empty handle.
 */
#include "engine/audio/audio_player.hpp"

#include "engine/core/tween.hpp"

namespace jv {

AudioPlayer::AudioPlayer(std::string name) : Node(std::move(name)) {}

AudioPlayer::~AudioPlayer() {
    _mark_dead();
    if (AudioServer* s = AudioServer::singleton()) s->stop_voice(_voice);
}

int AudioPlayer::_bus_index(AudioServer& server) const {
    int i = server.bus_index(_bus);
    // Index 0 is Master, the fallback for a name the server does not know.
    return i < 0 ? 0 : i;
}

void AudioPlayer::set_stream(AudioStreamRef stream) {
    stop();
    _stream = std::move(stream);
}

void AudioPlayer::set_volume_db(double db) {
    _volume_db = db;
    if (AudioServer* s = AudioServer::singleton()) s->set_voice_gain(_voice, AudioServer::db_to_linear(db));
}

void AudioPlayer::set_bus(const std::string& bus) {
    _bus = bus;
    if (AudioServer* s = AudioServer::singleton()) s->set_voice_bus(_voice, _bus_index(*s));
}

void AudioPlayer::set_loop(bool loop) {
    _loop = loop;
    if (AudioServer* s = AudioServer::singleton()) s->set_voice_loop(_voice, loop);
}

void AudioPlayer::play(double from_seconds) {
    AudioServer* s = AudioServer::singleton();
    if (s) s->stop_voice(_voice);
    _voice = {};
    _playing = false;
    if (!s || !_stream) return;
    _voice = s->start_voice(this, _stream, from_seconds, _loop, _bus_index(*s), AudioServer::db_to_linear(_volume_db));
    _playing = _voice.valid();
}

void AudioPlayer::stop() {
    if (AudioServer* s = AudioServer::singleton()) s->stop_voice(_voice);
    _voice = {};
    _playing = false;
}

double AudioPlayer::playback_position() const {
    AudioServer* s = AudioServer::singleton();
    return (s && _playing) ? s->voice_position_seconds(_voice) : 0.0;
}

std::shared_ptr<Tween> AudioPlayer::fade_to(double target_db, double seconds) {
    // The new fade begins at the level the old one reached, because each tween step stores its
    // level in _volume_db.
    if (auto old = _fade.lock()) old->kill();
    auto t = create_tween();
    t->set_pause_mode(TweenPauseMode::PROCESS);
    t->tween_method([this](double db) { set_volume_db(db); }, _volume_db, target_db, seconds);
    _fade = t;
    return t;
}

void AudioPlayer::exit_tree() { stop(); }

void AudioPlayer::_voice_finished(uint32_t generation) {
    if (generation != _voice.generation) return;
    // Clear the state before the signal, so a handler that calls play keeps its new voice.
    _voice = {};
    _playing = false;
    finished.emit();
}

void AudioPlayer::_voice_lost(uint32_t generation) {
    if (generation != _voice.generation) return;
    _voice = {};
    _playing = false;
}

}  // namespace jv
