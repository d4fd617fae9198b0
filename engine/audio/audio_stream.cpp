/*
 * Builds streams of two kinds, one holding all its samples and one holding just a path and length
 * to stream from, and turns each loading failure into null plus a reason.
 */
#include "engine/audio/audio_stream.hpp"

#include "engine/audio/sound_decoder.hpp"
#include "engine/core/log.hpp"

namespace jv {

namespace {
AudioStreamRef fail(const std::string& path, const std::string& why, std::string* error) {
    if (error)
        *error = why;
    else
        log_warning("Audio: cannot load \"%s\": %s", path.c_str(), why.c_str());
    return nullptr;
}
}  // namespace

AudioStreamRef AudioStream::load(const std::string& path, std::string* error) {
    std::vector<float> samples;
    std::string why;
    if (!SoundDecoder::decode_all(path, MIX_RATE, samples, &why)) return fail(path, why, error);
    auto s = std::make_shared<AudioStream>();
    s->_kind = Kind::MEMORY;
    s->_path = path;
    // Two floats make a frame; count them before the move below empties the vector.
    s->_frames = int64_t(samples.size() / 2);
    s->_samples = std::move(samples);
    return s;
}

AudioStreamRef AudioStream::load_streamed(const std::string& path, std::string* error) {
    SoundDecoder d;
    std::string why;
    if (!d.open(path, MIX_RATE, &why)) return fail(path, why, error);
    // A file whose head reads but whose first sound does not would play as silence: refuse it now.
    float probe[256 * 2];
    if (d.read(probe, 256) == 0) return fail(path, "the file holds no sound that decodes", error);
    auto s = std::make_shared<AudioStream>();
    s->_kind = Kind::STREAMED;
    s->_path = path;
    // The probing decoder goes away on return, so the stream keeps just the path and length for
    // its feed.
    s->_frames = d.length_frames();
    return s;
}

AudioStreamRef AudioStream::from_samples(std::vector<float> stereo, std::string name) {
    auto s = std::make_shared<AudioStream>();
    // A trailing half frame is dropped: 7 floats become 3 frames.
    if (stereo.size() % 2) stereo.pop_back();
    s->_kind = Kind::MEMORY;
    s->_path = std::move(name);
    s->_frames = int64_t(stereo.size() / 2);
    s->_samples = std::move(stereo);
    return s;
}

}  // namespace jv
