/*
 * Checks the audio server and its players by what comes out: bus peaks, playback positions and
 * finished signals. The AudioTest fixture uses the null device, where stepping the tree also moves
 * the mixer on, so levels and times can be compared with worked-out values. Players are nodes
 * under the root that send a stream to a named bus, and the streams are constant samples from
 * memory or short files written with libsndfile. The last test instead lets SDL's own thread do
 * the mixing against the wall clock and reads back the file it produced.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <memory>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/tween.hpp"
#include "tests/support/test_env.hpp"

using namespace jv;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Writes `seconds` of a steady level (a square wave of +-`level`, so peaks are exact) with libsndfile.
bool write_sound(const std::string& path, int format, int rate, int channels, double seconds, float level) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // The open fails when libsndfile cannot write the asked format, which the MP3 test relies on
    // to learn what the library can do.
    if (!f) return false;
    // A frame is one sample for each channel: 0.25 s at 44100 Hz is 11025 frames, so a stereo
    // buffer holds 22050 floats.
    const sf_count_t frames = sf_count_t(seconds * rate);
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) data[size_t(i) * size_t(channels) + size_t(c)] = (i / 50) % 2 ? level : -level;
    // This call counts in frames, so passing data.size() would read past the buffer for stereo.
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return true;
}

// Interleaved stereo, hence the times 2. With every sample at the same level, the peak of any
// stretch is that level times the gain, wherever the stretch begins.
AudioStreamRef steady(double seconds, float level = 0.5f) {
    std::vector<float> s(size_t(seconds * AudioStream::MIX_RATE) * 2, level);
    return AudioStream::from_samples(std::move(s), "steady");
}

}  // namespace

class AudioTest : public test::HeadlessTreeTest {
protected:
    void SetUp() override {
        HeadlessTreeTest::SetUp();
        server = std::make_unique<AudioServer>();
        server->init(AudioDevice::NULL_DEVICE, &tree());
        // The server can end up with another device than the one asked for, as the SDL test below
        // allows for, and the timing checks hold only for the null device.
        ASSERT_EQ(server->device(), AudioDevice::NULL_DEVICE);
        sfx = server->add_bus("SFX");
        music = server->add_bus("Music");
    }
    void TearDown() override {
        // The base is torn down first, while the server still exists, because tests may end with
        // players still sounding, such as the looping "Hum".
        HeadlessTreeTest::TearDown();
        server.reset();
    }
    // The root owns the player; the returned pointer is borrowed and is no longer valid once the
    // node is freed. The bus is looked up by name, so it should be one that SetUp added.
    AudioPlayer* make_player(const std::string& name, AudioStreamRef stream, const std::string& bus = "SFX") {
        auto* p = root()->make_child<AudioPlayer>(name);
        p->set_stream(std::move(stream));
        p->set_bus(bus);
        return p;
    }

    std::unique_ptr<AudioServer> server;
    // The indices add_bus returned; -1 is also the server's answer for a bus that does not exist.
    int sfx = -1, music = -1;
};

TEST_F(AudioTest, FadeReachesItsLevelOnTimeWhilePaused) {
    AudioPlayer* p = make_player("Music0", steady(1.0), "Music");
    // The stream lasts 1 s and the fade 2 s, so without the loop the sound would end halfway
    // through.
    p->set_loop(true);
    p->play();
    tree().set_pause(true);
    auto fade = p->fade_to(-80.0, 2.0);
    bool done = false;
    fade->finished.connect([&] { done = true; });

    step_seconds(1.0);
    // The fade is linear in decibels: 1 s of 2 s gives -40 dB. One frame moves it by 80 / 120 =
    // 0.67 dB, which the tolerance just covers.
    EXPECT_NEAR(p->volume_db(), -40.0, 0.7);
    // A level of 0.5 is about -6 dB, so the bus should peak near -46 dB: the player's volume adds
    // to the level of the sound.
    EXPECT_NEAR(server->bus_peak_db("Music"), 20.0 * std::log10(0.5) - 40.0, 1.0);
    step_seconds(0.9);
    // At 1.9 s the fade stands near -76 dB, close to its end but not there.
    EXPECT_GT(p->volume_db(), -77.0);
    EXPECT_FALSE(done);
    step_seconds(0.1 + 1e-9);
    EXPECT_NEAR(p->volume_db(), -80.0, 1e-6);
    // One more frame: the tween's last step and the sound mixed at the new level.
    step_frames(1);
    EXPECT_TRUE(done);
    // The sound itself went on all the while: paused trees do not pause the mixer.
    EXPECT_NEAR(server->mixed_seconds(), 2.0 + kFrame, kFrame);
    EXPECT_TRUE(p->is_playing());
    // -80 dB is a gain of 0.0001, so 0.5 becomes 0.00005; the factor 1.01 leaves one percent of
    // room.
    EXPECT_LT(server->bus_peak("Music"), 0.5f * 1.01e-4f);
}

TEST_F(AudioTest, CrossfadeStopsTheOldPlayerAndANewFadeReplacesTheOld) {
    AudioPlayer* a = make_player("Music0", steady(10.0), "Music");
    AudioPlayer* b = make_player("Music1", steady(10.0), "Music");
    int a_finished = 0;
    a->finished.connect([&] { ++a_finished; });
    a->play();
    step_seconds(0.5);
    // The callback is chained behind the fade, so the player stops only once it is down at -80 dB
    // and no cut is heard.
    a->fade_to(-80.0, 1.0)->tween_callback([a] { a->stop(); });
    b->set_volume_db(-80.0);
    b->play();
    b->fade_to(0.0, 1.0);
    step_seconds(1.0 + 2 * kFrame);
    EXPECT_FALSE(a->is_playing());
    EXPECT_EQ(a_finished, 0);  // stopped, not ended
    EXPECT_TRUE(b->is_playing());
    EXPECT_NEAR(b->volume_db(), 0.0, 1e-9);

    // Fading out, then back in before the end: the first fade's stop never comes.
    b->fade_to(-80.0, 1.0)->tween_callback([b] { b->stop(); });
    step_seconds(0.5);
    // Takes over from the running fade at about -40 dB. The next step goes on to 1.5 s, past the
    // 1.0 s at which the chained stop was due, so a leftover of the old tween would show as a
    // stopped player.
    b->fade_to(-3.0, 0.5);
    step_seconds(1.0);
    EXPECT_TRUE(b->is_playing());
    EXPECT_NEAR(b->volume_db(), -3.0, 1e-9);
}

TEST_F(AudioTest, LoopingNeverFinishesAndOneShotFinishesOnceOnTime) {
    test::TempDir dir;
    // The mixed-case extensions check that the format is recognised whatever the case of the
    // letters.
    ASSERT_TRUE(write_sound(dir.file("beep.WAV"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 0.5, 0.5f));
    ASSERT_TRUE(write_sound(dir.file("loop.Ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0.25, 0.5f));
    AudioStreamRef beep = AudioStream::load(dir.file("beep.WAV"));
    AudioStreamRef loop = AudioStream::load_streamed(dir.file("loop.Ogg"));
    ASSERT_TRUE(beep && loop);
    EXPECT_FALSE(beep->is_streamed());
    EXPECT_TRUE(loop->is_streamed());
    EXPECT_NEAR(loop->length_seconds(), 0.25, 0.01);

    AudioPlayer* once = make_player("Once", beep);
    AudioPlayer* looping = make_player("Loop", loop);
    looping->set_loop(true);
    int once_count = 0, loop_count = 0;
    double once_at = -1.0;
    once->finished.connect([&] {
        ++once_count;
        // Takes the tree's clock at the moment of the signal. The signal comes while a frame is
        // stepped, so it may be up to one frame away from the sound's true end at 0.5 s.
        once_at = tree().elapsed();
    });
    looping->finished.connect([&] { ++loop_count; });
    once->play();
    looping->play();
    step_seconds(3.0);
    EXPECT_EQ(once_count, 1);
    EXPECT_NEAR(once_at, 0.5, kFrame + 1e-9);
    EXPECT_FALSE(once->is_playing());
    EXPECT_EQ(loop_count, 0);
    EXPECT_TRUE(looping->is_playing());
    EXPECT_GT(server->bus_peak("SFX"), 0.3f);  // the streamed loop still sounds after 12 rounds
    // Only the loop still holds a voice; the one-shot gave its own back when it ended.
    EXPECT_EQ(server->active_voice_count(), 1);
}

TEST_F(AudioTest, StopThenPlayStartsFromTheBeginning) {
    test::TempDir dir;
    ASSERT_TRUE(write_sound(dir.file("tune.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, 1.0, 0.5f));
    // The same checks run on samples held in memory and on a file decoded while playing, since
    // going back to the start is different work for each.
    struct Case {
        const char* name;
        AudioStreamRef stream;
    } cases[] = {{"memory", steady(1.0)}, {"streamed", AudioStream::load_streamed(dir.file("tune.ogg"))}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.stream);
        AudioPlayer* p = make_player(c.name, c.stream);
        int count = 0;
        p->finished.connect([&] { ++count; });
        p->play();
        step_seconds(0.5);
        EXPECT_NEAR(p->playback_position(), 0.5, 2 * kFrame);
        p->stop();
        EXPECT_FALSE(p->is_playing());
        p->play();
        // Checked before any frame is stepped, so the rewind has to happen in play() itself.
        EXPECT_NEAR(p->playback_position(), 0.0, 1e-9);
        step_seconds(0.75);
        EXPECT_EQ(count, 0);  // resumed at 0.5 it would have ended by now
        EXPECT_TRUE(p->is_playing());
        // Now 1.05 s after the second play(), just past the stream's 1.0 s, so the end must have
        // been reported.
        step_seconds(0.3);
        EXPECT_EQ(count, 1);
        step_seconds(0.5);
        EXPECT_EQ(count, 1);  // the stopped voice never reports
    }
}

TEST_F(AudioTest, ChildBusLevelsFollowParentGainAndMute) {
    AudioPlayer* p = make_player("Hum", steady(1.0, 0.5f));
    p->set_loop(true);
    p->play();
    // Each row sets both buses and gives the peaks to expect from a 0.5 sound. -6.0206 dB is a
    // gain of 0.5, so one such bus gives 0.25 and two give 0.125; -60 dB is a gain of 0.001 and
    // gives 0.0005. The SFX peak already includes Master's gain: turning down or muting Master
    // lowers both readings.
    struct Step {
        const char* what;
        double master_db, sfx_db;
        bool master_mute, sfx_mute;
        float sfx_peak, master_peak;
    } steps[] = {
        {"unity", 0, 0, false, false, 0.5f, 0.5f},
        {"master -6 dB", -6.0206, 0, false, false, 0.25f, 0.25f},
        {"both -6 dB", -6.0206, -6.0206, false, false, 0.125f, 0.125f},
        {"sfx at -60 dB", 0, -60, false, false, 0.0005f, 0.0005f},
        {"master muted", 0, 0, true, false, 0.0f, 0.0f},
        {"master back", 0, 0, false, false, 0.5f, 0.5f},
        {"sfx muted", 0, 0, false, true, 0.0f, 0.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        server->set_bus_volume_db("Master", s.master_db);
        server->set_bus_volume_db("SFX", s.sfx_db);
        server->set_bus_mute("Master", s.master_mute);
        server->set_bus_mute("SFX", s.sfx_mute);
        step_seconds(0.1);
        // The tolerance is 0.2 percent of the level, and the added 1e-7 keeps it above zero for
        // the muted rows.
        EXPECT_NEAR(server->bus_peak("SFX"), s.sfx_peak, s.sfx_peak * 0.002 + 1e-7);
        EXPECT_NEAR(server->bus_peak("Master"), s.master_peak, s.master_peak * 0.002 + 1e-7);
        EXPECT_NEAR(server->bus_peak("Music"), 0.0f, 1e-9);
    }
    EXPECT_EQ(server->bus_index("Nowhere"), -1);
    // A bus with an unknown parent is refused, while adding a name that exists returns the index
    // of the existing bus and makes no second one.
    EXPECT_EQ(server->add_bus("Orphan", "Nowhere"), -1);
    EXPECT_EQ(server->add_bus("SFX"), sfx);
}

TEST_F(AudioTest, LoadingFormatsAndBadFiles) {
    test::TempDir dir;
    ASSERT_TRUE(write_sound(dir.file("low.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.5, 0.25f));
    ASSERT_TRUE(write_sound(dir.file("lossless.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, 0.1, 0.25f));
    // Kept and not asserted here, so that a libsndfile without MP3 writing still lets the WAV,
    // FLAC and voice checks run.
    const bool wrote_mp3 =
        write_sound(dir.file("song.MP3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2, 0.5, 0.25f);

    AudioStreamRef low = AudioStream::load(dir.file("low.wav"));
    ASSERT_TRUE(low);
    EXPECT_NEAR(low->length_seconds(), 0.5, 0.001);  // resampled to the mixer's rate
    // Samples are interleaved, so these two are the right and left of the first frame.
    EXPECT_NEAR(low->samples()[1], low->samples()[0], 1e-6f);  // mono on both sides

    std::string why;
    // The file itself is a valid FLAC, so it is the format that gets refused, and the reason has
    // to name it.
    EXPECT_FALSE(AudioStream::load(dir.file("lossless.flac"), &why));
    EXPECT_NE(why.find("unsupported format \"flac\""), std::string::npos) << why;
    EXPECT_FALSE(AudioStream::load_streamed(dir.file("missing.ogg"), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(AudioStream::load(dir.file("missing.wav")));
    // A sound that fails to load is logged below error level: the message is there, but the list
    // of errors stays empty.
    EXPECT_TRUE(log().contains("Audio: cannot load"));
    EXPECT_TRUE(log().errors().empty());

    EXPECT_TRUE(wrote_mp3);  // libsndfile 1.1 or newer writes MP3 when it reads it
    if (wrote_mp3) {
        AudioStreamRef mp3 = AudioStream::load(dir.file("song.MP3"), &why);
        ASSERT_TRUE(mp3) << why;
        // MP3 works in blocks of 1152 samples, 24 ms at 48 kHz, and the codec pads the ends, so
        // the length is only roughly kept.
        EXPECT_NEAR(mp3->length_seconds(), 0.5, 0.06);
    }

    // A player freed while it plays lets go of its voice.
    AudioPlayer* p = make_player("Gone", low);
    p->play();
    step_frames(2);
    EXPECT_EQ(server->active_voice_count(), 1);
    // The free happens at the frame's end. Four frames in all are about 0.07 s of a 0.5 s sound,
    // so the voice cannot have gone by simply running out.
    p->queue_free();
    step_frames(2);
    EXPECT_EQ(server->active_voice_count(), 0);
}

// The real-time path: SDL's "disk" driver runs the callback on SDL's own thread, paced like a sound
// card, and writes what it mixes to a file.
TEST(AudioDeviceTest, SdlCallbackMixesAndFinishedComesOnTheMainLoop) {
    test::TempDir dir;
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned; after this, old only tells
    // whether the variable was set.
    std::string saved = old ? old : "";
    // SDL reads these variables when it opens its audio, so they must be set before the server's
    // init.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str(), 1);
    {
        SceneTree tree;
        AudioServer server;
        server.init(AudioDevice::SDL, &tree);
        if (server.device() != AudioDevice::SDL) {
            if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
            GTEST_SKIP() << "SDL has no disk audio driver here";
        }
        auto* p = tree.root()->make_child<AudioPlayer>("Beep");
        p->set_stream(steady(0.2, 0.5f));
        // A plain int is enough although SDL mixes on another thread, because finished is emitted
        // from tree.step() on this one.
        int count = 0;
        p->finished.connect([&] { ++count; });
        p->play();
        // The deadline keeps the test from hanging if the signal never comes.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (count == 0 && std::chrono::steady_clock::now() < until) {
            tree.step(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(count, 1);
        EXPECT_FALSE(p->is_playing());
        EXPECT_GE(server.mixed_seconds(), 0.2);
        // Closes the device before the file is opened for reading, so that all it has written is
        // there.
        server.shutdown();
        // What reached the "card": the sound at its level, float stereo.
        std::FILE* f = std::fopen(dir.file("out.raw").c_str(), "rb");
        ASSERT_TRUE(f);
        // Room for one second of stereo. The file may be shorter, so only the n floats actually
        // read are looked at.
        std::vector<float> raw(size_t(AudioStream::MIX_RATE) * 2);
        size_t n = std::fread(raw.data(), sizeof(float), raw.size(), f);
        std::fclose(f);
        float peak = 0.0f;
        for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(raw[i]));
        EXPECT_NEAR(peak, 0.5f, 1e-6f);
    }
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}
