// The sound backend of a world: one OpenAL Soft device and context, the mixer voices of the
// world's sources, and the listener. Created the first time something plays or asks for the
// master volume. Each frame, in EndFrame (after drawing and after the frame's removals), it moves
// the listener to its object, starts the voices that began this frame, follows volume, pitch and
// placement changes, and stops the voices that ended on the world's clock or whose source is gone.
//
// Frame thread only. Several worlds may each hold one; every OpenAL call is made with this
// service's context current on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <AL/alc.h>

#include "../audio.h"

namespace ct {

class AudioService : public Service {
public:
    // Opens the named OpenAL device, or the default one (ALSOFT_DRIVERS=null gives OpenAL Soft's
    // silent device). A device that does not open is logged once as a warning; the service then
    // keeps every source's state without sound. With `openDevice` false no device is tried.
    explicit AudioService(World& w, const std::string& deviceName = {}, bool openDevice = true);
    ~AudioService() override;
    // The default device, or none for a headless run (the "headless" setting): a run without a
    // window is a run without sound, as the program's --headless promises.
    static std::unique_ptr<AudioService> CreateService(World& w);

    bool deviceOpen() const { return context_ != nullptr; }
    const std::string& deviceName() const { return deviceName_; }
    float masterVolume = 1;

    void Track(AudioSource* s);
    void AddListener(AudioListener* l);
    // The listener's placement used for the last frame.
    Vec3 listenerPosition() const { return listenerPos_; }
    Quat listenerRotation() const { return listenerRot_; }

    void EndFrame() override;

    // What the mixer was told for one voice of a source at the last sync; none when no mixer voice
    // exists (no device, not started yet, or already stopped).
    struct MixerVoice {
        bool playing = false;
        bool looping = false;
        float gain = 0;
        float maxGain = 0;
        float pitch = 1;
        float offset = 0;       // seconds into the clip, as the mixer reports it
        Vec3 position;          // listener-relative, in OpenAL's axes
        float listenerGain = 0;
        float bufferLength = 0;  // seconds of sound in the buffer the voice plays
    };
    std::optional<MixerVoice> Inspect(const AudioSource& s, uint32_t voiceId) const;
    int mixerVoiceCount() const { return static_cast<int>(voices_.size()); }

    // Mixer voices the world may use at once; beyond it the least important voice is taken over
    // (see AudioSource::priority). Kept below what OpenAL gives a context (256 by default), so a
    // new sound never fails for want of a voice. Values below 1 count as 1.
    int voiceLimit = 64;
    // Voices sounding at the last frame's end, heard or not (counted without a device too).
    int voiceCount() const { return voiceCount_; }
    // Mixer voices taken over from a sounding voice since the service began.
    int64_t stolenVoiceCount() const { return stolen_; }

    // Gain and listener-relative direction of a source at a listener, before the mixer: the
    // attenuation and panning the sources follow.
    struct Placement {
        float gain = 1;
        Vec3 direction;         // Unity axes, length 1 for fully 3D, shortened towards the front for 2D
    };
    static Placement Place(const AudioSource& s, Vec3 sourcePos, Vec3 listenerPos, Quat listenerRot);

private:
    struct Buffer {
        std::weak_ptr<AudioClip> clip;
        const AudioClip* key = nullptr;
        unsigned id = 0;
    };
    struct LiveVoice {
        Ref<AudioSource> owner;
        uint32_t voiceId = 0;
        unsigned source = 0;
        std::shared_ptr<AudioClip> clip;
        int priority = 128;
        float gain = 0;
        double began = 0;
        // The source voice it sounds, found again at each sync (valid until the sync ends).
        AudioSource::Voice* voice = nullptr;
        // What the mixer voice was last given, so that unchanged values are not sent again
        // (a few hundred voices, every frame). The mixer voice keeps them when it changes hands.
        struct Sent {
            float maxGain = -1, gain = -1, pitch = -1;
            int looping = -1;
            Vec3 position{1e30f, 1e30f, 1e30f};
        } sent;
        // The mixer's play state and offset are asked every few frames, not every frame: each
        // question takes the mixer's lock. A jump of the source voice's own clock asks at once.
        int framesToCheck = 0;
        float lastExpected = -1;
    };
    // A sounding source voice without a mixer voice at this sync.
    struct Waiting {
        Ref<AudioSource> owner;
        AudioSource::Voice* voice;
        float gain;
        int priority;
        Vec3 alPos;
        float expected;
    };
    // A sounding mixer voice's claim to keep its place, as one number pair compared in order: the
    // lower, the sooner it gives way (highest priority number, then quietest, then oldest).
    struct Claim {
        uint64_t rank;   // priority (reversed) above the level's bits
        uint64_t began;  // the start time's bits
        bool operator<(const Claim& o) const { return rank != o.rank ? rank < o.rank : began < o.began; }
    };
    static Claim ClaimOf(const LiveVoice& lv);
    // Gives `w` a mixer voice (a free one, or, with `mayTakeOver`, one taken over); false when
    // none may be had. Only voices before `takeoverEnd` may be taken over; `slot` receives the
    // voice's index, `tookOver` whether it was taken from another voice, and `playing` whether
    // that mixer voice still plays `w`'s clip (it is then only started over, see Begin).
    bool StartVoice(const Waiting& w, bool mayTakeOver, size_t takeoverEnd, size_t& slot, bool& tookOver, bool& playing);
    // Sends what changed of a voice's gain, pitch, looping and placement.
    static void Send(LiveVoice& lv, const AudioSource::Voice& v, float gain, Vec3 alPos);
    // A sounding mixer voice: kept in place, restarted if the mixer let it stop.
    static void Follow(LiveVoice& lv, const AudioSource::Voice& v, float gain, Vec3 alPos, float expected);
    // A mixer voice just given its voice: placed and started where the voice is.
    static void Begin(LiveVoice& lv, const AudioSource::Voice& v, float gain, Vec3 alPos, float expected, bool playing);
    void MakeCurrent() const;
    unsigned BufferFor(const std::shared_ptr<AudioClip>& clip);
    void UpdateListener();
    void SyncVoices();
    void CollectBuffers();

    World& world_;
    std::string deviceName_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool threadContext_ = false;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<AudioListener>> listeners_;
    std::vector<LiveVoice> voices_;
    // Counts the syncs; a source voice notes the last one it went on silently at (taken over, or
    // none free when it began): it then no longer takes a mixer voice from another.
    uint64_t sync_ = 1;
    // The sounding voices without a mixer voice at a sync: begun since the last one, or silent
    // since; kept storage.
    std::vector<Waiting> fresh_, stale_;
    // The claims of the mixer voices that may be taken over at this sync, made at the first
    // takeover and kept in step with the voices' places; kept storage.
    std::vector<Claim> claims_;
    bool claimsMade_ = false;
    int voiceCount_ = 0;
    int64_t stolen_ = 0;
    std::vector<Buffer> buffers_;
    Vec3 listenerPos_{};
    Quat listenerRot_ = Quat::Identity();
    float sentListenerGain_ = -1;  // what the mixer's listener was last given
};

}  // namespace ct
