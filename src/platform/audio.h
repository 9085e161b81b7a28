// Sound: clips, sources and the listener.
//
// Playback runs on the world's unscaled clock, as the player hears it: a source started at time t
// with a clip of length L (and pitch 1) is playing until t + L, whether or not a sound device is
// open, and whatever the time scale (an ad that freezes the game does not freeze a sound that is
// already playing). With a device open the mixer follows that clock: the audio service starts,
// moves and stops the device's voices at the end of every frame.
//
// When no device can be opened (no sound card) the world logs one warning and carries on silent;
// every component keeps its state exactly as it would with sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace ct {

class AudioService;

// Decoded sound, shared by every source that plays it.
class AudioClip : public Asset {
public:
    std::string name;
    float length = 0;      // seconds at pitch 1
    int samples = 0;       // frames per channel
    int channels = 0;      // 1 or 2
    int frequency = 0;     // frames per second
    std::vector<int16_t> data;  // interleaved PCM, samples * channels values

    // A WAV, Ogg Vorbis, FLAC or any other file libsndfile reads, under assets/. Throws AssetError
    // for a missing or unreadable file, or more than two channels.
    static std::shared_ptr<AudioClip> LoadAsset(World& w, const std::string& path);
    // A clip made in code from interleaved samples in -1..1 (values outside are clipped).
    static std::shared_ptr<AudioClip> Create(std::string name, const std::vector<float>& interleaved,
                                             int channels, int frequency);
    // Writes the clip as 16-bit PCM WAV to an absolute path (making its folder if need be);
    // throws AssetError on failure.
    void SaveWav(const std::string& absolutePath) const;
};

// Plays clips from its object's position. 2D sources (spatialBlend 0) sound the same wherever the
// listener is; 3D sources (1) are panned by direction and fade as min/distance between
// minDistance and maxDistance; values between blend the two.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    // Passed to the mixer as it is: values above 1 make a sound louder than its file.
    float volume = 1;
    // Playback rate: 2 plays an octave up in half the time.
    float pitch = 1;
    bool loop = false;
    bool mute = false;
    // Plays `clip` each time the component becomes active and enabled.
    bool playOnAwake = true;
    float spatialBlend = 0;
    float minDistance = 1;
    float maxDistance = 500;
    // 0 (most important) to 256. When more voices sound than the mixer is given (see
    // AudioService::voiceLimit), a voice that starts takes the mixer voice of the least important
    // one sounding (highest priority number, then quietest at the listener, then oldest) unless
    // every one sounding has a lower number than its own. A voice left without a mixer voice goes
    // on silently in time and is heard again once one is free.
    int priority = 128;

    // Starts `clip` from its beginning (restarting it if it already plays); no clip, no sound.
    void Play();
    // Plays `c` once on top of whatever this source plays; overlapping calls all sound. The
    // source's volume, pitch and placement apply; `loop` does not. Stop() ends them too.
    void PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1);
    void Stop();
    // Holds the main clip where it is; Play() starts over, UnPause() carries on. One-shots go on.
    void Pause();
    void UnPause();
    // The main clip or any one-shot is sounding (a paused clip is not).
    bool isPlaying() const;
    // Position in the main clip in seconds (0 when stopped); setting it seeks.
    float time() const;
    void SetTime(float seconds);
    // Number of clips sounding now: the main one and the one-shots.
    int playingVoiceCount() const;

    // Unity's ordinary one-shot at a point: a temporary "One shot audio" object with a fully 3D
    // source that removes itself when the clip has played. Returns that object (null without clip).
    static GameObject* PlayClipAtPoint(World& w, std::shared_ptr<AudioClip> c, Vec3 position, float volume = 1);

    static void Describe(Schema<AudioSource>& s);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // --- read by the audio service -------------------------------------------------------------
    struct Voice {
        uint32_t id = 0;                  // unique within the source
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1;
        bool oneShot = false;
        bool looping = false;
        double startClock = 0;            // clock reading at which `startOffset` was current
        double began = 0;                 // clock reading when it started sounding
        float startOffset = 0;            // seconds into the clip at startClock
        float rate = 1;                   // pitch in force since startClock
        // The service's notes, so that it finds a voice's mixer voice without a search: where it
        // last put the voice among its mixer voices (trusted only if that one names this voice),
        // and the last sync at which the voice went on without a mixer voice.
        size_t mixerSlot = 0;
        uint64_t silentSync = 0;
        float Position(double now) const; // seconds into the clip, wrapped when looping
        bool Finished(double now) const;
    };
    const std::vector<Voice>& voices() const { return voices_; }
    // The clock playback runs on.
    double Clock() const;
    // Drops finished voices and rebases voices whose pitch changed; the service calls it each frame.
    void Advance();

private:
    friend class AudioService;
    void Register();
    std::vector<Voice> voices_;       // the main clip (not one-shot) at most once, then one-shots
    bool paused_ = false;
    float pausedOffset_ = 0;
    uint32_t nextVoice_ = 1;
    bool tracked_ = false;  // known to the audio service
};

// Where the player's ears are. The world hears from the object carrying an active AudioListener
// (the main camera's own first, if it carries one); without any, from the main camera
// (Camera::main); without that, from the origin.
class AudioListener : public Component {
public:
    // The master volume of a world (1 by default; 0 silences everything). Values above 1 are
    // passed on. Not saved between runs.
    static float& volume(World& w);
    // The master volume of the world this listener belongs to.
    float& volume() const { return volume(world()); }
    static void Describe(Schema<AudioListener>& s);
    void OnEnable() override;
};

}  // namespace ct
