// The three laser rigs of the real game scene, headless: each dropped from the catalogue over the
// town hovers above the marker, its beams glow down to the ground, dig and scorch a trench as the
// ring turns, blast the house parts they sweep over, hum and throw sparks, and the rig goes after
// its active time. Time only moves through World::Step.
#include "MainGameFixture.h"

#include <algorithm>
#include <cmath>

#include "game/beams/BulletLaser.h"
#include "game/beams/EGA_Laser.h"
#include "game/beams/LaserController.h"
#include "game/beams/LaserController1.h"
#include "game/beams/LaserController2.h"
#include "game/beams/LaserDestroyer.h"
#include "platform/audio.h"
#include "platform/physics.h"

namespace ct::test {
namespace {

struct Rig {
    const char* name;
    float activeDuration;
    bool burning;  // EGA_Laser + LaserDestroyer beams, or BulletLaser beams
    float minDepth, minWidth;  // of the dug ground after four seconds, metres
    bool ring;                 // a trench round an untouched middle, not a pit
};

class MainGameLasers : public MainGame {
protected:
    // The ground a trench makes around `centre`: its deepest point below the flat ground and the
    // widest run of lowered samples along X, in metres.
    std::pair<float, float> Trench(Vec3 centre, float reach) {
        TerrainData* d = terrain->data();
        int R = d->heightmapResolution();
        float cell = d->size().x / static_cast<float>(R - 1);
        auto [cx, cz] = Sample(centre, R, R);
        int r = static_cast<int>(reach / cell);
        HeightGrid g = d->GetHeights(cx - r, cz - r, 2 * r + 1, 2 * r + 1);
        float lowest = 0.5f;
        int minX = 1 << 20, maxX = -1;
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i) {
                float h = g.at(j, i);
                lowest = std::min(lowest, h);
                if (h < 0.5f - 1e-4f) {
                    minX = std::min(minX, i);
                    maxX = std::max(maxX, i);
                }
            }
        float width = maxX < 0 ? 0 : static_cast<float>(maxX - minX + 1) * cell;
        return {(0.5f - lowest) * d->size().y, width};
    }
};

TEST_F(MainGameLasers, EachRigDigsAndBlastsUnderItsMarkerAndGoesAfterItsTime) {
    const Rig rigs[] = {
        {"Laser Ring", 15, true, 1.2f, 18, true},
        {"Laser Focus", 12, true, 6, 14, false},
        {"Laser Burst", 12, false, 0.3f, 6, false},
    };
    // Between two rows of houses in the block east of the centre.
    const Vec3 target{25, 0, 19};
    for (int k = 0; k < 3; ++k) {
        const Rig& rig = rigs[k];
        SCOPED_TRACE(rig.name);
        if (k > 0) SetUp();
        const int entry = 2 + k;
        ASSERT_EQ(catalogue->bombs[static_cast<size_t>(entry)].bombName, rig.name);
        int stock = catalogue->bombs[static_cast<size_t>(entry)].stock;
        struct Was {
            Ref<GameObject> go;
            bool kinematic;
        };
        std::vector<Was> parts;
        for (GameObject* g : world->FindGameObjectsWithTag("Collapsable"))
            if (auto* rb = g->GetComponent<Rigidbody>(); rb && (g->transform.position() - target).Magnitude() < 20)
                parts.push_back({Ref<GameObject>(g), rb->isKinematic});
        ASSERT_GT(parts.size(), 20u);

        Choose(entry);
        TapGround(target);
        ASSERT_NE(controller->marker(), nullptr);
        Click("Canvas/Drop Button");
        double spawned = world->time.time;
        EXPECT_EQ(catalogue->bombs[static_cast<size_t>(entry)].stock, stock - 1);
        Ref<GameObject> root = world->Find(rig.name);
        ASSERT_TRUE(root);
        EXPECT_NEAR(root->transform.position().y, 50, 0.5f) << "spawned above the marker";
        auto* hum = root->GetComponent<AudioSource>();
        ASSERT_NE(hum, nullptr);
        EXPECT_TRUE(hum->isPlaying() && hum->loop && hum->spatialBlend == 1) << "the rig hums";

        Run(4);
        // The beams glow down to the ground and burn or strike it.
        int beams = 0, sparking = 0;
        for (LineRenderer* line : root->GetComponentsInChildren<LineRenderer>()) {
            GameObject* beam = line->gameObject();
            bool isBeam = rig.burning ? beam->GetComponent<EGA_Laser>() != nullptr : beam->GetComponent<BulletLaser>() != nullptr;
            if (!isBeam) continue;
            ++beams;
            EXPECT_TRUE(line->enabled()) << beam->name;
            EXPECT_TRUE(beam->CompareTag("Laser")) << "sets off trigger explosions";
            EXPECT_LT(line->GetPosition(1).y, 8) << "the beam reaches the ground or a house on it";
            EXPECT_EQ(line->sharedMaterial()->shader, "Additive");
            if (rig.burning) {
                Vec2 scale = line->material()->GetTextureScale("_MainTex");
                float length = Vec3::Distance(line->GetPosition(0), line->GetPosition(1));
                EXPECT_NEAR(scale.x, length * beam->GetComponent<EGA_Laser>()->MainTextureLength, length * 0.1f);
                Ref<GameObject> hit = beam->GetComponent<EGA_Laser>()->HitEffect;
                if (hit && hit->GetComponentInChildren<ParticleSystem>()->isPlaying()) ++sparking;
            }
        }
        EXPECT_GE(beams, 4);
        if (rig.burning) {
            EXPECT_EQ(sparking, beams) << "every beam throws sparks where it lands";
        }
        auto [depth, width] = Trench(target, 20);
        EXPECT_GE(depth, rig.minDepth);
        EXPECT_GE(width, rig.minWidth);
        if (rig.ring) {
            EXPECT_LT(Trench(target, 1).first, 0.05f) << "the middle of the ring is left standing";
        }
        int blasted = 0;
        for (const Was& w : parts)
            if (!w.go || (w.kinematic && !w.go->GetComponent<Rigidbody>()->isKinematic)) ++blasted;
        EXPECT_GE(blasted, 5) << "house parts under the sweep are blasted loose";

        // Gone after its active time, with everything it carried.
        ASSERT_TRUE(RunUntil([&] { return !root; }, rig.activeDuration));
        EXPECT_NEAR(world->time.time - spawned, rig.activeDuration, 2 * DT);
        EXPECT_EQ(world->FindObjectOfType<EGA_Laser>(), nullptr);
        EXPECT_EQ(world->FindObjectOfType<BulletLaser>(), nullptr);
        auto [depthAfter, widthAfter] = Trench(target, 20);
        EXPECT_GE(depthAfter, depth) << "the trench stays";
    }
}

}  // namespace
}  // namespace ct::test
