#define AL_ALEXT_PROTOTYPES
#include "AudioService.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>

#include "../render.h"

namespace ct {

namespace {

// A mixer voice further from the world's clock than this is moved back into place; closer, it is
// left alone so that the device's own pacing is never heard as a jump.
constexpr float DRIFT_TOLERANCE = 0.2f;
// Frames skipped between two questions to the mixer about a voice that runs on undisturbed; at
// 60 frames a second a drift is found well within the tolerance.
constexpr int FRAMES_BETWEEN_CHECKS = 3;

// A priority as 32 bits that grow as the priority matters more.
uint64_t ReversedPriority(int priority) { return static_cast<uint64_t>(int64_t{INT32_MAX} - priority); }

// Unity's axes (left-handed, Z forward) to OpenAL's (right-handed, -Z forward).
Vec3 ToAl(Vec3 v) { return {v.x, v.y, -v.z}; }

}  // namespace

AudioService::AudioService(World& w, const std::string& deviceName, bool openDevice) : world_(w) {
    if (!openDevice) {
        world_.log.Info("Sound is off for this run.");
        return;
    }
    device_ = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    if (device_) {
        context_ = alcCreateContext(device_, nullptr);
        if (!context_) {
            alcCloseDevice(device_);
            device_ = nullptr;
        }
    }
    if (!context_) {
        world_.log.Warning("No sound device could be opened; the game goes on without sound.");
        return;
    }
    threadContext_ = alcIsExtensionPresent(device_, "ALC_EXT_thread_local_context") == ALC_TRUE;
    MakeCurrent();
    const ALCchar* name = alcGetString(device_, ALC_ALL_DEVICES_SPECIFIER);
    if (!name) name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
    deviceName_ = name ? name : "";
    // Attenuation is computed here (Unity's logarithmic roll-off between the source's minimum and
    // maximum distance), so OpenAL only pans.
    alDistanceModel(AL_NONE);
    world_.log.Info("Sound device: " + deviceName_);
}

AudioService::~AudioService() {
    if (!context_) return;
    MakeCurrent();
    for (auto& v : voices_) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (auto& b : buffers_) alDeleteBuffers(1, &b.id);
    if (threadContext_) alcSetThreadContext(nullptr);
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

std::unique_ptr<AudioService> AudioService::CreateService(World& w) {
    return std::make_unique<AudioService>(w, std::string{}, w.Setting("headless").empty());
}

void AudioService::MakeCurrent() const {
    if (!context_) return;
    if (threadContext_) {
        if (alcGetThreadContext() != context_) alcSetThreadContext(context_);
    } else if (alcGetCurrentContext() != context_) {
        alcMakeContextCurrent(context_);
    }
}

void AudioService::Track(AudioSource* s) {
    s->tracked_ = true;
    sources_.emplace_back(s);
}

void AudioService::AddListener(AudioListener* l) {
    for (auto& r : listeners_)
        if (r.get() == l) return;
    listeners_.emplace_back(l);
}

void AudioService::EndFrame() {
    std::erase_if(listeners_, [](const Ref<AudioListener>& r) { return !r; });
    UpdateListener();
    // Sources with nothing left to play leave the list; Play() brings them back.
    std::erase_if(sources_, [](const Ref<AudioSource>& r) {
        AudioSource* s = r.get();
        if (!s) return true;
        s->Advance();
        if (s->voices().empty()) {
            s->tracked_ = false;
            return true;
        }
        return false;
    });
    SyncVoices();
    CollectBuffers();
}

void AudioService::UpdateListener() {
    const Transform* where = nullptr;
    Camera* mainCam = Camera::main(world_);
    GameObject* cam = mainCam ? mainCam->gameObject() : nullptr;
    if (cam)
        if (auto* l = cam->GetComponent<AudioListener>(); l && l->isActiveAndEnabled()) where = &cam->transform;
    if (!where)
        for (auto& r : listeners_)
            if (AudioListener* l = r.get(); l && l->isActiveAndEnabled()) {
                where = &l->transform();
                break;
            }
    if (!where && cam) where = &cam->transform;
    listenerPos_ = where ? where->position() : Vec3{};
    listenerRot_ = where ? where->rotation() : Quat::Identity();
    if (!context_) return;
    float gain = std::max(0.0f, masterVolume);
    if (gain == sentListenerGain_) return;
    MakeCurrent();
    alListenerf(AL_GAIN, sentListenerGain_ = gain);
}

AudioService::Placement AudioService::Place(const AudioSource& s, Vec3 sourcePos, Vec3 listenerPos,
                                            Quat listenerRot) {
    Placement p;
    float blend = Mathf::Clamp01(s.spatialBlend);
    Vec3 local = listenerRot.Inverse() * (sourcePos - listenerPos);
    float dist = local.Magnitude();
    float minD = std::max(s.minDistance, 1e-3f);
    float maxD = std::max(s.maxDistance, minD);
    float att = minD / std::clamp(dist, minD, maxD);
    p.gain = (s.mute ? 0.0f : s.volume) * (1.0f + (att - 1.0f) * blend);
    Vec3 dir = dist > 1e-4f ? local / dist : Vec3::Forward();
    p.direction = Vec3::LerpUnclamped(Vec3::Forward(), dir, blend);
    return p;
}

unsigned AudioService::BufferFor(const std::shared_ptr<AudioClip>& clip) {
    for (auto& b : buffers_)
        if (b.key == clip.get() && !b.clip.expired()) return b.id;
    ALuint id = 0;
    alGenBuffers(1, &id);
    ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    alBufferData(id, format, clip->data.data(), static_cast<ALsizei>(clip->data.size() * sizeof(int16_t)),
                 clip->frequency);
    buffers_.push_back({clip, clip.get(), id});
    return id;
}

void AudioService::SyncVoices() {
    // Drop the mixer voices whose source voice is gone (finished, stopped, restarted, destroyed);
    // the others note their place on their source voice, which finds them there below.
    auto wanted = [](const LiveVoice& lv) -> AudioSource::Voice* {
        AudioSource* s = lv.owner.get();
        if (!s || s->IsDestroying() || !s->isActiveAndEnabled()) return nullptr;
        for (auto& v : s->voices_)
            if (v.id == lv.voiceId) return &v;
        return nullptr;
    };
    if (context_) MakeCurrent();
    size_t kept = 0;
    for (size_t i = 0; i < voices_.size(); ++i) {
        LiveVoice& lv = voices_[i];
        AudioSource::Voice* v = wanted(lv);
        if (!v) {
            alSourceStop(lv.source);
            alDeleteSources(1, &lv.source);
            continue;
        }
        lv.voice = v;
        v->mixerSlot = kept;
        if (kept != i) voices_[kept] = std::move(lv);
        ++kept;
    }
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(kept), voices_.end());
    voiceCount_ = 0;
    if (!context_) {
        for (auto& r : sources_)
            if (AudioSource* s = r.get(); s && s->isActiveAndEnabled()) {
                double now = s->Clock();
                for (const auto& v : s->voices())
                    if (!v.Finished(now)) ++voiceCount_;
            }
        return;
    }

    ++sync_;
    fresh_.clear();
    stale_.clear();
    for (auto& r : sources_) {
        AudioSource* s = r.get();
        if (!s || !s->isActiveAndEnabled()) continue;
        double now = s->Clock();
        Placement place = Place(*s, s->transform().position(), listenerPos_, listenerRot_);
        Vec3 alPos = ToAl(place.direction);
        for (auto& v : s->voices_) {
            if (v.Finished(now)) continue;
            ++voiceCount_;
            float gain = std::max(0.0f, place.gain * v.volumeScale);
            if (v.mixerSlot < voices_.size() && voices_[v.mixerSlot].voice == &v) {
                LiveVoice& lv = voices_[v.mixerSlot];
                lv.gain = gain;
                lv.priority = s->priority;
                Follow(lv, v, gain, alPos, v.Position(now));
                continue;
            }
            // Silent at the last sync: it goes on in time and takes only a free mixer voice.
            bool silent = v.silentSync + 1 == sync_;
            (silent ? stale_ : fresh_).push_back({r, &v, gain, s->priority, alPos, v.Position(now)});
        }
    }

    // The newest voices first: of a burst of impacts, the latest are the ones to hear.
    auto order = [](const Waiting& a, const Waiting& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.voice->began > b.voice->began;
    };
    std::stable_sort(fresh_.begin(), fresh_.end(), order);
    size_t startedFrom = voices_.size();
    claimsMade_ = false;
    for (const Waiting& w : fresh_) {
        size_t slot = 0;
        bool tookOver = false, playing = false;
        // A voice begun this frame is never taken over by another of the same frame.
        if (!StartVoice(w, true, startedFrom, slot, tookOver, playing)) {
            w.voice->silentSync = sync_;
            continue;
        }
        if (tookOver) {
            // Keep the voices begun this frame together at the end, out of reach of takeovers.
            std::swap(voices_[slot], voices_[startedFrom - 1]);
            claims_[slot] = claims_[startedFrom - 1];
            claims_.pop_back();
            --startedFrom;
            slot = startedFrom;
        }
        Begin(voices_[slot], *w.voice, w.gain, w.alPos, w.expected, playing);
    }
    // Under load no mixer voice is left free for the voices already silent, and they stay so
    // without being put in order.
    int limit = std::max(1, voiceLimit);
    if (!stale_.empty() && static_cast<int>(voices_.size()) < limit) std::stable_sort(stale_.begin(), stale_.end(), order);
    for (const Waiting& w : stale_) {
        size_t slot = 0;
        bool tookOver = false, playing = false;
        if (static_cast<int>(voices_.size()) >= limit || !StartVoice(w, false, startedFrom, slot, tookOver, playing)) {
            w.voice->silentSync = sync_;
            continue;
        }
        Begin(voices_[slot], *w.voice, w.gain, w.alPos, w.expected, playing);
    }
    alGetError();
}

void AudioService::Send(LiveVoice& lv, const AudioSource::Voice& v, float gain, Vec3 alPos) {
    LiveVoice::Sent& was = lv.sent;
    float maxGain = std::max(1.0f, gain), pitch = std::max(v.rate, 0.01f);
    int looping = v.looping ? AL_TRUE : AL_FALSE;
    if (was.maxGain != maxGain) alSourcef(lv.source, AL_MAX_GAIN, was.maxGain = maxGain);
    if (was.gain != gain) alSourcef(lv.source, AL_GAIN, was.gain = gain);
    if (was.pitch != pitch) alSourcef(lv.source, AL_PITCH, was.pitch = pitch);
    if (was.looping != looping) alSourcei(lv.source, AL_LOOPING, was.looping = looping);
    // A turn of the direction too small to hear (under about a third of a degree) is not sent:
    // each change is handed to the mixer thread, and a moving source or listener changes it every
    // frame.
    constexpr float UNHEARD = 0.005f;
    if ((was.position - alPos).SqrMagnitude() > UNHEARD * UNHEARD) {
        alSource3f(lv.source, AL_POSITION, alPos.x, alPos.y, alPos.z);
        was.position = alPos;
    }
}

void AudioService::Follow(LiveVoice& lv, const AudioSource::Voice& v, float gain, Vec3 alPos, float expected) {
    Send(lv, v, gain, alPos);
    bool jumped = lv.lastExpected < 0 || expected < lv.lastExpected || expected - lv.lastExpected > DRIFT_TOLERANCE * 0.5f;
    lv.lastExpected = expected;
    if (!jumped && lv.framesToCheck-- > 0) return;
    lv.framesToCheck = FRAMES_BETWEEN_CHECKS;
    ALint state = 0;
    alGetSourcei(lv.source, AL_SOURCE_STATE, &state);
    float offset = 0;
    alGetSourcef(lv.source, AL_SEC_OFFSET, &offset);
    if (state != AL_PLAYING || std::fabs(offset - expected) > DRIFT_TOLERANCE) {
        alSourcef(lv.source, AL_SEC_OFFSET, expected);
        if (state != AL_PLAYING) alSourcePlay(lv.source);
    }
}

void AudioService::Begin(LiveVoice& lv, const AudioSource::Voice& v, float gain, Vec3 alPos, float expected, bool playing) {
    Send(lv, v, gain, alPos);
    // Where the mixer voice is is known (stopped, or about to start over): nothing to ask.
    lv.lastExpected = expected;
    lv.framesToCheck = FRAMES_BETWEEN_CHECKS;
    if (playing) {
        // Playing a playing mixer voice starts its clip over, without setting the mixer voice up
        // anew as a stopped one needs (the largest part of starting a sound).
        alSourcePlay(lv.source);
        if (expected != 0) alSourcef(lv.source, AL_SEC_OFFSET, expected);
        return;
    }
    alSourcef(lv.source, AL_SEC_OFFSET, expected);
    alSourcePlay(lv.source);
}

bool AudioService::StartVoice(const Waiting& w, bool mayTakeOver, size_t takeoverEnd, size_t& slot, bool& tookOver,
                              bool& playing) {
    const AudioSource::Voice& v = *w.voice;
    ALuint src = 0;
    if (static_cast<int>(voices_.size()) < std::max(1, voiceLimit)) {
        alGetError();
        alGenSources(1, &src);
        if (alGetError() != AL_NO_ERROR) src = 0;
    }
    if (src) {
        alSourcei(src, AL_BUFFER, static_cast<ALint>(BufferFor(v.clip)));
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0);
        voices_.push_back({w.owner, v.id, src, v.clip, w.priority, w.gain, v.began, w.voice, {}});
        slot = voices_.size() - 1;
        tookOver = playing = false;
        return true;
    }
    if (!mayTakeOver) return false;
    // The least important voice sounding, the first of equals; none that matters more than `w`.
    if (!claimsMade_) {
        claims_.clear();
        for (size_t i = 0; i < takeoverEnd; ++i) claims_.push_back(ClaimOf(voices_[i]));
        claimsMade_ = true;
    }
    const uint64_t highestRank = ReversedPriority(w.priority) << 32 | 0xFFFFFFFFull;
    size_t best = takeoverEnd;
    for (size_t i = 0; i < takeoverEnd; ++i) {
        const Claim& c = claims_[i];
        if (c.rank > highestRank) continue;  // matters more than `w`
        if (best == takeoverEnd || c < claims_[best]) best = i;
    }
    if (best == takeoverEnd) return false;
    LiveVoice& lv = voices_[best];
    lv.voice->silentSync = sync_;  // the voice that had it sounds on silently
    // A mixer voice keeps its buffer and what it was given: only what differs for the new voice
    // is sent. One still playing the same clip is started over as it is; any other is stopped
    // (a playing one's buffer cannot change).
    ALint state = 0;
    alGetSourcei(lv.source, AL_SOURCE_STATE, &state);
    playing = state == AL_PLAYING && lv.clip == v.clip;
    if (!playing) {
        alSourceStop(lv.source);
        if (lv.clip != v.clip) alSourcei(lv.source, AL_BUFFER, static_cast<ALint>(BufferFor(v.clip)));
    }
    lv.owner = w.owner;
    lv.voiceId = v.id;
    lv.clip = v.clip;
    lv.priority = w.priority;
    lv.gain = w.gain;
    lv.began = v.began;
    lv.voice = w.voice;
    lv.framesToCheck = 0;
    lv.lastExpected = -1;
    ++stolen_;
    slot = best;
    tookOver = true;
    return true;
}

