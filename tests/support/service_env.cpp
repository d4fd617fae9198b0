#include "tests/support/service_env.hpp"

#include <cstdlib>
#include <filesystem>

#include "engine/io/files.hpp"
#include "engine/io/paths.hpp"
#include "engine/os/os.hpp"
#include "engine/text/translation_server.hpp"
#include "services/data_db.hpp"
#include "services/event_bus.hpp"
#include "services/services.hpp"
#include "services/touch.hpp"

namespace jv::test {

namespace {
void reset_globals() {
    TranslationServer::clear();
    TranslationServer::set_locale("th");
    Touch::reset();
    OS::set_cmdline({}, {});
    unsetenv("GAME_LOCALE");
}
}  // namespace

std::string ServicesTest::fixture_root() { return std::string(JORVANE_SOURCE_DIR) + "/tests/fixtures/data_small"; }

void ServicesTest::SetUp() {
    HeadlessTreeTest::SetUp();
    reset_globals();
    _data = std::make_unique<TempDir>();
    std::error_code ec;
    std::filesystem::copy(fixture_root(), _data->path(), std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    Paths::set_data_root_override(_data->path());
}

void ServicesTest::TearDown() {
    HeadlessTreeTest::TearDown();
    set_data(nullptr);
    set_bus(nullptr);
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

DataDB& ServicesTest::db() { return *data(); }
EventBus& ServicesTest::events() { return *bus(); }

}  // namespace jv::test
