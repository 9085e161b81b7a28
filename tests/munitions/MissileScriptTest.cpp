// The impact missile under real Bullet: ground craters and scorch on a real terrain, the
// collapse of "Collapsable" parts around a hit, cars, sounds, the explosion effect's lifetime and
// the munition's own lifetime.
#include "MunitionsFixture.h"
#include "game/munitions/MissileScript.h"
#include "game/world/CarExplodable.h"
#include "game/world/MeshDeformer.h"
#include "game/world/TerrainDeformer.h"
#include "platform/render.h"
#include "platform/terrain.h"

namespace ct::test {
namespace {

class MissileScriptTest : public MunitionsTest {
protected:
    // A 65 × 65 terrain over 65 units (one sample per unit) with its corner at the origin; the
    // deformer's start-up flattens it to half its 10-unit height, so the ground is at y = 5.
    void MakeGround() {
        GameObject* go = world->CreateGameObject("Terrain");
        go->SetTag("Ground");
        // The object stays inactive while it is being filled in, so start-up runs with the final
        // resolution, size and layers. The settings object below is handled the same way, because
        // its deformer needs the terrain at start-up.
        go->SetActive(false);
        terrain = go->AddComponent<Terrain>();
        terrain->resolution = 65;
        terrain->size = {65, 10, 65};
        terrain->alphamapResolution = 65;
        // Two layers are needed: the tests read the scorch from the layer at index 1.
        terrain->layers.resize(2);
        go->AddComponent<TerrainCollider>();
        go->SetActive(true);
        GameObject* settings = world->CreateGameObject("Settings");
        settings->SetTag("pengaturan");
        settings->SetActive(false);
        settings->AddComponent<TerrainDeformer>()->terrain = terrain;
        settings->SetActive(true);
    }

    // The munition template: a falling ball tagged "Missile" with an explosion effect.
    Template MissileTemplate(const std::function<void(MissileScript*)>& tune = {}) {
        Template fx = MakeTemplate("Explosion");
        return MakeTemplate("Missile", [&](GameObject* go) {
            go->SetTag("Missile");
            go->AddComponent<SphereCollider>()->radius = 0.3f;
            go->AddComponent<Rigidbody>();
            auto* m = go->AddComponent<MissileScript>();
            m->explosionPrefab = fx;
            // Runs last, so a test can override whatever was set above it.
            if (tune) tune(m);
        });
    }
    // Spawns a missile and steps until it has hit something and gone; the time of the impact.
    double DropUntilImpact(const Template& t, Vec3 from, float maxSeconds = 5) {
        Ref<GameObject> m = world->Instantiate(t, from, Quat::Identity());
        missileObject = m;
        EXPECT_TRUE(RunUntil([&] { return !m; }, maxSeconds));
        return world->time.time;
    }

