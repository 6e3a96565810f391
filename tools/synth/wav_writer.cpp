/*
 * Writes mono 16-bit PCM WAV files through libsndfile. The 16-bit overload does the file work, and
 * the float overload converts with ToPcm16 and hands the result to it.
 */
#include "tools/synth/wav_writer.h"

#include <sndfile.h>

#include <stdexcept>
#include <vector>

#include "tools/synth/pcm.h"

namespace kavrik::synth {

void WriteWav16(const std::string& path, std::span<const std::int16_t> samples, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    const auto count = static_cast<sf_count_t>(samples.size());
    // With no samples the write call is skipped and written equals count, so an empty input fails
    // only if opening or closing fails.
    const sf_count_t written = count == 0 ? 0 : sf_write_short(file, samples.data(), count);
    // The handle's error text is read before sf_close, because the handle cannot be used after
    // closing. A short write and a failed close both throw with this text.
    const std::string error = sf_strerror(file);
    const int closed = sf_close(file);
    if (written != count || closed != 0) throw std::runtime_error("cannot write " + path + ": " + error);
}

void WriteWav16(const std::string& path, std::span<const float> audio, int sampleRate) {
    const std::vector<std::int16_t> pcm = ToPcm16(audio);
    WriteWav16(path, pcm, sampleRate);
}

}  // namespace kavrik::synth
