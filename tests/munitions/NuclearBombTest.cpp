// The nuclear blast effect, its shock wave, the Fire1 spawner and the hit flash.
#include "MunitionsFixture.h"
#include "game/munitions/NukeBomb.h"
#include "game/munitions/Nuclear_bomb.h"
#include "game/munitions/ShieldEffect.h"
#include "game/munitions/ShockWave.h"
#include "platform/core/SceneLoader.h"
#include <fstream>
#include "platform/input.h"
#include "platform/mesh.h"

namespace ct::test {
namespace {

// Each test builds its effect with Blast, advances the clock with RunTo or Run, and reads the
// components directly. Ref handles are taken where an object may be destroyed during the run,
// because they test false afterwards while a raw pointer would dangle.
class NuclearBombTest : public MunitionsTest {
protected:
    // The effect as a level author builds it: the blast object, a light and a shock-wave sphere.
    Nuclear_bomb* Blast(float nukeDuration = 40, float sizeSpeed = 1) {
        // Light and wave are children of the root, so removing the root takes both with it.
        GameObject* root = world->CreateGameObject("Nuke Blast");
        GameObject* light = world->CreateGameObject("Blast Light", &root->transform);
        auto* l = light->AddComponent<Light>();
        GameObject* wave = world->CreateGameObject("Shock Wave", &root->transform);
        // As a trigger on a kinematic body, the sphere reports what it overlaps without pushing it
        // or falling.
        wave->AddComponent<SphereCollider>()->isTrigger = true;
        wave->AddComponent<Rigidbody>()->isKinematic = true;
        auto* nb = root->AddComponent<Nuclear_bomb>();
        nb->NukeDuration = nukeDuration;
        nb->sizeSpeed = sizeSpeed;
        nb->BlastLight = l;
        nb->ShockWaveTransform = &wave->transform;
        // The curves run over 0 to 1, the elapsed fraction of NukeDuration. Range is inverted: a
        // radius curve value of 0 means the full 2048 and 1 means none, so this rising curve makes
        // the range shrink.
        nb->LightPower_curve = AnimationCurve::Linear(0, 1, 1, 0);
        nb->LightRadius_curve = AnimationCurve::Linear(0, 0, 1, 1);
        return nb;
    }
    // Steps frames until `seconds` of game time have passed since the first frame of the blast.
    void RunTo(double seconds) {
        while (world->time.time < seconds - 1e-6) world->Step(DT);
    }
};

TEST_F(NuclearBombTest, ShockWaveGrowsLinearlyWithoutLimit) {
    struct Case { float sizeSpeed; double at; float scale; };
    for (Case c : {Case{1, 10, 10}, Case{1, 39.9, 39.9f}, Case{3, 5, 15}, Case{0.5f, 20, 10}}) {
        // Every case needs a clock that starts again: the third stops at 5 after the second
        // reached 39.9, and on a continuing clock RunTo would not step at all.
        SetUp();
        Nuclear_bomb* nb = Blast(40, c.sizeSpeed);
        Ref<Transform> wave = nb->ShockWaveTransform;
        RunTo(c.at);
        ASSERT_TRUE(wave);
        // The expected scale is sizeSpeed times elapsed time, for example 3 * 5 = 15. The
        // tolerance is one and a half frames of growth, as the run stops on a whole frame.
        EXPECT_NEAR(wave->localScale().x, c.scale, c.sizeSpeed * DT * 1.5f) << c.sizeSpeed << " at " << c.at;
        EXPECT_EQ(wave->localScale().y, wave->localScale().z);
        EXPECT_EQ(nb->finalShockSizeF, wave->localScale().x);
        TearDown();
    }
}

TEST_F(NuclearBombTest, BlastLightFollowsItsCurvesAndTheEffectEndsAfterFortySeconds) {
    Nuclear_bomb* nb = Blast(20);
    Ref<Light> light = nb->BlastLight;
    Ref<GameObject> root = nb->gameObject();
    // At second 5 of 20 the fraction is 0.25: the power curve gives 0.75 * 64 = 48, and the radius
    // curve gives 0.25, so the range is (1 - 0.25) * 2048 = 1536.
    struct Case { double at; float intensity; float range; };
    // NukeDuration 20: power falls from 64 to 0 and the range from 2048 to 0 by second 20, then
    // the light stays dark until the effect goes.
    for (Case c : {Case{5, 48, 1536}, Case{10, 32, 1024}, Case{15, 16, 512}, Case{20, 0, 0}, Case{30, 0, 0}, Case{39.9, 0, 0}}) {
        RunTo(c.at);
        ASSERT_TRUE(light) << c.at;
        float slack = 64.0f * DT / 20.0f * 1.5f;
        EXPECT_NEAR(light->intensity, c.intensity, slack) << c.at;
        EXPECT_NEAR(light->range, c.range, 2048 * DT / 20.0f * 1.5f) << c.at;
    }
    // Still alive at 39.9 and gone by 40.1, although NukeDuration is 20: the lifetime does not
    // follow the duration.
    EXPECT_TRUE(root);
    RunTo(40.1);
    EXPECT_FALSE(root) << "removed with its children after second 40";
    EXPECT_FALSE(light);
}

TEST_F(NuclearBombTest, RangeCurveIsClampedAndALongerDurationIsCutOffAtForty) {
    Nuclear_bomb* nb = Blast(100);
    // Constant curves make the results independent of the frame reached, so exact comparison
    // works: 0.5 * 64 = 32.
    nb->LightRadius_curve = AnimationCurve::Constant(0, 1, 1.7f);
    nb->LightPower_curve = AnimationCurve::Constant(0, 1, 0.5f);
    Ref<Light> light = nb->BlastLight;
    Ref<GameObject> root = nb->gameObject();
    RunTo(1);
    EXPECT_EQ(light->range, 0) << "a curve value above 1 counts as 1";
    EXPECT_EQ(light->intensity, 32);
    // Swapping the curve during the run also shows that it is read again as the effect plays.
    nb->LightRadius_curve = AnimationCurve::Constant(0, 1, -2);
    RunTo(2);
    EXPECT_EQ(light->range, 2048) << "below 0 counts as 0";
    RunTo(39.5);
    // The fraction is still taken from the full duration: 39.5 / 100 = 0.395.
    EXPECT_NEAR(nb->FinalCurveVaue, 0.395f, 0.01f);
    RunTo(40.1);
    EXPECT_FALSE(root) << "cut off before its curves end";
}

TEST_F(NuclearBombTest, ShockWavePlaysItsSoundEachTimeItReachesThePlayer) {
    Nuclear_bomb* nb = Blast(40, 1);
    GameObject* wave = nb->ShockWaveTransform->gameObject();
    auto* sound = wave->AddComponent<AudioSource>();
    sound->playOnAwake = false;
    // The clip must outlast the checks. Started near 9.5, it would stand at about 3.6 seconds by
    // 13.1, so a time under 0.15 there can only come from a restart.
    sound->clip = Beep("shock", 5);
    wave->AddComponent<ShockWave>()->shockwaveSound = sound;
    GameObject* player = Box("Player Rig", {5, 0, 0}, {0.5f, 0.5f, 0.5f}, "Player");
    GameObject* other = Box("Bystander", {0, 0, 3}, {0.5f, 0.5f, 0.5f}, "Untagged");
    (void)other;
    // The sphere (radius scale / 2) reaches the player's box near x = 4.75 after 9.5 seconds.
    RunTo(9);
    EXPECT_FALSE(sound->isPlaying()) << "the bystander it passed plays nothing";
    RunTo(10);
    ASSERT_TRUE(sound->isPlaying());
    float first = sound->time();
    RunTo(12);
    EXPECT_NEAR(sound->time(), first + 2, 0.05f) << "still in the sphere: no second start";
    // Out of the sphere and back in.
    player->transform.SetPosition({50, 0, 0});
    // The wave's radius is now 6.5, so x = 50 is well outside and x = 2 inside. Time has to pass
    // in between for the exit to be noticed before the new entry.
    RunTo(13);
    player->transform.SetPosition({2, 0, 0});
    RunTo(13.1);
    EXPECT_LT(sound->time(), 0.15f) << "entering again plays it from its start";
}

TEST_F(NuclearBombTest, NukeBombSpawnsABlastForEachFire1Press) {
    Template fx = MakeTemplate("Blast FX");
    GameObject* launcher = world->CreateGameObject("Launcher");
    launcher->transform.SetPosition({3, 4, 5});
    launcher->AddComponent<NukeBomb>()->Prefab = fx;
    Input& in = world->GetService<Input>();
    Run(0.5f);
    // Nothing appears without a press, and the template itself is not counted among the world's
    // objects.
    EXPECT_EQ(Count("Blast FX"), 0);
    in.TapKey(Key::LeftControl);
    Run(0.2f);
    EXPECT_EQ(Count("Blast FX"), 1);
    // A pointer tap counts as Fire1 just as left Ctrl does. Running between taps keeps them
    // separate presses.
    in.Tap({100, 100});
    Run(0.2f);
    in.Tap({200, 100});
    Run(0.2f);
    EXPECT_EQ(Count("Blast FX"), 3) << "no limit on copies";
    for (GameObject* go : world->AllGameObjects()) {
        if (go->name == "Blast FX") {
            EXPECT_EQ(go->transform.position(), (Vec3{3, 4, 5}));
        }
    }
}

TEST_F(NuclearBombTest, ShieldFlashLastsItsDurationAfterTheLastContact) {
    GameObject* bunker = Box("Bunker", {0, 0, 0}, {4, 2, 4});
    bunker->AddComponent<MeshFilter>()->SetMesh(Mesh::Cube());
    auto* rend = bunker->AddComponent<MeshRenderer>();
    auto normal = std::make_shared<Material>();
    auto hit = std::make_shared<Material>("Unlit");
    auto* shield = bunker->AddComponent<ShieldEffect>();
    shield->normalMaterial = normal;
    shield->hitMaterial = hit;
    world->Step(DT);
    EXPECT_EQ(rend->sharedMaterial(), normal) << "the normal look is given on the first frame";
    // Two contacts 0.1 s apart: the flash ends 0.2 s after the second.
    shield->OnCollisionEnter(Collision{});
    EXPECT_EQ(rend->sharedMaterial(), hit);
    Run(0.1f);
    shield->OnCollisionEnter(Collision{});
    // This is 0.28 s after the first contact, past its own 0.2 s, so only the second contact can
    // be keeping the flash alive. The next 0.04 s brings it to 0.22 s after the second.
    Run(0.18f);
    EXPECT_EQ(rend->sharedMaterial(), hit);
    EXPECT_TRUE(shield->flashing());
    Run(0.04f);
    EXPECT_EQ(rend->sharedMaterial(), normal);
    EXPECT_FALSE(shield->flashing());

    // A real impact: a falling ball flashes it.
    Ball("Rock", {0, 4, 0}, "Untagged");
    ASSERT_TRUE(RunUntil([&] { return shield->flashing(); }, 2));
    EXPECT_EQ(rend->sharedMaterial(), hit);

    // Without a hit material, contacts do nothing.
    Run(0.5f);
    // The rock's flash has to run out before this point, or flashing() would still be true from
    // that impact.
    shield->hitMaterial = nullptr;
    shield->OnCollisionEnter(Collision{});
    EXPECT_FALSE(shield->flashing());
    EXPECT_EQ(rend->sharedMaterial(), normal);
}

TEST_F(NuclearBombTest, CurvesReadFromASceneFileAndABadOneNamesFileObjectAndField) {
    auto write = [&](const std::string& name, const std::string& curve) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned for loading. The curve text is inserted as raw JSON, which
        // lets callers pass malformed shapes.
        std::ofstream(dir / name) << R"({"objects": [{"name": "Blast", "components": [{"type": "Nuclear_bomb", "fields": {
            "NukeDuration": 10, "LightPower_curve": )" << curve << R"(}}]}]})";
        return (dir / name).string();
    };
    world->LoadSceneNow(write("short.json", "[[0, 1], [1, 0]]"));
    auto* nb = world->FindObjectOfType<Nuclear_bomb>();
    ASSERT_NE(nb, nullptr);
    EXPECT_NEAR(nb->LightPower_curve.Evaluate(0.25f), 0.75f, 1e-5f);
    world->LoadSceneNow(write("full.json", R"({"keys": [{"time": 0, "value": 2, "interpolation": "Constant"},
        {"time": 1, "value": 4}], "postWrapMode": "Loop"})"));
    // Look the component up again, since the earlier pointer belongs to the previous scene.
    nb = world->FindObjectOfType<Nuclear_bomb>();
    // Constant holds the first key's 2 until the next key; linear interpolation would give 3 here.
    EXPECT_EQ(nb->LightPower_curve.Evaluate(0.5f), 2);
    EXPECT_EQ(nb->LightPower_curve.postWrapMode, CurveWrapMode::Loop);
    for (const char* bad : {"[[0]]", "{\"keys\": [[0, 1]], \"wrap\": 1}", "[[0, \"x\"]]", "{\"keys\": [{\"time\": 0}]}", "7"}) {
        try {
            world->LoadSceneNow(write("bad.json", bad));
            // ADD_FAILURE records the problem without stopping, so the remaining bad curves are
            // still tried.
            ADD_FAILURE() << bad << " was read";
        } catch (const LoadError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("bad.json"), std::string::npos) << m;
            EXPECT_NE(m.find("Blast"), std::string::npos) << m;
            EXPECT_NE(m.find("LightPower_curve"), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace ct::test
