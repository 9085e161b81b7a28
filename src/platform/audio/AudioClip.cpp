/*
 * Turns sound files and float samples into clips of interleaved 16-bit PCM, and writes clips back
 * out as WAV. Loading and creating both derive the frame count from the stored values and the
 * length from frames over frequency, so the three agree. The prefetcher registered at the end
 * hands .wav, .ogg and .flac paths to the same loading function.
 */
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "../audio.h"

namespace ct {

namespace {

// Closes the handle on every way out, including the throws after a successful open.
struct SndFile {
    SNDFILE* f = nullptr;
    ~SndFile() {
        if (f) sf_close(f);
    }
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadAsset(World& w, const std::string& path) {
    std::string full = w.assets.Resolve(path);
    SF_INFO info{};
    SndFile file;
    file.f = sf_open(full.c_str(), SFM_READ, &info);
    // With no handle to ask, a null argument makes libsndfile report the error of the failed open.
    if (!file.f) throw AssetError("cannot read sound '" + path + "': " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2)
        throw AssetError("sound '" + path + "' has " + std::to_string(info.channels) +
                         " channels; only mono and stereo are played");
    if (info.samplerate <= 0) throw AssetError("sound '" + path + "' has no sample rate");
    auto clip = std::make_shared<AudioClip>();
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "sfx/door.open.wav" is named "door.open".
    size_t dot = base.find_last_of('.');
    clip->name = dot == std::string::npos ? base : base.substr(0, dot);
    clip->channels = info.channels;
    clip->frequency = info.samplerate;
    // The frame count of compressed files can be an estimate, so read until the decoder stops.
    std::vector<int16_t> data;
    std::vector<int16_t> chunk(static_cast<size_t>(4096 * info.channels));
    for (;;) {
        // libsndfile counts frames here, not values: 4096 stereo frames fill all 8192 values of
        // the chunk, hence the multiplication when appending.
        sf_count_t got = sf_readf_short(file.f, chunk.data(), 4096);
        if (got <= 0) break;
        data.insert(data.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    clip->data = std::move(data);
    clip->samples = static_cast<int>(clip->data.size() / static_cast<size_t>(clip->channels));
    clip->length = static_cast<float>(clip->samples) / static_cast<float>(clip->frequency);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, const std::vector<float>& interleaved,
                                             int channels, int frequency) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->channels = std::clamp(channels, 1, 2);
    clip->frequency = std::max(1, frequency);
    // The division drops an incomplete last frame: 5 values in stereo make 2 frames, and the fifth
    // value is not copied.
    clip->samples = static_cast<int>(interleaved.size() / static_cast<size_t>(clip->channels));
    clip->data.resize(static_cast<size_t>(clip->samples * clip->channels));
    for (size_t i = 0; i < clip->data.size(); ++i) {
        float v = std::clamp(interleaved[i], -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767, -1 becomes -32767, and
        // 0.5 (16383.5) rounds to 16384.
        clip->data[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    clip->length = static_cast<float>(clip->samples) / static_cast<float>(clip->frequency);
    return clip;
}

void AudioClip::SaveWav(const std::string& absolutePath) const {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(absolutePath).parent_path();
    // The error code keeps this from throwing a filesystem error; if the folder is still absent,
    // the open below fails and throws AssetError instead.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = frequency;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndFile file;
    file.f = sf_open(absolutePath.c_str(), SFM_WRITE, &info);
    if (!file.f) throw AssetError("cannot write sound '" + absolutePath + "': " + sf_strerror(nullptr));
    // No PEAK chunk: it carries a time stamp, and the same clip should write the same bytes.
    sf_command(file.f, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_count_t frames = static_cast<sf_count_t>(samples);
    // A short write, such as on a full disk, returns fewer frames than asked and counts as
    // failure.
    if (sf_writef_short(file.f, data.data(), frames) != frames)
        throw AssetError("cannot write sound '" + absolutePath + "': " + sf_strerror(file.f));
}

}  // namespace ct

namespace ct {
namespace {
// Sound files are decoded off the frame thread by background scene loads.
const bool soundFilesPrefetch = AssetStore::RegisterPrefetcher(
    {typeid(AudioClip), [](const std::string& p) { return p.ends_with(".wav") || p.ends_with(".ogg") || p.ends_with(".flac"); },
     [](World& w, const std::string& p) -> std::shared_ptr<Asset> { return AudioClip::LoadAsset(w, p); }});
}  // namespace
}  // namespace ct
