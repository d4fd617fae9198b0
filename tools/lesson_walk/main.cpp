// lesson_walk: plays a new game's lessons to their end by posted input alone (the lesson player of
// the scenario runs) and draws every line as a player sees it.
//   lesson_walk OUT [--phone] [--lessons] [--only LESSON_ID] [--locale th|en]
// Runs in Thai and in English, at 1280 x 720 with the mouse or, with --phone, at 2340 x 1080 and
// 400 dpi on a touch screen. Writes OUT/<th|en>_<mouse|phone>/<NN>_<step id>_<line>.png for every
// line and walk.json beside them: "result" ("finished" or "stuck"), "skipped" (steps never said),
// "part1_over", "speed" (the clock's speed once the steps are over) and "steps" (per line: its
// goal, the inputs posted and the frames it took).
// --lessons: after the steps, each lesson of the data's "lessons" in turn, its trigger set up
// directly, then played through input to its end: OUT/<th|en>_lessons/<lesson id>_<line>.png and
// walk.json (per lesson "result": "finished", "stuck", or "waits" with what its trigger needs).
// Between lessons the windows a lesson left open are closed. --only plays the steps and then that
// one lesson; --locale runs one language alone.
// Exit code 1 when a walk is stuck (or nothing could be drawn), 2 for a malformed command line.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/play_scene.hpp"
#include "app/scenario/lesson_player.hpp"
#include "engine/app/main_loop.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_tree.hpp"
#include "engine/io/files.hpp"
#include "engine/io/image.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/render/viewport.hpp"
#include "services/data_db.hpp"
#include "services/game_clock.hpp"
#include "services/game_settings.hpp"
#include "services/services.hpp"
#include "ui/tutorial/tutorial.hpp"

namespace {

using namespace jv;

int usage() {
    std::fprintf(stderr, "usage: lesson_walk OUT [--phone] [--lessons] [--only LESSON_ID] [--locale th|en]\n");
    return 2;
}

class Walk : public Node {
public:
    Walk(std::string out, bool phone, bool lessons, std::string only)
        : Node("LessonWalk"), _out(std::move(out)), _phone(phone), _lessons(lessons), _only(std::move(only)) {}

    void ready() override { set_process(true); }

    void process(double) override {
        if (_over) return;
        Node* world = parent();
        Tutorial* t = world->get<Tutorial>("HUD/Tutorial");
        if (!_player) {
            if (!t) return finish_walk(1, "no lessons' overlay");
            _player = std::make_unique<LessonPlayer>(*tree(), world, _phone);
            _player->on_line = [this, t](const LessonPlayer::Line& l) { picture(t, l); };
        }
        if (_after > 0) {
            // The clock a few frames after the steps.
            if (--_after == 0) {
                _speed = game_clock() ? game_clock()->speed_index : 0;
                if (!_lessons) return finish_walk(_stuck ? 1 : 0, "");
                _in_lessons = true;
                _lesson_index = -1;
                next_lesson(t);
            }
            return;
        }
        if (_starting > 0) {
            // A lesson whose trigger now holds may start by itself; else it is started as its
            // trigger would start it.
            if (t->in_lesson() || --_starting == 0) {
                if (!t->in_lesson()) LessonPlayer::start_lesson(t, _lesson);
                _starting = 0;
                _lesson_id = t->_lesson.get_string("id", _lesson_id);
            }
            return;
        }
        const LessonPlayer::Result r = _player->frame();
        if (r == LessonPlayer::Result::PLAYING) return;
        if (!_in_lessons) {
            _steps_log = _player->lines();
            _steps_result = r == LessonPlayer::Result::FINISHED ? "finished" : "stuck";
            _stuck = r != LessonPlayer::Result::FINISHED;
            _part1_over = t->part1_over;
            if (_stuck && _lessons) t->skip();
            _after = 30;
            return;
        }
        record_lesson(r == LessonPlayer::Result::FINISHED ? "finished" : "stuck", "");
        if (r != LessonPlayer::Result::FINISHED) {
            _stuck = true;
            t->skip();
        }
        next_lesson(t);
    }

private:
    String dir() const {
        const String lang = TranslationServer_locale();
        return _out + "/" + lang + (_in_lessons ? "_lessons" : _phone ? "_phone" : "_mouse");
    }
    static String TranslationServer_locale() {
        const char* l = std::getenv("GAME_LOCALE");
        return l ? String(l).substr(0, 2) : String("th");
    }

