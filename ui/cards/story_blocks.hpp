#pragma once
// StoryBlocks: the building blocks of the story cards: titles, texts, buttons, stat rows, chips,
// the story frame around a picture, the picture beside the words, the guide's face and his row of
// words, a village's faith row, and the localised fields of the story data.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/variant.hpp"
#include "engine/render/texture.hpp"

namespace jv {

class Button;
class Container;
class Control;
class GridContainer;
class Label;
class VBoxContainer;

class StoryBlocks {
public:
    static constexpr const char* ERA_ART_DIR = "assets/ui/era_art";
    static constexpr const char* FACE_PATH = "assets/ui/characters/luang_ta_happy.png";
    static constexpr float ART_W = 96.0f;
    static constexpr float ART_H = 120.0f;
    static constexpr float PLAIN_WIDTH = 300.0f;
    static constexpr float PICTURE_WIDTH = 414.0f;  // 300 + 96 + 18
    static constexpr float GUIDE_WRAP = 264.0f;     // 300 - 30 - 6

    // 1234567 -> "1,234,567", -1234 -> "-1,234".
    static std::string grouped(int64_t number);
    static Label* title(Container* box, const std::string& text, int size);
    static Label* text(Container* box, const std::string& text, Color color, float min_width, int size);
    // A button named by its text key, of the card's main style or plain.
    static Button* button(Container* box, const std::string& key, bool main);
    // A centred row holding one main button named by its key.
    static Button* centred_button(Container* box, const std::string& key);
    // Icon (16 px, tinted), the number in bold, the words muted.
    static Control* stat_row(Container* box, std::unique_ptr<Control> icon, int64_t number, const std::string& words);
    static Control* chip(Container* box, const std::string& text);
    // The story frame ("Picture", with its shadow) around a picture at `box`; none without one.
    static std::unique_ptr<Control> framed(const TextureRef& picture, Vec2 box);
    // The era art picture of that name beside the words: returns the column the words go in (the
    // box itself, made 300 wide, without the picture).
    static VBoxContainer* beside_picture(VBoxContainer* box, const std::string& picture_name);
    // The guide's face, 46 by 46 of his happy picture; none without the picture.
    static TextureRef face();
    static Control* luang_ta(Container* box, const std::string& words, const TextureRef& face, float wrap_width);
    static void faith_row(GridContainer* grid, const std::string& village, double faith);
    // The entry's field for the current language, else its "_en" field, else "" (also for an entry
    // or a field of the wrong type).
    static std::string story_text(const Variant& entry, const std::string& field);
    // A number of a summary: 0 when missing or not a number, reals rounded.
    static int64_t number(const Dictionary& summary, const std::string& key);
};

}  // namespace jv
