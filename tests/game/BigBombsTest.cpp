// The Nuke and the Black Hole of the real game scene, headless: dropped on the town from the
// catalogue, their craters, freed and thrown parts, the blast and its removal. Time only moves
// through World::Step.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "MainGameFixture.h"
#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "game/munitions/AbsorbAndThrowBomb.h"
#include "game/munitions/Nuclear_bomb.h"
#include "game/world/DebrisBudget.h"
#include "game/world/MeshFracture.h"
#include "platform/audio.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/terrain.h"
#include "platform/ui.h"

namespace ct::test {
namespace {

// Drops the two largest bombs through the game's own controls and follows their effects on the
// terrain, the town's parts and the landmarks. DropOn taps the ground, chooses a catalogue entry
// and presses the drop button; the tests then run world time until an expected state comes or a
// limit passes. Parts are destroyed along the way, so objects that may go are held in Refs that
// read as empty afterwards. Checks therefore follow the order of events: fall, effect, removal.
class BigBombs : public MainGame {
protected:
    // Marks `ground`, picks the entry named `name` and presses drop.
    void DropOn(Vec3 ground, const std::string& name) {
        Camera* cam = Camera::main(*world);
        // The tap needs screen coordinates, so `ground` has to be in view of the main camera.
        Vec3 s = cam->WorldToScreenPoint(ground);
        world->GetService<Input>().Tap({s.x, s.y});
        Step(3);
        // A failed ASSERT in a helper leaves the helper and not the test, so the test goes on and
        // fails at its next check.
        ASSERT_NE(controller->marker(), nullptr);
        int index = -1;
        for (size_t i = 0; i < catalogue->bombs.size(); ++i)
            if (catalogue->bombs[i].bombName == name) index = static_cast<int>(i);
        ASSERT_GE(index, 0) << name << " is in the catalogue";
        Choose(index);
        Click("Canvas/Drop Button");
    }
    // Reads the single heightmap sample at `p`, in the map's own units. The index is rounded down:
    // halfway across a map of 513 samples gives 256. `p` must lie inside the far edges, since a
    // position right on one gives the index R, one past the last sample.
    float HeightAt(Vec3 p) {
        const TerrainData* d = terrain->data();
        int R = d->heightmapResolution();
        Vec3 rel = p - terrain->GetPosition();
        int x = static_cast<int>(rel.x / d->size().x * static_cast<float>(R));
        int z = static_cast<int>(rel.z / d->size().z * static_cast<float>(R));
        return d->GetHeights(x, z, 1, 1).at(0, 0);
    }
    // Objects already marked for destruction are left out, so an object counts as gone from the
    // moment it is destroyed.
    int Present(const std::string& name) {
        int n = 0;
        for (GameObject* go : world->AllGameObjects())
            if (go->name == name && !go->IsDestroying()) ++n;
        return n;
    }
};

TEST_F(BigBombs, NukeDigsAWideDeepCraterFreesTheTownAndItsBlastEndsAfterFortySeconds) {
    const Vec3 zero{0, 0, -25};  // the middle street, between four blocks of houses
    // These points lie 16 m and 30 m from the drop point, one inside the crater and one beyond it.
    const Vec3 ring{16, 0, -25}, outside{0, 0, -55};
    // The heights are read before the drop, because the crater is cut into the same terrain data.
    float before = HeightAt(zero), beforeRing = HeightAt(ring), beforeOutside = HeightAt(outside);
    std::vector<Ref<GameObject>> near;
    for (GameObject* go : world->FindGameObjectsWithTag("Collapsable"))
        if (Vec3::Distance(go->transform.position(), zero) < 34) near.emplace_back(go);
    ASSERT_GT(near.size(), 100u);
    DropOn(zero, "Nuke");
    ASSERT_TRUE(RunUntil([&] { return Present("Nuke Blast") > 0; }, 6)) << "the bomb falls and goes off";
    Nuclear_bomb* blast = world->FindObjectOfType<Nuclear_bomb>();
    ASSERT_NE(blast, nullptr);
    Ref<GameObject> blastRef(blast->gameObject());
    EXPECT_NEAR(blast->transform().position().x, zero.x, 0.5f);
    EXPECT_NEAR(blast->transform().position().z, zero.z, 0.5f);

    // The crater: the full depth at the centre, still a dip 16 m out, nothing 30 m out.
    EXPECT_NEAR(HeightAt(zero) - before, -0.22f, 0.01f);
    EXPECT_LT(HeightAt(ring) - beforeRing, -0.01f);
    EXPECT_EQ(HeightAt(outside), beforeOutside);

    // The blast light floods the town, then fades along its curves.
    Run(0.5f);
    Ref<Light> light = blast->BlastLight;
    ASSERT_TRUE(light);
    EXPECT_GT(light->intensity, 5);
    EXPECT_GT(light->range, 700);

    // Every part near the blast was freed: flying, or gone within a few seconds.
    Run(2.5f);
    int freed = 0;
    // A part that still exists counts as freed when it has a body that is not kinematic. One
    // without a body, or with a kinematic one, is still fixed in its house.
    for (const auto& r : near)
        if (!r || (r->GetComponent<Rigidbody>() && !r->GetComponent<Rigidbody>()->isKinematic)) ++freed;
    // With 200 parts near the blast more than 180 must be free, which leaves room for a few that
    // were shielded.
    EXPECT_GT(freed, static_cast<int>(near.size()) * 9 / 10) << "of " << near.size();
    // However many parts are freed, the budget keeps no more than 300 pieces of debris alive.
    EXPECT_LE(DebrisBudget::Of(*world).liveCount(), 300);

    // The shock wave reaches the camera rig tagged "Player" and its sound plays.
    AudioSource* boom = blast->ShockWaveTransform->gameObject()->GetComponent<AudioSource>();
    // The wait below may outlast the sound's object, so it is looked at through a Ref. `heard`
    // stays true once set.
    Ref<AudioSource> boomRef(boom);
    bool heard = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (boomRef && boomRef->isPlaying()) heard = true;
            return heard;
        },
        36));
    EXPECT_GT(blast->finalShockSizeF, 100);
    EXPECT_EQ(light->intensity, 0) << "dark after its 24 s";
    ASSERT_TRUE(RunUntil([&] { return !blastRef; }, 41));
    // World time also includes the fall, so this is a lower bound: the blast must not vanish
    // early.
    EXPECT_GE(world->time.time, 40.0);
    EXPECT_EQ(Present("Nuke Blast"), 0);
}

