#pragma once
// AudioServer: the game's mixer as the main thread sees it. It owns the bus tree ("Master" and its
// children, each with a gain in dB and a mute), the output device and the streaming worker, and
// hands out the voices players use.
//
// Devices: SDL's audio device, whose callback mixes in real time; or the null device (no sound
// card, SDL_AUDIODRIVER=dummy, headless runs), which mixes on the main loop by each frame's time.
// Either way, voices that ended are reported to their players at the start of a frame of the tree
// the server follows, so `finished` comes at the same game moment with both devices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"

namespace jv {

class AudioPlayer;
class SceneTree;
class StreamFeed;
class StreamWorker;

enum class AudioDevice {
    AUTO,  // SDL's device, unless SDL_AUDIODRIVER is "dummy" or none opens: then the null device
    SDL,
    NULL_DEVICE,
};

class AudioServer {
public:
    static float db_to_linear(double db);
    static double linear_to_db(double linear);

    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // The server made last that still exists.
    static AudioServer* singleton();

    // Opens the device and follows `tree`'s frames (the current tree when none is given). An SDL
    // device that does not open gives a log line and the null device.
    void init(AudioDevice device = AudioDevice::AUTO, SceneTree* tree = nullptr);
    void shutdown();
    bool is_initialized() const { return _initialized; }
    // The device in use: SDL or NULL_DEVICE.
    AudioDevice device() const { return _device; }

    // ---- buses ----
    // Adds a bus under `parent`; returns its index (the existing one's when the name is taken), or
    // -1 when the parent is unknown or the tree is full.
    int add_bus(const std::string& name, const std::string& parent = "Master");
    int bus_index(const std::string& name) const;
    int bus_count() const { return int(_buses.size()); }
    const std::string& bus_name(int index) const;
    void set_bus_volume_db(const std::string& name, double db);
    double bus_volume_db(const std::string& name) const;
    void set_bus_mute(const std::string& name, bool mute);
    bool is_bus_mute(const std::string& name) const;
    // Peak of the last mixed block as heard through the bus: its own gain and mute and those of
    // every bus above it.
    float bus_peak(const std::string& name) const;
    double bus_peak_db(const std::string& name) const;

    // ---- frames ----
    // What each frame does: the null device mixes `seconds` of sound; then ended voices are
    // reported and the streams the mixer let go of are released.
    void advance(double seconds);
    // Seconds of sound mixed so far.
    double mixed_seconds() const;

    // ---- voices (for AudioPlayer) ----
    struct VoiceHandle {
        int voice = -1;
        uint32_t generation = 0;
        bool valid() const { return voice >= 0 && generation != 0; }
    };
    // Starts `stream` at `from_seconds`; an invalid handle when no voice is free.
    VoiceHandle start_voice(AudioPlayer* player, const AudioStreamRef& stream, double from_seconds, bool loop,
                            int bus, float gain);
    void stop_voice(VoiceHandle h);
    void set_voice_gain(VoiceHandle h, float gain);
    void set_voice_bus(VoiceHandle h, int bus);
    void set_voice_loop(VoiceHandle h, bool loop);
    double voice_position_seconds(VoiceHandle h) const;
    bool is_voice_active(VoiceHandle h) const;
    int active_voice_count() const;

private:
    struct BusInfo {
        std::string name;
        int parent = -1;
        double volume_db = 0.0;
        bool mute = false;
    };
    struct VoiceSlot {
        bool used = false;
        uint32_t generation = 0;
        int64_t start_frame = 0;
        uint64_t play_seq = 0;
        WeakRef<AudioPlayer> player;
        AudioStreamRef stream;
        std::shared_ptr<StreamFeed> feed;
    };
    // Kept until the mixer has applied the command that let go of them.
    struct Retired {
        uint64_t seq = 0;
        AudioStreamRef stream;
        std::shared_ptr<StreamFeed> feed;
    };

    void _send(MixCommand c);
    void _flush_pending();
    void _send_bus_gain(int index);
    void _retire_slot(int voice);
    void _deliver_events();
    void _release_retired();
    bool _owns(VoiceHandle h) const;
    bool _open_sdl();
    void _close_sdl();
    static void _sdl_callback(void* self, uint8_t* stream, int len);

    std::unique_ptr<AudioMixer> _mixer;
    std::unique_ptr<StreamWorker> _worker;
    std::vector<BusInfo> _buses;
    std::vector<VoiceSlot> _slots;
    std::vector<Retired> _retired;
    std::vector<MixCommand> _pending;  // commands the full ring did not take yet
    std::vector<float> _scratch;
    uint64_t _sent = 0;
    AudioDevice _device = AudioDevice::NULL_DEVICE;
    bool _initialized = false;
    uint32_t _sdl_device = 0;
    bool _sdl_audio_inited = false;
    double _carry = 0.0;
    Connection _frame_conn;
    AudioServer* _previous = nullptr;
};

}  // namespace jv
