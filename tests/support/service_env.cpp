/*
 * Gives each test a private copy of the fixture data and a tree to run the services in. SetUp
 * clears the process-wide state, copies the data and points the data root at the copy; the
 * services start only when the test calls start_services(), so files can be changed first.
 * TearDown takes all this apart, tree first, and clears the shared state again.
 */
#include "tests/support/service_env.hpp"

#include <cstdlib>
#include <filesystem>

#include "engine/io/files.hpp"
#include "engine/io/json.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/event_modifiers.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"

namespace jv::test {

namespace {
// Process-wide state that outlives a test. It is reset at both ends, so a test neither inherits
// settings from one before it nor leaves its own behind.
void reset_globals() {
    TranslationServer::clear();
    TranslationServer::set_locale("th");
    Touch::reset();
    OS::set_cmdline({}, {});
    unsetenv("GAME_LOCALE");
    EventModifiers::clear();
    EventModifiers::set_now_source({});
}
}  // namespace

std::string ServicesTest::fixture_root() { return std::string(JORVANE_SOURCE_DIR) + "/tests/fixtures/data_small"; }

void ServicesTest::SetUp() {
    HeadlessTreeTest::SetUp();
    reset_globals();
    _data = std::make_unique<TempDir>();
    std::error_code ec;
    std::filesystem::copy(fixture_root(), _data->path(), std::filesystem::copy_options::recursive, ec);
    // A failed assertion returns from SetUp here, before the data root is pointed at a partial
    // copy.
    ASSERT_FALSE(ec) << ec.message();
    Paths::set_data_root_override(_data->path());
}

void ServicesTest::TearDown() {
    // The tree goes first, while the data folder still exists. The service pointers are cleared
    // next, so none is left pointing at a node that went with the tree.
    HeadlessTreeTest::TearDown();
    set_data(nullptr);
    set_bus(nullptr);
    set_game_clock(nullptr);
    set_resources(nullptr);
    set_sound(nullptr);
    Paths::set_data_root_override("");
    _data.reset();
    reset_globals();
}

void ServicesTest::write_data(const std::string& relative, const std::string& text) {
    ASSERT_TRUE(Files::write_atomic(Paths::join(_data->path(), relative), text));
}

void ServicesTest::remove_data(const std::string& relative) {
    Files::remove_file(Paths::join(_data->path(), relative));
}

void ServicesTest::start_services() { create_services(root()); }

void ServicesTest::stop_services() {
    // Each removed node is dropped at once, which frees it. A name that is not under the root is
    // skipped.
    for (const char* name : {"Sound", "Resources", "GameClock", "EventBus", "DataDB"})
        if (Node* n = root()->get_node(name)) root()->remove_child(n);
}

// This and the three accessors below dereference the service pointer, so they are for use between
// start_services() and stop_services().
DataDB& ServicesTest::db() { return *data(); }
EventBus& ServicesTest::events() { return *bus(); }
GameClock& ServicesTest::clock() { return *game_clock(); }
Resources& ServicesTest::money() { return *resources(); }

void ServicesTest::merge_balance(const std::string& section, const std::string& json_fields) {
    std::string path = Paths::join(_data->path(), "data/balance.json");
    Variant parsed, fields_v;
    ASSERT_TRUE(json_parse(Files::read_text(path).value_or(""), parsed));
    ASSERT_TRUE(json_parse(json_fields, fields_v)) << json_fields;
    Dictionary balance = parsed.as_dict();
    Dictionary fields = fields_v.as_dict();
    Dictionary target = balance.get_dict(section);
    // The edits below are made on `target` while `balance` is what gets written, so a section that
    // was absent or no object must first be put into `balance`.
    if (!balance.get(section).is_dict()) balance.set(section, target);
    target.merge(fields);
    for (const auto& [key, value] : fields)
        if (value.is_nil()) target.erase(key);
    write_data("data/balance.json", json_stringify(balance));
}

}  // namespace jv::test
