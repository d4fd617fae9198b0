#pragma once
// MapBanner: a small paper banner at the top centre naming the map overlay now shown (calm,
// cleanliness or access). The calm overlay announces its mode on the bus ("" when it is switched
// off); a mode the banner does not know hides it. On a touch screen, with no key to press, a tap on
// the banner turns between the access reading and the calm one.

#include <string>

#include "engine/ui/panel_container.hpp"

namespace jv {

class Label;

class MapBanner : public PanelContainer {
public:
    static constexpr const char* NODE_NAME = "MapBanner";
    // Distance from the top of the screen, interface pixels.
    static constexpr float TOP = 46.0f;

    MapBanner();

    // The text key of an overlay mode, or "" for a mode without a banner.
    static const char* key_for(const std::string& mode);
    void show_mode(const std::string& mode);
    // The label "MapName".
    Label* name_label() const { return _name; }

    void enter_tree() override;
    void exit_tree() override;
    void handle_gui_input(const InputEvent& event) override;
    // The mode a tap on the banner shows next: calm from access, access from any other reading.
    static const char* tapped_mode(const std::string& mode);

private:
    void _place();

    Label* _name = nullptr;
    std::string _mode;
    Control* _watched = nullptr;  // the parent whose size centres the banner
    Connection _parent_resized;
};

}  // namespace jv
