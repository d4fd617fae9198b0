#pragma once
// EraCards: the holder "EraCards" (layer 12) of the story cards that mark the big turns of a game:
// the petition that ends an era, the era's end with its record, the next era's start and rules,
// the chapters of the second era, the consecration, ordinations and the disrobing at the end of
// the rains, the guide's farewell, and the record of each finished year. Most open from signals of
// the event bus and wait behind any card on show; the cancel key closes only the petition card.
//
// While a saved game is being put back, era and chapter changes open no card.

#include <deque>
#include <functional>

#include "engine/core/object.hpp"
#include "engine/core/variant.hpp"
#include "ui/cards/card_holder.hpp"

namespace jv {

class FestivalGoer;

class EraCards : public CardHolder {
public:
    static constexpr const char* NODE_NAME = "EraCards";
    static constexpr int STORY_LAYER = 12;
    static constexpr float FADE_DIM_ALPHA = 0.72f;
    static constexpr double FADE_DIM_SECONDS = 1.2;
    static constexpr double FADE_CARD_SECONDS = 0.72;
    static constexpr double GUIDE_FADE_SECONDS = 1.0;

    EraCards();

    void ready() override;
    void exit_tree() override;
    void process(double delta) override;

    // Closes the card on show when it is the petition card; nothing for any other story card.
    void on_escape();
    // The node name of the card on show ("PetitionCard", "YearEndCard" ...), "" for none.
    String shown_card() const;
    int queued() const override { return int(_queue.size()); }

    void open_petition();
    void open_era_end(const Dictionary& summary);
    void open_era_start(int era);
    void open_era_rules(int era);
    void open_chapter_done(int done);
    void open_consecration_done();
    void open_ordination(const String& title, const String& body, const Array& lines);
    void open_farewell(std::function<void()> then);
    void open_year_end(const Dictionary& summary);

    // The guide sent to the gate by the farewell's follow-up (none when nobody walks).
    FestivalGoer* guide() const { return _guide.get(); }
    // The follow-up of the farewell card: the guide leaves the temple.
    void send_guide_away();
    // Turns the camera to the first joined village of that era.
    void turn_camera(int era);

    // Whether a text key has a translation.
    static bool translated(const String& key);

protected:
    bool _release_next() override;
    void _cancel() override { on_escape(); }
    void _forget() override;

private:
    // The card must wait: this holder or another shows a card.
    bool _behind_any() const { return is_open() || _other_open(); }
    VBoxContainer* _open_card(const char* name, Color stripe, float width);
    Node* _world() const;
    void _era_changed(int era);
    void _chapter_changed(int era, int chapter);

    std::deque<std::function<void()>> _queue;
    String _shown;
    double _fade = -1.0;
    WeakRef<FestivalGoer> _guide;
    std::vector<Connection> _links;
};

}  // namespace jv
