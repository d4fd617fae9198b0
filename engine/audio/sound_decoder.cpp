/*
 * Reads sound files through libsndfile and hands them out as interleaved stereo floats at the rate
 * asked for, interpolating linearly when the rates differ. read takes frames from _pending and
 * calls _fill_source for another chunk when it runs short. With equal rates _pending_pos marks the
 * next frame to copy; otherwise _pos does, as a fractional index into _pending. open has to
 * succeed before read or seek do anything, and decode_all runs the whole cycle for one file.
 */
#include "engine/audio/sound_decoder.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace jv {

namespace {
constexpr size_t kChunkFrames = 4096;

// libsndfile reads MP3 from 1.1 on.
bool library_reads_mp3() {
    int major = 0, minor = 0;
    const char* v = sf_version_string();
    if (!v) return false;
    const char* digits = v;
    while (*digits && !std::isdigit(static_cast<unsigned char>(*digits))) ++digits;
    // Text before the first digit is skipped; a string without two numbers counts as no MP3
    // support.
    if (std::sscanf(digits, "%d.%d", &major, &minor) != 2) return false;
    return major > 1 || (major == 1 && minor >= 1);
}
}  // namespace

bool SoundDecoder::supported_extension(const std::string& path, std::string* error) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    std::string ext;
    // A dot before the last slash belongs to a folder: "music.d/theme" has no extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "ogg" || ext == "wav") return true;
    if (ext == "mp3") {
        if (library_reads_mp3()) return true;
        if (error) *error = std::string("MP3 needs libsndfile 1.1 or newer, this is ") + sf_version_string();
        return false;
    }
    if (error) *error = ext.empty() ? "no file extension (ogg, wav or mp3 expected)"
                                    : "unsupported format \"" + ext + "\" (ogg, wav or mp3 expected)";
    return false;
}

SoundDecoder::~SoundDecoder() { close(); }

bool SoundDecoder::open(const std::string& path, int out_rate, std::string* error) {
    // Closing first lets one decoder be opened again, and leaves it closed if this open fails.
    close();
    if (!supported_extension(path, error)) return false;
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        if (error) *error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(f);
        if (error) *error = "no channels or no sample rate";
        return false;
    }
    _file = f;
    _src_rate = info.samplerate;
    _src_channels = info.channels;
    _src_frames = info.frames;
    _out_rate = out_rate;
    // Source frames per output frame: 24000 Hz to 48000 Hz gives 0.5.
    _step = double(_src_rate) / double(out_rate);
    _eof = false;
    _pending.clear();
    _pending_pos = 0;
    _pos = 0.0;
    return true;
}

void SoundDecoder::close() {
    if (_file) sf_close(static_cast<SNDFILE*>(_file));
    _file = nullptr;
    _pending.clear();
    _pending_pos = 0;
    _pos = 0.0;
    _eof = true;
}

int64_t SoundDecoder::length_frames() const {
    if (_src_frames <= 0 || _src_rate <= 0) return 0;
    // With a step of 0.5, 1000 source frames give 2000. The 0 above stands for a length that is
    // not known.
    return int64_t(std::floor(double(_src_frames) / _step));
}

bool SoundDecoder::_fill_source() {
    if (!_file || _eof) return false;
    _raw.resize(kChunkFrames * size_t(_src_channels));
    sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(_file), _raw.data(), sf_count_t(kChunkFrames));
    if (got <= 0) {
        _eof = true;
        return false;
    }
    const bool same_rate = _src_rate == _out_rate;
    // Keep the last frame of the previous chunk for interpolation across the seam.
    size_t keep = 0;
    if (same_rate) {
        _pending.clear();
        _pending_pos = 0;
    } else {
        size_t frames = _pending.size() / 2;
        if (frames > 0) {
            float l = _pending[(frames - 1) * 2], r = _pending[(frames - 1) * 2 + 1];
            // Moves _pos to the shortened buffer, where the kept frame is index 0. With 4096
            // frames held, 4095.5 becomes 0.5, halfway between the kept frame and the first new
            // one.
            _pos -= double(frames - 1);
            if (_pos < 0.0) _pos = 0.0;
            _pending.assign({l, r});
            keep = 1;
        } else {
            _pending.clear();
        }
    }
    _pending.resize((keep + size_t(got)) * 2);
    const int ch = _src_channels;
    for (sf_count_t i = 0; i < got; ++i) {
        const float* src = &_raw[size_t(i) * size_t(ch)];
        float* dst = &_pending[(keep + size_t(i)) * 2];
        dst[0] = src[0];
        // Mono goes to both sides; channels after the second are ignored.
        dst[1] = ch >= 2 ? src[1] : src[0];
    }
    return true;
}

