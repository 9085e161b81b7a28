// The menu's dressing: background pictures, the typewriter, sound settings and hover sounds.
#include "FlowFixture.h"
#include "app/flow/AudioSettingsUI.h"
#include "app/flow/BackgroundSwitcher.h"
#include "app/flow/TouchHoverSound.h"
#include "app/flow/UIButtonHoverSound.h"
#include "app/flow/typewriter.h"
#include "platform/audio.h"
#include "platform/render.h"

namespace ct::test {
namespace {

// Checks the menu's small components one at a time in worlds built by each test. Background, hover
// and typewriter tests set up their own objects, while the volume tests share a scene with a
// slider, a mute button and its label. Time moves through Step and Run, so delays, cooldowns and
// playback positions can be compared with exact times. Input is given by calling the handlers
// directly, by pressing the button or by setting the slider.
class Presentation : public FlowTest {};

TEST_F(Presentation, BackgroundIndexOutOfRangeWarnsAndKeepsThePicture) {
    GameObject* go = w->CreateGameObject("Bg");
    auto* img = go->AddComponent<Image>();
    auto* sw = go->AddComponent<BackgroundSwitcher>();
    sw->backgroundImage = Ref<Image>(img);
    auto pic = std::make_shared<Texture2D>(2, 2);
    sw->backgroundSprites = {pic};
    // With one picture in the list the valid index is 0, so -1 and 1 are the nearest bad values on
    // either side. The log is cleared for each, so the second warning cannot be the first one seen
    // again.
    for (int bad : {-1, 1}) {
        w->log.Clear();
        sw->ChangeBackground(bad);
        EXPECT_TRUE(w->log.Contains("Index background tidak valid!", LogLevel::Warning)) << bad;
        EXPECT_EQ(img->sprite, nullptr);
    }
    sw->ChangeBackground(0);
    EXPECT_EQ(img->sprite, pic);
}

// With the text "ab" the label is hidden until 0.30 s, shows "a" from there and "ab" from 0.40 s,
// then stays as it is.
TEST_F(Presentation, TypewriterHidesForTheDelayThenTypesACharacterEveryTenthOfASecond) {
    Scene("T", R"([{"name": "Title", "components": [{"type": "Text", "fields": {"text": "ab"}}, {"type": "typewriter"}]}])");
    w->LoadSceneNow("scenes/T.json");
    Text* t = Path("Title")->GetComponent<Text>();
    struct Probe { float at; bool shown; const char* text; };
    // Frames of 0.05 s land exactly on the times that matter.
    std::vector<Probe> probes = {{0.05f, false, "ab"}, {0.25f, false, "ab"}, {0.30f, true, "a"}, {0.35f, true, "a"}, {0.40f, true, "ab"},
                                 {1.0f, true, "ab"}};
    float now = 0;
    for (const Probe& p : probes) {
        // Repeated float additions of 0.05 may end just under the wanted time. The small margin
        // stops the loop from running one frame too many in that case.
        while (now + 1e-4f < p.at) {
            Step(0.05f);
            now += 0.05f;
        }
        EXPECT_EQ(t->enabled(), p.shown) << "at " << p.at;
        // While the label is hidden its text is not compared, so the text in the first two probes
        // has no effect.
        if (p.shown) {
            EXPECT_EQ(t->text, p.text) << "at " << p.at;
        }
    }
    // Enabling it again types the label's text of that moment.
    t->text = "xyz";
    auto* tw = Path("Title")->GetComponent<typewriter>();
    // Switching off and on restarts both the delay and the typing.
    tw->SetEnabled(false);
    tw->SetEnabled(true);
    // This is 0.6 s in 12 frames: "x" is due at 0.3 s, "xy" at 0.4 s and "xyz" at 0.5 s, which
    // leaves a tenth to spare.
    Run(0.3f + 3 * 0.1f, 0.05f);
    EXPECT_EQ(t->text, "xyz");
    // The component keeps the whole text in story while the label shows a growing part of it.
    EXPECT_EQ(tw->story, "xyz");
}

// Builds the settings scene for the volume tests and keeps pointers to its component, slider and
// label. They belong to the loaded scene and are valid while it is.
class Volume : public FlowTest {
protected:
    AudioSettingsUI* ui = nullptr;
    Slider* slider = nullptr;
    Text* label = nullptr;
    void SetUp() override {
        FlowTest::SetUp();
        Scene("V", R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
            {"name": "Mute", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}], "children": [
              {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "ON"}}]}]}]},
            {"name": "Settings", "components": [{"type": "AudioSettingsUI", "fields": {"volumeSlider": "Canvas/Slider",
              "muteButton": "Canvas/Mute", "muteButtonText": "Canvas/Mute/Text"}}]}])");
        // The volume must be set before the scene loads, because the slider takes its starting
        // value from the listener. 0.6 is neither silent nor full, so a restored value can be told
        // from a default one.
        AudioListener::volume(*w) = 0.6f;
        w->LoadSceneNow("scenes/V.json");
        Step();
        ui = Path("Settings")->GetComponent<AudioSettingsUI>();
        slider = Path("Canvas/Slider")->GetComponent<Slider>();
        label = Path("Canvas/Mute/Text")->GetComponent<Text>();
    }
};

