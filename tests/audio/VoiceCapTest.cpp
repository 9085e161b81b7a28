// The mixer's voice cap: more sounding voices than mixer voices, through OpenAL Soft's null
// device. Which voice loses its mixer voice, what a burst of hundreds of one-shots does, and how a
// silenced voice comes back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"
#include "platform/audio/AudioService.h"
#include "platform/core.h"

namespace ct {
namespace {

constexpr float DT = 1.0f / 60.0f;

// Plays its object's source during the frame, as an impact's script does: the voice begins on
// the frame's own clock, at the very start of its clip.
class PlaysInUpdate : public Component {
public:
    void Update() override {
        if (played) return;
        played = true;
        gameObject()->GetComponent<AudioSource>()->Play();
    }
    bool played = false;
};

class VoiceCapTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        ASSERT_TRUE(audio().deviceOpen());
        clip = AudioClip::Create("tick", std::vector<float>(8000, 0.3f), 1, 8000);  // one second
    }
    AudioService& audio() { return world->GetService<AudioService>(); }
    AudioSource* Start(float volume = 1, int priority = 128, bool loop = false) {
        auto* s = world->CreateGameObject("Voice")->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        s->volume = volume;
        s->priority = priority;
        s->loop = loop;
        s->Play();
        return s;
    }
    bool Mixed(const AudioSource* s) { return !s->voices().empty() && audio().Inspect(*s, s->voices()[0].id).has_value(); }

    std::unique_ptr<World> world;
    std::shared_ptr<AudioClip> clip;
};

