#pragma once

#include <cctype>
// The play screen with its management window and monk sheet, and a few monks with figures.

#include "agents/monk_figure.hpp"
#include "services/data_db.hpp"
#include "engine/ui/box_container.hpp"
#include "engine/ui/option_button.hpp"
#include "systems/people/monk_manager.hpp"
#include "systems/people/village_manager.hpp"
#include "systems/progression/era_goals.hpp"
#include "tests/ui/hud/panels_support.hpp"
#include "ui/windows/manage_windows.hpp"
#include "ui/windows/monk_sheet.hpp"
#include "agents/monk_profile.hpp"
#include "systems/rites/ordination.hpp"

namespace jv::test {

class WindowsTest : public PanelsTest {
protected:
    ManageWindows& start() {
        start_hud();
        windows = part<ManageWindows>("ManageWindows");
        sheet = part<MonkSheet>("MonkSheet");
        return *windows;
    }
    MonkManager& roster() { return *dynamic_cast<MonkManager*>(world()->get_node(MonkManager::NODE_NAME)); }
    EraGoals& goals() { return *dynamic_cast<EraGoals*>(world()->get_node(EraGoals::NODE_NAME)); }
    // A monk on the roster with a figure on the map.
    MonkRef monk_with_figure(const String& name = "") {
        MonkRef m = roster().add_monk(name);
        if (!m->figure.valid()) {
            auto* f = world()->get_node("Entities/Agents")->add_child(std::make_unique<MonkFigure>());
            f->set_display_name(m->display_name);
            m->figure.reset(f);
        }
        return m;
    }
    template <class T = Control>
    T* line(const char* name) {
        return dynamic_cast<T*>(windows->lines()->find_node(name));
    }
    // Siblings of one name are told apart by a number after it ("BoyName", "BoyName2").
    static bool named_as(const Node* n, const std::string& name) {
        const std::string& have = n->name();
        if (have.compare(0, name.size(), name) != 0) return false;
        for (size_t i = name.size(); i < have.size(); ++i)
            if (!std::isdigit((unsigned char)have[i])) return false;
        return true;
    }
    int count_named(Node* under, const std::string& name) {
        int n = named_as(under, name) ? 1 : 0;
        for (int i = 0; i < under->child_count(); ++i) n += count_named(under->child(i), name);
        return n;
    }
    ManageWindows* windows = nullptr;
    MonkSheet* sheet = nullptr;
};

}  // namespace jv::test
