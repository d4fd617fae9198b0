#pragma once
// TextureRect: a picture in the rectangle. Stretch modes: SCALE (fills it), KEEP (own size at the
// top-left), KEEP_CENTERED (own size in the middle), KEEP_ASPECT_CENTERED (as large as fits, kept
// in proportion), KEEP_ASPECT_COVERED (covers it, kept in proportion, the overflow cropped). A
// region crops the picture first (an atlas cell); the filter is the texture's own. Its minimum
// size is the picture's (region) size unless `expand` is set (then only the custom minimum).

#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

namespace jv {

enum class StretchMode : uint8_t { SCALE, KEEP, KEEP_CENTERED, KEEP_ASPECT_CENTERED, KEEP_ASPECT_COVERED };

class TextureRect : public Control {
public:
    explicit TextureRect(std::string name = {}, TextureRef texture = nullptr);

    const TextureRef& texture() const { return _texture; }
    void set_texture(TextureRef t);
    StretchMode stretch_mode() const { return _stretch; }
    void set_stretch_mode(StretchMode m);
    // Empty: the whole picture.
    Rect2 region() const { return _region; }
    void set_region(Rect2 r);
    bool expand() const { return _expand; }
    void set_expand(bool on);
    void set_filter(TextureFilter f);
    bool flip_h = false;
    bool flip_v = false;

    // Where the picture is drawn and which part of it, for the current size.
    void placement(Rect2& dst, Rect2& src) const;

    std::string_view theme_type() const override { return "TextureRect"; }

protected:
    Vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    Rect2 _source() const;

    TextureRef _texture;
    StretchMode _stretch = StretchMode::SCALE;
    Rect2 _region;
    bool _expand = false;
};

}  // namespace jv