AudioService::Claim AudioService::ClaimOf(const LiveVoice& lv) {
    // Bits that order as the values do: IEEE numbers with the sign bit flipped, negative ones
    // wholly inverted; -0 counts as 0.
    auto ordered32 = [](float f) {
        uint32_t u = std::bit_cast<uint32_t>(f + 0.0f);
        return u & 0x80000000u ? ~u : u | 0x80000000u;
    };
    auto ordered64 = [](double d) {
        uint64_t u = std::bit_cast<uint64_t>(d + 0.0);
        return u & (1ull << 63) ? ~u : u | (1ull << 63);
    };
    return {ReversedPriority(lv.priority) << 32 | ordered32(lv.gain), ordered64(lv.began)};
}

void AudioService::CollectBuffers() {
    if (!context_) {
        buffers_.clear();
        return;
    }
    std::erase_if(buffers_, [](Buffer& b) {
        if (!b.clip.expired()) return false;
        alDeleteBuffers(1, &b.id);
        return true;
    });
}

std::optional<AudioService::MixerVoice> AudioService::Inspect(const AudioSource& s, uint32_t voiceId) const {
    for (const auto& lv : voices_) {
        if (lv.owner.get() != &s || lv.voiceId != voiceId) continue;
        MakeCurrent();
        MixerVoice m;
        ALint state = 0, looping = 0;
        alGetSourcei(lv.source, AL_SOURCE_STATE, &state);
        alGetSourcei(lv.source, AL_LOOPING, &looping);
        m.playing = state == AL_PLAYING;
        m.looping = looping == AL_TRUE;
        alGetSourcef(lv.source, AL_GAIN, &m.gain);
        alGetSourcef(lv.source, AL_MAX_GAIN, &m.maxGain);
        alGetSourcef(lv.source, AL_PITCH, &m.pitch);
        alGetSourcef(lv.source, AL_SEC_OFFSET, &m.offset);
        alGetSource3f(lv.source, AL_POSITION, &m.position.x, &m.position.y, &m.position.z);
        alGetListenerf(AL_GAIN, &m.listenerGain);
        ALint buffer = 0, size = 0, frequency = 0, channels = 0, bits = 0;
        alGetSourcei(lv.source, AL_BUFFER, &buffer);
        if (buffer) {
            ALuint b = static_cast<ALuint>(buffer);
            alGetBufferi(b, AL_SIZE, &size);
            alGetBufferi(b, AL_FREQUENCY, &frequency);
            alGetBufferi(b, AL_CHANNELS, &channels);
            alGetBufferi(b, AL_BITS, &bits);
        }
        if (frequency > 0 && channels > 0 && bits >= 8)
            m.bufferLength = static_cast<float>(size) / static_cast<float>(channels * (bits / 8)) / static_cast<float>(frequency);
        return m;
    }
    return std::nullopt;
}

}  // namespace ct
