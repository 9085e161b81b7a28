// Mesh fracture into one-triangle fragments, the cheap cube break-up, and the debris budget that
// caps both (and freed parts) with the oldest piece going first.
#include "game/world/DebrisBudget.h"
#include "game/world/DebrisControls.h"
#include "game/world/MeshFracture.h"
#include "game/world/MeshFractureFake.h"
#include "physics/PhysicsFixture.h"
#include "platform/input.h"
#include "platform/render.h"

namespace ct::test {
namespace {

// Fixture whose helpers build an object that can be broken and later find its pieces by name. A
// test adds the fracture component itself, so the settings are in place before the first step, and
// then moves time on with Step and Run.
class MeshFractureTest : public PhysicsTest {
protected:
    // The corners average to (1, 1, 0), since (0 + 3 + 0) / 3 = 1 on both x and y. A centre away
    // from the origin shows whether a piece was really moved to it.
    std::shared_ptr<Mesh> Triangle() {
        auto m = std::make_shared<Mesh>();
        m->vertices = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
        m->triangles = {0, 1, 2};
        m->RecalculateNormals();
        return m;
    }
    // Each call makes its own material, so a piece can share this object's material only by having
    // taken it from here.
    GameObject* Breakable(const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 pos = {}) {
        GameObject* go = world->CreateGameObject(name);
        go->transform.SetPosition(pos);
        go->AddComponent<MeshFilter>()->SetMesh(std::move(mesh));
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
        return go;
    }
    // Leaves out objects already marked for destruction, so a removal counts before the world has
    // carried it out. The pointers are borrowed from the world and go stale once a later step
    // removes the objects.
    std::vector<GameObject*> Named(const std::string& name) {
        std::vector<GameObject*> r;
        for (GameObject* go : world->AllGameObjects())
            if (go->name == name && !go->IsDestroying()) r.push_back(go);
        return r;
    }
};

TEST_F(MeshFractureTest, FragmentSitsWhereItsTriangleWasWithCentredVertices) {
    GameObject* go = Breakable("Sign", Triangle());
    auto* f = go->AddComponent<MeshFracture>();
    f->hancurOtomatis = false;
    f->jumlahPecahan = 1;
    // The component needs one frame behind it; a request made earlier breaks nothing yet and only
    // sets the waiting time.
    world->Step(DT);
    f->PaksaHancur(0);
    auto frags = Named("MeshPecahan");
    ASSERT_EQ(frags.size(), 1u);
    GameObject* p = frags[0];
    EXPECT_LT(Vec3::Distance(p->transform.position(), {1, 1, 0}), 1e-5f);
    EXPECT_EQ(p->transform.localScale(), (Vec3{1, 1, 1}));
    const Mesh& m = *p->GetComponent<MeshFilter>()->sharedMesh;
    ASSERT_EQ(m.vertices.size(), 3u);
    // Each corner minus the centre (1, 1, 0): (3, 0, 0) becomes (2, -1, 0). Adding the piece's
    // position gives the old corner back, so the pieces start exactly where the surface was.
    Vec3 expect[3] = {{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}};
    for (int i = 0; i < 3; ++i) EXPECT_LT(Vec3::Distance(m.vertices[static_cast<size_t>(i)], expect[i]), 1e-5f) << i;
    EXPECT_EQ(m.triangles, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.normals.size(), 3u);
    auto* mc = p->GetComponent<MeshCollider>();
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(mc->convex);
    auto* rb = p->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FLOAT_EQ(rb->mass, 0.1f);
    EXPECT_FLOAT_EQ(rb->drag, 0.5f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.5f);
    // The broken object can still be read here because it is hidden first and removed only about a
    // second later.
    EXPECT_EQ(p->GetComponent<MeshRenderer>()->sharedMaterial(), go->GetComponent<MeshRenderer>()->sharedMaterial());
    EXPECT_FALSE(go->GetComponent<MeshRenderer>()->enabled()) << "the object is hidden";
}

TEST_F(MeshFractureTest, RotatedAndMovedObjectPlacesFragmentsInTheWorld) {
    GameObject* go = Breakable("Sign", Triangle(), {10, 0, 5});
    go->transform.SetRotation(Quat::Euler(0, 90, 0));
    auto* f = go->AddComponent<MeshFracture>();
    f->hancurOtomatis = false;
    f->jumlahPecahan = 1;
    world->Step(DT);
    f->PaksaHancur(0);
    GameObject* p = Named("MeshPecahan").at(0);
    // The expected place goes through the object's own transform, so the check does not depend on
    // which way a 90 degree turn runs.
    EXPECT_LT(Vec3::Distance(p->transform.position(), go->transform.TransformPoint({1, 1, 0})), 1e-4f);
    // Forward and up together fix the whole rotation; either one alone would miss a turn about its
    // own axis.
    EXPECT_LT(Vec3::Distance(p->transform.forward(), go->transform.forward()), 1e-4f);
    EXPECT_LT(Vec3::Distance(p->transform.up(), go->transform.up()), 1e-4f);
}

TEST_F(MeshFractureTest, FractureRequestsAndTheirTiming) {
    struct Case {
        const char* what;
        bool automatic;
        float force;       // argument of PaksaHancur after the first frame; < 0: no call
        double fracturedAt;  // seconds; < 0: never
        float waktuAfter;
    };
    const Case cases[] = {
        {"automatic after 3 s", true, -1, 3, 3},
        {"off and never asked", false, -1, -1, 3},
        {"forced with 0 keeps the time", false, 0, 0.1, 3},
        {"forced with 2 stores it", false, 2, 0.1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework has already called SetUp once and calls TearDown once more after the
        // loop, so both must bear being repeated. Pointers from one case must not be kept for the
        // next.
        SetUp();
        GameObject* go = Breakable("Tower", Mesh::Cube());
        auto* f = go->AddComponent<MeshFracture>();
        f->hancurOtomatis = c.automatic;
        // Turns false once the object is gone, which the raw pointer cannot tell.
        Ref<GameObject> ref(go);
        world->Step(DT);
        if (c.force >= 0) {
            // One step has already passed, so this run ends at 0.1 s.
            Run(0.1f - DT);
            f->PaksaHancur(c.force);
            EXPECT_TRUE(f->fractured());
            // jumlahPecahan is not set in this test, so five is its default.
            EXPECT_EQ(Named("MeshPecahan").size(), 5u);
            f->PaksaHancur(0);
            EXPECT_EQ(Named("MeshPecahan").size(), 5u) << "a second request does nothing";
        }
        // Only the automatic case, due at 3 s, gets in here; the forced ones were checked above.
        // The run covers 2.95 s on top of the first step, just short of 3 s, and the next 0.1 s
        // crosses it.
        if (c.fracturedAt > 0.5) {
            Run(static_cast<float>(c.fracturedAt) - 0.05f);
            EXPECT_FALSE(f->fractured());
            Run(0.1f);
            EXPECT_TRUE(f->fractured());
        }
        // Read before the object is removed, since the component goes with it.
        EXPECT_EQ(f->waktuHancur, c.waktuAfter);
        if (c.fracturedAt < 0) {
            // Ten seconds is well past the default delay of 3 s, so a break-up that ignored the
            // switch would show.
            Run(10);
            EXPECT_FALSE(f->fractured());
            EXPECT_TRUE(ref);
        } else {
            Run(1.1f);
            EXPECT_FALSE(ref) << "removed a second after the fracture";
        }
        TearDown();
    }
}

TEST_F(MeshFractureTest, ForcedBeforeTheFirstFrameWaitsTheNewTime) {
    GameObject* go = Breakable("Tower", Mesh::Cube());
    auto* f = go->AddComponent<MeshFracture>();
    // hancurOtomatis keeps its default, which is on, so the new time replaces the usual 3 s: still
    // whole at 1.45 s, broken by 1.55 s.
    f->PaksaHancur(1.5f);
    EXPECT_FALSE(f->fractured()) << "nothing to break before the first frame";
    Run(1.45f);
    EXPECT_FALSE(f->fractured());
    Run(0.1f);
    EXPECT_TRUE(f->fractured());
}

TEST_F(MeshFractureTest, TriangleCountsFragmentCountsAndTheirLifetime) {
    // One triangle, five fragments: the triangle repeats.
    GameObject* one = Breakable("One", Triangle());
    auto* f1 = one->AddComponent<MeshFracture>();
    f1->hancurOtomatis = false;
    // Longer than the second after which the broken object goes, so the two removals can be told
    // apart below.
    f1->waktuHapusPecahan = 2;
    // No triangles: no fragments, but hidden, the blast still pushes, and the object still goes.
    auto empty = std::make_shared<Mesh>();
    empty->vertices = {{0, 0, 0}, {1, 0, 0}};
    GameObject* none = Breakable("None", empty, {20, 0, 0});
    auto* f2 = none->AddComponent<MeshFracture>();
    f2->hancurOtomatis = false;
    // One unit along +x from the object without triangles, so a push away from it is a positive x
    // velocity.
    Rigidbody* nearby = DynamicBox({21, 0, 0}, {0.5f, 0.5f, 0.5f});
    nearby->useGravity = false;
    Ref<GameObject> noneRef(none);
    world->Step(DT);
    f1->PaksaHancur(0);
    f2->PaksaHancur(0);
    EXPECT_EQ(Named("MeshPecahan").size(), 5u);
    EXPECT_FALSE(none->GetComponent<MeshRenderer>()->enabled());
    world->Step(DT);
    EXPECT_GT(nearby->velocity.x, 0.1f) << "pushed away from the fracture";
    Run(1.05f);
    EXPECT_FALSE(noneRef);
    Run(1.0f);
    EXPECT_EQ(Named("MeshPecahan").size(), 0u) << "fragments live waktuHapusPecahan seconds";
}

TEST_F(MeshFractureTest, FragmentsTumbleAndComeToRestOnTheGround) {
    // Centred at -0.5 and 1 high, so the surface lies at y = 0, from which the height limits below
    // are measured.
    StaticBox({0, -0.5f, 0}, {40, 1, 40}, "Ground");
    // Three units high around y = 4, so its lowest edge is at 2.5 and a piece found under 1 must
    // have fallen.
    GameObject* go = Breakable("Billboard", Mesh::Cube({4, 3, 0.3f}), {0, 4, 0});
    auto* f = go->AddComponent<MeshFracture>();
    f->jumlahPecahan = 12;
    f->waktuHancur = 0.1f;
    // Must outlast the run: the pieces are 5.9 s old at the end, and the default lifetime of 5 s
    // would have removed them.
    f->waktuHapusPecahan = 10;
    f->kekuatanLedakan = 20;  // the game's signs and towers burst at a few metres a second
    Run(6);
    auto frags = Named("MeshPecahan");
    ASSERT_EQ(frags.size(), 12u);
    for (GameObject* p : frags) {
        EXPECT_GT(p->transform.position().y, -0.05f) << "not through the ground";
        EXPECT_LT(p->transform.position().y, 1.0f) << "fell";
        EXPECT_LT(p->GetComponent<Rigidbody>()->velocity.Magnitude(), 0.1f) << "at rest";
    }
}

TEST_F(MeshFractureTest, FragmentsOfAFootSunkInTheTerrainStartAboveIt) {
    Terrain* t = MakeTerrain(65, {64, 20, 64}, 0.25f);  // ground at 5
    // A tank standing with its foot 2 cm in the ground, as the town's models stand; the bottom
    // face's fragments would start with their middle under the surface.
    GameObject* go = Breakable("Tower", Mesh::Cube({4, 3, 4}), {30, 5 + 1.5f - 0.02f, 30});
    auto* f = go->AddComponent<MeshFracture>();
    // Five times the cube's twelve triangles, so that the bottom face has its share of the pieces.
    f->jumlahPecahan = 60;
    f->hancurOtomatis = false;
    world->Step(DT);
    f->HancurkanMesh();
    auto frags = Named("MeshPecahan");
    ASSERT_EQ(frags.size(), 60u);
    int lifted = 0;
    for (GameObject* p : frags) {
        Vec3 at = p->transform.position();
        EXPECT_GE(at.y, t->GetPosition().y + t->SampleHeight(at) + 0.049f);
        // Counts the pieces raised to 5 cm above the ground. The bottom face lies at 4.98, while
        // the side triangles have their centres near 5.98 and 6.98, so only bottom pieces can
        // match 5.05.
        lifted += std::fabs(at.y - 5.05f) < 1e-3f;
    }
    EXPECT_GT(lifted, 0) << "some came from the bottom face";
}

TEST_F(MeshFractureTest, FakeBreakUpThrowsSmallCubesThatGoAway) {
    GameObject* go = Breakable("Crate", Mesh::Cube(), {2, 5, 1});
    // Different on each axis, so the cubes' size of a fifth, (0.4, 0.2, 0.6), shows that every
    // axis is scaled by itself.
    go->transform.SetLocalScale({2, 1, 3});
    auto* fake = go->AddComponent<MeshFractureFake>();
    Ref<GameObject> ref(go);
    Run(2.9f);
    EXPECT_TRUE(ref);
    EXPECT_TRUE(Named("Cube").empty());
    // Read the cubes before the physics step moves them: in the frame of the break-up.
    std::vector<GameObject*> cubes;
    // Steps one frame at a time and stops in the frame the cubes appear; the limit of 20 keeps a
    // break-up that never comes from looping forever.
    for (int i = 0; i < 20 && cubes.empty(); ++i) {
        world->Step(DT);
        cubes = Named("Cube");
    }
    ASSERT_EQ(cubes.size(), 10u);
    EXPECT_FALSE(ref);
    for (GameObject* c : cubes) {
        EXPECT_LT(Vec3::Distance(c->transform.localScale(), {0.4f, 0.2f, 0.6f}), 1e-5f);
        EXPECT_NE(c->GetComponent<BoxCollider>(), nullptr);
        EXPECT_NE(c->GetComponent<Rigidbody>(), nullptr);
    }
    (void)fake;
    Run(4.8f);
    EXPECT_EQ(Named("Cube").size(), 10u);
    Run(0.3f);
    EXPECT_TRUE(Named("Cube").empty()) << "the cubes live 5 s like the fragments";
}

TEST_F(MeshFractureTest, FakeStartsWithinHalfAUnitAndWithoutRendererDoesNothing) {
    GameObject* go = Breakable("Crate", Mesh::Cube(), {0, 50, 0});
    auto* fake = go->AddComponent<MeshFractureFake>();
    fake->waktuHancur = 0.5f;
    fake->jumlahPecahan = 40;
    Physics::SetGravity(*world, {0, 0, 0});
    world->Step(DT);
    // Called directly, well before the 0.5 s delay is over, and with no step before the positions
    // are read, so these are the starting places.
    fake->Hancurkan();
    for (GameObject* c : Named("Cube")) EXPECT_LE(Vec3::Distance(c->transform.position(), {0, 50, 0}), 0.5f + 1e-4f);

    GameObject* bare = world->CreateGameObject("Bare");
    bare->AddComponent<MeshFractureFake>()->waktuHancur = 0.2f;
    Ref<GameObject> bareRef(bare);
    Run(1);
    EXPECT_TRUE(bareRef) << "no renderer: it stays";
}

TEST_F(MeshFractureTest, DebrisBudgetRemovesTheOldestPiecesFirst) {
    // A reference to the world's own budget, so the limit set here is the one the fractures below
    // run into.
    DebrisBudget& debris = DebrisBudget::Of(*world);
    EXPECT_EQ(debris.budget, 300);
    debris.budget = 12;
    std::vector<MeshFracture*> signs;
    for (int i = 0; i < 3; ++i) {
        // The signs stand 10 apart on x, so a piece's position tells which sign it came from.
        GameObject* go = Breakable("Sign " + std::to_string(i), Triangle(), {10.0f * static_cast<float>(i), 0, 0});
        auto* f = go->AddComponent<MeshFracture>();
        f->hancurOtomatis = false;
        signs.push_back(f);
    }
    world->Step(DT);
    signs[0]->PaksaHancur(0);
    signs[1]->PaksaHancur(0);
    EXPECT_EQ(debris.liveCount(), 10) << "below the budget nothing goes early";
    world->Step(DT);
    EXPECT_EQ(Named("MeshPecahan").size(), 10u);
    // Five more make 15 against a budget of 12, so three have to go.
    signs[2]->PaksaHancur(0);
    world->Step(DT);
    auto frags = Named("MeshPecahan");
    ASSERT_EQ(frags.size(), 12u);
    EXPECT_EQ(debris.liveCount(), 12);
    // The three oldest were the first sign's: two of its five remain, then all of the others.
    int nearFirst = 0;
    for (GameObject* p : frags)
        if (p->transform.position().x < 5) ++nearFirst;
    EXPECT_EQ(nearFirst, 2);
}

TEST_F(MeshFractureTest, BelowTheBudgetEveryLifetimeHolds) {
    GameObject* go = Breakable("Sign", Triangle());
    auto* f = go->AddComponent<MeshFracture>();
    f->hancurOtomatis = false;
    // Far below the default budget of 300, so only the lifetime of 5 s can remove these pieces.
    f->jumlahPecahan = 50;
    world->Step(DT);
    f->PaksaHancur(0);
    Run(4.9f);
    EXPECT_EQ(Named("MeshPecahan").size(), 50u);
    Run(0.2f);
    EXPECT_EQ(Named("MeshPecahan").size(), 0u);
    EXPECT_EQ(DebrisBudget::Of(*world).liveCount(), 0);
}

TEST_F(MeshFractureTest, ClearDebrisByKeyAndByScript) {
    GameObject* settings = world->CreateGameObject("Settings");
    settings->AddComponent<DebrisControls>();
    // Leaves five new pieces per call. The step before the request gives the component the frame
    // it needs first.
    auto breakOne = [&](const std::string& name) {
        GameObject* go = Breakable(name, Triangle());
        auto* f = go->AddComponent<MeshFracture>();
        f->hancurOtomatis = false;
        world->Step(DT);
        f->PaksaHancur(0);
        world->Step(DT);
    };
    breakOne("A");
    EXPECT_EQ(Named("MeshPecahan").size(), 5u);
    world->GetService<Input>().TapKey(Key::Backspace);
    world->Step(DT);
    world->Step(DT);
    EXPECT_TRUE(Named("MeshPecahan").empty());
    EXPECT_TRUE(world->log.Contains("Debris cleared: 5"));

    breakOne("B");
    ScriptEnv env{*world, "."};
    const ScriptAction* clear = ScriptActions::Get().Find("clear-debris");
    // An unknown action name gives a null pointer, and the assert ends the test before it is
    // called.
    ASSERT_NE(clear, nullptr);
    (*clear)(env, ScriptLine{1, 0, "clear-debris", {}});
    world->Step(DT);
    EXPECT_TRUE(Named("MeshPecahan").empty());
    EXPECT_EQ(DebrisBudget::Of(*world).liveCount(), 0);
}

}  // namespace
}  // namespace ct::test
