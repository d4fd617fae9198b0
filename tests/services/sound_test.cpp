// The sound service on the null audio device: buses and volumes, the effect and interface voices,
// crossfading music, ambience levels, sound files picked at random, and the button click.

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "services/sound.hpp"
#include "tests/support/service_env.hpp"

namespace jv::test {
namespace {

// A stand-in for the interface kit's button.
class FakeButton : public Node {
public:
    using Node::Node;
    Signal<> pressed;
};

class SoundTest : public ServicesTest {
protected:
    // Owned by the test, so that TearDown decides when it goes.
    std::unique_ptr<AudioServer> server;

    // The base class comes first because the tree and the data root used below are its own.
    // Services are not started here: a test can still change settings or data files before it
    // calls start_services.
    void SetUp() override {
        ServicesTest::SetUp();
        server = std::make_unique<AudioServer>();
        server->init(AudioDevice::NULL_DEVICE, &tree());
        for (const char* name : {"sfx/click", "sfx/bark_1", "sfx/bark_2", "sfx/bark_3", "ui/button", "music/a",
                                 "music/b", "ambient/rain"}) {
            // rfind with position 0 tests for a leading "music". Tracks last two seconds, long
            // enough to outlive a half-second fade and short enough to reach their own end within
            // a test; the other clips last one second.
            double seconds = std::string(name).rfind("music", 0) == 0 ? 2.0 : 1.0;
            write_wav(std::string("assets/audio/") + name + ".wav", seconds);
        }
        // "lost" and "odd" name files that SetUp does not write. "bark" has both "files" and
        // "file", to show which of them counts. The "buses" give no value for ui, so its fallback
        // can be checked.
        write_data("data/audio.json", R"({
            "buses": {"master": 1.0, "music": 0.6, "sfx": 0.9},
            "sfx_voices": 8, "music_fade_seconds": 0.5, "ambient_fade_seconds": 0.5,
            "sounds": {
                "click": {"file": "assets/audio/sfx/click.wav", "volume_db": -3},
                "bark": {"files": ["assets/audio/sfx/bark_1.wav", "assets/audio/sfx/bark_2.wav",
                                   "assets/audio/sfx/bark_3.wav"], "file": "assets/audio/sfx/click.wav"},
                "button": {"file": "assets/audio/ui/button.wav", "bus": "ui", "volume_db": -6},
                "lost": {"file": "assets/audio/sfx/lost.ogg"},
                "odd": {"file": "assets/audio/sfx/click.txt"}
            },
            "music": {"a": {"file": "assets/audio/music/a.wav", "volume_db": -4},
                      "b": {"file": "assets/audio/music/b.wav", "volume_db": -2}},
            "ambient": {"rain": {"file": "assets/audio/ambient/rain.wav", "volume_db": -6}},
            "soundscape": {"cues": {"button": "button", "denied": "click"}}
        })");
    }
    // The hook is static and would carry over into the next test, so it is cleared first. The
    // server is released last and thus outlives everything the base class takes down.
    void TearDown() override {
        Sound::pressed_signal_of = nullptr;
        ServicesTest::TearDown();
        server.reset();
    }
    // Writes a mono 16-bit file of constant samples. The ASSERT checks leave only this helper when
    // they fail, so the calling test still runs on.
    void write_wav(const std::string& relative, double seconds) {
        std::string path = Paths::join(data_root(), relative);
        // The folder has to exist first, as sf_open does not create it.
        ASSERT_TRUE(Files::make_dirs(path.substr(0, path.find_last_of('/'))));
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> samples(size_t(seconds * 48000), 8000);
        // The count is in samples, which equals frames only because there is one channel; two
        // seconds make 96000.
        sf_write_short(f, samples.data(), sf_count_t(samples.size()));
        sf_close(f);
    }
    // Use it only after start_services, as it dereferences the service pointer.
    Sound& snd() { return *sound(); }
    std::vector<std::string> heard;
    // Call it after start_services; only sounds played from then on are collected in heard.
    void listen() {
        snd().played.connect([this](const String& id) { heard.push_back(id); });
    }
};

TEST_F(SoundTest, CreationMakesBusesPlayersAndAppliesVolumes) {
    // Has to be stored before the services start, because the bus volumes are set while the sound
    // service is created.
    ASSERT_TRUE(GameSettings::set_value("volume_sfx", 0.25));
    start_services();
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    EXPECT_EQ(root()->child(4)->name(), "Sound");
    EXPECT_EQ(snd().process_mode(), ProcessMode::ALWAYS);
    for (const char* bus : {"Music", "Ambient", "SFX", "UI"}) EXPECT_GE(server->bus_index(bus), 1) << bus;
    // Linear volume becomes decibels as 20 * log10(v): 0.6 gives about -4.44 dB. The stored 0.25
    // gives about -12.04 dB, where the 0.9 from the data file would have given -0.92.
    EXPECT_NEAR(server->bus_volume_db("Music"), 20 * std::log10(0.6), 1e-6);
    EXPECT_NEAR(server->bus_volume_db("SFX"), 20 * std::log10(0.25), 1e-6);  // the player's setting wins
    EXPECT_NEAR(server->bus_volume_db("UI"), 0.0, 1e-6);                     // no default: 1.0
    for (const char* name : {"Music0", "Music1", "Sfx0", "Sfx7", "Ui"}) EXPECT_NE(snd().get_node(name), nullptr) << name;
    EXPECT_EQ(snd().effect_voices().size(), 8u);
    EXPECT_EQ(snd().music_player(0)->bus(), "Music");
    EXPECT_EQ(snd().interface_voice()->bus(), "UI");
}

TEST_F(SoundTest, NoEffectVoicesIsLoggedAndMadeOne) {
    // Replaces the whole audio file, so it must come before start_services.
    write_data("data/audio.json", R"({"sfx_voices": 0, "sounds": {"click": {"file": "assets/audio/sfx/click.wav"}}})");
    start_services();
    EXPECT_TRUE(log().contains("Sound: audio.sfx_voices is 0, below 1; using 1"));
    ASSERT_EQ(snd().effect_voices().size(), 1u);
    snd().play("click");
    // With a single voice the second sound has to take the one already in use; the choice of voice
    // must wrap round to index 0.
    snd().play("click");
    EXPECT_TRUE(snd().effect_voices()[0]->is_playing());
}

TEST_F(SoundTest, VolumeZeroMutesTheBusAndIsStored) {
    start_services();
    // Zero has no logarithm, so the bus is muted and its level held at the -60 dB floor.
    snd().set_volume("music", 0.0);
    EXPECT_TRUE(server->is_bus_mute("Music"));
    EXPECT_NEAR(server->bus_volume_db("Music"), -60.0, 1e-6);
    EXPECT_DOUBLE_EQ(snd().volume("music"), 0.0);
    // Values above 1 are limited to 1.0, and the limited value is the one stored under
    // "volume_music". Any audible volume also has to lift the mute set above.
    snd().set_volume("music", 1.7);
    EXPECT_FALSE(server->is_bus_mute("Music"));
    EXPECT_DOUBLE_EQ(snd().volume("music"), 1.0);
    EXPECT_EQ(GameSettings::get_value("volume_music"), Variant(1.0));
}

TEST_F(SoundTest, NineEffectsOnEightVoicesCutOffTheFirst) {
    start_services();
    listen();
    for (int i = 0; i < 8; ++i) snd().play("click");
    // Well inside the one-second clip, so all eight voices are still busy when the ninth sound
    // arrives.
    step_seconds(0.2);
    for (AudioPlayer* v : snd().effect_voices()) EXPECT_TRUE(v->is_playing());
    snd().play("click");
    step_frames(1);
    // Voice 0, the first one started, was restarted and stands near its beginning, while voice 1
    // kept its 0.2 seconds of progress.
    EXPECT_LT(snd().effect_voices()[0]->playback_position(), 0.05);
    EXPECT_GT(snd().effect_voices()[1]->playback_position(), 0.15);
    // A sound that cuts off another one is announced like any other.
    EXPECT_EQ(heard.size(), 9u);
    EXPECT_DOUBLE_EQ(snd().effect_voices()[0]->volume_db(), -3.0);
    EXPECT_FALSE(snd().interface_voice()->is_playing());
}

TEST_F(SoundTest, TwoInterfaceSoundsCutOffTheFirst) {
    start_services();
    // The cue leads to the sound "button", whose "bus" is ui; that sends it to the interface voice
    // and leaves the effect voices free.
    snd().cue("button");
    step_seconds(0.3);
    snd().cue("button");
    step_frames(1);
    EXPECT_TRUE(snd().interface_voice()->is_playing());
    // After 0.3 seconds plus a frame an uninterrupted clip would stand beyond 0.3, so a position
    // under 0.05 shows the restart.
    EXPECT_LT(snd().interface_voice()->playback_position(), 0.05);
    for (AudioPlayer* v : snd().effect_voices()) EXPECT_FALSE(v->is_playing());
}

TEST_F(SoundTest, UnknownMissingAndOddFilesAreSilent) {
    start_services();
    listen();
    // Drops what was logged during the start, so that the line count below covers only the calls
    // of this test.
    log().clear();
    // Unknown ids say nothing; a named file that is missing or of an odd kind says so once.
    for (int round = 0; round < 3; ++round)
        for (const char* id : {"nothing", "lost", "odd"}) snd().play(id);
    snd().cue("no_such_cue");
    EXPECT_FALSE(snd().play_music("nothing"));  // no track started: the caller may try again
    // The played signal belongs to sounds that really start; none of these did.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(log().lines().size(), 2u);
    EXPECT_EQ(log().count("\"assets/audio/sfx/lost.ogg\" is missing"), 1);
    EXPECT_EQ(log().count("\"assets/audio/sfx/click.txt\" is not an ogg"), 1);
    // The wanted id is recorded even though no track could be started.
    EXPECT_EQ(snd().music_id, "nothing");
}

TEST_F(SoundTest, FilesArePickedAtRandomAndLoadedOnce) {
    start_services();
    std::set<std::string> paths;
    // With even, independent picks, the chance that 60 rounds miss one of the three files is about
    // 3 * (2/3)^60, less than one in ten billion.
    for (int i = 0; i < 60; ++i) {
        snd().play("bark");
        // Looks at every voice, so the test need not know which one took the sound.
        for (AudioPlayer* v : snd().effect_voices())
            if (v->stream()) paths.insert(v->stream()->path());
        step_seconds(1.1);  // all voices free again
    }
    EXPECT_EQ(paths.size(), 3u);
    // Sixty plays leave three streams, one for each file, and click.wav is not among them.
    EXPECT_EQ(snd().cached_streams(), 3u);  // "files" wins over "file"
}

TEST_F(SoundTest, MusicCrossfadesAndAnnouncesItsOwnEnd) {
    start_services();
    std::vector<std::string> ended;
    snd().music_finished.connect([&](const String& id) { ended.push_back(id); });
    EXPECT_TRUE(snd().play_music("a"));
    // current_music_player gives an index, to be read after play_music, since a start may move on
    // to the other player.
    AudioPlayer* a = snd().music_player(snd().current_music_player());
    EXPECT_TRUE(a->is_playing());
    // A track begins close to silence and climbs to its own volume_db, here -4, over the
    // half-second fade.
    EXPECT_LE(a->volume_db(), -79.0);
    step_seconds(0.6);
    EXPECT_NEAR(a->volume_db(), -4.0, 1e-6);
    double at = a->playback_position();
    EXPECT_TRUE(snd().play_music("a"));  // already playing: no restart
    step_frames(1);
    EXPECT_GT(a->playback_position(), at);
    // About 0.6 seconds have been played already, so 1.6 more carry it past its two-second length.
    step_seconds(1.6);      // the two-second track ends by itself
    EXPECT_FALSE(a->is_playing());
    EXPECT_EQ(ended, std::vector<std::string>{"a"});
    snd().play_music("a");  // after its end: it starts again
    EXPECT_TRUE(snd().music_player(snd().current_music_player())->is_playing());

    // "" fades it out over the fade time, without an end announcement.
    step_seconds(0.6);
    // Fetched again, because the restart may have used the other player.
    AudioPlayer* now = snd().music_player(snd().current_music_player());
    snd().play_music("");
    // 0.4 seconds lie inside the half-second fade and the track still plays; 0.2 more lead past
    // its end, where the player must have stopped.
    step_seconds(0.4);
    EXPECT_TRUE(now->is_playing());
    step_seconds(0.2);
    EXPECT_FALSE(now->is_playing());
    // Steps beyond the moment at which the track would have ended by itself; the count stays at
    // one, so a faded track is not announced later either.
    step_seconds(2.0);
    EXPECT_EQ(ended.size(), 1u);
    snd().play_music("");  // nothing to do
    EXPECT_EQ(snd().music_id, "");
}

// A quick return to the track that is still fading out: the new start ends the old fade and its
// stop, so the music keeps sounding.
TEST_F(SoundTest, AQuickReturnToAFadingTrackKeepsSounding) {
    start_services();
    EXPECT_TRUE(snd().play_music("a"));
    AudioPlayer* a = snd().music_player(snd().current_music_player());
    // Shorter than the fade, so "a" is still rising when "b" takes over.
    step_seconds(0.3);
    snd().play_music("b");
    AudioPlayer* b = snd().music_player(snd().current_music_player());
    ASSERT_NE(a, b);
    // "a" is now 0.2 seconds into its fade out, and the stop at the end of that fade is still to
    // come.
    step_seconds(0.2);
    snd().play_music("a");
    EXPECT_EQ(snd().music_player(snd().current_music_player()), a);
    // The old stop would have fallen due within this step. All steps together make 1.3 seconds,
    // less than the length of the track, so "a" can be silent only if that stop was still carried
    // out.
    step_seconds(0.8);  // past the end of every fade
    EXPECT_TRUE(a->is_playing());
    EXPECT_NEAR(a->volume_db(), -4.0, 1e-6);
    EXPECT_FALSE(b->is_playing());
}

TEST_F(SoundTest, AmbienceLayersFadeByLevel) {
    start_services();
    // Level 0.0 is not the same as leaving the layer out: rain gets a player and goes on playing
    // at the floor. "wind" has no entry in the "ambient" data.
    snd().set_ambient(Dictionary{{"rain", 0.0}, {"wind", 0.5}});
    AudioPlayer* rain = snd().ambient_player("rain");
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->name(), "Ambient_rain");
    EXPECT_EQ(rain->bus(), "Ambient");
    EXPECT_TRUE(rain->loop());
    EXPECT_EQ(snd().ambient_on.size(), 2u);  // a layer without a sound is still recorded
    EXPECT_EQ(snd().ambient_player("wind"), nullptr);
    step_seconds(0.6);
    // The layer's own -6 dB plus the -60 dB floor for level 0.
    EXPECT_NEAR(rain->volume_db(), -6.0 - 60.0, 1e-6);
    snd().set_ambient(Dictionary{{"rain", 1.0}});
    step_seconds(0.6);
    EXPECT_NEAR(rain->volume_db(), -6.0, 1e-6);
    EXPECT_TRUE(rain->is_playing());  // looping past its one second