size_t SoundDecoder::read(float* out, size_t max_frames) {
    size_t made = 0;
    if (!_file) return 0;
    if (_src_rate == _out_rate) {
        while (made < max_frames) {
            size_t have = _pending.size() / 2 - _pending_pos;
            if (have == 0) {
                if (!_fill_source()) break;
                continue;
            }
            size_t n = std::min(have, max_frames - made);
            std::memcpy(out + made * 2, &_pending[_pending_pos * 2], n * 2 * sizeof(float));
            _pending_pos += n;
            made += n;
        }
        return made;
    }
    while (made < max_frames) {
        size_t frames = _pending.size() / 2;
        size_t i = size_t(_pos);
        // Interpolation needs the frame at _pos and the next one. A refill shifts _pos, so the
        // loop starts over to compute the index again.
        if (frames < 2 || i + 1 >= frames) {
            if (!_fill_source()) {
                // The very last source frame has no neighbour: hold it.
                if (frames >= 1 && i < frames && i + 1 == frames && _pos == double(i)) {
                    out[made * 2] = _pending[i * 2];
                    out[made * 2 + 1] = _pending[i * 2 + 1];
                    ++made;
                    // Moves off the whole frame, so a later call does not give out the last frame
                    // again.
                    _pos += _step;
                }
                _pending_pos = _pending.size() / 2;
                break;
            }
            continue;
        }
        // At _pos 10.25 the result is three quarters of frame 10 and one quarter of frame 11.
        const float t = float(_pos - double(i));
        const float* a = &_pending[i * 2];
        out[made * 2] = a[0] + (a[2] - a[0]) * t;
        out[made * 2 + 1] = a[1] + (a[3] - a[1]) * t;
        ++made;
        _pos += _step;
    }
    return made;
}

bool SoundDecoder::seek(int64_t out_frame) {
    if (!_file) return false;
    if (out_frame < 0) out_frame = 0;
    // out_frame counts at the output rate: frame 96000 with a step of 0.5 is source frame 48000.
    sf_count_t src = sf_count_t(std::llround(double(out_frame) * _step));
    if (_src_frames > 0 && src > _src_frames) src = _src_frames;
    // Frames from the old place would otherwise be heard first. Clearing _eof lets a decoder that
    // reached the end read again.
    _pending.clear();
    _pending_pos = 0;
    _pos = 0.0;
    _eof = false;
    if (sf_seek(static_cast<SNDFILE*>(_file), src, SEEK_SET) < 0) {
        // Some decoders cannot seek; start over from the top and skip ahead.
        if (sf_seek(static_cast<SNDFILE*>(_file), 0, SEEK_SET) < 0) return false;
        float scratch[512 * 2];
        // read counts output frames, so the distance is measured in those and not in source
        // frames. If the sound ends early, the decoder stays at its end and the call still returns
        // true.
        int64_t left = out_frame;
        while (left > 0) {
            size_t n = read(scratch, size_t(std::min<int64_t>(left, 512)));
            if (n == 0) break;
            left -= int64_t(n);
        }
    }
    return true;
}

bool SoundDecoder::decode_all(const std::string& path, int out_rate, std::vector<float>& stereo,
                              std::string* error) {
    SoundDecoder d;
    if (!d.open(path, out_rate, error)) return false;
    stereo.clear();
    // The length is what the file claims; a damaged one may claim far more than it holds, so the
    // claim only sizes the buffer up to ten minutes and the samples read decide the rest.
    int64_t expect = d.length_frames();
    const int64_t most = int64_t(out_rate) * 600;
    // Ten minutes at 48000 Hz are 28800000 frames; a longer sound still fits, as insert grows the
    // vector.
    if (expect > 0) stereo.reserve(size_t(std::min(expect, most) + 16) * 2);
    float buf[kChunkFrames * 2];
    for (;;) {
        size_t n = d.read(buf, kChunkFrames);
        if (n == 0) break;
        stereo.insert(stereo.end(), buf, buf + n * 2);
    }
    // A file that breaks off partway still counts as loaded, with what was read before that.
    if (stereo.empty()) {
        if (error) *error = "the file holds no sound that decodes";
        return false;
    }
    return true;
}

}  // namespace jv
