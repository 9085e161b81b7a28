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
    };
    std::optional<MixerVoice> Inspect(const AudioSource& s, uint32_t voiceId) const;
    int mixerVoiceCount() const { return static_cast<int>(voices_.size()); }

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
    };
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
    std::vector<Buffer> buffers_;
    Vec3 listenerPos_{};
    Quat listenerRot_ = Quat::Identity();
};

}  // namespace ct
