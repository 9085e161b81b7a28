/*
 * Keeps each voice of a source as arithmetic on the world's clock: a start time, a start offset
 * and a rate give its place in the clip at any moment, with or without a mixer. Play, PlayOneShot
 * and UnPause add voices and register the source with AudioService, which gives them sound.
 * Advance drops finished voices and takes over changes of pitch and loop. At most one voice is the
 * main clip's, kept at the front; one-shots follow it and are left alone by Pause and SetTime.
 */
#include <algorithm>
#include <cmath>

#include "../audio.h"
#include "AudioService.h"

namespace ct {

float AudioSource::Voice::Position(double now) const {
    if (!clip || clip->length <= 0) return 0;
    // A negative rate counts as 0, so the voice stands still. With offset 1, rate 2 and 2.5
    // seconds gone, p is 6: in a 4 second clip that reads 2 when looping and 4 when not.
    double p = startOffset + (now - startClock) * std::max(rate, 0.0f);
    if (looping) {
        p = std::fmod(p, static_cast<double>(clip->length));
        // fmod keeps the sign of p, so a clock reading before the start needs lifting back into
        // the clip.
        if (p < 0) p += clip->length;
        return static_cast<float>(p);
    }
    return static_cast<float>(std::min(p, static_cast<double>(clip->length)));
}

bool AudioSource::Voice::Finished(double now) const {
    // Tested before looping, so that a looping voice without a clip or length also ends and
    // Advance can remove it.
    if (!clip || clip->length <= 0) return true;
    if (looping) return false;
    return startOffset + (now - startClock) * std::max(rate, 0.0f) >= clip->length;
}

double AudioSource::Clock() const { return world().time.unscaledTime; }

void AudioSource::Register() {
    if (tracked_) return;
    world().GetService<AudioService>().Track(this);
}

void AudioSource::Play() {
    // Done before the clip test: Play without a clip still ends the old main voice, while
    // one-shots play on.
    std::erase_if(voices_, [](const Voice& v) { return !v.oneShot; });
    paused_ = false;
    pausedOffset_ = 0;
    if (!clip) return;
    Voice v;
    v.id = nextVoice_++;
    v.clip = clip;
    v.looping = loop;
    v.startClock = v.began = Clock();
    v.rate = pitch;
    // The main clip keeps its place first, so the service and time() find it quickly.
    voices_.insert(voices_.begin(), std::move(v));
    Register();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c) return;
    Voice v;
    v.id = nextVoice_++;
    v.clip = std::move(c);
    v.volumeScale = volumeScale;
    v.oneShot = true;
    v.startClock = v.began = Clock();
    v.rate = pitch;
    voices_.push_back(std::move(v));
    Register();
}

void AudioSource::Stop() {
    voices_.clear();
    paused_ = false;
    pausedOffset_ = 0;
}

void AudioSource::Pause() {
    if (paused_) return;
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
        if (it->oneShot) continue;
        double now = Clock();
        // A voice that has run out but is not yet removed is not paused, so UnPause cannot revive
        // it.
        if (it->Finished(now)) return;
        pausedOffset_ = it->Position(now);
        paused_ = true;
        voices_.erase(it);
        return;
    }
}

void AudioSource::UnPause() {
    if (!paused_ || !clip) return;
    paused_ = false;
    Voice v;
    v.id = nextVoice_++;
    v.clip = clip;
    v.looping = loop;
    v.startClock = v.began = Clock();
    v.startOffset = pausedOffset_;
    v.rate = pitch;
    voices_.insert(voices_.begin(), std::move(v));
    Register();
}

bool AudioSource::isPlaying() const { return playingVoiceCount() > 0; }

int AudioSource::playingVoiceCount() const {
    if (voices_.empty()) return 0;
    double now = Clock();
    int n = 0;
    for (const Voice& v : voices_)
        if (!v.Finished(now)) ++n;
    return n;
}

float AudioSource::time() const {
    if (paused_) return pausedOffset_;
    double now = Clock();
    for (const Voice& v : voices_)
        if (!v.oneShot) return v.Finished(now) ? 0.0f : v.Position(now);
    return 0;
}

void AudioSource::SetTime(float seconds) {
    if (paused_) {
        pausedOffset_ = std::max(0.0f, seconds);
        return;
    }
    for (Voice& v : voices_) {
        if (v.oneShot) continue;
        // A new id makes the service restart the mixer voice at the new place, as a new voice.
        v.id = nextVoice_++;
        // Clears the note of a silent sync, so the moved voice counts as newly begun when mixer
        // voices are shared out.
        v.silentSync = 0;
        v.startClock = v.began = Clock();
        // There is no upper limit: past the end a looping voice wraps and any other is finished at
        // once.
        v.startOffset = std::max(0.0f, seconds);
        v.rate = pitch;
        return;
    }
}

void AudioSource::Advance() {
    double now = Clock();
    std::erase_if(voices_, [now](const Voice& v) { return v.Finished(now); });
    for (Voice& v : voices_) {
        if (v.rate != pitch) {
            // Banks the distance covered at the old rate before the new one applies. After 3
            // seconds at rate 1 the offset becomes 3; one second at rate 2 then gives 5, not 8.
            v.startOffset = v.Position(now);
            v.startClock = now;
            v.rate = pitch;
        }
        if (!v.oneShot) v.looping = loop;
    }
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

GameObject* AudioSource::PlayClipAtPoint(World& w, std::shared_ptr<AudioClip> c, Vec3 position, float volume) {
    if (!c) return nullptr;
    GameObject* go = w.CreateGameObject("One shot audio");
    go->transform.SetPosition(position);
    auto* src = go->AddComponent<AudioSource>();
    // Copied, not moved, because c->length is still needed for the delayed Destroy.
    src->clip = c;
    src->volume = volume;
    src->spatialBlend = 1;
    src->Play();
    w.Destroy(go, c->length);
    return go;
}

void AudioSource::Describe(Schema<AudioSource>& s) {
    s.Field("clip", &AudioSource::clip);
    s.Field("volume", &AudioSource::volume);
    s.Field("pitch", &AudioSource::pitch);
    s.Field("loop", &AudioSource::loop);
    s.Field("mute", &AudioSource::mute);
    s.Field("playOnAwake", &AudioSource::playOnAwake);
    s.Field("spatialBlend", &AudioSource::spatialBlend);
    s.Field("minDistance", &AudioSource::minDistance).Range(0, 1e6);
    s.Field("maxDistance", &AudioSource::maxDistance).Range(0, 1e6);
    s.Field("priority", &AudioSource::priority);
    s.Operation("Play", &AudioSource::Play);
    s.Operation("Stop", &AudioSource::Stop);
    s.Operation("Pause", &AudioSource::Pause);
    s.Operation("UnPause", &AudioSource::UnPause);
}

CT_COMPONENT(AudioSource)

}  // namespace ct