    // Off, and on again within the fade: it keeps sounding.
    snd().set_ambient(Dictionary());
    EXPECT_TRUE(snd().ambient_on.empty());
    // Rain is 0.3 seconds into its half-second fade out when it is wanted again; the next step
    // runs past the old end, where a leftover stop would silence it.
    step_seconds(0.3);
    snd().set_ambient(Dictionary{{"rain", 0.5}});
    step_seconds(0.8);
    EXPECT_TRUE(rain->is_playing());
    // Half level is about -6.02 dB, which with the layer's own -6 makes about -12.02.
    EXPECT_NEAR(rain->volume_db(), -6.0 + 20 * std::log10(0.5), 1e-6);
    snd().set_ambient(Dictionary());
    step_seconds(0.6);
    // The player is still read through the pointer taken at the start, so a stopped layer has to
    // keep its player.
    EXPECT_FALSE(rain->is_playing());
}

TEST_F(SoundTest, FadesAndClicksRunWhileThePauseIsOn) {
    start_services();
    // Set before the music starts, so both the fade and the playback have to advance during the
    // pause; this relies on the service's ALWAYS process mode.
    tree().set_pause(true);
    snd().play_music("b");
    AudioPlayer* b = snd().music_player(snd().current_music_player());
    step_seconds(0.6);
    EXPECT_NEAR(b->volume_db(), -2.0, 1e-6);
    EXPECT_GT(b->playback_position(), 0.5);
}

