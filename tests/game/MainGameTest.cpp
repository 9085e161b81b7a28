// The real game scene, headless: the road of one bomb from a tap on the ground to the crater, the
// scorch, the released building parts, the emptied house, the counter and a burning car. Time only
// moves through World::Step.
#include "MainGameFixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "game/bombing/AirplaneBomber.h"
#include "game/bombing/BombDropController.h"
#include "game/bombing/BombUIManager.h"
#include "game/munitions/MissileExplosionTrigger.h"
#include "game/munitions/MissileScript.h"
#include "game/world/CarExplodable.h"
#include "game/world/CarPathFollower.h"
#include "game/world/MeshDeformer.h"
#include "game/world/ParentDestroyIfChildDestroyed.h"
#include "game/world/TerrainDeformer.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/terrain.h"
#include "platform/ui.h"

namespace ct::test {
namespace {

// Runs on the world as SetUp leaves it, three frames old. The counts are mostly lower bounds, so
// the town may grow without breaking them, and the lamp checks have to come before the long run at
// the end.
TEST_F(MainGame, SceneHoldsTheTownItsCatalogueAndItsControls) {
    auto houses = world->FindGameObjectsWithTag("rumah");
    EXPECT_GE(houses.size(), 30u);
    std::set<std::string> shapes;
    int withBody = 0;
    for (GameObject* h : houses) {
        EXPECT_NE(h->GetComponent<ParentDestroyIfChildDestroyed>(), nullptr) << h->name;
        int parts = 0;
        std::string shape;
        for (Transform* c : h->transform.children()) {
            GameObject* part = c->gameObject();
            // Children without the tag are skipped, so they count neither as parts nor towards the
            // shape.
            if (!part->CompareTag("Collapsable")) continue;
            ++parts;
            EXPECT_NE(part->GetComponent<Collider>(), nullptr) << h->name << "/" << part->name;
            EXPECT_NE(part->GetComponent<MeshDeformer>(), nullptr) << h->name << "/" << part->name;
            // A body is optional. Parts without one are legal and take another road in a blast:
            // they are shifted and soon removed instead of flying.
            if (auto* rb = part->GetComponent<Rigidbody>()) {
                ++withBody;
                // This resting state is what the house test below relies on: it calls a part with
                // a body released once both flags have flipped.
                EXPECT_TRUE(rb->isKinematic && !rb->useGravity) << "a loose part waits for a blast: " << part->name;
            }
            // Each part adds its mesh name and one comma, so the number of commas equals the
            // number of parts, and the string can be searched for a roof mesh.
            shape += part->GetComponent<MeshFilter>()->sharedMesh->name + ",";
        }
        EXPECT_GE(parts, 8) << h->name;
        // Panes and side walls vary within a shape; the roof and the storeys tell shapes apart.
        shapes.insert(std::to_string(parts > 20) + (shape.find("roof_gable") != std::string::npos ? "gable" : "flat") +
                      std::to_string(std::count(shape.begin(), shape.end(), ',') > 16));
    }
    // A key joins more than 20 parts, the roof kind and more than 16 parts. A gabled house of 18
    // parts gives "0gable1", a flat one of 24 gives "1flat1". Three different keys are enough.
    EXPECT_GE(shapes.size(), 3u) << "houses of several shapes";
    EXPECT_GT(withBody, 100);
    EXPECT_GE(world->FindGameObjectsWithTag("pohon").size(), 40u);
    auto cars = world->FindGameObjectsWithTag("car");
    EXPECT_GE(cars.size(), 8u);
    int driving = 0;
    for (GameObject* c : cars) {
        auto* ex = c->GetComponent<CarExplodable>();
        ASSERT_NE(ex, nullptr) << c->name;
        EXPECT_TRUE(ex->explosionEffect && ex->fireEffect) << c->name;
        EXPECT_NE(c->GetComponent<MissileExplosionTrigger>(), nullptr) << c->name;
        // A car without a follower is parked, and two tests below need such a car, so the
        // followers are counted here and not demanded of each car.
        if (auto* f = c->GetComponent<CarPathFollower>(); f && f->waypoints.size() >= 4) ++driving;
    }
    EXPECT_GE(driving, 8);
    // Lamps are switched off two seconds in; until then each carries its light.
    auto lamps = world->FindGameObjectsWithTag("lampu");
    EXPECT_GE(lamps.size(), 10u);
    for (GameObject* l : lamps) EXPECT_NE(l->GetComponent<Light>(), nullptr) << l->name;
    GameObject* settings = world->FindWithTag("pengaturan");
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings->GetComponent<TerrainDeformer>(), nullptr);
    // Fatal on purpose: entries 0 and 1 are indexed further down, and a shorter list would be read
    // past its end.
    ASSERT_GE(catalogue->bombs.size(), 5u) << "missile, air strike and the three laser rigs at least";
    for (const BombData& b : catalogue->bombs) {
        EXPECT_FALSE(b.bombName.empty());
        EXPECT_TRUE(b.icon && b.bombPrefab && b.button && b.iconImage && b.countText && b.watchAdsButton) << b.bombName;
    }
    EXPECT_FALSE(catalogue->bombs[0].usePlane);
    EXPECT_TRUE(catalogue->bombs[1].usePlane && catalogue->bombs[1].linkedPlane);
    // The text is compared whole, markup included. The total comes from the houses found above, so
    // adding a house to the scene needs no change here.
    EXPECT_EQ(CounterLine("Houses"), "House Destroyed <color=black>:</color> <color=green>0</color>/<color=red>" +
                                         std::to_string(houses.size()) + "</color>");
    // 2.1 s is 126 frames; with the three from SetUp the world is then about 2.15 s old, just past
    // the two seconds.
    Run(2.1f);
    EXPECT_TRUE(world->FindGameObjectsWithTag("lampu").empty()) << "the lamps go off after two seconds";
}

TEST_F(MainGame, PlaneDeliveredMissileCratersAndScorchesTheGroundBehindAHouse) {
    // A house and a point of grass behind it as the camera sees it.
    GameObject* house = world->FindByPath("Town/House 1");
    ASSERT_NE(house, nullptr);
    Ref<GameObject> houseRef(house);
    Vec3 cam = Camera::main(*world)->transform().position();
    Vec3 away = house->transform.position() - cam;
    // The height difference is dropped before normalising, so the 4.5 m are measured along the
    // ground. With the camera at (0, 30, -60) and the house at the origin, away becomes (0, 0, 60)
    // and the point lies at (0, 0, 4.5).
    away.y = 0;
    Vec3 behind = house->transform.position() + away.Normalized() * 4.5f;
    behind.y = 0;
    // The sphere is centred 1 m up with a radius of 1.2 m, so it covers from just under the ground
    // to 2.2 m above it. Other colliders may overlap it; a house part there would be caught by the
    // blast and spoil the last check.
    for (Collider* c : Physics::OverlapSphere(*world, behind + Vec3{0, 1, 0}, 1.2f))
        ASSERT_FALSE(c->CompareTag("Collapsable")) << "the point behind the house must be open ground: " << c->gameObject()->name;
    Vec3 screen = Camera::main(*world)->WorldToScreenPoint(behind);
    Ray ray = Camera::main(*world)->ScreenPointToRay(screen);
    bool crossesHouse = false;
    // All hits along the ray are looked at, not just the nearest, and a hit on any child of the
    // house counts. Without a crossing, the marker check below would pass even if taps stopped at
    // houses.
    for (const RaycastHit& h : Physics::RaycastAll(*world, ray, 1000))
        if (h.collider->gameObject()->transform.IsChildOf(&house->transform)) crossesHouse = true;
    ASSERT_TRUE(crossesHouse) << "the tap's ray passes the house before it reaches the ground";

    TapGround(behind);
    GameObject* marker = controller->marker();
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR(marker->transform.position().x, behind.x, 0.05f);
    EXPECT_NEAR(marker->transform.position().z, behind.z, 0.05f);
    EXPECT_NEAR(marker->transform.position().y, 0, 0.02f) << "on the ground, not on the house";

    // The bomb is chosen after the tap here, so the marker has to outlast the clicks through the
    // popup for the drop to work.
    Choose(1);
    ASSERT_EQ(catalogue->GetSelectedBomb(), &catalogue->bombs[1]);
    int stock = catalogue->bombs[1].stock;
    const int R = terrain->data()->heightmapResolution();
    // The window of 3 x 3 samples starts one sample before the marker's in both directions, which
    // puts that sample in the middle. It is read before the drop because the crater is judged by
    // the change in height.
    auto [cx, cz] = Sample(behind, R, R);
    HeightGrid before = terrain->data()->GetHeights(cx - 1, cz - 1, 3, 3);

    Click("Canvas/Drop Button");
    EXPECT_EQ(controller->marker(), nullptr);
    EXPECT_EQ(catalogue->bombs[1].stock, stock - 1);
    // The number on the bomb button must follow the stock of the chosen entry, not just the
    // catalogue's own data.
    EXPECT_EQ(MainCount(), stock - 1);
    AirplaneBomber* plane = world->FindObjectOfType<AirplaneBomber>();
    ASSERT_NE(plane, nullptr);
    Vec3 p = plane->transform().position();
    // The point is lifted to the plane's height before subtracting, so only the horizontal
    // distance remains. A plane at (100, 20, 0) over a target at the origin gives 100, inside the
    // 80 to 120 band.
    Vec3 flat = p - Vec3{behind.x, p.y, behind.z};
    EXPECT_GE(flat.Magnitude(), 80 - 0.5f);
    EXPECT_LE(flat.Magnitude(), 120 + 0.5f);
    EXPECT_NEAR(p.y, 20, 1e-3f);

    Ref<AirplaneBomber> planeRef(plane);
    ASSERT_TRUE(RunUntil([&] { return (planeRef->transform().position() - planeRef->dropPoint()).Magnitude() < 2; }, 6));
    double reached = world->time.time;
    GameObject* missile = nullptr;
    // The lambda leaves the missile it found in a raw pointer. RunUntil returns without another
    // step once the condition holds, so the pointer is still good for the checks that follow,
    // until missileRef takes over.
    ASSERT_TRUE(RunUntil(
        [&] {
            auto m = world->FindGameObjectsWithTag("Missile");
            missile = m.empty() ? nullptr : m[0];
            return missile != nullptr;
        },
        1));
    // Both moments are seen only at frame ends, hence the slack of two and a half frames, about
    // 0.04 s.
    EXPECT_NEAR(world->time.time - reached, 0.5, 2.5 * DT) << "released half a second after the plane arrives";
    EXPECT_NEAR(missile->transform.forward().y, -1, 1e-3f) << "facing down";
    EXPECT_NEAR(missile->transform.position().x, behind.x, 0.05f);
    EXPECT_NEAR(missile->transform.position().z, behind.z, 0.05f);
    MissileScript* ms = missile->GetComponent<MissileScript>();
    ASSERT_NE(ms, nullptr);
    // Depth and size are copied now, because the component goes with the missile and both are
    // needed after the impact.
    const float depth = ms->craterDepth;
    const float size = ms->craterSize;

    Ref<GameObject> missileRef(missile);
    ASSERT_TRUE(RunUntil([&] { return !missileRef; }, 4)) << "the missile hits the ground";
    EXPECT_TRUE(world->log.Contains("kena terrain"));
    // The impact sample is lowered by the full depth; the contact point may sit one sample off
    // the marker's, so the deepest change near it is the one that counts.
    HeightGrid after = terrain->data()->GetHeights(cx - 1, cz - 1, 3, 3);
    // Starting from zero keeps only lowered samples. A sample going from 0.5 to 0.49 gives -0.01,
    // which matches a craterDepth of 0.01: the depth is in the units of the height grid, not in
    // metres.
    float deepest = 0;
    for (size_t i = 0; i < after.values.size(); ++i) deepest = std::min(deepest, after.values[i] - before.values[i]);
    EXPECT_NEAR(deepest, -depth, 1e-5f);
    // The scorch: the painted layer alone at the impact sample, fading out towards the rim.
    const TerrainData* d = terrain->data();
    // The alpha map has its own resolution, so the point is sampled anew instead of reusing cx and
    // cz.
    auto [ax, az] = Sample(behind, d->alphamapWidth(), d->alphamapHeight());
    AlphaGrid a = d->GetAlphamaps(ax - 1, az - 1, 3, 3);
    float scorch = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) scorch = std::max(scorch, a.at(r, c, 1));
    EXPECT_NEAR(scorch, 1, 1e-4f);
    // Turns the crater size from metres into alpha map samples. A size of 10 on a terrain 200 wide
    // with 512 samples gives 25.6, cut to 25; the probe then sits 27 samples from the centre,
    // where layer 0 must have full weight.
    int rimSamples = static_cast<int>(size / d->size().x * static_cast<float>(d->alphamapWidth()));
    AlphaGrid outside = d->GetAlphamaps(ax + rimSamples + 2, az, 1, 1);
    EXPECT_FLOAT_EQ(outside.at(0, 0, 0), 1) << "grass beyond the scorch's rim";
    // No house part was near: the house still stands.
    Run(6);
    EXPECT_TRUE(houseRef && houseRef->activeInHierarchy());
}