    Terrain* terrain = nullptr;
    Ref<GameObject> missileObject;
};

TEST_F(MissileScriptTest, GroundHitDigsTheCraterScorchesAndExplodes) {
    MakeGround();
    // The heights and layer weights are read straight from this data, before and after the hit.
    TerrainData* data = terrain->data();
    auto ground = Beep("ground", 0.5f);
    auto flying = Beep("flying", 3);
    Template t = MissileTemplate([&](MissileScript* m) {
        m->groundHitSound = ground;
        m->missileFlyingSound = flying;
    });
    Ref<GameObject> m = world->Instantiate(t, {32.5f, 12, 40.5f}, Quat::Identity());
    // Logged during Instantiate, before any step has run, so the deformer is found at start-up and
    // not at the impact.
    EXPECT_TRUE(world->log.Contains("TerrainDeformer otomatis ter-assign dari tag 'pengaturan'", LogLevel::Info));
    AudioSource* engine = m->GetComponent<AudioSource>();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(engine->clip, flying);
    EXPECT_FALSE(engine->loop);
    EXPECT_EQ(engine->spatialBlend, 0);
    EXPECT_EQ(engine->minDistance, 5);
    EXPECT_EQ(engine->maxDistance, 100);
    // Heights are stored as a share of the terrain's height of 10, so 0.5 means the ground at y =
    // 5.
    float before = data->GetHeight(32, 40);
    EXPECT_FLOAT_EQ(before, 0.5f);

    ASSERT_TRUE(RunUntil([&] { return !m; }, 5));
    double impact = world->time.time;
    // The depth is in the same share: 0.5 becomes 0.48, which is a hole of 0.2 units.
    EXPECT_NEAR(data->GetHeight(32, 40), before - 0.02f, 1e-4);
    EXPECT_GT(data->GetAlphamaps(32, 40, 1, 1).at(0, 0, 1), 0.5f);  // the scorch layer
    EXPECT_EQ(data->GetAlphamaps(10, 10, 1, 1).at(0, 0, 1), 0);     // far away: untouched
    EXPECT_TRUE(world->log.Contains("kena terrain", LogLevel::Info));
    EXPECT_TRUE(world->log.Contains("Crater dibuat size=5, depth=0.02", LogLevel::Info));

    // The impact sound: its own two-dimensional source, loud, gone after the clip.
    GameObject* shot = world->Find("OneShotAudio");
    ASSERT_NE(shot, nullptr);
    auto* src = shot->GetComponent<AudioSource>();
    EXPECT_EQ(src->clip, ground);
    EXPECT_EQ(src->volume, 2);
    EXPECT_EQ(src->spatialBlend, 0);
    EXPECT_EQ(src->minDistance, 1);
    EXPECT_EQ(src->maxDistance, 100);
    EXPECT_TRUE(src->isPlaying());

    // The explosion effect is removed 2 s after the impact, whatever it holds.
    Ref<GameObject> fx = world->Find("Explosion");
    ASSERT_TRUE(fx);
    // The missile's radius of 0.3 on ground at y = 5 puts its centre, where the effect appears, at
    // about 5.3.
    EXPECT_NEAR(fx->transform.position().y, 5.3f, 0.3f);
    EXPECT_EQ(fx->transform.rotation(), Quat::Identity());
    // Just longer than the 0.5 s clip, after which the sound's object must be gone while the
    // effect is still due to live on.
    Run(0.55f);
    EXPECT_FALSE(world->Find("OneShotAudio"));
    ASSERT_TRUE(RunUntil([&] { return !fx; }, 3));
    // The two frames of slack allow for the impact and the removal both being noticed at the end
    // of a step.
    EXPECT_NEAR(world->time.time - impact, 2, 2 * DT);
}

TEST_F(MissileScriptTest, SetUpFindsTheTerrainOrSaysWhyNot) {
    struct Case {
        const char* what;
        bool settings;
        bool deformer;
        LogLevel level;
        const char* message;
    };
    const Case cases[] = {
        {"settings with deformer", true, true, LogLevel::Info, "TerrainDeformer otomatis ter-assign dari tag 'pengaturan'"},
        {"settings without deformer", true, false, LogLevel::Warning,
         "GameObject dengan tag 'pengaturan' tidak punya komponen TerrainDeformer!"},
        {"no settings", false, false, LogLevel::Warning, "Tidak ditemukan GameObject dengan tag 'pengaturan'."},
    };
    Template t = MissileTemplate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->log.Clear();
        GameObject* settings = c.settings ? world->CreateGameObject("Settings") : nullptr;
        if (settings) {
            settings->SetTag("pengaturan");
            if (c.deformer) settings->AddComponent<TerrainDeformer>();
        }
        // High above an empty scene, so nothing is hit and the messages come from start-up alone.
        GameObject* m = world->Instantiate(t, {0, 50, 0}, Quat::Identity());
        EXPECT_TRUE(world->log.Contains(c.message, c.level));
        // The reference must be set exactly when the tagged object has the component; in the other
        // two rows the missile has to carry on without one.
        EXPECT_EQ(m->GetComponent<MissileScript>()->terrainDeformer != nullptr, c.deformer);
        world->Destroy(m);
        if (settings) world->Destroy(settings);
        // The step clears the old settings object; otherwise the next row's search by tag could
        // still find it.
        world->Step(DT);
    }
}

TEST_F(MissileScriptTest, GroundHitWithoutTerrainComponentOnlyExplodes) {
    // The floor has the ground tag but no terrain behind it. The tag alone must not lead the
    // missile into the crater code.
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, "Ground");
    DropUntilImpact(MissileTemplate(), {0, 3, 0});
    EXPECT_FALSE(world->log.Contains("kena terrain"));
    EXPECT_TRUE(world->Find("Explosion"));
}

