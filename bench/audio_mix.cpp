// Audio: mixing 16 players for one second of sound on the null device (the same mixing code the
// SDL callback runs), with sounds in memory, with music and ambience streamed, and with every
// player's level changing each frame as in fades.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/core/log.hpp"

using namespace jv;

namespace {

constexpr int kPlayers = 16;

// Fills interleaved stereo, two floats per frame, with the right channel the negative of the left.
// Half a second therefore gives MIX_RATE / 2 frames and MIX_RATE floats.
std::vector<float> tone(double seconds, double hz) {
    const size_t frames = size_t(seconds * AudioStream::MIX_RATE);
    std::vector<float> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        float v = 0.2f * float(std::sin(2.0 * M_PI * hz * double(i) / AudioStream::MIX_RATE));
        s[i * 2] = v;
        s[i * 2 + 1] = -v;
    }
    return s;
}

// Writes a stereo Vorbis file and returns its path, or "" when it cannot be opened. The index
// picks both the file name and the pitch: index 0 advances 0.05 radians a frame, about 351 Hz at
// 44100, and index 1 doubles that.
std::string write_ogg(const std::string& dir, int index, double seconds) {
    std::string path = dir + "/layer" + std::to_string(index) + ".ogg";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return "";
    std::vector<float> s(size_t(seconds * 44100) * 2);
    for (size_t i = 0; i < s.size() / 2; ++i) s[i * 2] = s[i * 2 + 1] = 0.2f * float(std::sin(0.05 * double(i) * (index + 1)));
    // The count is in frames, not floats, hence the halving: 4 seconds are 176400 frames in 352800
    // floats.
    sf_writef_float(f, s.data(), sf_count_t(s.size() / 2));
    sf_close(f);
    return path;
}

struct Rig {
    AudioServer server;
    std::vector<std::unique_ptr<AudioPlayer>> players;
    // Stays empty when nothing is streamed, which tells the destructor there is no folder to
    // remove.
    std::string dir;

    explicit Rig(int streamed) {
        logging::set_console(false, true);
        server.init(AudioDevice::NULL_DEVICE, nullptr);
        for (const char* bus : {"Music", "Ambient", "SFX", "UI"}) server.add_bus(bus);
        if (streamed > 0) {
            dir = (std::filesystem::temp_directory_path() / "jorvane_bench_audio").string();
            std::filesystem::create_directories(dir);
        }
        for (int i = 0; i < kPlayers; ++i) {
            auto p = std::make_unique<AudioPlayer>(std::string(1, char('a' + i)));
            if (i < streamed) {
                p->set_stream(AudioStream::load_streamed(write_ogg(dir, i, 4.0)));
                // With three streamed players, one goes to Music and two to Ambient.
                p->set_bus(i == 0 ? "Music" : "Ambient");
            } else {
                // Lengths run from 0.5 to 2.0 seconds and pitches from 220 to 670 Hz, so the loops
                // wrap at different moments.
                p->set_stream(AudioStream::from_samples(tone(0.5 + 0.1 * i, 220.0 + 30.0 * i)));
                p->set_bus(i % 2 ? "SFX" : "UI");
            }
            // The shortest sound lasts half a second and each iteration mixes a whole one, so
            // without looping the voices would run out during the measurement.
            p->set_loop(true);
            p->set_volume_db(-6.0);
            p->play();
            players.push_back(std::move(p));
        }
        server.advance(0.1);  // streams primed
    }
    ~Rig() {
        // The players go before the server shuts down, and the files only after both; left to
        // member destruction, the players would outlive the shutdown.
        players.clear();
        server.shutdown();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

}  // namespace

// Argument `streamed`: how many of the 16 players stream from a file (music and ambience); the
// others play sounds held in memory.
static void BM_Mix16PlayersOneSecond(benchmark::State& state) {
    Rig rig(int(state.range(0)));
    for (auto _ : state) rig.server.advance(1.0);
    // One item is one mixed frame, so items per second divided by MIX_RATE tells how many times
    // faster than real time the mix runs.
    state.SetItemsProcessed(state.iterations() * AudioStream::MIX_RATE);
    state.counters["voices"] = rig.server.active_voice_count();
}
BENCHMARK(BM_Mix16PlayersOneSecond)->ArgName("streamed")->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

static void BM_Mix16PlayersOneSecondFadingEachFrame(benchmark::State& state) {
    Rig rig(0);
    double db = 0.0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            // Steps down half a decibel a frame to -40.5, then jumps back to 0, a cycle of 82
            // frames. The level carries over between iterations of 60 frames, so they start at
            // different points of the fade.
            db = db < -40.0 ? 0.0 : db - 0.5;
            for (auto& p : rig.players) p->set_volume_db(db);
            // Sixty of these steps make one second of sound, which keeps the item count below
            // comparable with the steady benchmark.
            rig.server.advance(1.0 / 60.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * AudioStream::MIX_RATE);
}
BENCHMARK(BM_Mix16PlayersOneSecondFadingEachFrame)->Unit(benchmark::kMillisecond);