// Follows one blast by world time counted from the impact. Parts are sorted by their distance from
// the blast, then each group is checked just before and just after the moment it should go.
TEST_F(MainGame, DirectMissileOnAHouseReleasesItsPartsAndTheHouseGoes) {
    GameObject* house = world->FindByPath("Town/House 2");
    ASSERT_NE(house, nullptr);
    Ref<GameObject> houseRef(house);
    TapGround(house->transform.position());
    ASSERT_NE(controller->marker(), nullptr);
    EXPECT_NEAR(controller->marker()->transform.position().y, 0, 0.02f) << "the farthest ground hit is under the house";
    ASSERT_FALSE(catalogue->bombs[0].usePlane);
    // Choose is not called: the first entry is already selected when the scene starts.
    ASSERT_EQ(catalogue->GetSelectedBomb(), &catalogue->bombs[0]);
    int stock = catalogue->bombs[0].stock;

    // Every part of the town as it stands, to tell what the blast released.
    struct Was {
        // A Ref turns false once its object is destroyed, which is how the later checks tell a
        // part that has gone; a raw pointer would dangle.
        Ref<GameObject> go;
        Vec3 position;
        bool body;
    };
    // Taken before the drop, since position is the only evidence of a blast on a part without a
    // body.
    std::vector<Was> parts;
    for (GameObject* g : world->FindGameObjectsWithTag("Collapsable"))
        parts.push_back({Ref<GameObject>(g), g->transform.position(), g->GetComponent<Rigidbody>() != nullptr});

    Click("Canvas/Drop Button");
    EXPECT_EQ(catalogue->bombs[0].stock, stock - 1);
    EXPECT_EQ(MainCount(), stock - 1);
    auto spawned = world->FindGameObjectsWithTag("Missile");
    ASSERT_EQ(spawned.size(), 1u);
    Ref<GameObject> missile(spawned[0]);
    EXPECT_NEAR(missile->transform.position().y, 50, 0.5f) << "a direct drop starts above the marker";
    MissileScript* ms = missile->GetComponent<MissileScript>();
    const float reach = static_cast<float>(ms->jangkauan);
    Vec3 last = missile->transform.position();
    // The condition is tried before each step, so last keeps the position from the final frame in
    // which the missile still existed.
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!missile) return true;
            last = missile->transform.position();
            return false;
        },
        6));
    // Read before the extra step, so the waits below count from the frame in which the missile was
    // found gone.
    double impact = world->time.time;
    EXPECT_FALSE(world->log.Contains("kena terrain")) << "it hit the house, not the ground";
    world->Step(DT);

    // Parts near the blast centre are released; parts well outside it are untouched. The centre
    // is where the missile was when it touched, within one physics step of the last position seen.
    std::vector<Was> flying, dropped;
    for (const Was& w : parts) {
        ASSERT_TRUE(w.go) << "nothing goes at once";
        Collider* c = w.go->GetComponent<Collider>();
        // Measured to the nearest point of the collider, not to the part's origin: a long wall
        // counts as near when one end of it is.
        float d = (c->ClosestPoint(last) - last).Magnitude();
        Rigidbody* rb = w.go->GetComponent<Rigidbody>();
        // A part without a body can show its release only by moving. Such parts are shifted by 0.5
        // m, so 0.4 m tells a shift from standing still.
        bool released = w.body ? !rb->isKinematic && rb->useGravity : (w.go->transform.position() - w.position).Magnitude() > 0.4f;
        // Parts within 0.8 m of the reach on either side are not judged, since the blast centre is
        // known only roughly. With a reach of 5, parts nearer than 4.2 must be released and parts
        // beyond 5.8 must not.
        if (d < reach - 0.8f) {
            EXPECT_TRUE(released) << w.go->name << " at " << d;
            (w.body ? flying : dropped).push_back(w);
        } else if (d > reach + 0.8f) {
            EXPECT_FALSE(released) << w.go->name << " at " << d;
        }
    }
    // Guards against empty groups, with which the loops below would pass without checking
    // anything. The house's own end also hangs on a dropped part.
    ASSERT_GE(flying.size() + dropped.size(), 8u);
    ASSERT_FALSE(dropped.empty());
    for (const Was& w : dropped) EXPECT_NEAR((w.go->transform.position() - w.position).Magnitude(), 0.5f, 0.01f) << w.go->name;
    // A lower bound, because parts in the unjudged band may log the same line.
    EXPECT_GE(world->log.Count("Mesh collapsable terdeformasi | radius=5, depth=0.5"), static_cast<int>(flying.size() + dropped.size()));

    Run(1);
    int moved = 0;
    for (const Was& w : flying)
        if (w.go && (w.go->transform.position() - w.position).Magnitude() > 1) ++moved;
    // The multiplication comes first, then the division rounds down: of 10 flying parts at least 7
    // must have moved. A part already gone does not count as moved.
    EXPECT_GE(moved, static_cast<int>(flying.size()) * 3 / 4) << "released bodies fly";

    // Body-less parts go after 2 s, which is the house's first lost child: it goes 5 s later.
    RunUntil([&] { return world->time.time >= impact + 1.95; }, 2);
    for (const Was& w : dropped) EXPECT_TRUE(w.go) << "body-less parts stay until 2 s";
    // Waiting for a moment counted from the impact, rather than running a fixed time, keeps frame
    // rounding from adding up over the stages.
    RunUntil([&] { return world->time.time >= impact + 2.05; }, 1);
    for (const Was& w : dropped) EXPECT_FALSE(w.go) << "body-less parts are gone after 2 s";
    // Counted while the house still stands. With 30 houses, 29 must be found afterwards, while the
    // counter reads 1 of 30.
    int houses = static_cast<int>(world->FindGameObjectsWithTag("rumah").size());
    // Two seconds until the first part goes plus five for the house make seven, so the house is
    // looked at just before and just after that.
    RunUntil([&] { return world->time.time >= impact + 6.95; }, 5);
    EXPECT_TRUE(houseRef) << "the house stands until 5 s after it lost a part";
    RunUntil([&] { return world->time.time >= impact + 7.1; }, 1);
    EXPECT_FALSE(houseRef) << "the house is gone 5 s after it lost a part";
    Step(1);
    EXPECT_EQ(world->FindGameObjectsWithTag("rumah").size(), static_cast<size_t>(houses - 1));
    EXPECT_EQ(CounterLine("Houses"), "House Destroyed <color=black>:</color> <color=green>1</color>/<color=red>" +
                                         std::to_string(houses) + "</color>");
    RunUntil([&] { return world->time.time >= impact + 10.1; }, 4);
    for (const Was& w : flying) EXPECT_FALSE(w.go) << "flying parts are gone after 10 s";

    // A second press without a new tap is refused with the notice.
    GameObject* notice = world->FindByPath("Canvas/Notice No Target");
    // The first drop used up the marker, so this press has no target: it must cost no stock, and
    // the notice must hide again by itself.
    Click("Canvas/Drop Button");
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(catalogue->bombs[0].stock, stock - 1);
    Run(2.1f);
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(MainGame, MissileOnACarExplodesItOnce) {
    // A parked car: it stays where the marker is put.
    GameObject* car = nullptr;
    // Keeps the last car found without a follower. Any parked car will do.
    for (GameObject* c : world->FindGameObjectsWithTag("car"))
        if (!c->GetComponent<CarPathFollower>()) car = c;
    ASSERT_NE(car, nullptr);
    Ref<GameObject> carRef(car);
    CarExplodable* ex = car->GetComponent<CarExplodable>();
    // Held before the blast, because the fire leaves the car's hierarchy and the car itself may be
    // gone when the fire is checked.
    Ref<GameObject> fire = ex->fireEffect;
    int cars = static_cast<int>(world->FindGameObjectsWithTag("car").size());
    TapGround(car->transform.position());
    ASSERT_NE(controller->marker(), nullptr);
    Click("Canvas/Drop Button");
    ASSERT_TRUE(RunUntil([&] { return world->log.Contains("bunyi"); }, 5)) << "the car explodes";
    EXPECT_TRUE(world->FindGameObjectsWithTag("Missile").empty()) << "the missile is used up";
    ASSERT_TRUE(fire);
    EXPECT_TRUE(fire->activeInHierarchy()) << "the wreck burns";
    EXPECT_EQ(fire->transform.parent(), nullptr) << "the fire stays where the car blew up";
    // 0.1 s is six frames; the extra one covers a timer that ends right on the edge.
    Run(0.1f);
    Step(1);
    // Destroyed or merely inactive both pass; in either case the search by tag must find one car
    // fewer.
    EXPECT_TRUE(!carRef || !carRef->activeInHierarchy()) << "the car is inactive 0.1 s later";
    EXPECT_EQ(world->FindGameObjectsWithTag("car").size(), static_cast<size_t>(cars - 1));
    EXPECT_EQ(CounterLine("Cars"), "Car Destroyed <color=black>:</color> <color=green>1</color>/<color=red>" +
                                       std::to_string(cars) + "</color>");
    // Two more seconds give a second explosion time to show up in the log before the count is
    // checked.
    Run(2);
    EXPECT_EQ(world->log.Count("bunyi"), 1) << "once";
    EXPECT_TRUE(fire && fire->activeInHierarchy());
}