TEST_F(MissileScriptTest, OtherTagsGetOnlyTheExplosionAndTheMissileIsGone) {
    for (const char* tag : {"Enemy", "Natural", "Untagged", "rumah"}) {
        SCOPED_TRACE(tag);
        world->log.Clear();
        // Built anew in every pass, because the clean-up at the end of the loop destroys the whole
        // scene.
        MakeGround();
        // The box stands on the ground at y = 5 and reaches up to 7, so the missile from above
        // meets it before the terrain.
        Ref<GameObject> target = Box("Target", {30, 6, 30}, {4, 2, 4}, tag);
        DropUntilImpact(MissileTemplate(), {30, 10, 30});
        EXPECT_TRUE(target);
        EXPECT_FALSE(world->log.Contains("kena terrain"));
        EXPECT_FALSE(world->log.Contains("Mesh collapsable"));
        EXPECT_EQ(Count("Explosion"), 1);
        for (GameObject* go : world->AllGameObjects()) world->Destroy(go);
        world->Step(DT);
    }
}

TEST_F(MissileScriptTest, CollapsableHitReleasesEveryPartWithinReach) {
    // Parts of a house standing on a static floor. The missile lands on the roof at (0, 2, 0).
    Box("Floor", {0, -0.5f, 0}, {60, 1, 60}, "Ground");
    // Makes one house part. With body set, it gets a kinematic body that hangs still until the
    // blast frees it; without, it is a bare collider that the missile has to move itself.
    auto part = [&](const char* name, Vec3 pos, bool body, const char* tag = "Collapsable") {
        GameObject* go = Box(name, pos, {1.8f, 1.8f, 1.8f}, tag);
        if (body) {
            auto* rb = go->AddComponent<Rigidbody>();
            rb->isKinematic = true;
            rb->useGravity = false;
        }
        return Ref<GameObject>(go);
    };
    Ref<GameObject> roof = part("Roof", {0, 1, 0}, false);
    Ref<GameObject> wallBody = part("WallBody", {3, 1, 0}, true);
    Ref<GameObject> wallLoose = part("WallLoose", {-3, 1, 0}, false);
    // Twelve units out, beyond the blast radius of 5, so it has to keep its kinematic body.
    Ref<GameObject> farBody = part("FarBody", {12, 1, 0}, true);
    // Well within reach but without the tag, so the blast must pass it over.
    Ref<GameObject> fence = part("Fence", {0, 1, 3}, true, "Untagged");
    GameObject* dentedObject = world->CreateGameObject("Dented");
    dentedObject->SetTag("Collapsable");
    dentedObject->transform.SetPosition({0, 1, -3});
    dentedObject->AddComponent<MeshFilter>()->SetMesh(Mesh::Cube({1.8f, 1.8f, 1.8f}));
    auto* deformer = dentedObject->AddComponent<MeshDeformer>();
    Ref<GameObject> dented = dentedObject;
    world->Step(DT);
    std::vector<Vec3> original = deformer->displacedVertices;
    Vec3 loose0 = wallLoose->transform.position();

    Ref<GameObject> m = world->Instantiate(MissileTemplate(), {0, 4, 0}, Quat::Identity());
    Vec3 centre{};
    double impact = 0;
    // Stepped by hand instead of with DropUntilImpact, because the missile's position just before
    // it vanishes is needed below.
    for (int i = 0; i < 300 && m; ++i) {
        centre = m->transform.position();
        world->Step(DT);
        impact = world->time.time;
    }
    ASSERT_FALSE(m);

    auto* rb = wallBody->GetComponent<Rigidbody>();
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_TRUE(rb->useGravity);
    EXPECT_TRUE(farBody->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(fence->GetComponent<Rigidbody>()->isKinematic);

    // The loose wall jumped half a unit straight away from the munition.
    Vec3 moved = wallLoose->transform.position() - loose0;
    EXPECT_NEAR(moved.Magnitude(), 0.5f, 1e-3);
    // The centre was noted one frame before the impact, so the direction is compared loosely: 0.98
    // allows about 11 degrees.
    EXPECT_GT(Vec3::Dot(moved.Normalized(), (loose0 - centre).Normalized()), 0.98f);

    // Dented around the munition's contact point on the roof, so its top face sank.
    EXPECT_NE(deformer->displacedVertices, original);
    EXPECT_TRUE(world->log.Contains("Mesh collapsable terdeformasi | radius=5, depth=0.5", LogLevel::Info));

    Run(0.5f);
    // The wall started at x = 3, on the far side from the hit, so a growing x means that it moves
    // away from the blast.
    EXPECT_GT(wallBody->transform.position().x, 3.05f);  // thrown outward by the blast

    // Body-less parts go after 2 s, freed bodies after 10 s; the rest stays.
    ASSERT_TRUE(RunUntil([&] { return !roof; }, 3));
    // The roof was hit directly but has no body, so it goes after 2 s like the other parts without
    // one.
    EXPECT_NEAR(world->time.time - impact, 2, 2 * DT);
    EXPECT_FALSE(wallLoose);
    EXPECT_FALSE(dented);
    EXPECT_TRUE(wallBody);
    // About 2 s have passed since the impact, so a limit of 9 s reaches safely past the 10 s mark.
    ASSERT_TRUE(RunUntil([&] { return !wallBody; }, 9));
    EXPECT_NEAR(world->time.time - impact, 10, 2 * DT);
    EXPECT_TRUE(farBody);
    EXPECT_TRUE(fence);
}

TEST_F(MissileScriptTest, PartAtTheCentreIsRemovedButNotMovedAndDentsFollowTheContactPoint) {
    // The contact is handed to the hook directly, so the centre is known exactly; the sphere
    // search and the removals are the real ones.
    GameObject* missile = world->CreateGameObject("Missile");
    missile->transform.SetPosition({0, 2, 0});
    // The missile gets neither body nor collider, so it stays put and real physics adds no second
    // contact.
    auto* script = missile->AddComponent<MissileScript>();
    // Sits exactly on the missile, where there is no direction to push in. The part must stay
    // where it is and still be scheduled for removal.
    GameObject* hit = Box("Hit", {0, 2, 0}, {0.5f, 0.5f, 0.5f}, "Collapsable");
    hit->GetComponent<BoxCollider>()->isTrigger = true;
    std::vector<MeshDeformer*> plates;
    for (float x : {-3.0f, 3.0f}) {
        GameObject* go = world->CreateGameObject("Plate");
        go->SetTag("Collapsable");
        go->transform.SetPosition({x, 0, 0});
        go->AddComponent<MeshFilter>()->SetMesh(Mesh::Plane(4, 4));
        plates.push_back(go->AddComponent<MeshDeformer>());
    }
    world->Step(DT);

    Collision c;
    c.collider = hit->GetComponent<BoxCollider>();
    c.gameObject = hit;
    c.transform = &hit->transform;
    // The contact lies away from the missile's own position, so dents centred on the missile
    // instead of the contact would be noticed.
    Vec3 contact{-3, 0, 1};
    c.contacts.push_back(ContactPoint{contact, {0, 1, 0}, 0, nullptr, c.collider});
    // Calls the collision hook directly, as physics would after a hit.
    script->OnCollisionEnter(c);
    EXPECT_EQ(hit->transform.position(), Vec3(0, 2, 0));
    for (MeshDeformer* d : plates) {
        // The deepest dent of each plate is at the vertex nearest the contact point.
        Vec3 local = d->transform().InverseTransformPoint(contact);
        size_t deepest = 0, nearest = 0;
        for (size_t i = 0; i < d->displacedVertices.size(); ++i) {
            float drop = d->originalVertices[i].y - d->displacedVertices[i].y;
            // Both searches use a strict comparison and keep the first index on a tie, so equally
            // deep and equally near vertices give the same answer.
            if (drop > d->originalVertices[deepest].y - d->displacedVertices[deepest].y) deepest = i;
            if (Vec3::Distance(d->originalVertices[i], local) < Vec3::Distance(d->originalVertices[nearest], local))
                nearest = i;
        }
        EXPECT_EQ(deepest, nearest);
    }
    Ref<GameObject> hitRef = hit;
    // Stops at 1.9 s, just before the removal at 2 s, and the next 0.2 s pass it.
    Run(1.9f);
    EXPECT_TRUE(hitRef);
    Run(0.2f);
    EXPECT_FALSE(hitRef);
}

TEST_F(MissileScriptTest, CarIsExplodedFirstThenItsTagDecides) {
    MakeGround();
    // The car carries the ground tag and stands on the terrain, from y = 5 to 6.5. One hit
    // therefore has to take both paths: the car's explosion, then the crater.
    GameObject* car = Box("Car", {20, 5.75f, 20}, {2, 1.5f, 4}, "Ground");
    auto* ex = car->AddComponent<CarExplodable>();
    ex->explosionSound = Beep("boom", 0.3f);
    DropUntilImpact(MissileTemplate(), {20, 10, 20});
    EXPECT_TRUE(ex->hasExploded);
    // "bunyi" is the car's explosion sound, logged before the crater's first line.
    std::vector<std::string> lines;
    for (const LogEntry& e : world->log.Entries())
        if (e.text == "bunyi" || e.text == "kena terrain") lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"bunyi", "kena terrain"}));
    // The car is switched off a moment after the explosion and not removed, so the raw pointer can
    // still be read.
    Run(0.15f);
    EXPECT_FALSE(car->activeSelf());
}