    void picture(Tutorial* t, const LessonPlayer::Line& l) {
        const Viewport* vp = Viewport::of(tree());
        if (!vp) return;
        Image shot = vp->capture();
        if (shot.is_empty()) return;
        char name[256];
        if (_in_lessons)
            std::snprintf(name, sizeof name, "%s_%d.png", l.lesson.c_str(), l.line);
        else
            std::snprintf(name, sizeof name, "%02d_%s_%d.png", l.step, l.step_id.c_str(), l.line);
        std::filesystem::create_directories(dir());
        if (!shot.save_png(dir() + "/" + name)) std::fprintf(stderr, "lesson_walk: %s not written\n", name);
        (void)t;
    }

    void next_lesson(Tutorial* t) {
        const Array lessons = data() ? data()->tutorial.get_array("lessons") : Array();
        Node* world = parent();
        while (++_lesson_index < int(lessons.size())) {
            const Dictionary lesson = lessons[size_t(_lesson_index)].as_dict();
            _lesson_id = lesson.get_string("id", "lesson_" + std::to_string(_lesson_index));
            if (!_only.empty() && _lesson_id != _only) continue;
            LessonPlayer::close_windows(world);
            const String waits = LessonPlayer::set_up_lesson(world, t, lesson);
            const Array lines = lesson.get_array("lines");
            if (!waits.empty() || lines.size() == 0) {
                record_lesson("waits", waits.empty() ? String("lines") : waits);
                continue;
            }
            _lesson = lesson;
            _starting = 10;
            _player = std::make_unique<LessonPlayer>(*tree(), world, _phone);
            _player->one_lesson = true;
            _player->on_line = [this, t](const LessonPlayer::Line& l) { picture(t, l); };
            return;
        }
        finish_walk(_stuck ? 1 : 0, "");
    }

    void record_lesson(const String& result, const String& waits) {
        Dictionary d{{"id", _lesson_id}, {"result", result}};
        if (!waits.empty()) d.set("waits", waits);
        if (result != "waits" && _player) d.set("lines", lines_of(_player->lines()));
        _lesson_log.push_back(d);
    }

    static Array lines_of(const std::vector<LessonPlayer::Line>& lines) {
        Array out;
        for (const auto& l : lines) {
            Array inputs;
            for (const String& i : l.inputs) inputs.push_back(i);
            Dictionary d{{"line", int64_t(l.line)}, {"goal", l.goal}, {"inputs", inputs}, {"frames", int64_t(l.frames)}};
            if (!l.step_id.empty()) d.set("step", l.step_id);
            if (!l.lesson.empty()) d.set("lesson", l.lesson);
            out.push_back(d);
        }
        return out;
    }

    void finish_walk(int code, const String& why) {
        _over = true;
        if (!why.empty()) std::fprintf(stderr, "lesson_walk: %s\n", why.c_str());
        Tutorial* t = parent()->get<Tutorial>("HUD/Tutorial");
        std::set<String> said;
        for (const auto& l : _steps_log) said.insert(l.step_id);
        Array skipped;
        if (t)
            for (const Variant& s : t->_steps)
                if (const String id = s.as_dict().get_string("id"); !said.count(id)) skipped.push_back(id);
        const String lang = TranslationServer_locale();
        const String steps_dir = _out + "/" + lang + (_phone ? "_phone" : "_mouse");
        Dictionary walk{{"result", _steps_result},
                        {"skipped", skipped},
                        {"part1_over", _part1_over},
                        {"speed", int64_t(_speed)},
                        {"steps", lines_of(_steps_log)}};
        std::filesystem::create_directories(steps_dir);
        Files::write_atomic(steps_dir + "/walk.json", json_stringify(walk, {"  "}) + "\n");
        if (_lessons) {
            const String lessons_dir = _out + "/" + lang + "_lessons";
            std::filesystem::create_directories(lessons_dir);
            Dictionary l{{"lessons", _lesson_log}};
            Files::write_atomic(lessons_dir + "/walk.json", json_stringify(l, {"  "}) + "\n");
        }
        std::printf("lesson_walk %s%s: %s, skipped %zu, speed %d%s\n", lang.c_str(), _phone ? " phone" : "",
                    _steps_result.c_str(), skipped.size(), _speed, _stuck ? " (stuck)" : "");
        tree()->quit(code);
    }

