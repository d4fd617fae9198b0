#pragma once
// SoundDecoder: reads a sound file through libsndfile as interleaved stereo float frames at the
// mixer's rate. Only "ogg" (Ogg Vorbis), "wav" and "mp3" files are taken, by extension in any letter
// case; MP3 needs libsndfile 1.1 or newer, and an older library refuses it with a clear reason. Mono is spread to both sides; more than two channels keep the first two.
// Used when a short sound is loaded into memory and by the streaming worker; never in the audio
// callback.

#include <cstdint>
#include <string>
#include <vector>

namespace jv {

class SoundDecoder {
public:
    SoundDecoder() = default;
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // False (with `error` filled) when the file is missing or not a sound libsndfile reads.
    bool open(const std::string& path, int out_rate, std::string* error = nullptr);
    void close();
    bool is_open() const { return _file != nullptr; }

    int source_rate() const { return _src_rate; }
    int source_channels() const { return _src_channels; }
    // Length in output frames (at the mixer's rate); 0 when unknown.
    int64_t length_frames() const;

    // Decodes up to `max_frames` stereo frames into `out` (2 floats each); 0 at the end.
    size_t read(float* out, size_t max_frames);
    // Restarts at an output frame (clamped to the length).
    bool seek(int64_t out_frame);
    bool at_end() const { return _eof && _pending_pos >= _pending.size() / 2; }

    // Whether the file's extension names a format we read; `error` says why not.
    static bool supported_extension(const std::string& path, std::string* error = nullptr);
    // Decodes a whole file at once.
    static bool decode_all(const std::string& path, int out_rate, std::vector<float>& stereo, std::string* error);

private:
    bool _fill_source();

    void* _file = nullptr;  // SNDFILE*
    int _src_rate = 0;
    int _src_channels = 0;
    int64_t _src_frames = 0;
    int _out_rate = 0;
    double _step = 1.0;  // source frames per output frame
    bool _eof = false;

    std::vector<float> _raw;      // interleaved source channels
    std::vector<float> _pending;  // stereo source frames, [0] may be the carried frame
    size_t _pending_pos = 0;      // in frames, when no resampling is needed
    double _pos = 0.0;            // resampling position in _pending (frames)
};

}  // namespace jv