TEST_F(VoiceCapTest, TheLeastImportantThenQuietestThenOldestVoiceGivesWay) {
    struct Case {
        const char* what;
        std::vector<float> volumes;   // of the voices already sounding, oldest first
        std::vector<int> priorities;
        int newPriority;
        int expectSilenced;           // index of the voice that loses its mixer voice; -1: the new one
    };
    const Case cases[] = {
        {"equal voices: the oldest", {1, 1, 1, 1}, {128, 128, 128, 128}, 128, 0},
        {"the quietest, however new", {1, 1, 0.2f, 1}, {128, 128, 128, 128}, 128, 2},
        {"the least important, however loud", {0.2f, 1, 1, 1}, {128, 200, 128, 128}, 128, 1},
        {"nothing matters less than the new one", {1, 1, 1, 1}, {10, 10, 10, 10}, 128, -1},
        {"a more important new voice takes one", {1, 1, 1, 1}, {10, 10, 20, 10}, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<World>(WorldOptions{1, {}, false});
        audio().voiceLimit = 4;
        std::vector<AudioSource*> old;
        for (size_t i = 0; i < c.volumes.size(); ++i) {
            old.push_back(Start(c.volumes[i], c.priorities[i]));
            world->Step(DT);
        }
        AudioSource* fresh = Start(1, c.newPriority);
        world->Step(DT);
        EXPECT_EQ(audio().mixerVoiceCount(), 4);
        EXPECT_EQ(audio().voiceCount(), 5);
        EXPECT_EQ(Mixed(fresh), c.expectSilenced != -1);
        for (size_t i = 0; i < old.size(); ++i) EXPECT_EQ(Mixed(old[i]), static_cast<int>(i) != c.expectSilenced) << i;
        EXPECT_EQ(audio().stolenVoiceCount(), c.expectSilenced == -1 ? 0 : 1);
        // The silenced voice goes on in time: its source still plays.
        for (AudioSource* s : old) EXPECT_TRUE(s->isPlaying());
    }
}

TEST_F(VoiceCapTest, HundredsOfOneShotsASecondNeverFailAndTheNewestAreHeard) {
    audio().voiceLimit = 32;
    std::vector<AudioSource*> sources;
    for (int frame = 0; frame < 120; ++frame) {
        std::vector<AudioSource*> thisFrame;
        for (int k = 0; k < 5; ++k) {  // 300 a second, each a temporary object like an impact's
            AudioSource* s = Start(0.5f + 0.1f * static_cast<float>(k));
            world->Destroy(s->gameObject(), clip->length);
            thisFrame.push_back(s);
        }
        world->Step(DT);
        ASSERT_LE(audio().mixerVoiceCount(), 32);
        for (AudioSource* s : thisFrame) EXPECT_TRUE(Mixed(s)) << "frame " << frame;
    }
    EXPECT_EQ(audio().mixerVoiceCount(), 32);
    EXPECT_GT(audio().voiceCount(), 250);  // a second's worth still sounding, most of them unheard
    EXPECT_GT(audio().stolenVoiceCount(), 400);
}

TEST_F(VoiceCapTest, ASilencedVoiceIsHeardAgainOnceAMixerVoiceIsFree) {
    audio().voiceLimit = 2;
    AudioSource* hum = Start(0.1f, 128, true);  // quiet and looping
    world->Step(DT);
    AudioSource* a = Start();
    world->Step(DT);
    AudioSource* b = Start();
    world->Step(DT);
    EXPECT_FALSE(Mixed(hum));
    EXPECT_TRUE(Mixed(a) && Mixed(b));
    a->Stop();
    b->Stop();
    world->Step(DT);
    EXPECT_TRUE(Mixed(hum));
    EXPECT_EQ(audio().mixerVoiceCount(), 1);
}

// A mixer voice taken over keeps what it was given across the stop; the mixer must then hold
// exactly the new voice's sound, pitch, looping, level and place, whatever the old one had.
TEST_F(VoiceCapTest, ATakenOverMixerVoicePlaysOnlyTheNewVoice) {
    auto shortClip = AudioClip::Create("tock", std::vector<float>(4000, 0.3f), 1, 8000);  // half a second
    struct Sound {
        std::shared_ptr<AudioClip> clip;
        float volume, pitch;
        bool loop;
        float spatialBlend;
        Vec3 at;
    };
    struct Case {
        const char* what;
        Sound old, fresh;
        float expectGain;
        Vec3 expectPosition;  // in the mixer's axes
    };
    const Case cases[] = {
        {"everything differs", {nullptr, 0.2f, 2, true, 1, {-4, 0, 0}}, {shortClip, 0.9f, 1, false, 0, {}}, 0.9f, {0, 0, -1}},
        {"the same clip and settings, only the level", {nullptr, 0.2f, 1, false, 0, {}}, {nullptr, 0.8f, 1, false, 0, {}}, 0.8f, {0, 0, -1}},
        {"louder than the file, at a place", {shortClip, 0.3f, 1, false, 0, {}}, {nullptr, 2.5f, 0.5f, false, 1, {0, 0, 1}}, 2.5f, {0, 0, -1}},
        {"to the right", {nullptr, 0.1f, 1, false, 1, {0, 0, 3}}, {nullptr, 1, 1, false, 1, {1, 0, 0}}, 1, {1, 0, 0}},
    };
    auto make = [&](const Sound& s) {
        auto* src = world->CreateGameObject("Voice")->AddComponent<AudioSource>();
        src->playOnAwake = false;
        src->clip = s.clip ? s.clip : clip;
        src->volume = s.volume;
        src->pitch = s.pitch;
        src->loop = s.loop;
        src->spatialBlend = s.spatialBlend;
        src->transform().SetPosition(s.at);
        return src;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_unique<World>(WorldOptions{1, {}, false});
        audio().voiceLimit = 1;
        AudioSource* old = make(c.old);
        old->Play();
        for (int i = 0; i < 20; ++i) world->Step(DT);  // well into its clip
        AudioSource* fresh = make(c.fresh);
        fresh->gameObject()->AddComponent<PlaysInUpdate>();
        world->Step(DT);
        ASSERT_TRUE(fresh->isPlaying());
        ASSERT_EQ(audio().stolenVoiceCount(), 1);
        EXPECT_FALSE(Mixed(old));
        EXPECT_TRUE(old->isPlaying());
        for (int frame = 0; frame < 5; ++frame, world->Step(DT)) {
            SCOPED_TRACE(frame);
            auto m = audio().Inspect(*fresh, fresh->voices()[0].id);
            ASSERT_TRUE(m.has_value());
            EXPECT_TRUE(m->playing);
            EXPECT_EQ(m->looping, c.fresh.loop);
            EXPECT_FLOAT_EQ(m->pitch, c.fresh.pitch);
            EXPECT_NEAR(m->gain, c.expectGain, 1e-5f);
            EXPECT_GE(m->maxGain, c.expectGain);
            EXPECT_NEAR(m->position.x, c.expectPosition.x, 1e-5f);
            EXPECT_NEAR(m->position.y, c.expectPosition.y, 1e-5f);
            EXPECT_NEAR(m->position.z, c.expectPosition.z, 1e-5f);
            EXPECT_NEAR(m->bufferLength, (c.fresh.clip ? c.fresh.clip : clip)->length, 1e-3f);
            EXPECT_NEAR(m->offset, fresh->time(), 0.1f);
        }
    }
}

// A voice left silent takes no mixer voice from another; once it seeks or is resumed it is a new
// voice, begun now, and takes one where it is in its clip.
TEST_F(VoiceCapTest, ASilencedVoiceThatSeeksOrResumesStartsAgainWhereItIs) {
    audio().voiceLimit = 1;
    AudioSource* hum = Start(0.1f, 128, true);
    world->Step(DT);
    AudioSource* loud = Start();
    world->Step(DT);
    for (int i = 0; i < 4; ++i) world->Step(DT);
    EXPECT_FALSE(Mixed(hum));
    EXPECT_TRUE(Mixed(loud));
    hum->SetTime(0.25f);
    world->Step(DT);
    ASSERT_TRUE(Mixed(hum));
    EXPECT_FALSE(Mixed(loud));
    EXPECT_NEAR(audio().Inspect(*hum, hum->voices()[0].id)->offset, 0.25f, 0.1f);
    for (int i = 0; i < 10; ++i) world->Step(DT);
    EXPECT_FALSE(Mixed(loud)) << "silent, it waits for a free mixer voice";
    float at = loud->time();
    loud->Pause();
    world->Step(DT);
    loud->UnPause();
    world->Step(DT);
    ASSERT_TRUE(Mixed(loud));
    EXPECT_FALSE(Mixed(hum));
    EXPECT_NEAR(audio().Inspect(*loud, loud->voices()[0].id)->offset, at + DT, 0.1f);
    EXPECT_EQ(audio().stolenVoiceCount(), 3);
}

TEST_F(VoiceCapTest, VoicesAreCountedWithoutADeviceToo) {
    WorldOptions o;
    o.logToStderr = false;
    world = std::make_unique<World>(o);
    world->AddService(std::type_index(typeid(AudioService)), std::make_unique<AudioService>(*world, std::string{}, false));
    for (int i = 0; i < 3; ++i) Start();
    world->Step(DT);
    EXPECT_EQ(audio().voiceCount(), 3);
    EXPECT_EQ(audio().mixerVoiceCount(), 0);
}

}  // namespace
}  // namespace ct
