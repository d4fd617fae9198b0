#pragma once
// Test support for the core services: a copy of the small fixture data set (tests/fixtures/
// data_small) in a temp folder as the packaged data root, and a headless tree to create the
// services in. Tests may change the copied files before they start the services.

#include <memory>
#include <string>

#include "tests/support/test_env.hpp"

namespace jv {
class DataDB;
class EventBus;
class GameClock;
class Resources;
}  // namespace jv

namespace jv::test {

class ServicesTest : public HeadlessTreeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The data root in use (a copy of the fixture set).
    const std::string& data_root() const { return _data->path(); }
    // Writes (or replaces) a packaged file, path relative to the data root ("data/buildings.json").
    void write_data(const std::string& relative, const std::string& text);
    void remove_data(const std::string& relative);
    // Sets keys of one balance section of the copied data (a JSON object text; null
    // removes a key), before the start or a reload.
    void merge_balance(const std::string& section, const std::string& json_fields);
    // Creates the services under the root, in their order.
    void start_services();
    // Frees the services, last made first (a test may start them again).
    void stop_services();
    DataDB& db();
    EventBus& events();
    GameClock& clock();
    Resources& money();

    static std::string fixture_root();

private:
    std::unique_ptr<TempDir> _data;
};

}  // namespace jv::test
