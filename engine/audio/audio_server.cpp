/*
 * Turns requests from the main thread into numbered commands for the mixer and keeps the
 * main-thread record of buses and voices. A command goes from _send into the ring, or into
 * _pending while the ring is full; the mixer reports back the last number it applied and the
 * voices that ended. A slot is free at once when its voice stops, but the stream and feed wait in
 * _retired until the mixer has reached the number stored with them. advance drives this once per
 * frame and, for the null device, does the mixing itself.
 */
#include "engine/audio/audio_server.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/stream_feed.hpp"
#include "engine/audio/stream_worker.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/os/os.hpp"

namespace jv {

namespace {
AudioServer* g_current = nullptr;
// Shared by every server, so a handle from a server that is gone never matches a new voice.
std::atomic<uint32_t> g_generation{0};
// Decoded sound kept ready for each streamed voice.
constexpr size_t kStreamAheadFrames = AudioStream::MIX_RATE / 2;
// Caps what one call to advance mixes at 480000 frames, so a long stall in the game is not
// followed by an equally long mix; the rest of the time is dropped.
constexpr double kMaxAdvanceSeconds = 10.0;

// A handle with generation 0 counts as invalid, so 0 is skipped when the counter wraps.
uint32_t next_generation() {
    uint32_t g = ++g_generation;
    if (g == 0) g = ++g_generation;
    return g;
}
}  // namespace

float AudioServer::db_to_linear(double db) {
    if (!(db > -200.0)) return 0.0f;  // NaN too
    // -6 dB gives about 0.5; 24 dB or more gives about 15.8, the highest gain.
    return float(std::pow(10.0, std::min(db, 24.0) / 20.0));
}

double AudioServer::linear_to_db(double linear) {
    if (!(linear > 0.0)) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(linear);
}

AudioServer::AudioServer() : _mixer(std::make_unique<AudioMixer>()) {
    // Master sits at index 0 and is the one bus without a parent; an invalid bus index given for a
    // voice falls back to it.
    _buses.push_back(BusInfo{"Master", -1, 0.0, false});
    _slots.resize(AudioMixer::MAX_VOICES);
    _scratch.resize(size_t(AudioMixer::BLOCK) * 2);
    _previous = g_current;
    g_current = this;
}

AudioServer::~AudioServer() {
    shutdown();
    if (g_current == this) g_current = _previous;
}

AudioServer* AudioServer::singleton() { return g_current; }

void AudioServer::init(AudioDevice device, SceneTree* tree) {
    if (_initialized) shutdown();
    if (!tree) tree = SceneTree::current();
    _worker = std::make_unique<StreamWorker>();

    AudioDevice want = device;
    if (want == AudioDevice::AUTO) {
        auto driver = OS::env("SDL_AUDIODRIVER");
        want = (driver && *driver == "dummy") ? AudioDevice::NULL_DEVICE : AudioDevice::SDL;
    }
    _device = AudioDevice::NULL_DEVICE;
    if (want == AudioDevice::SDL) {
        if (_open_sdl())
            _device = AudioDevice::SDL;
        else
            log_warning("Audio: no sound device (%s); mixing without one", SDL_GetError());
    }
    if (tree) _frame_conn = tree->process_frame.connect([this, tree] { advance(tree->frame_delta()); });
    _initialized = true;
    log_info("Audio: %s device at %d Hz", _device == AudioDevice::SDL ? "SDL" : "null", AudioStream::MIX_RATE);
}

void AudioServer::shutdown() {
    // Order matters: first no more frames, then no more callbacks, and after that the feeds,
    // streams and mixer that a callback reads can go.
    _frame_conn.disconnect();
    _close_sdl();
    // Players whose voices go now hear nothing more of them (no `finished`).
    for (size_t i = 0; i < _slots.size(); ++i) {
        VoiceSlot& s = _slots[i];
        if (!s.used) continue;
        // Take the player and generation out first, since clearing the slot wipes both; the player
        // is told once the slot is free.
        AudioPlayer* p = s.player.get();
        uint32_t gen = s.generation;
        if (s.feed) s.feed->release();
        s = VoiceSlot{};
        if (p) p->_voice_lost(gen);
    }
    _worker.reset();
    _retired.clear();
    _pending.clear();
    _carry = 0.0;
    // A fresh mixer that knows the buses: nothing of the old one points at a released stream.
    if (_initialized) {
        _mixer = std::make_unique<AudioMixer>();
        _sent = 0;
        for (int i = 1; i < int(_buses.size()); ++i) {
            MixCommand c;
            c.type = MixCommand::BUS_PARENT;
            c.bus = int16_t(i);
            c.parent = int16_t(_buses[i].parent);
            _send(c);
        }
        for (int i = 0; i < int(_buses.size()); ++i) _send_bus_gain(i);
    }
    _initialized = false;
}

bool AudioServer::_open_sdl() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = AudioStream::MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioServer::_sdl_callback;
    want.userdata = this;
    // No changes allowed: SDL converts to whatever the card wants.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    _sdl_device = dev;
    _sdl_audio_inited = true;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

void AudioServer::_close_sdl() {
    if (_sdl_device) SDL_CloseAudioDevice(_sdl_device);  // waits for a running callback
    _sdl_device = 0;
    if (_sdl_audio_inited) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _sdl_audio_inited = false;
}

void AudioServer::_sdl_callback(void* self, uint8_t* stream, int len) {
    auto* server = static_cast<AudioServer*>(self);
    // len is in bytes: 8192 of them are 1024 stereo frames of two 4-byte floats. The callback must
    // not wait for decoding, hence false for may_block.
    server->_mixer->mix(reinterpret_cast<float*>(stream), size_t(len) / (2 * sizeof(float)), false);
}

// ---- commands ----------------------------------------------------------------------------------

void AudioServer::_send(MixCommand c) {
    c.seq = ++_sent;
    // Once a command waits, later ones queue behind it even if the ring has room again. Otherwise
    // a STOP could overtake the PLAY before it, and the applied number would no longer mean that
    // everything up to it is done.
    if (!_pending.empty() || !_mixer->push(c)) _pending.push_back(c);
}

void AudioServer::_flush_pending() {
    size_t done = 0;
    while (done < _pending.size() && _mixer->push(_pending[done])) ++done;
    if (done) _pending.erase(_pending.begin(), _pending.begin() + long(done));
}

// ---- buses -------------------------------------------------------------------------------------

int AudioServer::add_bus(const std::string& name, const std::string& parent) {
    int existing = bus_index(name);
    if (existing >= 0) return existing;
    // The parent has to exist already, so its index is lower than the child's and the tree can
    // hold no cycle. An existing name returned above keeps its old parent.
    int p = bus_index(parent);
    if (p < 0 || name.empty()) {
        log_warning("Audio: cannot add bus \"%s\": no parent bus \"%s\"", name.c_str(), parent.c_str());
        return -1;
    }
    if (int(_buses.size()) >= AudioMixer::MAX_BUSES) {
        log_warning("Audio: cannot add bus \"%s\": at most %d buses", name.c_str(), AudioMixer::MAX_BUSES);
        return -1;
    }
    int index = int(_buses.size());
    _buses.push_back(BusInfo{name, p, 0.0, false});
    MixCommand c;
    c.type = MixCommand::BUS_PARENT;
    c.bus = int16_t(index);
    c.parent = int16_t(p);
    _send(c);
    _send_bus_gain(index);
    return index;
}

int AudioServer::bus_index(const std::string& name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return int(i);
    return -1;
}

const std::string& AudioServer::bus_name(int index) const {
    static const std::string none;
    return (index >= 0 && index < int(_buses.size())) ? _buses[index].name : none;
}

void AudioServer::_send_bus_gain(int index) {
    const BusInfo& b = _buses[index];
    MixCommand c;
    c.type = MixCommand::BUS_GAIN;
    c.bus = int16_t(index);
    // The mixer has no mute of its own, so a muted bus gets gain 0 while volume_db keeps the level
    // for unmuting.
    c.value = b.mute ? 0.0f : db_to_linear(b.volume_db);
    _send(c);
}

void AudioServer::set_bus_volume_db(const std::string& name, double db) {
    int i = bus_index(name);
    if (i < 0) return;
    _buses[i].volume_db = std::isnan(db) ? 0.0 : db;
    _send_bus_gain(i);
}

double AudioServer::bus_volume_db(const std::string& name) const {
    int i = bus_index(name);
    return i < 0 ? 0.0 : _buses[i].volume_db;
}

void AudioServer::set_bus_mute(const std::string& name, bool mute) {
    int i = bus_index(name);
    if (i < 0) return;
    _buses[i].mute = mute;
    _send_bus_gain(i);
}

bool AudioServer::is_bus_mute(const std::string& name) const {
    int i = bus_index(name);
    return i >= 0 && _buses[i].mute;
}

float AudioServer::bus_peak(const std::string& name) const {
    int i = bus_index(name);
    return i < 0 ? 0.0f : _mixer->bus_peak(i);
}

double AudioServer::bus_peak_db(const std::string& name) const { return linear_to_db(bus_peak(name)); }

// ---- frames ------------------------------------------------------------------------------------

void AudioServer::advance(double seconds) {
    if (!_initialized) return;
    _flush_pending();
    if (_device == AudioDevice::NULL_DEVICE && seconds > 0.0) {
        // The fraction of a frame carries over, so rounding does not let the sound drift from game
        // time. With 0.0167 s, 801.6 frames are wanted: 801 are mixed and 0.6 is kept, so the same
        // step next time wants 802.2 and mixes 802.
        double want = std::min(seconds, kMaxAdvanceSeconds) * AudioStream::MIX_RATE + _carry;
        int64_t frames = int64_t(want);
        _carry = want - double(frames);
        while (frames > 0) {
            size_t n = size_t(std::min<int64_t>(frames, AudioMixer::BLOCK));
            _mixer->mix(_scratch.data(), n, true);
            frames -= int64_t(n);
            _flush_pending();
        }
    }
    // Deliver first: slots retired here can have their streams released in the same call if the
    // mixer is already up to date.
    _deliver_events();
    _release_retired();
}

double AudioServer::mixed_seconds() const { return double(_mixer->frames_mixed()) / AudioStream::MIX_RATE; }

void AudioServer::_deliver_events() {
    MixEvent e;
    while (_mixer->pop_event(e)) {
        if (e.voice < 0 || e.voice >= int16_t(_slots.size())) continue;
        VoiceSlot& s = _slots[e.voice];
        if (!s.used || s.generation != e.generation) continue;  // stopped or replaced meanwhile
        AudioPlayer* p = s.player.get();
        // Free the slot before telling the player, so a finished handler that plays again can get
        // a voice even when all were busy.
        _retire_slot(e.voice);
        if (p) p->_voice_finished(e.generation);
    }
}

void AudioServer::_release_retired() {
    if (_retired.empty()) return;
    const uint64_t applied = _mixer->applied_seq();
    _retired.erase(std::remove_if(_retired.begin(), _retired.end(),
                                  [applied](const Retired& r) { return r.seq <= applied; }),
                   _retired.end());
}

void AudioServer::_retire_slot(int voice) {
    VoiceSlot& s = _slots[voice];
    if (s.feed) s.feed->release();
    // The mixer holds raw pointers into these objects, so ownership moves here instead of ending.
    // _sent is the newest command, which for a stopped voice is its STOP; stop_voice must
    // therefore send before it calls this.
    if (s.stream || s.feed) _retired.push_back(Retired{_sent, std::move(s.stream), std::move(s.feed)});
    s = VoiceSlot{};
}

// ---- voices ------------------------------------------------------------------------------------

bool AudioServer::_owns(VoiceHandle h) const {
    // A slot is reused by later sounds; the generation tells a current handle from one to a sound
    // that is over.
    return h.valid() && h.voice < int(_slots.size()) && _slots[h.voice].used &&
           _slots[h.voice].generation == h.generation;
}

AudioServer::VoiceHandle AudioServer::start_voice(AudioPlayer* player, const AudioStreamRef& stream,
                                                  double from_seconds, bool loop, int bus, float gain) {
    if (!stream) return {};
    int voice = -1;
    // A slot can be free here while the mixer has yet to apply the STOP of its last sound. That
    // STOP is ahead of the new PLAY in command order, so it cannot cut off the new sound.
    for (size_t i = 0; i < _slots.size(); ++i)
        if (!_slots[i].used) {
            voice = int(i);
            break;
        }
    if (voice < 0) {
        log_warning("Audio: all %d voices busy; \"%s\" not played", AudioMixer::MAX_VOICES, stream->path().c_str());
        return {};
    }
    // NaN, infinite and negative offsets start at the top; 1.5 s becomes frame 72000.
    int64_t start = std::isfinite(from_seconds) && from_seconds > 0.0
                        ? int64_t(std::llround(from_seconds * AudioStream::MIX_RATE))
                        : 0;
    MixCommand c;
    c.type = MixCommand::PLAY;
    c.voice = int16_t(voice);
    c.generation = next_generation();
    c.flag = loop;
    c.bus = int16_t(bus >= 0 && bus < int(_buses.size()) ? bus : 0);
    c.value = gain;
    c.frames = stream->length_frames();
    c.start = start;

    VoiceSlot& s = _slots[voice];
    s.used = true;
    s.generation = c.generation;
    s.start_frame = start;
    s.player.reset(player);
    s.stream = stream;
    if (stream->is_streamed()) {
        s.feed = std::make_shared<StreamFeed>(stream->path(), AudioStream::MIX_RATE, start, loop, kStreamAheadFrames);
        c.feed = s.feed.get();
        if (_worker) _worker->add(s.feed);
    } else {
        // The pointer stays good because the slot shares ownership of the stream, whose samples do
        // not change once it is made.
        c.data = stream->samples().data();
    }
    _send(c);
    s.play_seq = _sent;
    return VoiceHandle{voice, c.generation};
}

void AudioServer::stop_voice(VoiceHandle h) {
    // Stale and empty handles do nothing, so players may call this without checking.
    if (!_owns(h)) return;
    MixCommand c;
    c.type = MixCommand::STOP;
    c.voice = int16_t(h.voice);
    _send(c);
    _retire_slot(h.voice);
}

void AudioServer::set_voice_gain(VoiceHandle h, float gain) {
    if (!_owns(h)) return;
    MixCommand c;
    c.type = MixCommand::VOICE_GAIN;
    c.voice = int16_t(h.voice);
    c.value = gain;
    _send(c);
}

void AudioServer::set_voice_bus(VoiceHandle h, int bus) {
    if (!_owns(h)) return;
    MixCommand c;
    c.type = MixCommand::VOICE_BUS;
    c.voice = int16_t(h.voice);
    c.bus = int16_t(bus >= 0 && bus < int(_buses.size()) ? bus : 0);
    _send(c);
}

void AudioServer::set_voice_loop(VoiceHandle h, bool loop) {
    if (!_owns(h)) return;
    MixCommand c;
    c.type = MixCommand::VOICE_LOOP;
    c.voice = int16_t(h.voice);
    c.flag = loop;
    _send(c);
}

double AudioServer::voice_position_seconds(VoiceHandle h) const {
    if (!_owns(h)) return 0.0;
    // Until the mixer has taken the play command, the voice is where it was asked to start.
    const VoiceSlot& s = _slots[h.voice];
    // Before that, the mixer's position would belong to the sound that used the slot earlier.
    int64_t pos = _mixer->applied_seq() >= s.play_seq ? _mixer->voice_position(h.voice) : s.start_frame;
    return double(pos) / AudioStream::MIX_RATE;
}

bool AudioServer::is_voice_active(VoiceHandle h) const { return _owns(h); }

int AudioServer::active_voice_count() const {
    int n = 0;
    // Counts reserved slots, so a voice that ended but has not been reported yet is included.
    for (const VoiceSlot& s : _slots) n += s.used ? 1 : 0;
    return n;
}

}  // namespace jv