// What a player sees, drawn by Mesa's software OpenGL off screen: the crater's scorch darkens the
// grass and the wreck of a bombed car burns in orange. Only the two pictures are drawn; the frames
// in between run without a window.
TEST_F(MainGame, PicturesShowTheScorchAndTheBurningCar) {
    RenderService& rs = world->GetService<RenderService>();
    WindowOptions wo;
    wo.offscreen = true;
    // Skipping leaves the test at once, so a machine without OpenGL reports neither a pass nor a
    // failure.
    if (!rs.OpenWindow(wo)) GTEST_SKIP() << "no OpenGL here";
    Camera* cam = Camera::main(*world);
    const Vec3 grass{-19, 0, -30};
    GameObject* car = world->FindByPath("Traffic/Car 10");
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->GetComponent<CarPathFollower>(), nullptr) << "a parked car";
    // Copied now, since the car is blown up before its place is needed for the second picture.
    const Vec3 carAt = car->transform.position();
    auto before = rs.ReadPixels();
    ASSERT_TRUE(before);
    rs.CloseWindow();

    TapGround(grass);
    Click("Canvas/Drop Button");
    Run(0.5f);
    // A drop uses up the marker, so the second missile needs its own tap.
    TapGround(carAt);
    Click("Canvas/Drop Button");
    // Until the missile's smoke over the crater has gone.
    Run(9.8f);
    ASSERT_TRUE(rs.OpenWindow(wo));
    auto after = rs.ReadPixels();
    ASSERT_TRUE(after);

    // Mean brightness of a square around a screen point; half 4 gives 9 x 9, or 81 pixels. The
    // weights add up to 1, so pure white gives 1 and the result does not depend on the size of the
    // square.
    auto luminance = [](const Texture2D& t, Vec3 at, int half) {
        double sum = 0;
        int n = 0;
        for (int y = -half; y <= half; ++y)
            for (int x = -half; x <= half; ++x) {
                Color c = t.GetPixel(static_cast<int>(at.x) + x, static_cast<int>(at.y) + y);
                sum += 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
                ++n;
            }
        return sum / n;
    };
    // One screen point serves both pictures, which holds only while the camera stays still. The
    // limit is relative: grass at 0.5 before must fall below 0.35.
    Vec3 crater = cam->WorldToScreenPoint(grass);
    EXPECT_LT(luminance(*after, crater, 4), 0.7 * luminance(*before, crater, 4)) << "the scorch darkens the grass";
    // Counts flame-coloured pixels in a box reaching three times as far towards higher y as
    // towards lower; half 20 gives 41 x 81 pixels.
    auto flames = [](const Texture2D& t, Vec3 at, int half) {
        int n = 0;
        for (int y = -half; y <= half * 3; ++y)
            for (int x = -half; x <= half; ++x) {
                Color c = t.GetPixel(static_cast<int>(at.x) + x, static_cast<int>(at.y) + y);
                // Strong red, middling green and little blue: (1, 0.6, 0.2) counts, while white
                // fails on both green and blue.
                if (c.r > 0.8f && c.g > 0.3f && c.g < 0.85f && c.b < 0.45f) ++n;
            }
        return n;
    };
    Vec3 wreck = cam->WorldToScreenPoint(carAt);
    // The zero shows that neither the car nor its surroundings pass the colour test, so the pixels
    // counted afterwards come from the fire.
    EXPECT_EQ(flames(*before, wreck, 20), 0) << "a white car, no fire yet";
    EXPECT_GE(flames(*after, wreck, 20), 12) << "the wreck burns";
}

}  // namespace
}  // namespace ct::test
