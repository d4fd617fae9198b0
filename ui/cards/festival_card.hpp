#pragma once
// FestivalCard: the holder "FestivalCard" (layer 11, content 320) of the reading card about one
// festival of the calendar: a story tab (what the day means, its teaching) and a temple tab (what
// the temple does, with today's readiness), sub-pages for festivals that have them, and leafing
// through the year's festivals. It opens when the player clicks a festival day in the calendar
// and, once per festival while the world scene lives, by itself at the start of a festival day
// (unless the setting "show_festival_cards" is off). Escape and a press on the dim close it.

#include <deque>
#include <memory>
#include <set>

#include "engine/core/variant.hpp"
#include "ui/cards/card_holder.hpp"

namespace jv {

class FestivalCard : public CardHolder {
public:
    static constexpr const char* NODE_NAME = "FestivalCard";
    static constexpr const char* ART_DIR = "assets/ui/festival_art";
    enum Tab { STORY = 0, TEMPLE = 1 };

    FestivalCard();

    void ready() override;
    void exit_tree() override;

    // Shows a page of the festival (clamped to its pages); nothing for an id the data lacks.
    void open(const String& festival_id, int page_index = 0);
    void show_tab(int tab);
    // Page 0 of the festival `step` places on in the festival list, wrapping at both ends.
    void leaf(int step);
    String shown_festival() const { return is_open() ? _festival_id : String(); }
    int page() const { return _page; }
    int tab() const { return _tab; }
    int queued() const override { return int(_queue.size()); }

    // A framed picture element for a packaged picture path, none when there is no picture there.
    static std::unique_ptr<Control> framed_picture(const String& path);
    static std::unique_ptr<Control> framed_picture(const TextureRef& picture);
    // The entry's sub-pages: the records of `pages` (none when it is not a list).
    static Array pages_of(const Dictionary& festival);
    // ((i + step) % n + n) % n: a position `step` places on, wrapping both ways.
    static int wrap(int i, int step, int n);

protected:
    bool _release_next() override;
    void _cancel() override;
    void _dim_pressed() override;
    void _forget() override;

private:
    void _day_began(const String& festival_id);
    void _build();
    void _body_story(VBoxContainer* body, const Dictionary& part);
    void _body_temple(VBoxContainer* body, const Dictionary& festival);
    String _date_line(const Dictionary& festival) const;

    String _festival_id;
    int _page = 0;
    int _tab = STORY;
    std::set<String> _self_opened;
    std::deque<String> _queue;
    std::vector<Connection> _links;
};

}  // namespace jv