// Follows the same set of parts through three stages: drawn into a ring round the bomb, thrown
// outwards, and removed.
TEST_F(BigBombs, BlackHoleLandsPullsTheNearbyPartsIntoItsOrbitAndHurlsThem) {
    GameObject* house = world->FindByPath("Town/House 1");
    ASSERT_NE(house, nullptr);
    Vec3 at = house->transform.position() + Vec3{0, 0, 0};
    DropOn(at, "Black Hole");
    AbsorbAndThrowBomb* bomb = nullptr;
    // The search sets `bomb` on each try and the wait goes on until it is active, since the bomb
    // exists while still falling.
    ASSERT_TRUE(RunUntil([&] { return (bomb = world->FindObjectOfType<AbsorbAndThrowBomb>()) && bomb->active(); }, 6))
        << "it lands and starts absorbing";
    Ref<GameObject> bombRef(bomb->gameObject());
    // A copy of the list, so it still names the same parts after the bomb has let them go and is
    // itself removed.
    std::vector<Ref<Transform>> taken = bomb->absorbedObjects();
    EXPECT_GE(taken.size(), 20u);
    EXPECT_LE(taken.size(), 50u);
    for (const auto& t : taken) EXPECT_EQ(t->gameObject()->tag(), "Collapsable");
    EXPECT_TRUE(bomb->GetComponent<Rigidbody>()->isKinematic) << "held where it landed";

    Run(2);
    ASSERT_TRUE(bomb->active());
    // Stored as a plain value because it is needed after the release, to measure how far the parts
    // have flown.
    Vec3 hold = bomb->holdCenter->position();
    int inOrbit = 0;
    for (const auto& t : taken) {
        if (!t) continue;
        Vec3 d = t->position() - hold;
        // In orbit means level with the hold point to within 1 cm and no more than 3.2 * 1.2 +
        // 0.01 = 3.85 m from it sideways.
        if (std::fabs(d.y) < 0.01f && Vec3(d.x, 0, d.z).Magnitude() < 3.2f * 1.2f + 0.01f) ++inOrbit;
    }
    EXPECT_GE(inOrbit, static_cast<int>(taken.size()) * 3 / 4) << "pulled into the ring";

    ASSERT_TRUE(RunUntil([&] { return !bomb->active(); }, 1));
    Run(1);
    int away = 0;
    // Five metres is well outside the 3.85 m ring, so a part that merely kept circling does not
    // count as thrown.
    for (const auto& t : taken)
        if (t && Vec3::Distance(t->position(), hold) > 5) ++away;
    EXPECT_GE(away, static_cast<int>(taken.size()) * 3 / 4) << "hurled out";
    // With the second above this makes 3.2 s since the release, just past the 3 s after which
    // thrown parts go.
    Run(2.2f);
    for (const auto& t : taken) EXPECT_FALSE(t) << "thrown parts are removed 3 s after the release";
    EXPECT_FALSE(bombRef);
}

