#pragma once
// RequestDialog: the modal panel "RequestPanel" on the dialog layer (10), above the dim, that lists
// every open request as a card with its choices. The player's answer goes back to the request
// manager (`request_answered`), whose new list rebuilds the cards. Opening it stops the game when
// "pause_on_requests" is on, and closing gives that speed back unless the player chose another.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/core/variant.hpp"
#include "engine/ui/panel_container.hpp"

namespace jv {

class VBoxContainer;

class RequestDialog : public PanelContainer {
public:
    static constexpr float CARD_WIDTH = 230.0f;
    static constexpr float TITLE_LEAST = 174.0f;
    static constexpr float MARGIN = 8.0f;  // least room kept above and below on a short screen

    RequestDialog();
    void ready() override;

    // The full-screen dim under the panel; a press on it closes the dialog.
    void set_dim(Control* dim);
    // Builds the cards of a new list (the same list again changes nothing).
    void show_requests(const Array& requests);
    // Shows the dialog when there are requests; stops the game when the setting asks for it.
    void open();
    void close();
    bool is_shown() const { return is_visible(); }
    int count() const { return _count; }
    bool paused_by_dialog() const { return _paused_by_dialog; }
    VBoxContainer* box() const { return _box; }

    // The interface area it centres in (the play screen's); the parent's area without it.
    std::function<Vec2()> screen_size;

    // The number of requests shown changed.
    Signal<int> count_changed;

protected:
    void size_changed() override;

private:
    void _centre();
    void _fit();
    void _add_card(const Dictionary& request);

    VBoxContainer* _box = nullptr;
    Control* _scroll = nullptr;
    Control* _dim = nullptr;
    Array _shown;
    int _count = 0;
    bool _paused_by_dialog = false;
    int _speed_before_dialog = 1;
    std::vector<Connection> _links;
};

}  // namespace jv