    std::string _out;
    bool _phone, _lessons;
    std::string _only;
    std::unique_ptr<LessonPlayer> _player;
    std::vector<LessonPlayer::Line> _steps_log;
    String _steps_result = "stuck";
    bool _stuck = false, _part1_over = false, _over = false, _in_lessons = false;
    int _after = 0, _speed = 0, _lesson_index = -1;
    String _lesson_id;
    Dictionary _lesson;
    int _starting = 0;
    Array _lesson_log;
};

int walk_one(const std::string& out, const std::string& locale, bool phone, bool lessons, const std::string& only) {
    setenv("GAME_LOCALE", locale.c_str(), 1);
    const auto user = std::filesystem::temp_directory_path() / ("lesson_walk_" + locale + (phone ? "_phone" : "_mouse"));
    std::filesystem::remove_all(user);
    std::filesystem::create_directories(user);
    Paths::set_user_dir_override(user.string());
    if (phone)
        OS::set_cmdline({"lesson_walk", "--mobile"}, {"--mobile"});
    else
        OS::set_cmdline({"lesson_walk"}, {});
    const std::string dir = out + "/" + locale + (phone ? "_phone" : "_mouse");
    std::filesystem::create_directories(dir);
    AppOptions options;
    options.headless = true;
    options.screenshot = dir + "/end.png";
    options.window_size = phone ? Vec2i{2340, 1080} : Vec2i{1280, 720};
    options.dpi = phone ? 400 : 0;
    int code = 0;
    {
        SceneTree tree;
        MainLoop loop(tree, options);
        loop.window_options.size = options.window_size;
        loop.window_options.title = "Jorvane lesson walk";
        loop.on_started = [&](MainLoop&) {
            create_services(tree.root());
            GameSettings::set_value(GameSettings::LESSONS, true);
            if (!PlayScene::prepare_new_game()) {
                std::fprintf(stderr, "lesson_walk: no default map\n");
                tree.quit(1);
                return;
            }
            std::unique_ptr<Node> scene = PlayScene::build();
            scene->add_child(std::make_unique<Walk>(out, phone, lessons, only));
            tree.set_current_scene(std::move(scene));
        };
        code = loop.run();
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return usage();
    const std::string out = argv[1];
    bool phone = false, lessons = false;
    std::string only, lesson;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--phone")
            phone = true;
        else if (a == "--lessons")
            lessons = true;
        else if (a == "--locale" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            lesson = argv[++i];
        else
            return usage();
    }
    logging::set_console(false, true);
    if (!lesson.empty()) lessons = true;
    if (!only.empty()) return walk_one(out, only, phone, lessons, lesson);
    // Each language in a run of its own: a fresh process has a fresh window and fresh services.
    int worst = 0;
    for (const char* locale : {"th", "en"}) {
        std::string cmd = std::string("\"") + argv[0] + "\" \"" + out + "\" --locale " + locale;
        if (phone) cmd += " --phone";
        if (lessons) cmd += " --lessons";
        if (!lesson.empty()) cmd += " --only \"" + lesson + "\"";
        const int status = std::system(cmd.c_str());
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        worst = std::max(worst, code);
    }
    return worst;
}
