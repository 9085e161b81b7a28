// Sound through OpenAL Soft's null device (ALSOFT_DRIVERS=null), clips written to a temporary
// assets folder, time driven by World::Step.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "platform/audio.h"
#include "platform/audio/AudioService.h"
#include "platform/core.h"
#include "platform/render.h"

namespace ct {
namespace {

namespace fs = std::filesystem;

// Exercises clips, sources, the listener and the sound service through a real World, and compares
// two views of each sound. One view is the source's own clock and voice list, which move with
// World::Step; the other is the mixer's state, read through AudioService::Inspect. The fixture
// gives each test a temporary assets folder and a World rooted there, and WavClip writes a tone
// into that folder and loads it back as an asset. Tests step at least once between starting a
// sound and reading its mixer state. The later tests run without a device, where the source's view
// must still hold.
constexpr float DT = 1.0f / 60.0f;

// Samples are interleaved: each frame pushes the same value once per channel, so the result holds
// frames * channels floats. The frame count is rounded, not cut off, and the clip test repeats the
// same rounding for its expected count.
std::vector<float> Tone(float seconds, int rate, int channels, float freq = 440) {
    int frames = static_cast<int>(std::lround(seconds * static_cast<float>(rate)));
    std::vector<float> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(0.5f * std::sin(2 * std::numbers::pi_v<float> * freq * static_cast<float>(i) / static_cast<float>(rate)));
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name together keep test processes running side by side out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("ct_audio_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "sounds");
        WorldOptions o;
        o.assetsRoot = dir.string();
        o.logToStderr = false;
        world = std::make_unique<World>(o);
    }
    void TearDown() override {
        // The world goes first, so nothing it owns is still alive when the folder holding its
        // assets is deleted.
        world.reset();
        fs::remove_all(dir);
    }
    // A tone written as a WAV file under the temporary assets folder and loaded back.
    std::shared_ptr<AudioClip> WavClip(const std::string& name, float seconds, int rate = 22050, int channels = 1) {
        // Saving needs the full path on disk, while Load takes a path relative to assetsRoot with
        // forward slashes. That relative path is also what the clip reports as its assetPath.
        AudioClip::Create(name, Tone(seconds, rate, channels), channels, rate)
            ->SaveWav((dir / "sounds" / (name + ".wav")).string());
        return world->assets.Load<AudioClip>("sounds/" + name + ".wav");
    }
    AudioSource* NewSource(const std::string& name = "Speaker") {
        GameObject* go = world->CreateGameObject(name);
        auto* s = go->AddComponent<AudioSource>();
        // Turned off so that a voice begins only when the test calls Play or PlayOneShot.
        s->playOnAwake = false;
        return s;
    }
    void Run(float seconds) {
        // Rounding matters because seconds / DT can land just below a whole number, and truncation
        // would then lose a frame. For example, 0.3 s gives 18 steps and 0.65 s gives 39.
        int frames = static_cast<int>(std::lround(seconds / DT));
        for (int i = 0; i < frames; ++i) world->Step(DT);
    }
    AudioService& audio() { return world->GetService<AudioService>(); }
    AudioService::MixerVoice Mixer(const AudioSource& s, size_t voice = 0) {
        // The index picks one of the source's voices and at() throws if there is no such voice. A
        // voice without a mixer voice is recorded as a failure, and the default value returned
        // below lets the test carry on instead of throwing on an empty optional.
        auto m = audio().Inspect(s, s.voices().at(voice).id);
        EXPECT_TRUE(m.has_value());
        return m.value_or(AudioService::MixerVoice{});
    }

    fs::path dir;
    std::unique_ptr<World> world;
};

TEST_F(AudioTest, NullDeviceOpensUnderTest) {
    EXPECT_TRUE(audio().deviceOpen());
    EXPECT_FALSE(world->log.Contains("No sound device", LogLevel::Warning));
}

TEST_F(AudioTest, ClipFromWavHasItsLengthAndFormat) {
    struct Case { float seconds; int rate; int channels; };
    for (Case c : {Case{0.75f, 22050, 1}, Case{1.5f, 44100, 2}, Case{0.1f, 8000, 1}}) {
        std::string name = "tone" + std::to_string(c.rate) + "_" + std::to_string(c.channels);
        auto clip = WavClip(name, c.seconds, c.rate, c.channels);
        ASSERT_TRUE(clip);
        // Rounding to whole frames shifts the length a little: 16538 frames at 22050 Hz last about
        // 0.75002 s, well inside the tolerance.
        EXPECT_NEAR(clip->length, c.seconds, 1e-4f) << name;
        EXPECT_EQ(clip->frequency, c.rate);
        EXPECT_EQ(clip->channels, c.channels);
        // samples counts frames, not single values. The first case is 0.75 * 22050 = 16537.5,
        // which lround takes up to 16538.
        EXPECT_EQ(clip->samples, static_cast<int>(std::lround(c.seconds * static_cast<float>(c.rate))));
        // The data holds every channel's value: 1.5 s of stereo at 44100 Hz is 66150 frames and
        // 132300 floats.
        EXPECT_EQ(clip->data.size(), static_cast<size_t>(clip->samples * c.channels));
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->assetPath, "sounds/" + name + ".wav");
    }
}

TEST_F(AudioTest, ClipFromOggVorbis) {
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 44100;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    std::string path = (dir / "sounds" / "hum.ogg").string();
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle after a failed open, so the null argument asks libsndfile for the error
    // of that last open.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    auto pcm = Tone(2.0f, 44100, 1, 220);
    // sf_writef_float counts frames, not values; pcm.size() is right here only because the tone
    // has one channel.
    sf_writef_float(f, pcm.data(), static_cast<sf_count_t>(pcm.size()));
    sf_close(f);
    auto clip = world->assets.Load<AudioClip>("sounds/hum.ogg");
    EXPECT_NEAR(clip->length, 2.0f, 0.01f);
    EXPECT_EQ(clip->frequency, 44100);
}

TEST_F(AudioTest, MissingOrBrokenFileIsAnAssetError) {
    EXPECT_THROW(world->assets.Load<AudioClip>("sounds/none.wav"), AssetError);
    {
        std::FILE* f = std::fopen((dir / "sounds" / "junk.wav").string().c_str(), "wb");
        // The file exists but has no sound header, so this reaches the decoding failure, unlike
        // the missing file above.
        std::fputs("this is not a sound", f);
        std::fclose(f);
    }
    EXPECT_THROW(world->assets.Load<AudioClip>("sounds/junk.wav"), AssetError);
}

TEST_F(AudioTest, IsPlayingEndsAfterTheClipLength) {
    auto clip = WavClip("beep", 1.0f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // The mixer is checked well before the end: it runs on the wall clock, which a busy machine
    // may stretch between two steps.
    Run(0.3f);
    EXPECT_TRUE(Mixer(*s).playing);
    // 18 + 39 steps put the clock at 0.95 s, just short of the end; the 6 steps after the next
    // checks take it to 1.05 s.
    Run(0.65f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.95f, 0.02f);
    Run(0.1f);
    EXPECT_FALSE(s->isPlaying());
    // A finished source reports time 0, not the clip's length, and its mixer voice has been given
    // back.
    EXPECT_EQ(s->time(), 0);
    EXPECT_EQ(audio().mixerVoiceCount(), 0);
}

TEST_F(AudioTest, PitchScalesHowLongAClipPlays) {
    auto clip = WavClip("beep", 1.0f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->pitch = 2;
    s->Play();
    // At pitch 2 the one-second clip lasts 0.5 s. The source must still play at 0.45 s and be done
    // at 0.55 s.
    Run(0.45f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(Mixer(*s).pitch, 2);
    Run(0.1f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndEndOnTheirOwn) {
    auto clip = WavClip("boom", 1.0f);
    AudioSource* s = NewSource();
    s->PlayOneShot(clip);
    Run(0.2f);
    s->PlayOneShot(clip);
    s->PlayOneShot(clip, 0.5f);
    world->Step(DT);
    EXPECT_EQ(s->playingVoiceCount(), 3);
    EXPECT_EQ(audio().mixerVoiceCount(), 3);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Mixer(*s, i).playing) << i;
    // Voices are listed in the order they began, so index 2 is the one-shot started at half
    // volume: 1 * 0.5.
    EXPECT_FLOAT_EQ(Mixer(*s, 2).gain, 0.5f);
    // The first ends at 1.0 s, the other two at 1.2 s.
    Run(0.85f);
    // 12 + 1 + 51 steps make about 1.07 s, so the first voice is over while the later two are
    // about 0.87 s in.
    EXPECT_EQ(s->playingVoiceCount(), 2);
    EXPECT_TRUE(s->isPlaying());
    Run(0.2f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio().mixerVoiceCount(), 0);
}

TEST_F(AudioTest, VolumeAboveOneReachesTheMixer) {
    auto clip = WavClip("hit", 1.0f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->volume = 2;
    s->Play();
    // The one-shot's scale multiplies the source's volume, so voice 1 is expected at 2 * 1.5 = 3,
    // while voice 0, from Play, stays at 2.
    s->PlayOneShot(clip, 1.5f);
    world->Step(DT);
    EXPECT_FLOAT_EQ(Mixer(*s, 0).gain, 2);
    // OpenAL clamps a source's gain to its maximum, which is 1 by default. Without a raised
    // maximum, a gain of 2 would be stored but not heard.
    EXPECT_GE(Mixer(*s, 0).maxGain, 2);
    EXPECT_FLOAT_EQ(Mixer(*s, 1).gain, 3);
    // volume() returns a reference that can be assigned to. The master level is expected in the
    // listener's gain, apart from the gain of each voice.
    AudioListener::volume(*world) = 1.5f;
    world->Step(DT);
    EXPECT_FLOAT_EQ(Mixer(*s).listenerGain, 1.5f);
}

TEST_F(AudioTest, LoopKeepsPlayingAndWraps) {
    auto clip = WavClip("engine", 0.3f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->loop = true;
    s->Play();
    Run(2.0f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GE(s->time(), 0);
    EXPECT_LT(s->time(), 0.3f);
    // After 2.0 s the 0.3 s clip has gone round six times (1.8 s) and is 0.2 s into the seventh,
    // far enough from the wrap for the tolerance to hold.
    EXPECT_NEAR(s->time(), std::fmod(2.0f, 0.3f), 0.02f);
    EXPECT_TRUE(Mixer(*s).looping);
    EXPECT_TRUE(Mixer(*s).playing);
    s->Stop();
    // This step lets the service give the mixer voice back before the count is read.
    world->Step(DT);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio().mixerVoiceCount(), 0);
}

TEST_F(AudioTest, PauseHoldsThePlaceAndPlayStartsOver) {
    auto clip = WavClip("tune", 1.0f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->Play();
    Run(0.4f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    // These 60 steps must not move the paused clock, which stays at 0.4 s; the 30 steps after
    // UnPause then bring it to 0.9 s.
    Run(1.0f);
    EXPECT_NEAR(s->time(), 0.4f, 0.02f);
    s->UnPause();
    Run(0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.9f, 0.03f);
    // Play on a source already playing restarts it at zero, and the time is read without a step in
    // between.
    s->Play();
    EXPECT_NEAR(s->time(), 0, 1e-4f);
}

// The mixer is asked where a voice is only every few frames, but a jump of the voice's own clock
// reaches the mixer in the frame it happens, forwards or back.
TEST_F(AudioTest, AJumpInTimeReachesTheMixerAtOnce) {
    auto clip = WavClip("long", 3.0f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->Play();
    Run(0.3f);
    // The jumps go forwards, back and forwards again, so a correction that worked in only one
    // direction would fail.
    for (float to : {2.0f, 0.5f, 1.25f}) {
        s->SetTime(to);
        world->Step(DT);
        EXPECT_NEAR(Mixer(*s).offset, to, 0.1f) << "after a jump to " << to;
        EXPECT_TRUE(Mixer(*s).playing);
    }
    Run(0.5f);
    // The source's clock is now near 1.77 s. The mixer keeps real time while the steps run as fast
    // as they can, so agreement here depends on the regular checks pulling the mixer along.
    EXPECT_NEAR(Mixer(*s).offset, s->time(), 0.2f);
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenPresentAndDeactivationStops) {
    auto clip = WavClip("fire", 0.5f);
    GameObject* go = world->CreateGameObject("Fire");
    // Inactive while it is set up, so that the clip and loop are in place before playOnAwake, left
    // at its default, takes effect.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    // Activation starts the sound at once, without a step; only the mixer's view is read after
    // stepping.
    EXPECT_TRUE(s->isPlaying());
    Run(0.1f);
    EXPECT_EQ(audio().mixerVoiceCount(), 1);
    go->SetActive(false);
    world->Step(DT);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio().mixerVoiceCount(), 0);
}

TEST_F(AudioTest, DestroyedSourceFreesItsVoices) {
    auto clip = WavClip("long", 5.0f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->Play();
    s->PlayOneShot(clip);
    world->Step(DT);
    EXPECT_EQ(audio().mixerVoiceCount(), 2);
    // From here on only the service is asked, since s may no longer point to a living component.
    world->Destroy(s->gameObject());
    world->Step(DT);
    EXPECT_EQ(audio().mixerVoiceCount(), 0);
}

TEST_F(AudioTest, ClipAtPointPlaysThenRemovesItself) {
    auto clip = WavClip("crash", 0.5f);
    GameObject* go = AudioSource::PlayClipAtPoint(*world, clip, {3, 0, 4}, 2);
    ASSERT_NE(go, nullptr);
    // The object removes itself, so go could dangle; the Ref turns false instead and can be tested
    // after the removal.
    Ref<GameObject> ref(go);
    auto* s = go->GetComponent<AudioSource>();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->spatialBlend, 1);
    EXPECT_EQ(s->volume, 2);
    Run(0.45f);
    EXPECT_TRUE(ref);
    Run(0.1f);
    EXPECT_FALSE(ref);
    // A null clip gives a null result rather than an object with nothing to play.
    EXPECT_EQ(AudioSource::PlayClipAtPoint(*world, nullptr, {}, 1), nullptr);
}

TEST_F(AudioTest, ThreeDimensionalSourcesFadeAndPanAroundTheMainCamera) {
    auto clip = WavClip("siren", 5.0f);
    GameObject* cam = world->CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform.SetPosition({10, 0, 0});
    AudioSource* s = NewSource();
    s->clip = clip;
    s->spatialBlend = 1;
    s->minDistance = 1;
    s->maxDistance = 100;
    s->transform().SetPosition({20, 0, 0});  // 10 to the camera's right
    s->Play();
    world->Step(DT);
    // No AudioListener exists in this world, so the camera tagged MainCamera serves as the ears.
    EXPECT_EQ(audio().listenerPosition(), (Vec3{10, 0, 0}));
    // The source is 10 away with a minDistance of 1, so the expected level is 1 / 10.
    EXPECT_NEAR(Mixer(*s).gain, 0.1f, 1e-4f);
    EXPECT_GT(Mixer(*s).position.x, 0.9f);
    // Turned around, the same source is on the left.
    cam->transform.SetEulerAngles({0, 180, 0});
    world->Step(DT);
    EXPECT_LT(Mixer(*s).position.x, -0.9f);
    // Beyond the maximum distance the level stays at its value there.
    s->transform().SetPosition({1010, 0, 0});
    world->Step(DT);
    // The distance is 1000 but counts as maxDistance, giving 1 / 100 = 0.01. Without that limit it
    // would be 0.001, which the tolerance tells apart.
    EXPECT_NEAR(Mixer(*s).gain, 0.01f, 1e-4f);
    // A 2D source is the same anywhere and sits in front.
    s->spatialBlend = 0;
    world->Step(DT);
    // The source is still 1000 away, so a level of 1 shows that distance no longer counts.
    EXPECT_FLOAT_EQ(Mixer(*s).gain, 1);
    EXPECT_NEAR(Mixer(*s).position.x, 0, 1e-5f);
}

TEST_F(AudioTest, AListenerComponentTakesOverFromTheCamera) {
    GameObject* cam = world->CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform.SetPosition({0, 50, 0});
    GameObject* ears = world->CreateGameObject("Ears");
    ears->transform.SetPosition({5, 0, 5});
    ears->AddComponent<AudioListener>();
    world->Step(DT);
    // A listener component wins over a main camera that has none, wherever the camera stands.
    EXPECT_EQ(audio().listenerPosition(), (Vec3{5, 0, 5}));
    // The camera's own listener comes first.
    cam->AddComponent<AudioListener>();
    world->Step(DT);
    // With two listeners the camera's is used although it was added last, so the order of creation
    // does not decide.
    EXPECT_EQ(audio().listenerPosition(), (Vec3{0, 50, 0}));
}

TEST_F(AudioTest, MasterVolumeBelongsToEachWorld) {
    WorldOptions o;
    o.logToStderr = false;
    o.assetsRoot = dir.string();
    // Both worlds are alive at once, so a level kept in shared state would show up in the second
    // one.
    World other(o);
    AudioListener::volume(*world) = 0.25f;
    EXPECT_FLOAT_EQ(AudioListener::volume(*world), 0.25f);
    EXPECT_FLOAT_EQ(AudioListener::volume(other), 1);
}

TEST_F(AudioTest, WithoutADeviceEverythingWorksSilently) {
    // Registers the replacement under the type that GetService looks up, so audio() returns this
    // service from here on. Its device name matches nothing, which forces the failed open.
    world->AddService(std::type_index(typeid(AudioService)),
                      std::make_unique<AudioService>(*world, "no such sound card"));
    EXPECT_FALSE(audio().deviceOpen());
    EXPECT_EQ(world->log.Count("No sound device could be opened; the game goes on without sound."), 1);

    auto clip = WavClip("beep", 0.5f);
    AudioSource* s = NewSource();
    s->clip = clip;
    s->volume = 3;
    s->Play();
    s->PlayOneShot(clip);
    Run(0.3f);
    s->PlayOneShot(clip);
    EXPECT_EQ(s->playingVoiceCount(), 3);
    // The voice exists and counts as playing, but with no mixer voice behind it Inspect returns an
    // empty optional.
    EXPECT_FALSE(audio().Inspect(*s, s->voices()[0].id).has_value());
    Run(0.25f);
    // At 0.55 s both voices begun at the start have passed their 0.5 s, while the one begun at 0.3
    // s is only 0.25 s in. Another 0.3 s ends that one too.
    EXPECT_EQ(s->playingVoiceCount(), 1);
    Run(0.3f);
    EXPECT_FALSE(s->isPlaying());

    AudioListener::volume(*world) = 0.5f;
    EXPECT_FLOAT_EQ(AudioListener::volume(*world), 0.5f);
    Ref<GameObject> shot(AudioSource::PlayClipAtPoint(*world, clip, {}, 1));
    Run(0.55f);
    EXPECT_FALSE(shot);
    // The count is still one after all this playing, so the warning is not repeated for each
    // sound.
    EXPECT_EQ(world->log.Count("No sound device could be opened; the game goes on without sound."), 1);
}

TEST_F(AudioTest, AHeadlessRunHasNoDeviceAndNoWarning) {
    WorldOptions o;
    o.logToStderr = false;
    o.assetsRoot = dir.string();
    World headless(o);
    // Set before this test first asks for the service, so the setting is there when the choice
    // about a device is made.
    headless.settings["headless"] = "1";
    AudioService& a = headless.GetService<AudioService>();
    EXPECT_FALSE(a.deviceOpen());
    EXPECT_FALSE(headless.log.Contains("No sound device", LogLevel::Warning));
    auto clip = AudioClip::Create("blip", Tone(0.2f, 8000, 1), 1, 8000);
    auto* s = headless.CreateGameObject("Speaker")->AddComponent<AudioSource>();
    s->PlayOneShot(clip);
    headless.Step(0.1f);
    EXPECT_TRUE(s->isPlaying());
    // The two long steps add up to 0.21 s, just past the 0.2 s clip; after the first, at 0.1 s, it
    // was still playing.
    headless.Step(0.11f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, SourceFieldsComeFromSceneFiles) {
    auto clip = WavClip("loop", 1.0f);
    GameObject* go = world->CreateGameObject("Car");
    // Kept inactive so that playOnAwake cannot act until the fields are filled in.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    SetField(s, "clip", "sounds/loop.wav");
    SetField(s, "volume", 2.5);
    SetField(s, "loop", true);
    SetField(s, "spatialBlend", 1);
    SetField(s, "minDistance", 5);
    SetField(s, "maxDistance", 100);
    // This compares pointers: the path must resolve to the very clip that WavClip loaded, not to a
    // second copy of it.
    EXPECT_EQ(s->clip, clip);
    EXPECT_EQ(s->volume, 2.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_EQ(s->minDistance, 5);
    // Reading the field gives back the asset's path, the same form that was written.
    EXPECT_EQ(GetField(s, "clip"), "sounds/loop.wav");
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // The operation is found by name, and the source must have stopped by the next line without a
    // step.
    EXPECT_TRUE(CallOperation(s, "Stop"));
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace ct
