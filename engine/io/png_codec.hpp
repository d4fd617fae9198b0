#pragma once
// PngCodec: the PNG decoder and encoder behind Image::load_png and Image::save_png. Declared here so
// that engine/io stays free of SDL; the one implementation (SDL_image) lives in
// engine/render/sdl_png_codec.cpp, where SDL may be included. Both log their own failures with
// the decoder's reason, in Image's words ("Image: ...").

#include <string>
#include <string_view>

#include "engine/io/image.hpp"

namespace jv::png_codec {

// Decodes PNG bytes whose signature and declared size the caller has already checked, converted to
// RGBA8. `name` labels log lines. Logs and gives an empty image on failure.
Image decode(std::string_view bytes, const std::string& name);

// Encodes a non-empty image. Logs and gives an empty string on failure.
std::string encode(const Image& image);

}  // namespace jv::png_codec