TEST_F(MissileScriptTest, UntouchedMissileIsGoneAfterItsLifetimeWithoutExplosion) {
    Template t = MissileTemplate();
    // Changed on the prototype before copying, so the copy hangs in the air and the lifetime of 10
    // s is the one thing that can end it.
    t.Prototype()->GetComponent<Rigidbody>()->useGravity = false;
    Ref<GameObject> m = world->Instantiate(t, {0, 100, 0}, Quat::Identity());
    Run(9.9f);
    EXPECT_TRUE(m);
    Run(0.2f);
    EXPECT_FALSE(m);
    EXPECT_EQ(Count("Explosion"), 0);
}

TEST_F(MissileScriptTest, TrailStaysBehindAndTheImpactSoundOutlivesTheMissile) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, "Ground");
    auto clip = Beep("hit", 1);
    Template t = MakeTemplate("Missile", [&](GameObject* go) {
        go->SetTag("Missile");
        go->AddComponent<SphereCollider>()->radius = 0.3f;
        go->AddComponent<Rigidbody>();
        // Created as a child of the prototype, so each missile made from the template brings its
        // own trail.
        GameObject* trail = world->CreateGameObject("Trail", &go->transform);
        trail->transform.SetLocalPosition({0, 1, 0});
        auto* m = go->AddComponent<MissileScript>();
        m->particle_following = &trail->transform;
        m->groundHitSound = clip;
    });
    DropUntilImpact(t, {0, 3, 0});
    GameObject* trail = world->Find("Trail");
    ASSERT_NE(trail, nullptr);
    // The trail has to be detached before the missile goes, or it would be destroyed along with
    // its parent.
    EXPECT_EQ(trail->transform.parent(), nullptr);
    // The missile's centre rests 0.3 above the floor and the trail sits 1 above that, so detaching
    // must keep its world position.
    EXPECT_NEAR(trail->transform.position().y, 1.3f, 0.3f);
    Run(0.5f);
    ASSERT_NE(world->Find("OneShotAudio"), nullptr);
    EXPECT_TRUE(world->Find("OneShotAudio")->GetComponent<AudioSource>()->isPlaying());
    // This brings the wait to 1.1 s, just past the clip's length of 1 s.
    Run(0.6f);
    EXPECT_EQ(world->Find("OneShotAudio"), nullptr);
}