TEST_F(BigBombs, LandmarksShatterFlashAndTheDebrisKeyClearsThePieces) {
    GameObject* tower = world->FindByPath("Landmarks/Water Tower South");
    ASSERT_NE(tower, nullptr);
    auto* fracture = tower->GetComponent<MeshFracture>();
    ASSERT_NE(fracture, nullptr);
    // A rock dropped on the tank shatters it.
    GameObject* rock = world->CreateGameObject("Rock");
    rock->transform.SetPosition(tower->transform.position() + Vec3{0, 14, 0});
    rock->AddComponent<SphereCollider>()->radius = 0.5f;
    rock->AddComponent<Rigidbody>();
    ASSERT_TRUE(RunUntil([&] { return fracture->fractured(); }, 3));
    EXPECT_EQ(Present("MeshPecahan"), 30);
    Run(3);
    int resting = 0, shards = 0;
    for (GameObject* go : world->AllGameObjects())
        if (go->name == "MeshPecahan") {
            ++shards;
            Vec3 p = go->transform.position();
            // The 5 cm margin allows for a piece sunk slightly into the ground; one that fell
            // through the terrain would be far below it.
            if (p.y > terrain->GetPosition().y + terrain->SampleHeight(p) - 0.05f) ++resting;
        }
    EXPECT_EQ(shards, 30);
    EXPECT_EQ(resting, 30) << "on the ground, not under it";
    EXPECT_FALSE(world->FindByPath("Landmarks/Water Tower South")) << "the tower went a second after it broke";

    // A bunker flashes when something lands on it.
    GameObject* bunker = world->FindByPath("Landmarks/Bunker South");
    ASSERT_NE(bunker, nullptr);
    auto* rend = bunker->GetComponent<MeshRenderer>();
    // Kept for comparison: the flash swaps the renderer's material, and the very same one must be
    // back 0.3 s later.
    auto normal = rend->sharedMaterial();
    GameObject* ball = world->CreateGameObject("Ball");
    ball->transform.SetPosition(bunker->transform.position() + Vec3{0, 6, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.4f;
    ball->AddComponent<Rigidbody>();
    ASSERT_TRUE(RunUntil([&] { return rend->sharedMaterial() != normal; }, 3));
    Run(0.3f);
    EXPECT_EQ(rend->sharedMaterial(), normal);

    world->GetService<Input>().TapKey(Key::Backspace);
    Step(2);
    EXPECT_EQ(Present("MeshPecahan"), 0) << "Backspace clears the debris";
}

}  // namespace
}  // namespace ct::test
