#pragma once
// AudioStream: what a player plays. Either a sound decoded into memory (short sounds: clicks, bells,
// footsteps) or a file streamed from disk by the streaming worker while it plays (music, ambience).
// Samples are interleaved stereo float at the mixer's rate. A stream is shared by every player that
// plays it and never changes once made.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jv {

class AudioStream;
using AudioStreamRef = std::shared_ptr<const AudioStream>;

class AudioStream {
public:
    static constexpr int MIX_RATE = 48000;

    enum class Kind { MEMORY, STREAMED };

    // Decodes the whole file into memory. A missing, unsupported or broken file gives null: with
    // `error` given the reason goes there, otherwise it is logged.
    static AudioStreamRef load(const std::string& path, std::string* error = nullptr);
    // Checks that the file opens and keeps its path and length: playing it streams it.
    static AudioStreamRef load_streamed(const std::string& path, std::string* error = nullptr);
    // A stream over samples made in code (interleaved stereo at MIX_RATE).
    static AudioStreamRef from_samples(std::vector<float> stereo, std::string name = "generated");

    Kind kind() const { return _kind; }
    bool is_streamed() const { return _kind == Kind::STREAMED; }
    // The file, or the name given to generated samples.
    const std::string& path() const { return _path; }
    int64_t length_frames() const { return _frames; }
    double length_seconds() const { return double(_frames) / MIX_RATE; }
    // Decoded samples (empty for a streamed one).
    const std::vector<float>& samples() const { return _samples; }

private:
    Kind _kind = Kind::MEMORY;
    std::string _path;
    std::vector<float> _samples;
    int64_t _frames = 0;
};

}  // namespace jv