// The first press stores 0.6 and sets listener and slider to 0; the second brings 0.6 back to
// both. The slider's move to 0 during muting must not replace the stored value.
TEST_F(Volume, MuteAndUnmuteRestoreTheVolumeOnListenerAndSlider) {
    EXPECT_FLOAT_EQ(slider->value(), 0.6f) << "the slider starts at the listener's volume";
    Path("Canvas/Mute")->GetComponent<Button>()->Press();
    EXPECT_TRUE(ui->muted());
    EXPECT_FLOAT_EQ(AudioListener::volume(*w), 0);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_EQ(label->text, "OFF");
    Path("Canvas/Mute")->GetComponent<Button>()->Press();
    EXPECT_FALSE(ui->muted());
    EXPECT_FLOAT_EQ(AudioListener::volume(*w), 0.6f);
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    EXPECT_EQ(label->text, "ON");
}

// The label follows the volume when the slider moves but follows the mute state when ToggleMute
// runs. So after two toggles at volume 0 it reads "ON" although nothing can be heard.
TEST_F(Volume, DraggingToZeroShowsOffWithoutMutingAndMuteThenKeepsZero) {
    slider->SetValue(0);  // as a drag sets it
    EXPECT_EQ(label->text, "OFF");
    EXPECT_FALSE(ui->muted());
    ui->ToggleMute();
    ui->ToggleMute();
    EXPECT_FLOAT_EQ(AudioListener::volume(*w), 0) << "mute stored 0 as the volume to go back to";
    EXPECT_EQ(label->text, "ON") << "the label ends as ToggleMute sets it";
    slider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(*w), 0.3f);
    EXPECT_EQ(label->text, "ON");
}

// Holds a one-second clip for the hover tests, long enough to be still playing at the second hover
// and short enough to end within the test. The pointer event is passed with its default contents.
class Hover : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        std::vector<float> samples(44100, 0.1f);
        clip = AudioClip::Create("hover", samples, 1, 44100);  // one second
    }
    std::shared_ptr<AudioClip> clip;
    PointerEventData e;
};

// Button A plays at 0 s, B is refused at 0.1 s and accepted at 0.2 s. B had not played before, so
// its refusal shows that the cooldown is common to the buttons and not kept by each.
TEST_F(Hover, AllButtonsShareOneSourceAndOneCooldown) {
    GameObject* audio = w->CreateGameObject("UIAudio");
    auto* src = audio->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->clip = clip;
    auto* a = w->CreateGameObject("A")->AddComponent<UIButtonHoverSound>();
    auto* b = w->CreateGameObject("B")->AddComponent<UIButtonHoverSound>();
    Run(1);
    a->OnPointerEnter(e);
    EXPECT_TRUE(src->isPlaying());
    Run(0.1f);
    b->OnPointerEnter(e);
    // A restart would put the playback position back to 0, so 0.1 shows that the first sound
    // simply ran on.
    EXPECT_NEAR(src->time(), 0.1f, 0.02f) << "within the cooldown: not restarted";
    Run(0.1f);
    b->OnPointerEnter(e);
    EXPECT_NEAR(src->time(), 0, 1e-3f) << "0.2 s after the last sound: played from the start";

    // Without an object named "UIAudio" there is no shared source and no sound.
    w->Destroy(audio);
    w->Destroy(a->gameObject());
    w->Destroy(b->gameObject());
    // This frame lets the destroyed objects go before C is created, so C meets a world without
    // "UIAudio".
    Step();
    auto* c = w->CreateGameObject("C")->AddComponent<UIButtonHoverSound>();
    Run(1);
    c->OnPointerEnter(e);
    // The source is a static member and outlives any one button, so it must read as empty once its
    // object is gone.
    EXPECT_FALSE(UIButtonHoverSound::sharedSource);
}

// What holds a hover back here is the playing clip itself. At 0.5 s the second hover changes
// nothing; at 1.1 s the one-second clip has ended, so the third starts it again from 0.
TEST_F(Hover, TouchHoverSoundIsNotRestartedWhilePlaying) {
    GameObject* go = w->CreateGameObject("Btn");
    auto* src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->clip = clip;
    auto* h = go->AddComponent<TouchHoverSound>();
    h->audioSource = Ref<AudioSource>(src);
    h->OnPointerEnter(e);
    Run(0.5f);
    h->OnPointerEnter(e);
    EXPECT_NEAR(src->time(), 0.5f, 0.02f);
    Run(0.6f);
    EXPECT_FALSE(src->isPlaying());
    h->OnPointerEnter(e);
    EXPECT_NEAR(src->time(), 0, 1e-3f);
}

}  // namespace
}  // namespace ct::test
