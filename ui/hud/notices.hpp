#pragma once
// Notices: the row at the top of the play screen's left column. The tutor's button, the open
// requests' badge button and the warnings' badge button; the warnings themselves (debt, no bed for a
// temple boy, no kuti for a monk who wants to come) in the order they were first raised; and the
// transfer line the play screen keeps after its monks line.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/box_container.hpp"

namespace jv {

class Button;
class Label;

class Notices : public HBoxContainer {
public:
    static constexpr int GAP = 4;
    static constexpr float BUTTON_SIZE = 24.0f;
    static constexpr const char* TUTOR_ART = "assets/ui/portraits/luang_ta.png";

    Notices();
    void ready() override;

    // A text sets the warning `key` (keeping its place); an empty text removes it.
    void set_warning(const std::string& key, const std::string& text);
    const std::vector<std::pair<std::string, std::string>>& warnings() const { return _warnings; }
    std::string warning_tip() const;
    // The request notice: shown while there are requests, its badge the count.
    void set_request_count(int n);
    // The status texts of the last announcements (also shown by the transfer line).
    const std::string& boys_status() const { return _boys_status; }
    const std::string& transfer_status() const { return _transfer_status; }
    // The line after the monks line that shows the transfer status (made by the play screen).
    void set_transfer_line(Label* line) { _transfer_line = line; }

    // What the buttons ask of the play screen.
    std::function<void()> open_requests;
    std::function<void(const std::string&)> toast;
    // The monks the food supports (0 without a food system), for the transfer text.
    std::function<int()> monks_supported;
    // Whether the monks line the transfer line follows is shown (the line shows only with it).
    std::function<bool()> monk_line_shown;
    // The content changed (the left column re-sizes).
    Signal<> content_changed;

    Button* request_button() const { return _requests; }
    Button* warning_button() const { return _warning; }

private:
    Button* _round_button(const char* name, const std::string& tip);
    Label* _badge(Button* on);
    void _redo_warnings();

    Button* _tutor = nullptr;
    Button* _requests = nullptr;
    Button* _warning = nullptr;
    Label* _request_badge = nullptr;
    Label* _warning_badge = nullptr;
    Label* _transfer_line = nullptr;
    std::vector<std::pair<std::string, std::string>> _warnings;
    std::string _boys_status;
    std::string _transfer_status;
    std::vector<Connection> _links;
};

}  // namespace jv
