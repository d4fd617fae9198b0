// The packaged sound: every file the audio data names is there and decodes through the engine at a
// sane length and level, the soundscape names only sounds that exist, the loops meet themselves
// without a seam; and damaged sound files are one log line and silence, never a crash.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/audio/sound_decoder.hpp"
#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

const std::string SOURCE = JORVANE_SOURCE_DIR;

Dictionary packaged_audio() {
    Variant parsed;
    EXPECT_TRUE(json_load_file(SOURCE + "/data/audio.json", parsed));
    return parsed.as_dict();
}

std::vector<std::string> files_of(const Dictionary& entry) {
    std::vector<std::string> out;
    for (const Variant& f : entry.get_array("files")) out.push_back(f.as_string());
    if (out.empty() && entry.has("file")) out.push_back(entry.get_string("file"));
    return out;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ogg's page checksum (polynomial 0x04c11db7, unreflected, over the page with its checksum zeroed),
// so a test can write a page that the reader takes as sound.
uint32_t ogg_crc(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char c : page) {
        crc ^= uint32_t(c) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The file with its last page claiming an absurd sample position: the length a reader works out
// from it is far beyond any real sound.
std::string with_absurd_length(std::string ogg) {
    size_t last = ogg.rfind("OggS");
    if (last == std::string::npos || last + 27 > ogg.size()) return ogg;
    for (int i = 0; i < 8; ++i) ogg[last + 6 + size_t(i)] = char(i == 7 ? 0x3f : 0xff);
    for (int i = 0; i < 4; ++i) ogg[last + 22 + size_t(i)] = 0;
    uint32_t crc = ogg_crc(ogg.substr(last));
    for (int i = 0; i < 4; ++i) ogg[last + 22 + size_t(i)] = char((crc >> (8 * i)) & 0xff);
    return ogg;
}

float peak_of(const std::vector<float>& s) {
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// ---- the packaged files ---------------------------------------------------------------------

TEST(PackagedSound, EveryNamedFileDecodesAtASaneLengthAndLevel) {
    Dictionary audio = packaged_audio();
    struct Kind {
        const char* section;
        double shortest, longest;
    };
    const float ceiling = std::pow(10.0f, -1.0f / 20.0f);  // -1 dBFS
    uintmax_t total = 0;
    int count = 0;
    for (const Kind& kind : {Kind{"sounds", 0.05, 12.0}, Kind{"music", 60.0, 120.0}, Kind{"ambient", 15.0, 60.0}}) {
        for (const auto& [id, entry] : audio.get_dict(kind.section)) {
            std::vector<std::string> files = files_of(entry.as_dict());
            EXPECT_FALSE(files.empty()) << kind.section << " \"" << id.as_string() << "\" names no file";
            for (const std::string& f : files) {
                SCOPED_TRACE(f);
                std::string full = SOURCE + "/" + f;
                ASSERT_TRUE(Paths::is_safe_relative_path(f));
                ASSERT_TRUE(Files::exists(full)) << "missing";
                uintmax_t size = std::filesystem::file_size(full);
                EXPECT_LT(size, 1000000u);
                total += size;
                ++count;
                std::string error;
                AudioStreamRef s = AudioStream::load(full, &error);
                ASSERT_TRUE(s) << error;
                EXPECT_GE(s->length_seconds(), kind.shortest);
                EXPECT_LE(s->length_seconds(), kind.longest);
                EXPECT_LE(peak_of(s->samples()), ceiling);
                EXPECT_GT(peak_of(s->samples()), 0.05f) << "all but silent";
                // Streaming it finds the same length.
                AudioStreamRef streamed = AudioStream::load_streamed(full, &error);
                ASSERT_TRUE(streamed) << error;
                EXPECT_EQ(streamed->length_frames(), s->length_frames());
            }
        }
    }
    EXPECT_GE(count, 4 + 11 + 3 + 6 + 12);
    EXPECT_LT(total, 15000000u);
}

// Every id the soundscape and the cues refer to names an entry of the right section.
TEST(PackagedSound, TheSoundscapeNamesOnlySoundsThatExist) {
    Dictionary audio = packaged_audio();
    Dictionary sounds = audio.get_dict("sounds"), music = audio.get_dict("music"), ambient = audio.get_dict("ambient");
    Dictionary scape = audio.get_dict("soundscape");
    std::set<std::string> want_sound, want_music, want_layer;
    for (const auto& [cue, id] : scape.get_dict("cues")) want_sound.insert(id.as_string());
    for (const Variant& e : scape.get_array("time_signals")) want_sound.insert(e.as_dict().get_string("sound"));
    want_sound.insert(scape.get_dict("rain_thunder").get_string("sound"));
    want_sound.insert(scape.get_dict("temple_dogs").get_string("sound"));
    for (const auto& [event, steps] : scape.get_dict("event_sounds"))
        for (const Variant& step : steps.as_array()) want_sound.insert(step.as_array().get_string(0));
    for (const Variant& e : scape.get_array("music_schedule")) want_music.insert(e.as_dict().get_string("track"));
    want_music.insert(scape.get_string("festival_track"));
    want_music.insert(scape.get_string("era2_track"));
    for (const Variant& e : scape.get_array("ambient")) want_layer.insert(e.as_dict().get_string("layer"));
    for (const auto& [key, e] : scape.get_dict("layers"))
        if (e.is_dict()) want_layer.insert(e.as_dict().get_string("layer"));
    want_layer.insert(scape.get_dict("rain").get_string("layer"));
    for (const std::string& id : want_sound) EXPECT_TRUE(sounds.has(id)) << "sound \"" << id << "\"";
    for (const std::string& id : want_music) EXPECT_TRUE(music.has(id)) << "track \"" << id << "\"";
    for (const std::string& id : want_layer) EXPECT_TRUE(ambient.has(id)) << "layer \"" << id << "\"";
    // Every track and layer is used by the soundscape.
    for (const auto& [id, e] : music) EXPECT_TRUE(want_music.count(id.as_string())) << id.as_string();
    for (const auto& [id, e] : ambient) EXPECT_TRUE(want_layer.count(id.as_string())) << id.as_string();
}

// A loop played round: the step from its last sample to its first is no larger than the steps
// between neighbouring samples inside it. And the layers are made at one loudness, so the audio
// data's volumes alone set the mix.
TEST(PackagedSound, AmbienceLoopsHaveNoSeamAndMatchInLoudness) {
    std::vector<double> loudness;
    for (const auto& [id, entry] : packaged_audio().get_dict("ambient")) {
        for (const std::string& f : files_of(entry.as_dict())) {
            SCOPED_TRACE(f);
            AudioStreamRef s = AudioStream::load(SOURCE + "/" + f);
            ASSERT_TRUE(s);
            const std::vector<float>& x = s->samples();
            ASSERT_GT(x.size(), 4u);
            std::vector<float> steps;
            for (size_t i = 2; i < x.size(); i += 2 * 5) steps.push_back(std::fabs(x[i] - x[i - 2]));
            std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
            float typical = steps[steps.size() * 99 / 100];
            for (int ch = 0; ch < 2; ++ch) EXPECT_LE(std::fabs(x[size_t(ch)] - x[x.size() - 2 + size_t(ch)]), typical);
            double sum = 0;
            for (float v : x) sum += double(v) * v;
            loudness.push_back(10.0 * std::log10(sum / double(x.size())));
        }
    }
    ASSERT_FALSE(loudness.empty());
    auto [quietest, loudest] = std::minmax_element(loudness.begin(), loudness.end());
    EXPECT_LE(*loudest - *quietest, 1.5) << "dB between the quietest and the loudest layer";
}

// ---- through the sound service, and damaged files -------------------------------------------

class PackagedSoundService : public ServicesTest {
protected:
    std::unique_ptr<AudioServer> server;

    void SetUp() override {
        ServicesTest::SetUp();
        server = std::make_unique<AudioServer>();
        server->init(AudioDevice::NULL_DEVICE, &tree());
    }
    void TearDown() override {
        ServicesTest::TearDown();
        server.reset();
    }
    void put(const std::string& relative, const std::string& bytes) {
        std::string path = Paths::join(data_root(), relative);
        ASSERT_TRUE(Files::make_dirs(path.substr(0, path.find_last_of('/'))));
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

// Through the sound service on the packaged data: every effect, track and layer starts and
// sounds on its bus, and nothing is logged.
TEST_F(PackagedSoundService, EveryPackagedSoundPlaysThroughTheService) {
    Paths::set_data_root_override(SOURCE);
    start_services();
    log().clear();
    Sound& snd = *sound();
    for (const auto& [id, entry] : snd.data.get_dict("sounds")) {
        SCOPED_TRACE(id.as_string());
        int heard = 0;
        Connection c = snd.played.connect([&](const String&) { ++heard; });
        snd.play(id.as_string());
        c.disconnect();
        EXPECT_EQ(heard, 1);
        step_frames(2);
        bool playing = snd.interface_voice()->is_playing();
        for (AudioPlayer* v : snd.effect_voices()) playing = playing || v->is_playing();
        EXPECT_TRUE(playing);
        step_seconds(12.0, 0.1);  // let every voice finish
    }
    for (const auto& [id, entry] : snd.data.get_dict("music")) {
        snd.play_music(id.as_string());
        step_seconds(1.0, 0.05);
        EXPECT_TRUE(snd.music_player(snd.current_music_player())->is_playing()) << id.as_string();
        EXPECT_GT(server->bus_peak("Music"), 0.0f) << id.as_string();
    }
    snd.play_music("");
    Dictionary layers;
    for (const auto& [id, entry] : snd.data.get_dict("ambient")) layers.set(id, 1.0);
    snd.set_ambient(layers);
    step_seconds(1.0, 0.05);
    for (const auto& [id, entry] : snd.data.get_dict("ambient")) {
        ASSERT_NE(snd.ambient_player(id.as_string()), nullptr) << id.as_string();
        EXPECT_TRUE(snd.ambient_player(id.as_string())->is_playing()) << id.as_string();
    }
    EXPECT_GT(server->bus_peak("Ambient"), 0.0f);
    for (const auto& line : log().lines()) ADD_FAILURE() << line.text;
}

TEST_F(PackagedSoundService, BrokenFilesAreOneLineAndSilenceNeverACrash) {
    const std::string bell = read_bytes(SOURCE + "/assets/audio/sfx/bell.ogg");
    const std::string rain = read_bytes(SOURCE + "/assets/audio/ambient/rain.ogg");
    ASSERT_GT(bell.size(), 8000u);
    ASSERT_GT(rain.size(), 8000u);
    std::string garbled = bell;
    for (size_t i = 0; i < 64; ++i) garbled[i * 3] = char(0x5a ^ garbled[i * 3]);
    std::string noise = bell;
    for (size_t i = 4096; i < noise.size(); i += 7) noise[i] = char(i * 131);
    // Broken beyond reading: cut inside the headers, a mangled head, noise over all the sound, an
    // empty file, no sound file at all.
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"head_cut", bell.substr(0, 300)}, {"garbled", garbled}, {"noisy", noise}, {"empty", ""},
        {"text", "not a sound file\n"}};
    // Readable in part: cut in the middle, an absurd length.
    const std::vector<std::pair<std::string, std::string>> partial = {
        {"half", bell.substr(0, bell.size() / 2)}, {"absurd", with_absurd_length(bell)},
        {"loop_half", rain.substr(0, rain.size() / 2)}, {"loop_absurd", with_absurd_length(rain)}};
    std::string sounds, ambient;
    for (const auto* list : {&unreadable, &partial})
        for (const auto& [name, bytes] : *list) {
            // Each twice: decoded into memory as an effect, streamed as a track or a layer.
            put("assets/audio/sfx/" + name + ".ogg", bytes);
            put("assets/audio/ambient/" + name + ".ogg", bytes);
            if (!sounds.empty()) sounds += ",", ambient += ",";
            sounds += "\"" + name + "\": {\"file\": \"assets/audio/sfx/" + name + ".ogg\"}";
            ambient += "\"" + name + "\": {\"file\": \"assets/audio/ambient/" + name + ".ogg\"}";
        }
    write_data("data/audio.json", "{\"sfx_voices\": 4, \"ambient_fade_seconds\": 0.1, \"music_fade_seconds\": 0.1,"
                                  "\"sounds\": {" + sounds + "}, \"music\": {" + ambient + "}, \"ambient\": {" +
                                      ambient + "}}");
    start_services();
    log().clear();
    Sound& snd = *sound();
    for (int round = 0; round < 2; ++round) {
        for (const auto* list : {&unreadable, &partial})
            for (const auto& [name, bytes] : *list) {
                snd.play(name);
                snd.play_music(name);
                step_seconds(0.3);
            }
        Dictionary layers;
        for (const auto& [name, bytes] : partial) layers.set(name, 1.0);
        for (const auto& [name, bytes] : unreadable) layers.set(name, 1.0);
        snd.set_ambient(layers);
        step_seconds(2.0);
        snd.set_ambient(Dictionary());
        step_seconds(0.5);
    }
    // Each unreadable file is said once however often it is asked for (the failure is kept), and
    // nothing of it plays.
    for (const auto& [name, bytes] : unreadable) {
        SCOPED_TRACE(name);
        EXPECT_EQ(log().count("\"assets/audio/sfx/" + name + ".ogg\" does not decode"), 1);
        EXPECT_EQ(log().count("\"assets/audio/ambient/" + name + ".ogg\" does not decode"), 1);
        EXPECT_EQ(snd.ambient_player(name), nullptr);
    }
    for (const auto& [name, bytes] : partial) EXPECT_EQ(log().count(name + ".ogg"), 0) << name << " plays what it has";
    EXPECT_EQ(log().lines().size(), 2 * unreadable.size());
    for (AudioPlayer* v : snd.effect_voices())
        if (v->stream()) EXPECT_EQ(v->stream()->path().find("head_cut"), std::string::npos);
    // The layers that read in part go on sounding, looped, for as long as they are asked for.
    Dictionary layers;
    for (const auto& [name, bytes] : partial) layers.set(name, 1.0);
    snd.set_ambient(layers);
    step_seconds(3.0);
    for (const auto& [name, bytes] : partial) {
        ASSERT_NE(snd.ambient_player(name), nullptr) << name;
        EXPECT_TRUE(snd.ambient_player(name)->is_playing()) << name;
    }
}

// A file that claims more sound than it holds is read for what it has: no huge allocation.
TEST(PackagedSound, AnAbsurdLengthIsReadForWhatTheFileHolds) {
    TempDir dir;
    std::string bell = read_bytes(SOURCE + "/assets/audio/sfx/bell.ogg");
    std::ofstream(dir.file("absurd.ogg"), std::ios::binary) << with_absurd_length(bell);
    std::string error;
    AudioStreamRef real = AudioStream::load(SOURCE + "/assets/audio/sfx/bell.ogg", &error);
    AudioStreamRef s = AudioStream::load(dir.file("absurd.ogg"), &error);
    ASSERT_TRUE(real);
    ASSERT_TRUE(s) << error;
    EXPECT_LE(s->length_frames(), real->length_frames() + AudioStream::MIX_RATE);
}

}  // namespace
}  // namespace jv::test