TEST_F(MissileScriptTest, KeptMunitionActsOnEveryNewContact) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, "Ground");
    Template t = MissileTemplate([](MissileScript* m) { m->destroyOnImpact = false; });
    Ref<GameObject> m = world->Instantiate(t, {0, 2, 0}, Quat::Identity());
    ASSERT_TRUE(RunUntil([&] { return Count("Explosion") == 1; }, 3));
    EXPECT_TRUE(m);
    m->transform.SetPosition({5, 2, 0});  // lifted off and dropped again: a new contact
    // Clears the speed left over from the first landing, so the missile falls from rest again.
    m->GetComponent<Rigidbody>()->velocity = {};
    // An effect lives for 2 s, so the second landing has to come soon enough for both to be
    // counted together.
    ASSERT_TRUE(RunUntil([&] { return Count("Explosion") == 2; }, 3));
    EXPECT_TRUE(m);
}

TEST_F(MissileScriptTest, SoundAtAPointWithoutClipMakesNothing) {
    auto* m = world->CreateGameObject("M")->AddComponent<MissileScript>();
    // Without a clip the call must return before it creates an object, or a silent one would be
    // left in the scene.
    m->PlayClipAtPointCustom(nullptr, {}, 1);
    EXPECT_EQ(world->Find("OneShotAudio"), nullptr);
}

}  // namespace
}  // namespace ct::test
