// The PNG codec declared in engine/io/png_codec.hpp, on SDL_image. It sits in engine/render because
// SDL may only be included there (and in input, audio, os and app); engine/io reaches it through the
// declaration alone.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/io/png_codec.hpp"

namespace jv::png_codec {

namespace {

// SDL_RWops that appends to a std::string, so the encoder can write into memory of any size.
struct GrowBuffer {
    std::string* out;
    // May lie past the end of `out` after a seek; the next write fills the gap.
    size_t pos;
};

GrowBuffer* grow_of(SDL_RWops* rw) { return static_cast<GrowBuffer*>(rw->hidden.unknown.data1); }

Sint64 SDLCALL grow_size(SDL_RWops* rw) { return Sint64(grow_of(rw)->out->size()); }

Sint64 SDLCALL grow_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    GrowBuffer* g = grow_of(rw);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(g->pos) : Sint64(g->out->size());
    Sint64 to = base + offset;
    // SDL_SetError returns -1, the failure value of a seek, and `pos` stays as it was.
    if (to < 0) return SDL_SetError("seek before the start of the buffer");
    g->pos = size_t(to);
    return to;
}

// The stream is write-only; 0 tells the caller that nothing was read.
size_t SDLCALL grow_read(SDL_RWops*, void*, size_t, size_t) { return 0; }

size_t SDLCALL grow_write(SDL_RWops* rw, const void* ptr, size_t size, size_t num) {
    GrowBuffer* g = grow_of(rw);
    size_t bytes = size * num;
    // Catches a product that wrapped: with a 64-bit size_t, size 2 and num 2^63 give 0 bytes, and
    // 0 / 2 is not num.
    if (size != 0 && bytes / size != num) return 0;
    // Writing after a seek back overwrites in place: with 10 bytes held, 3 bytes at 4 leave the
    // size at 10, while 3 bytes at 9 grow it to 12.
    if (g->pos + bytes > g->out->size()) g->out->resize(g->pos + bytes);
    std::memcpy(g->out->data() + g->pos, ptr, bytes);
    g->pos += bytes;
    // SDL 2 expects the number of objects written, not of bytes.
    return num;
}

// The saver is told not to close the stream; the buffer is freed by its owner.
int SDLCALL grow_close(SDL_RWops*) { return 0; }

}  // namespace

Image decode(std::string_view bytes, const std::string& name) {
    // The size parameter is an int, so longer input is cut at INT32_MAX. The stream reads `bytes`
    // in place, without a copy.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(std::min<size_t>(bytes.size(), INT32_MAX)));
    if (!rw) {
        log_error("Image: cannot read %s: %s", name.c_str(), SDL_GetError());
        return Image();
    }
    // The 1 hands the stream to SDL_image, which closes it on failure too.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) {
        log_error("Image: cannot decode %s: %s", name.c_str(), IMG_GetError());
        return Image();
    }
    // RGBA32 means the bytes R, G, B, A in memory on either endianness.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        log_error("Image: cannot convert %s to RGBA: %s", name.c_str(), SDL_GetError());
        return Image();
    }
    Image out;
    if (rgba->w <= 0 || rgba->h <= 0 || rgba->w > Image::MAX_SIDE || rgba->h > Image::MAX_SIDE) {
        log_error("Image: %s has an unusable size %dx%d", name.c_str(), rgba->w, rgba->h);
    } else if (SDL_LockSurface(rgba) != 0) {
        log_error("Image: cannot read the pixels of %s: %s", name.c_str(), SDL_GetError());
    } else {
        out.create(rgba->w, rgba->h);
        const auto* src = static_cast<const uint8_t*>(rgba->pixels);
        // Row by row, because the surface's pitch can be larger than the image's stride.
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(out.pixel_ptr(0, y), src + size_t(y) * size_t(rgba->pitch), out.stride());
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return out;
}

std::string encode(const Image& image) {
    // The surface borrows the image's pixels, so freeing it below leaves them alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.data()), image.width(), image.height(),
                                           32, int(image.stride()), SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log_error("Image: cannot wrap a %dx%d picture for saving: %s", image.width(), image.height(),
                  SDL_GetError());
        return {};
    }
    std::string bytes;
    GrowBuffer buffer{&bytes, 0};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        log_error("Image: out of memory while saving a PNG");
        return {};
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = grow_size;
    rw->seek = grow_seek;
    rw->read = grow_read;
    rw->write = grow_write;
    rw->close = grow_close;
    rw->hidden.unknown.data1 = &buffer;
    // The 0 leaves the stream open; SDL_FreeRW then frees only the SDL_RWops, and `buffer` and
    // `bytes` are locals.
    int rc = IMG_SavePNG_RW(surface, rw, 0);
    SDL_FreeRW(rw);
    SDL_FreeSurface(surface);
    if (rc != 0 || bytes.empty()) {
        log_error("Image: PNG encoding failed: %s", IMG_GetError());
        return {};
    }
    return bytes;
}

}  // namespace jv::png_codec