TEST_F(SoundTest, EveryButtonClicksOnceHoweverOftenItEnters) {
    start_services();
    // Tells the service which signal counts as a press, and returns nullptr for nodes that are no
    // buttons. It has to be in place before the nodes below enter the tree.
    Sound::pressed_signal_of = [](Node* n) -> Signal<>* {
        auto* b = dynamic_cast<FakeButton*>(n);
        return b ? &b->pressed : nullptr;
    };
    listen();
    Node* panel = root()->make_child<Node>("Panel");
    Node* other = root()->make_child<Node>("Other");
    auto* button = panel->make_child<FakeButton>("Ok");
    root()->make_child<Node>("Plain");
    button->pressed.emit();
    EXPECT_EQ(heard, std::vector<std::string>{"button"});
    // Leaves the tree and enters again, twice.
    button->reparent(other);
    // The remove_child call hands the node back and add_child takes it at once, which makes the
    // second new entry into the tree.
    other->add_child(other->remove_child(button));
    button->pressed.emit();
    // Two presses, two sounds: a connection added at each entry would have made the second press
    // sound several times.
    EXPECT_EQ(heard.size(), 2u);
}

// Uses the engine's own Button and sets no hook; the label enters the tree as a node without a
// press.
TEST_F(SoundTest, InterfaceButtonsClickWhenPressed) {
    start_services();
    listen();
    auto* button = root()->make_child<Button>("Ok", "OK");
    root()->make_child<Label>("Caption", "not a button");
    button->pressed.emit();
    EXPECT_EQ(heard, std::vector<std::string>{"button"});
}

TEST_F(SoundTest, ReloadRereadsTheFile) {
    start_services();
    snd().play("click");
    EXPECT_EQ(snd().cached_streams(), 1u);
    write_data("data/audio.json", "{ broken");
    // Must drop the cached streams together with the data, even when the new file cannot be read.
    snd().reload();
    EXPECT_TRUE(log().contains("Sound: cannot read"));
    EXPECT_TRUE(snd().data.empty());
    EXPECT_EQ(snd().cached_streams(), 0u);
    // With the data empty "click" is an unknown id, so no stream is loaded again.
    snd().play("click");
    EXPECT_EQ(snd().cached_streams(), 0u);
}

// The packaged audio data: the five buses, and every cue the game sounds names a sound entry with
// a file (the files themselves may come later: a missing one is silent).
TEST_F(SoundTest, PackagedAudioDataNamesEveryCue) {
    // Has to come before start_services, so that the service reads the data in the source tree
    // instead of the small file from SetUp.
    Paths::set_data_root_override(JORVANE_SOURCE_DIR);
    start_services();
    EXPECT_TRUE(log().errors().empty()) << log().errors().front();
    Dictionary sounds = snd().data.get_dict("sounds");
    Dictionary cues = snd().data.get_dict("soundscape").get_dict("cues");
    for (const char* cue : {"button", "denied", "drum_noon", "choice", "era_done", "rite_done", "notification",
                            "crisis_card", "event_card", "place", "build_done"}) {
        // Goes from cue to sound id to entry. A cue without a sound, or a sound without an entry,
        // ends in an empty dictionary and fails the check below.
        Dictionary entry = sounds.get_dict(cues.get_string(cue));
        EXPECT_TRUE(entry.has("file") || entry.has("files")) << cue;
    }
    EXPECT_EQ(sounds.get_dict("button").get_string("bus"), "ui");
    for (const auto& bus : Sound::BUSES) EXPECT_TRUE(snd().data.get_dict("buses").has(bus.first)) << bus.first;
}

}  // namespace
}  // namespace jv::test
