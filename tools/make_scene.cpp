// make_scene: writes the game scene "MainGame", its templates, its materials and the build list.
//
//   make_scene [--out DIR]
//
//   --out DIR  assets folder to write into (default: the source tree's assets/); writes
//              DIR/scenes/MainGame.json, DIR/templates/*.json, DIR/materials/*.json and
//              DIR/build.json
//
// The town is laid out by rule, so it is written by a program rather than by hand: a 3 × 3 grid of
// streets over a flat terrain, houses of several shapes built from the generated wall, floor and
// roof pieces, trees, street lamps, cars on waypoint loops, and the game's interface. Every
// choice is fixed (a small seeded generator picks shapes and colours), so the same program writes
// the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "scene/Bombs.h"
#include "scene/Ads.h"
#include "scene/Customise.h"
#include "scene/Effects.h"
#include "scene/Lasers.h"
#include "scene/Rewards.h"
#include "scene/Settings.h"
#include "scene/SceneJson.h"
#include "scene/flow.h"

namespace fs = std::filesystem;

namespace {

using namespace scene;

// ---- materials ---------------------------------------------------------------------------------

struct MaterialDef {
    // The stem of the file under materials/ that Run writes body to. The templates and the scene
    // refer to a material by this name, so a rename has to be made in both places.
    std::string name;
    J body;
};

// Builds the whole list in memory, and Run then writes one file per entry. Many entries share a
// texture and differ in _Color alone, which is how one brick picture serves red, brown and yellow
// houses.
std::vector<MaterialDef> Materials() {
    auto standard = [](const std::string& tex, J color, float gloss = 0.1f) {
        J m = {{"shader", "Standard"}};
        // An empty texture name leaves the key out altogether, so no path to a nameless picture is
        // written.
        if (!tex.empty()) m["_MainTex"] = "textures/" + tex + ".png";
        m["_Color"] = std::move(color);
        m["_Glossiness"] = gloss;
        return m;
    };
    std::vector<MaterialDef> m;
    m.push_back({"brick_red", standard("brick", C4(1, 1, 1))});
    m.push_back({"brick_brown", standard("brick", C4(0.78f, 0.66f, 0.58f))});
    m.push_back({"brick_yellow", standard("brick", C4(1, 0.9f, 0.62f))});
    m.push_back({"plaster_white", standard("plaster", C4(1, 1, 1))});
    m.push_back({"plaster_cream", standard("plaster", C4(1, 0.93f, 0.76f))});
    m.push_back({"plaster_peach", standard("plaster", C4(1, 0.8f, 0.68f))});
    m.push_back({"plaster_blue", standard("plaster", C4(0.74f, 0.86f, 1))});
    m.push_back({"plaster_green", standard("plaster", C4(0.8f, 0.95f, 0.76f))});
    m.push_back({"roof_red", standard("roof_tiles", C4(1, 1, 1))});
    m.push_back({"roof_brown", standard("roof_tiles", C4(0.72f, 0.56f, 0.45f))});
    m.push_back({"roof_slate", standard("roof_tiles", C4(0.55f, 0.6f, 0.68f))});
    m.push_back({"roof_flat", standard("plaster", C4(0.62f, 0.62f, 0.64f))});
    m.push_back({"floor", standard("plaster", C4(0.7f, 0.66f, 0.6f))});
    m.push_back({"window", standard("windows", C4(1, 1, 1), 0.6f)});
    // These six names are listed again as PAINTS in Scene, which picks one by car number. A colour
    // added here is not used by traffic until it is added there too, along with the divisor 6.
    for (auto [name, c] : std::vector<std::pair<std::string, J>>{{"car_red", C4(0.9f, 0.18f, 0.15f)},
                                                                  {"car_blue", C4(0.2f, 0.4f, 0.9f)},
                                                                  {"car_yellow", C4(1, 0.82f, 0.2f)},
                                                                  {"car_white", C4(0.95f, 0.95f, 0.95f)},
                                                                  {"car_green", C4(0.25f, 0.7f, 0.35f)},
                                                                  {"car_orange", C4(1, 0.55f, 0.15f)}})
        m.push_back({name, standard("car_paint", c, 0.5f)});
    m.push_back({"car_wreck", standard("car_paint", C4(0.09f, 0.08f, 0.075f), 0.0f)});
    m.push_back({"wheel", standard("car_paint", C4(1, 1, 1), 0.2f)});
    m.push_back({"bark", standard("bark", C4(1, 1, 1))});
    m.push_back({"leaves", standard("leaves", C4(1, 1, 1))});
    m.push_back({"leaves_autumn", standard("leaves", C4(1, 0.8f, 0.45f))});
    m.push_back({"leaves_dark", standard("leaves", C4(0.7f, 0.85f, 0.7f))});
    m.push_back({"metal", standard("metal", C4(1, 1, 1), 0.4f)});
    m.push_back({"road", standard("asphalt", C4(1, 1, 1), 0.05f)});
    m.push_back({"road_plain", standard("asphalt_plain", C4(1, 1, 1), 0.05f)});
    m.push_back({"pavement", standard("pavement", C4(1, 1, 1), 0.05f)});
    m.push_back({"boundary", {{"shader", "Standard"}, {"_Color", C4(1, 0.3f, 0.2f, 0.0f)}}});
    m.push_back({"marker", {{"shader", "Unlit"}, {"_MainTex", "textures/marker.png"}, {"_Color", C4(1, 1, 1)}}});
    m.push_back({"marker_beam", {{"shader", "Additive"}, {"_MainTex", "builtin:beam"}, {"_Color", C4(1, 0.25f, 0.15f)}}});
    m.push_back({"fx_fire", {{"shader", "Additive"}, {"_MainTex", "textures/flare.png"}, {"_Color", C4(1, 1, 1)}}});
    m.push_back({"fx_glow", {{"shader", "Additive"}, {"_MainTex", "textures/particle_dot.png"}, {"_Color", C4(1, 1, 1)}}});
    m.push_back({"fx_spark", {{"shader", "Additive"}, {"_MainTex", "textures/spark.png"}, {"_Color", C4(1, 1, 1)}}});
    m.push_back({"fx_smoke", {{"shader", "Particles"}, {"_MainTex", "textures/smoke_puff.png"}, {"_Color", C4(1, 1, 1)}}});
    m.push_back({"fx_debris", {{"shader", "Particles"}, {"_MainTex", "textures/particle_dot.png"}, {"_Color", C4(1, 1, 1)}}});
    return m;
}

// ---- effects -----------------------------------------------------------------------------------

// A burning wreck left where a car blew up: the charred body, flames, black smoke and a glow.
J FireEffect(float lifetime) {
    // The object is written inactive, so a car starts without flames. Car points the fireEffect
    // field of CarExplodable at it by path, which ties the name "Fire" to that path.
    J root = Obj("Fire");
    root["active"] = false;
    AddComp(root, Comp("AutoDestroy", {{"destroyAfter", lifetime}}));
    J wreck = MeshObj("Wreck", "car_body", "car_wreck");
    // Sits a little lower than the intact body and leans 4 degrees about the car's long axis, so
    // the wreck does not look like the same car painted black.
    wreck["position"] = V3(0, -0.12f, 0);
    wreck["rotation"] = V3(0, 0, 4);
    AddChild(root, wreck);
    // The emitter box is given in the emitter's own axes. After the turn of -90 degrees about X
    // below, its 3.4 lies along the car's length, 1.6 across it, and the thin 0.4 stands upright.
    J flames = Particles("Flames",
                         {{"startLifetime", V2(0.5f, 1.0f)},
                          {"startSpeed", V2(1.5f, 3.5f)},
                          {"startSize", V2(0.9f, 1.9f)},
                          {"startRotation", V2(0, 360)},
                          {"startColor", {{"min", C4(1, 0.45f, 0.1f)}, {"max", C4(1, 0.8f, 0.3f)}}},
                          {"simulationSpace", "World"},
                          {"rateOverTime", 55},
                          {"shape", "Box"},
                          {"shapeBoxSize", V3(1.6f, 3.4f, 0.4f)},
                          {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 0.6f)}), J::array({0.25, C4(1, 1, 1, 1)}),
                                                          J::array({1, C4(0.6f, 0.15f, 0.05f, 0)})})},
                          {"sizeOverLifetime", J::array({J::array({0, 1}), J::array({1, 0.35})})}},
                         "fx_fire");
    flames["position"] = V3(0, 0.9f, 0);
    // Turns the emitter's local +Z to point up, so particles that leave along it rise from the
    // car.
    flames["rotation"] = V3(-90, 0, 0);
    AddChild(root, flames);
    // Gravity is negative here, so the smoke is drawn upward as it ages. It fades in over the
    // first tenth of its life, while it is small, and fades out as it grows to 2.6 times its
    // starting size.
    J smoke = Particles("Smoke",
                        {{"startLifetime", V2(3.0f, 5.0f)},
                         {"startSpeed", V2(2.0f, 3.5f)},
                         {"startSize", V2(1.6f, 3.0f)},
                         {"startRotation", V2(0, 360)},
                         {"startColor", {{"min", C4(0.08f, 0.08f, 0.08f, 0.8f)}, {"max", C4(0.25f, 0.24f, 0.23f, 0.8f)}}},
                         {"gravityModifier", -0.05},
                         {"simulationSpace", "World"},
                         {"rateOverTime", 9},
                         {"shape", "Cone"},
                         {"shapeAngle", 12},
                         {"shapeRadius", 0.8},
                         {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 0)}), J::array({0.1, C4(1, 1, 1, 1)}),
                                                         J::array({1, C4(1, 1, 1, 0)})})},
                         {"sizeOverLifetime", J::array({J::array({0, 0.6}), J::array({1, 2.6})})}},
                        "fx_smoke");
    smoke["position"] = V3(0, 1.6f, 0);
    smoke["rotation"] = V3(-90, 0, 0);
    AddChild(root, smoke);
    J glow = Obj("Glow");
    glow["position"] = V3(0, 1.8f, 0);
    // The light hangs 1.8 m up, above the bodywork, so it falls on the ground and walls around the
    // wreck.
    AddComp(glow, Comp("Light", {{"type", "Point"}, {"color", C4(1, 0.5f, 0.2f)}, {"intensity", 2.5}, {"range", 11}}));
    AddChild(root, glow);
    return root;
}

// ---- templates ---------------------------------------------------------------------------------

J MarkerTemplate() {
    J root = Obj("TargetMarker");
    // The marker is spawned turned 90° about X, so its local -Z points up.
    J ring = MeshObj("Ring", "target_marker", "marker", false);
    // Negative Z is up here, so the ring floats 12 cm over the ground and does not lie in the same
    // plane as the terrain.
    ring["position"] = V3(0, 0, -0.12f);
    AddChild(root, ring);
    J beam = Obj("Beam");
    // The line is in local space and therefore follows the marker's position and turn: its far end
    // at Z -18 stands 18 m above the marked point. It narrows from 1.4 to 0.4 and loses most of
    // its opacity on the way up.
    AddComp(beam, Comp("LineRenderer", {{"positions", J::array({V3(0, 0, -0.1f), V3(0, 0, -18)})},
                                        {"useWorldSpace", false},
                                        {"startWidth", 1.4},
                                        {"endWidth", 0.4},
                                        {"startColor", C4(1, 0.35f, 0.2f, 1)},
                                        {"endColor", C4(1, 0.3f, 0.2f, 0.1f)},
                                        {"sharedMaterials", J::array({Mat("marker_beam")})}}));
    AddChild(root, beam);
    J glow = Obj("Glow");
    // By the same rule this is 1.5 m above the ground, which lets the red light spread around the
    // ring.
    glow["position"] = V3(0, 0, -1.5f);
    AddComp(glow, Comp("Light", {{"type", "Point"}, {"color", C4(1, 0.25f, 0.15f)}, {"intensity", 2}, {"range", 7}}));
    AddChild(root, glow);
    return root;
}

struct MunitionDef {
    // mesh is a model name, while explosion is the stem of a file under templates/. name becomes
    // the root object's name and so the first part of the trail's path.
    std::string name, mesh, explosion;
    bool fromPlane;  // spawned with its forward axis down (plane) or with the identity rotation
    int reach;
    // radius and length size the capsule collider. length also places the tail: trail and flame
    // sit half of it behind the centre, 1.2 m for a munition 2.4 m long.
    float craterSize, craterDepth, radius, length;
};

// Builds one munition in either of two postures. With fromPlane the long axis is the object's own
// Z, and without it the object stands upright along Y. Collider direction, model pitch and tail
// position all follow from that flag and have to change together.
J MunitionTemplate(const MunitionDef& m) {
    J root = Obj(m.name);
    root["tag"] = "Missile";
    // Rotation is frozen so the munition keeps its nose down during the fall; contacts cannot make
    // it tumble.
    AddComp(root, Comp("Rigidbody", {{"mass", 40}, {"drag", 0}, {"angularDrag", 0.5}, {"freezeRotation", true}}));
    // Direction 2 is the Z axis and 1 the Y axis, matching the posture in which the munition is
    // spawned.
    AddComp(root, Comp("CapsuleCollider", {{"radius", m.radius}, {"height", m.length}, {"direction", m.fromPlane ? 2 : 1}}));
    // The trail is found by a path from the template's root, such as "Missile/Trail", so the root
    // must keep m.name and the child below must keep the name "Trail".
    AddComp(root, Comp("MissileScript", {{"explosionPrefab", "templates/" + m.explosion + ".json"},
                                         {"DamagePower", 25},
                                         {"particle_following", m.name + "/Trail"},
                                         {"jangkauan", m.reach},
                                         {"craterSize", m.craterSize},
                                         {"craterDepth", m.craterDepth},
                                         {"meshDeformRadius", 5},
                                         {"meshDeformDepth", 0.5},
                                         {"groundHitSound", "sounds/ground_hit.wav"},
                                         {"collapsableHitSound", "sounds/building_crumble.wav"},
                                         {"missileFlyingSound", "sounds/missile_whistle.wav"},
                                         {"destroyOnImpact", true},
                                         {"autoDestroyTime", 10}}));
    // The model's nose is its +Z: a direct drop comes with the identity rotation, so its model
    // is pitched down; a plane releases it already pointing down.
    J model = MeshObj("Model", m.mesh, "metal");
    // Turning by 90 degrees about X takes the nose from +Z to straight down. Only the model turns;
    // the root and its collider stay upright.
    if (!m.fromPlane) model["rotation"] = V3(90, 0, 0);
    AddChild(root, model);
    // The smoke trail stays in the world after the impact and keeps smoking over the crater.
    J trail = Particles("Trail",
                        {{"startLifetime", V2(1.2f, 2.2f)},
                         {"startSpeed", V2(0.2f, 0.8f)},
                         {"startSize", V2(0.6f, 1.2f)},
                         {"startRotation", V2(0, 360)},
                         {"startColor", {{"min", C4(0.35f, 0.34f, 0.33f, 0.75f)}, {"max", C4(0.6f, 0.58f, 0.56f, 0.8f)}}},
                         {"gravityModifier", -0.08},
                         {"simulationSpace", "World"},
                         {"rateOverTime", 70},
                         {"shape", "Sphere"},
                         {"shapeRadius", 0.2},
                         {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 1)}), J::array({1, C4(1, 1, 1, 0)})})},
                         {"sizeOverLifetime", J::array({J::array({0, 0.5}), J::array({1, 2.2})})}},
                        "fx_smoke");
    // The tail is opposite the nose. For a length of 2.4 that is (0, 0, -1.2) on a plane's
    // munition and (0, 1.2, 0) on a direct drop.
    trail["position"] = m.fromPlane ? V3(0, 0, -m.length * 0.5f) : V3(0, m.length * 0.5f, 0);
    // The trail has a timer of its own, so clearing it away does not depend on the munition's
    // object still being there.
    AddComp(trail, Comp("AutoDestroy", {{"destroyAfter", 9}}));
    AddChild(root, trail);
    // A rocket flame at the tail, so the munition is seen coming down.
    J flame = Particles("Flame",
                        {{"startLifetime", V2(0.08f, 0.16f)},
                         {"startSpeed", V2(0.5f, 1.5f)},
                         {"startSize", V2(0.7f, 1.1f)},
                         {"startColor", {{"min", C4(1, 0.6f, 0.2f)}, {"max", C4(1, 0.9f, 0.5f)}}},
                         {"rateOverTime", 60},
                         {"shape", "Point"},
                         {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 1)}), J::array({1, C4(1, 0.4f, 0.1f, 0)})})}},
                        "fx_fire");
    // Copied from the trail, so the trail's position has to be set first. Both then leave the same
    // point at the tail.
    flame["position"] = trail["position"];
    AddChild(root, flame);
    return root;
}

// The bomber is a model with its flight settings and two lights. The list of bombs is written
// empty: the template names no munition, and the catalogue in Scene pairs this plane with one.
J PlaneTemplate() {
    J root = Obj("Bomber");
    AddComp(root, Comp("AirplaneBomber", {{"bombPrefabs", J::array()},
                                          {"selectedBombIndex", 0},
                                          {"dropDelay", 0.5},
                                          {"speed", 30},
                                          {"dropHeight", 20},
                                          {"destroyDistance", 130},
                                          {"rotateSpeed", 45},
                                          {"airplaneSound", "sounds/plane_engine_loop.wav"},
                                          {"airplaneVolume", 0.8}}));
    // No collider: the munition is released inside the hovering plane.
    AddChild(root, MeshObj("Model", "bomber_plane", "metal"));
    // One pass for each wing tip. The sign of x picks both the name and the colour: red on the
    // left at -7.8, green on the right at 7.8.
    for (float x : {-7.8f, 7.8f}) {
        J nav = Obj(x < 0 ? "Nav Left" : "Nav Right");
        nav["position"] = V3(x, 0.1f, -0.2f);
        AddComp(nav, Comp("Light", {{"type", "Point"}, {"color", x < 0 ? C4(1, 0.2f, 0.2f) : C4(0.2f, 1, 0.3f)},
                                    {"intensity", 1.5}, {"range", 4}}));
        AddChild(root, nav);
    }
    return root;
}

// ---- the town ----------------------------------------------------------------------------------

constexpr float HALF = 80;              // streets run from -HALF to HALF
// The same three values serve as x for streets running along Z and as z for those running along X.
// The house blocks, lamps and traffic loops in Scene use -50, 0 and 50 as literals, so moving a
// street means changing those as well.
const float STREETS[3] = {-50, 0, 50};  // centre lines, both directions
// Half of a 10 m road. Pavements and the outer houses and lamps are measured from it.
constexpr float ROAD_HALF_WIDTH = 5;

struct Part {
    // Names are built from a role and a tag, such as "Wall Left Upper", and the wide house selects
    // parts to remove by searching them.
    std::string name, mesh, material;
    // Position and yaw are relative to the house, whose own position and turn are applied by
    // House. Metres and degrees.
    float x, y, z, yaw;
    // True gives the part a kinematic Rigidbody and a convex collider, so a blast can set it free.
    // False leaves it as fixed scenery with a collider that follows the mesh exactly.
    bool body;
};

struct HouseStyle {
    std::string wall, roof, gable;
};

// Four walls of a 4 × 4 m storey standing at height y, front (with the door on the ground
// floor) facing -Z.
void Storey(std::vector<Part>& p, const std::string& tag, float ox, float y, bool ground, const std::string& wallMat, Rng& r) {
    // A ground floor takes the door without drawing a random number, because the conditional skips
    // r.Int. The number of draws therefore depends on the floor, and adding or removing one
    // changes each later choice from the same generator, down to the trees.
    const char* frontMesh = ground ? "wall_door" : (r.Int(2) ? "wall_windows2" : "wall_window");
    const char* backMesh = r.Int(2) ? "wall_window" : "wall_windows2";
    // The left wall has a window in two cases out of three, the right wall in one out of two.
    // Elements of a braced list are evaluated left to right, so the order of these two draws is
    // fixed. Neither side gets the two-window mesh, which the wide house relies on.
    const char* sideMesh[2] = {r.Int(3) ? "wall_window" : "wall_plain", r.Int(2) ? "wall_plain" : "wall_window"};
    // Ground-floor walls stand without a body: a blast knocks them aside and they crumble away
    // two seconds later, while everything above flies.
    bool loose = !ground;
    // The wall centres stand 1.9 m from the middle of a storey that reaches to 2 m. The yaws turn
    // each wall's own -Z side outward: 0 at the front, 180 at the back, 90 on the left and -90 on
    // the right.
    p.push_back({"Wall Front" + tag, frontMesh, wallMat, ox, y, -1.9f, 0, loose});
    p.push_back({"Wall Back" + tag, backMesh, wallMat, ox, y, 1.9f, 180, loose});
    p.push_back({"Wall Left" + tag, sideMesh[0], wallMat, ox - 1.9f, y, 0, 90, loose});
    p.push_back({"Wall Right" + tag, sideMesh[1], wallMat, ox + 1.9f, y, 0, -90, loose});
    // Doors and panes fill the openings of the walls they belong to.
    auto panes = [&](const std::string& wall, const char* mesh, float wx, float wz, float yaw) {
        // Converts an offset along the wall into house coordinates. On the left wall, with a yaw
        // of 90, an offset of -1 keeps x and adds 1 to z, since the wall runs along Z there.
        auto local = [&](float lx) {
            float rad = yaw * 3.14159265f / 180;
            return std::pair<float, float>{wx + lx * std::cos(rad), wz - lx * std::sin(rad)};
        };
        // Copied to a string so that the comparisons below test the text and not the addresses of
        // two literals.
        std::string m = mesh;
        if (m == "wall_door") {
            auto [x, z] = local(0);
            // The door stands at the foot of the wall. Like the panes, it is a loose part even
            // where its wall is not.
            p.push_back({"Door" + tag, "door", "window", x, y, z, yaw, true});
        } else if (m == "wall_window") {
            auto [x, z] = local(0);
            // The pane is raised 0.9 m from the foot of the wall to meet the window opening.
            p.push_back({"Window " + wall + tag, "window_pane", "window", x, y + 0.9f, z, yaw, true});
        } else if (m == "wall_windows2") {
            // The two-window mesh has openings 1 m to either side of its middle. The letters A and
            // B keep the names of its panes apart.
            for (float lx : {-1.0f, 1.0f}) {
                auto [x, z] = local(lx);
                p.push_back({"Window " + wall + (lx < 0 ? " A" : " B") + tag, "window_pane", "window", x, y + 0.9f, z, yaw, true});
            }
        }
    };
    // Position and yaw must repeat those of the matching wall above, or the panes would hang
    // beside their openings. A plain wall matches none of the cases and gets nothing.
    panes("Front", frontMesh, ox, -1.9f, 0);
    panes("Back", backMesh, ox, 1.9f, 180);
    panes("Left", sideMesh[0], ox - 1.9f, 0, 90);
    panes("Right", sideMesh[1], ox + 1.9f, 0, -90);
}

// House shapes: a cottage, a two-storey house with a flat roof, a two-storey gabled house, a
// wide house of two bays and a corner shop.
std::vector<Part> HouseParts(int shape, Rng& r) {
    // The list lengths are repeated as the arguments 8 and 3 in the draws below, so a new material
    // needs its count raised as well.
    static const char* WALLS[] = {"brick_red", "brick_brown", "brick_yellow", "plaster_white",
                                  "plaster_cream", "plaster_peach", "plaster_blue", "plaster_green"};
    static const char* ROOFS[] = {"roof_red", "roof_brown", "roof_slate"};
    // Both draws are made for each shape, even where the roof is flat and the tiled one goes
    // unused. The wall draw comes first because the declarators are evaluated in order.
    std::string wall = WALLS[r.Int(8)], roof = ROOFS[r.Int(3)];
    std::vector<Part> p;
    // Puts a gable roof at height y over one bay. The triangular ends are optional, because two
    // bays side by side need them only at the outer ends of the common ridge.
    auto gabled = [&](float ox, float y, const std::string& tag, bool leftEnd, bool rightEnd) {
        p.push_back({"Roof" + tag, "roof_gable", roof, ox, y, 0, 0, true});
        if (leftEnd) p.push_back({"Gable Left" + tag, "gable_end", wall, ox - 1.9f, y, 0, 90, true});
        if (rightEnd) p.push_back({"Gable Right" + tag, "gable_end", wall, ox + 1.9f, y, 0, 90, true});
    };
    switch (shape) {
    case 0:  // cottage
        p.push_back({"Floor", "floor_slab", "floor", 0, 0, 0, 0, false});
        Storey(p, "", 0, 0, true, wall, r);
        // Walls are 3 m high, so the roof of a single storey starts at y = 3.
        gabled(0, 3, "", true, true);
        break;
    case 1:  // two storeys, flat roof
        p.push_back({"Floor", "floor_slab", "floor", 0, 0, 0, 0, false});
        Storey(p, "", 0, 0, true, wall, r);
        // The upper slab rests on the walls at y = 3 and the next walls start at 3.2, leaving 0.2
        // for the slab. Another 3 m of wall puts the roof at 6.2.
        p.push_back({"Floor Upper", "floor_slab", "floor", 0, 3, 0, 0, false});
        Storey(p, " Upper", 0, 3.2f, false, wall, r);
        p.push_back({"Roof", "roof_flat", "roof_flat", 0, 6.2f, 0, 0, true});
        break;
    case 2:  // two storeys, gabled
        p.push_back({"Floor", "floor_slab", "floor", 0, 0, 0, 0, false});
        Storey(p, "", 0, 0, true, wall, r);
        p.push_back({"Floor Upper", "floor_slab", "floor", 0, 3, 0, 0, false});
        Storey(p, " Upper", 0, 3.2f, false, wall, r);
        gabled(0, 6.2f, "", true, true);
        break;
    case 3:  // wide: two bays under one ridge
        // Each bay is one 4 m storey, centred at x = -2 and x = 2, so the house spans -4 to 4.
        // Only the west bay is passed as ground floor, which gives the house a single door.
        for (int b = 0; b < 2; ++b) {
            float ox = b == 0 ? -2 : 2;
            // The tag is appended to each part name of the bay, which keeps names unique within
            // the house and lets the removal below tell the bays apart.
            std::string tag = b == 0 ? " West" : " East";
            p.push_back({"Floor" + tag, "floor_slab", "floor", ox, 0, 0, 0, false});
            Storey(p, tag, ox, 0, b == 0, wall, r);
            gabled(ox, 3, tag, b == 0, b == 1);
        }
        // The two bays share the middle: drop the inner side walls and their panes.
        std::erase_if(p, [](const Part& q) {
            return q.name.find("Right West") != std::string::npos || q.name.find("Left East") != std::string::npos;
        });
        break;
    default:  // corner shop: one tall storey with a flat roof
        p.push_back({"Floor", "floor_slab", "floor", 0, 0, 0, 0, false});
        Storey(p, "", 0, 0, true, wall, r);
        p.push_back({"Roof", "roof_flat", "roof_flat", 0, 3, 0, 0, true});
        break;
    }
    return p;
}

// Assembles a house from the flat part list as direct children of one root. Parts keep their local
// coordinates, so turning or moving the root carries the whole building. The shape is chosen by
// the caller, while materials and windows are drawn from r in HouseParts.
J House(const std::string& name, int shape, float x, float z, float yaw, Rng& r) {
    J h = Obj(name);
    h["tag"] = "rumah";
    h["position"] = V3(x, 0, z);
    h["rotation"] = V3(0, yaw, 0);
    AddComp(h, Comp("ParentDestroyIfChildDestroyed", {{"destroyDelay", 5}}));
    for (const Part& p : HouseParts(shape, r)) {
        J o = MeshObj(p.name, p.mesh, p.material);
        o["tag"] = "Collapsable";
        o["position"] = V3(p.x, p.y, p.z);
        // Parts facing the front need no turn, so the key is left out for them.
        if (p.yaw != 0) o["rotation"] = V3(0, p.yaw, 0);
        // Loose parts are kinematic and weightless until a blast frees them; light enough that
        // the blast throws them.
        if (p.body) AddComp(o, Comp("Rigidbody", {{"mass", 0.12}, {"isKinematic", true}, {"useGravity", false}, {"angularDrag", 0.2}}));
        // A loose part has to use a convex hull, because physics engines do not support moving
        // bodies with arbitrary triangle meshes. Fixed walls keep the exact mesh, with their door
        // and window openings.
        AddComp(o, Comp("MeshCollider", {{"convex", p.body}}));
        AddComp(o, Comp("MeshDeformer"));
        AddChild(h, o);
    }
    return h;
}

// Draws from r in a set order: turn, size, pine or broadleaf, then the leaf colour. The last draw
// is skipped for a pine, so a pine uses one number fewer than a broadleaf tree.
J Tree(const std::string& name, float x, float z, Rng& r) {
    J t = Obj(name);
    t["tag"] = "pohon";
    t["position"] = V3(x, 0, z);
    t["rotation"] = V3(0, r.Range(0, 360), 0);
    float s = r.Range(0.85f, 1.25f);
    // Scaling the root evenly also scales the colliders of trunk and crown, so their sizes below
    // are those of a tree at scale 1.
    t["scale"] = V3(s, s, s);
    AddComp(t, Comp("ParentDestroyIfChildDestroyed", {{"destroyDelay", 3}}));
    bool pine = r.Int(4) == 0;
    J trunk = MeshObj("Trunk", "tree_trunk", "bark");
    trunk["tag"] = "Collapsable";
    // With its centre at 1.9 and a height of 3.8, the capsule runs from the ground to the top of
    // the trunk.
    AddComp(trunk, Comp("CapsuleCollider", {{"center", V3(0, 1.9f, 0)}, {"radius", 0.3}, {"height", 3.8}}));
    AddChild(t, trunk);
    // "leaves" appears twice as a weight: half of the broadleaf trees on average are plain green,
    // a quarter dark and a quarter autumn coloured. Pines do not use the list.
    static const char* LEAVES[] = {"leaves", "leaves", "leaves_dark", "leaves_autumn"};
    J crown = MeshObj("Crown", pine ? "tree_pine_foliage" : "tree_foliage", pine ? "leaves_dark" : LEAVES[r.Int(4)]);
    crown["tag"] = "Collapsable";
    // The crown can come loose while the trunk has no body and stays put. It is held in place as a
    // kinematic body without gravity until something changes that.
    AddComp(crown, Comp("Rigidbody", {{"mass", 0.15}, {"isKinematic", true}, {"useGravity", false}}));
    AddComp(crown, Comp("SphereCollider", {{"center", V3(0, pine ? 3.6f : 4.1f, 0)}, {"radius", pine ? 1.5f : 1.8f}}));
    AddChild(t, crown);
    return t;
}

J Lamp(const std::string& name, float x, float z, float yaw) {
    J l = MeshObj(name, "street_lamp", "metal");
    l["position"] = V3(x, 0, z);
    l["rotation"] = V3(0, yaw, 0);
    // Only the light carries the lamp tag: switching lamps off hides the light, not the pole.
    J light = Obj("Lampu");
    light["tag"] = "lampu";
    // The light is 4.5 m up and 1.2 m out along the lamp's local +Z, which is the side its arm
    // points to. The yaw given by Scene has to turn that side toward the road.
    light["position"] = V3(0, 4.5f, 1.2f);
    AddComp(light, Comp("Light", {{"type", "Point"}, {"color", C4(1, 0.82f, 0.55f)}, {"intensity", 1.6}, {"range", 12}}));
    AddChild(l, light);
    return l;
}

struct CarDef {
    std::string name, material;
    float x, z, yaw;
    std::vector<std::string> waypoints;  // paths; empty for a parked car
    // Written into the path follower, so it has no effect for a car without waypoints.
    float speed;
};

J Car(const CarDef& c) {
    J o = Obj(c.name);
    o["tag"] = "car";
    o["position"] = V3(c.x, 0, c.z);
    o["rotation"] = V3(0, c.yaw, 0);
    // Paths in the scene start at a root object, so the car must be added directly under "Traffic"
    // with this exact name. Otherwise the paths to its wheels and effects lead nowhere.
    std::string self = "Traffic/" + c.name;
    // A single box stands for the car, centred at 0.85 with a height of 1.3, so it reaches from
    // 0.2 to 1.5 m above the road.
    AddComp(o, Comp("BoxCollider", {{"center", V3(0, 0.85f, 0)}, {"size", V3(1.8f, 1.3f, 4.3f)}}));
    AddComp(o, Comp("Rigidbody", {{"mass", 900}, {"isKinematic", true}, {"useGravity", false}}));
    J wheels = J::array();
    // These four names are repeated where the wheels are built below, and the two lists must
    // agree.
    for (const char* w : {"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"}) wheels.push_back(self + "/" + w);
    // A parked car gets no follower at all, so there is no empty waypoint list for one to run on.
    if (!c.waypoints.empty()) {
        AddComp(o, Comp("CarPathFollower", {{"waypoints", c.waypoints}, {"speed", c.speed}, {"turnSpeed", 3.5}, {"wheels", wheels}}));
    }
    // Both effects are children of the car named "Explosion" and "Fire", added below and inactive
    // at the start. The component is given their paths and not template files, so each car carries
    // its own copies.
    AddComp(o, Comp("CarExplodable", {{"explosionEffect", self + "/Explosion"},
                                      {"fireEffect", self + "/Fire"},
                                      {"explosionSound", "sounds/car_explosion.wav"},
                                      {"fireLoopSound", "sounds/fire_crackle_loop.wav"},
                                      {"explosionVolume", 1},
                                      {"fireVolume", 0.5},
                                      {"disableDelay", 0.1}}));
    AddComp(o, Comp("MissileExplosionTrigger", {{"missileTag", "Missile"}, {"laserTag", "Laser"}, {"laserMaxDistance", 50}}));
    AddChild(o, MeshObj("Body", "car_body", c.material));
    for (auto [n, x, z] : std::vector<std::tuple<std::string, float, float>>{
             {"Wheel FL", -0.82f, 1.35f}, {"Wheel FR", 0.82f, 1.35f}, {"Wheel RL", -0.82f, -1.35f}, {"Wheel RR", 0.82f, -1.35f}}) {
        J w = MeshObj(n, "car_wheel", "wheel");
        w["position"] = V3(x, 0.345f, z);
        AddChild(o, w);
    }
    // A missile that comes down close to the car sets it off too, not only a direct hit.
    // Its sphere is for contacts only: beams and taps pass through it.
    J trigger = Obj("Blast Trigger");
    trigger["layer"] = "Ignore Raycast";
    trigger["position"] = V3(0, 0.9f, 0);
    AddComp(trigger, Comp("SphereCollider", {{"isTrigger", true}, {"radius", 3.2}}));
    AddChild(o, trigger);
    J fx = ExplosionEffect("Explosion", 1.6f, "explosion_small", 3);
    // FireEffect clears this flag itself, but ExplosionEffect is also written as a template of its
    // own, so the car's copy is switched off here.
    fx["active"] = false;
    fx["position"] = V3(0, 0.8f, 0);
    AddChild(o, fx);
    AddChild(o, FireEffect(60));
    return o;
}

// ---- the interface -----------------------------------------------------------------------------

J Rect(J anchorMin, J anchorMax, J pivot, J pos, J size) {
    // Pairs are written in the order of a RectTransform: two anchors as fractions of the parent,
    // the pivot as a fraction of the element itself, then position and size in canvas units.
    return Comp("RectTransform", {{"anchorMin", anchorMin}, {"anchorMax", anchorMax}, {"pivot", pivot},
                                  {"anchoredPosition", pos}, {"sizeDelta", size}});
}
// Uses one point for both anchors, which makes w and h the real size. For example (1, 0, 1, 0,
// -24, 24, 150, 150) pins the bottom right corner of a 150 square 24 units in from the parent's
// bottom right corner.
J RectAt(float ax, float ay, float px, float py, float x, float y, float w, float h) {
    return Rect(V2(ax, ay), V2(ax, ay), V2(px, py), V2(x, y), V2(w, h));
}
// Anchors at opposite corners with a size difference of zero make the element cover its parent,
// whatever size that has.
J Fill() { return Rect(V2(0, 0), V2(1, 1), V2(0.5f, 0.5f), V2(0, 0), V2(0, 0)); }

J ImageComp(const std::string& sprite, J color = C4(1, 1, 1), bool raycast = true) {
    J f;
    // Without a sprite the key is omitted and the image is a plain area of colour, as used for the
    // zoom slider's fill.
    if (!sprite.empty()) f["sprite"] = "textures/" + sprite + ".png";
    f["color"] = std::move(color);
    // Written only to switch it off. A decorative image that caught taps would keep them from the
    // button or ground behind it.
    if (!raycast) f["raycastTarget"] = false;
    return Comp("Image", f);
}

J TextComp(const std::string& text, int size, const std::string& align, J color = C4(1, 1, 1), bool bold = false) {
    J f = {{"text", text}, {"fontSize", size}, {"alignment", align}, {"color", color}};
    if (bold) f["fontStyle"] = "Bold";
    return Comp("Text", f);
}

// Makes an object holding a rectangle and a text. The caller supplies the rectangle, usually
// Fill() for a caption that covers its button or RectAt for a line at a set place.
J Label(const std::string& name, const std::string& text, int size, const std::string& align, J rect, J color = C4(1, 1, 1),
        bool bold = false) {
    J o = Obj(name);
    AddComp(o, std::move(rect));
    AddComp(o, TextComp(text, size, align, std::move(color), bold));
    return o;
}

// Builds a banner that is hidden until a component shows it through its path. y is measured from
// the top edge of the canvas and is negative, since up is positive. The banner lets taps through.
J Notice(const std::string& name, const std::string& text, const std::string& banner, float y) {
    J n = Obj(name);
    n["active"] = false;
    AddComp(n, RectAt(0.5f, 1, 0.5f, 1, 0, y, 640, 76));
    AddComp(n, ImageComp(banner, C4(1, 1, 1), false));
    AddChild(n, Label("Text", text, 24, "MiddleCenter", Fill(), C4(1, 1, 1), true));
    return n;
}

// Builds the whole interface under one canvas. Components here and in Scene refer to its parts by
// path, such as "Canvas/Bomb Popup/Entry 0/Count", so names and nesting are part of the contract.
// The entries must be the same list, in the same order, as the one Scene gives to BombUIManager.
J Interface(const std::vector<CatalogueEntry>& entries) {
    J canvas = Obj("Canvas");
    AddComp(canvas, Comp("Canvas", {{"referenceResolution", V2(1280, 720)}, {"matchWidthOrHeight", 0.5}}));

    // The destruction counter, top left.
    J counter = Obj("Counter");
    AddComp(counter, RectAt(0, 1, 0, 1, 16, -16, 380, 124));
    // A light panel: the colon of each line is black, the numbers green and red.
    AddComp(counter, Comp("Image", {{"color", C4(1, 1, 1, 0.82f)}, {"cornerRadius", 14}}));
    // These become object names as well as an order of lines: ObjectCounterUI is pointed at
    // "Canvas/Counter/Houses" and its neighbours. The texts start empty, with rows at -12, -46 and
    // -80 from the panel's top.
    const char* lines[3] = {"Houses", "Trees", "Cars"};
    for (int i = 0; i < 3; ++i)
        AddChild(counter, Label(lines[i], "", 23, "MiddleLeft", RectAt(0, 1, 0, 1, 18, -12.0f - 34.0f * static_cast<float>(i), 350, 34),
                                C4(0.12f, 0.12f, 0.14f), true));
    AddChild(canvas, counter);

    // Lamps on and off, top right.
    auto smallButton = [](const std::string& name, const std::string& text, float x, const std::string& op) {
        J b = Obj(name);
        AddComp(b, RectAt(1, 1, 1, 1, x, -16, 64, 64));
        AddComp(b, ImageComp("ui_button"));
        // The click is stored as data: object, component and operation by name. The target
        // "Settings" is the root object in Scene that carries the LampuController.
        J click = J::array({{{"target", "Settings"}, {"component", "LampuController"}, {"operation", op}}});
        AddComp(b, Comp("Button", {{"onClick", click}}));
        AddChild(b, Label("Text", text, 30, "MiddleCenter", Fill()));
        return b;
    };
    // This button is 64 wide and the other stands 16 from the edge, so -88 leaves a gap of 8
    // between them.
    AddChild(canvas, smallButton("Lamps On", "💡", -88, "LampuNyala"));
    AddChild(canvas, smallButton("Lamps Off", "🌙", -16, "LampuMati"));
    J hint = Obj("Screenshot Hint");
    AddComp(hint, RectAt(1, 1, 1, 1, -16, -86, 168, 26));
    AddComp(hint, Comp("Image", {{"color", C4(0, 0, 0, 0.5f)}, {"cornerRadius", 8}, {"raycastTarget", false}}));
    AddChild(hint, Label("Label", "C: 📷 screenshot", 16, "MiddleCenter", Fill(), C4(1, 1, 1, 0.95f)));
    AddChild(canvas, hint);
    AddChild(canvas, QualityMenu());

    // The main bomb button, bottom right: the active bomb's icon and stock; it opens the popup.
    J main = Obj("Bomb Button");
    AddComp(main, RectAt(1, 0, 1, 0, -24, 24, 150, 150));
    AddComp(main, ImageComp("ui_button"));
    // No click list is written here. BombUIManager is given the button's path and its icon and
    // count in Scene.
    AddComp(main, Comp("Button"));
    J icon = Obj("Icon");
    AddComp(icon, RectAt(0.5f, 0.5f, 0.5f, 0.5f, 0, 12, 104, 104));
    AddComp(icon, Comp("Image", {{"preserveAspect", true}, {"raycastTarget", false}}));
    AddChild(main, icon);
    // The zero is a placeholder, since the component that shows the stock is given this text's
    // path.
    AddChild(main, Label("Count", "0", 30, "MiddleCenter", RectAt(0.5f, 0, 0.5f, 0, 0, 6, 120, 36), C4(1, 1, 1), true));
    AddChild(canvas, main);

    // The drop button, left of it.
    J drop = Obj("Drop Button");
    AddComp(drop, RectAt(1, 0, 1, 0, -190, 44, 210, 110));
    AddComp(drop, ImageComp("ui_button_red"));
    AddComp(drop, Comp("Button"));
    AddComp(drop, Comp("UIButtonCaller", {{"controller", "GameManager"}, {"isDropButton", true}}));
    AddChild(drop, Label("Text", "💣 DROP", 34, "MiddleCenter", Fill(), C4(1, 1, 1), true));
    AddChild(canvas, drop);

    // The camera controls, bottom left and right edge.
    auto pad = [](const std::string& name, const std::string& type, float x, J extra) {
        J p = Obj(name);
        AddComp(p, RectAt(0, 0, 0, 0, x, 30, 170, 170));
        AddComp(p, ImageComp("joystick_pad", C4(1, 1, 1, 0.85f)));
        J f = {{"background", "Canvas/" + name}, {"thumb", "Canvas/" + name + "/Knob"}, {"cameraTransform", "Main Camera"}};
        // Adds the settings that differ between the two joysticks, moveSpeed or rotateSpeed. A key
        // that is already present would be replaced.
        for (auto& [k, v] : extra.items()) f[k] = v;
        AddComp(p, Comp(type, f));
        J knob = Obj("Knob");
        AddComp(knob, RectAt(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 72, 72));
        AddComp(knob, ImageComp("joystick_knob", C4(1, 1, 1), false));
        AddChild(p, knob);
        return p;
    };
    // Pad captions on a dark tag, readable over grass and pavement alike.
    auto caption = [](const std::string& text) {
        J tag = Obj("Caption");
        // Anchored to the pad's top edge with its own bottom edge as pivot, so it sits 4 units
        // above the pad.
        AddComp(tag, RectAt(0.5f, 1, 0.5f, 0, 0, 4, 74, 22));
        AddComp(tag, Comp("Image", {{"color", C4(0, 0, 0, 0.5f)}, {"cornerRadius", 8}, {"raycastTarget", false}}));
        AddChild(tag, Label("Label", text, 14, "MiddleCenter", Fill(), C4(1, 1, 1, 0.95f), true));
        return tag;
    };
    J move = pad("Move Joystick", "CameraJoystick", 28, {{"moveSpeed", 22}});
    AddChild(move, caption("MOVE"));
    AddChild(canvas, move);
    // The first pad ends at 28 + 170 = 198, so starting this one at 222 leaves 24 units between
    // them.
    J turn = pad("Turn Joystick", "CameraRotateJoystick", 222, {{"rotateSpeed", 70}});
    AddChild(turn, caption("TURN"));
    AddChild(canvas, turn);

    J zoom = Obj("Zoom Slider");
    AddComp(zoom, RectAt(1, 0.5f, 1, 0.5f, -30, 70, 36, 300));
    AddComp(zoom, ImageComp("slider_track", C4(1, 1, 1, 0.9f)));
    // The range 25 to 70 is repeated in CameraZoomSlider below, and the starting value 55 equals
    // the camera's fieldOfView in Scene. Keep them equal, so that the slider's first position
    // agrees with the view.
    AddComp(zoom, Comp("Slider", {{"minValue", 25}, {"maxValue", 70}, {"value", 55}, {"direction", "BottomToTop"},
                                  {"fillRect", "Canvas/Zoom Slider/Fill"}, {"handleRect", "Canvas/Zoom Slider/Handle"}}));
    J zfill = Obj("Fill");
    // Stretches between a quarter and three quarters of the track's width, leaving a margin at
    // both sides, and over its full height.
    AddComp(zfill, Rect(V2(0.25f, 0), V2(0.75f, 1), V2(0.5f, 0.5f), V2(0, 0), V2(0, 0)));
    AddComp(zfill, ImageComp("", C4(1, 0.75f, 0.25f, 0.85f), false));
    AddChild(zoom, zfill);
    J handle = Obj("Handle");
    AddComp(handle, RectAt(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 52, 52));
    AddComp(handle, ImageComp("slider_knob", C4(1, 1, 1), false));
    AddChild(zoom, handle);
    AddChild(zoom, Label("Label", "🔍", 26, "MiddleCenter", RectAt(0.5f, 1, 0.5f, 0, 0, 6, 60, 34)));
    AddComp(zoom, Comp("CameraZoomSlider", {{"targetCamera", "Main Camera"}, {"zoomSlider", "Canvas/Zoom Slider"},
                                            {"minZoom", 25}, {"maxZoom", 70}}));
    AddChild(canvas, zoom);

    // The notices and pop-ups, top centre.
    AddChild(canvas, Notice("Notice No Target", "⚠️ Target area not chosen! Tap the ground first.", "notice_banner", -150));
    AddChild(canvas, Notice("Notice No Ammo", "❌ Out of ammunition! Pick another bomb.", "notice_banner", -150));
    AddChild(canvas, Notice("Boundary Warning", "🚧 Edge of the map! Turn back.", "notice_banner", -240));
    const char* zero[3][2] = {{"Houses Zero", "🏚️ Every house is destroyed!"},
                              {"Trees Zero", "🌳 Not a tree left standing!"},
                              {"Cars Zero", "🚗 Every car is burning!"}};
    for (int i = 0; i < 3; ++i) {
        // The steps of 84 put the three at -20, -104 and -188. Each is 76 high, so they can show
        // together with 8 units between them.
        J z = Notice(zero[i][0], zero[i][1], "notice_banner_info", -20.0f - 84.0f * static_cast<float>(i));
        // These three carry a timer, while the notices above are built without one.
        AddComp(z, Comp("AutoDestroy", {{"destroyAfter", 5}}));
        AddChild(canvas, z);
    }

    // The bomb popup: one entry per catalogue entry, in rows of up to five, and OK.
    J popup = Obj("Bomb Popup");
    // Held between 1 and 5. The lower limit matters for an empty catalogue, where the division in
    // the next line would otherwise be by zero.
    const size_t columns = std::min<size_t>(5, std::max<size_t>(1, entries.size()));
    // Rounds up: seven entries in five columns give (7 + 4) / 5 = 2 rows. The panel is then 60 + 5
    // × 200 = 1060 wide and 150 + 2 × 250 = 650 high.
    const size_t rows = (entries.size() + columns - 1) / columns;
    const float cellW = 200, cellH = 250;
    float width = 60 + cellW * static_cast<float>(columns);
    float height = 150 + cellH * static_cast<float>(rows);
    AddComp(popup, RectAt(0.5f, 0.5f, 0.5f, 0.5f, 0, 0, width, height));
    AddComp(popup, ImageComp("ui_panel"));
    AddChild(popup, Label("Title", "Choose your bomb", 30, "MiddleCenter", RectAt(0.5f, 1, 0.5f, 1, 0, -14, width, 44),
                          C4(1, 1, 1), true));
    for (size_t i = 0; i < entries.size(); ++i) {
        // The index in the name is the link to the bombs list in Scene, which builds the same path
        // for the same index.
        J e = Obj("Entry " + std::to_string(i));
        size_t row = i / columns, col = i % columns;
        // The last row may be shorter and is centred by its own count. With seven entries its two
        // cells get x = -100 and x = 100, while a full row runs from -400 to 400.
        size_t inRow = std::min(columns, entries.size() - row * columns);
        float x = (static_cast<float>(col) - static_cast<float>(inRow - 1) / 2) * cellW;
        // Measures from the panel's middle: up to the top edge, down 70 for the title and 100 more
        // to the cell's centre. In the 650 high panel the rows lie at 155 and -95.
        float y = height / 2 - 70 - cellH * static_cast<float>(row) - 100;
        AddComp(e, RectAt(0.5f, 0.5f, 0.5f, 0.5f, x, y, 180, 196));
        AddComp(e, ImageComp("ui_button"));
        AddComp(e, Comp("Button"));
        J ic = Obj("Icon");
        AddComp(ic, RectAt(0.5f, 1, 0.5f, 1, 0, -10, 110, 110));
        AddComp(ic, Comp("Image", {{"preserveAspect", true}, {"raycastTarget", false}}));
        AddChild(e, ic);
        AddChild(e, Label("Name", entries[i].name, 20, "MiddleCenter", RectAt(0.5f, 0, 0.5f, 0, 0, 44, 176, 30), C4(1, 1, 1), true));
        AddChild(e, Label("Count", std::to_string(entries[i].stock), 22, "MiddleCenter", RectAt(0.5f, 0, 0.5f, 0, 0, 12, 176, 30),
                          C4(1, 0.92f, 0.5f), true));
        J ads = Obj("Watch Ads");
        // Hangs below the entry: its top edge is 6 units under the entry's bottom edge. Together
        // they take 196 + 6 + 40 = 242 of the 250 units in a row, so the next row stays clear.
        AddComp(ads, RectAt(0.5f, 0, 0.5f, 1, 0, -6, 176, 40));
        AddComp(ads, ImageComp("ui_button_green"));
        AddComp(ads, Comp("Button"));
        AddChild(ads, Label("Text", "📺 Watch ad +5", 17, "MiddleCenter", Fill(), C4(1, 1, 1), true));
        AddChild(e, ads);
        AddChild(popup, e);
    }
    J ok = Obj("OK");
    // Its top is 78 above the panel's bottom edge. The last row's ad button ends 86 above it,
    // which leaves 8 units between them.
    AddComp(ok, RectAt(0.5f, 0, 0.5f, 0, 0, 14, 200, 64));
    AddComp(ok, ImageComp("ui_button_green"));
    AddComp(ok, Comp("Button"));
    AddChild(ok, Label("Text", "OK", 30, "MiddleCenter", Fill(), C4(1, 1, 1), true));
    AddChild(popup, ok);
    AddChild(canvas, popup);
    // The rewards part of the interface gets the names in catalogue order, so position means the
    // same bomb there.
    std::vector<std::string> names;
    for (const CatalogueEntry& e : entries) names.push_back(e.name);
    AddChild(canvas, RewardsInterface("GameManager", names));
    AddChild(canvas, CustomiseInterface());
    return canvas;
}

// ---- the scene ---------------------------------------------------------------------------------

J Scene() {
    // One generator with a fixed seed serves the houses first and then the trees. Building the
    // parts in another order, or drawing one number more, changes the look of all that follows.
    Rng rng(20261222);
    J objects = J::array();

    J cam = Obj("Main Camera");
    cam["tag"] = "MainCamera";
    // The camera's own sphere only meets the map's boundary; taps cast their rays past it.
    cam["layer"] = "Ignore Raycast";
    cam["position"] = V3(0, 60, -92);
    cam["rotation"] = V3(46, 0, 0);
    // Below the horizon the sky shows fields, so the view past the map's edge reads as land.
    AddComp(cam, Comp("Camera", {{"fieldOfView", 55}, {"farClipPlane", 700}, {"nearClipPlane", 0.5}, {"fogDensity", 0.003},
                                 {"groundColor", C4(0.34f, 0.47f, 0.27f)}, {"skyHorizonColor", C4(0.74f, 0.83f, 0.9f)}}));
    AddComp(cam, Comp("AudioListener"));
    AddComp(cam, Comp("SphereCollider", {{"radius", 1}}));
    // The kinematic body lets the moving camera take part in contacts with the boundary without
    // being pushed or pulled down by physics.
    AddComp(cam, Comp("Rigidbody", {{"isKinematic", true}, {"useGravity", false}}));
    // The tag "pembatas" is the one given to the four boundary walls further down, and the path is
    // that of the notice built by Interface.
    AddComp(cam, Comp("KameraPembatas", {{"uiToShow", "Canvas/Boundary Warning"}, {"carTag", "pembatas"}}));
    AddComp(cam, Comp("SaveScreenshot", {{"screenFilePrefix", "screenshot_"}}));
    AddChild(cam, PlayerTarget());
    objects.push_back(cam);

    J sun = Obj("Sun");
    sun["rotation"] = V3(52, -35, 0);
    AddComp(sun, Comp("Light", {{"type", "Directional"}, {"intensity", 1.15}, {"color", C4(1, 0.96f, 0.88f)}, {"shadows", "Soft"}}));
    objects.push_back(sun);

    // The ground: the terrain's start-up flattens it at half its height range, so its corner sits
    // that far below zero and the flat ground is at y = 0. Layer 1 is the scorch the munitions paint:
    // burnt earth, light enough that the crater's slopes show in the sun; its weight fades to
    // nothing at the rim, where the ground turns black.
    J ground = Obj("Terrain");
    ground["tag"] = "Ground";
    ground["position"] = V3(-120, -20, -120);
    // The start height is a fraction of the 40 m range: 0.5 × 40 = 20 m above the corner at -20,
    // which gives y = 0. Changing size, height or position alone would lift or sink the ground
    // under the town.
    AddComp(ground, Comp("Terrain", {{"resolution", 257},
                                     {"size", V3(240, 40, 240)},
                                     {"alphamapResolution", 512},
                                     {"initialHeight", 0.5},
                                     {"layers", J::array({{{"texture", "textures/grass.png"}, {"tileSize", V2(9, 9)}},
                                                          {{"texture", "textures/dirt.png"}, {"color", C4(0.66f, 0.52f, 0.4f)}, {"tileSize", V2(5, 5)}},
                                                          {{"texture", "textures/dirt.png"}, {"tileSize", V2(7, 7)}},
                                                          {{"texture", "textures/sand.png"}, {"tileSize", V2(8, 8)}}})}}));
    AddComp(ground, Comp("TerrainCollider"));
    AddComp(ground, Comp("TerrainChecker"));
    objects.push_back(ground);

    J settings = Obj("Settings");
    settings["tag"] = "pengaturan";
    // The index counts from zero in the layers list above, so 1 is the tinted dirt. Reordering the
    // layers would change what craters are painted with.
    AddComp(settings, Comp("TerrainDeformer", {{"terrain", "Terrain"}, {"textureLayerIndex", 1}, {"paintStrength", 1}}));
    AddComp(settings, Comp("LampuController"));
    // Each field holds a path into Interface: rumah goes with the houses, pohon with the trees and
    // car with the cars. The first three are counter lines, the last three the notices for a count
    // of zero.
    AddComp(settings, Comp("ObjectCounterUI", {{"rumahText", "Canvas/Counter/Houses"},
                                               {"pohonText", "Canvas/Counter/Trees"},
                                               {"carText", "Canvas/Counter/Cars"},
                                               {"rumahZeroObject", "Canvas/Houses Zero"},
                                               {"pohonZeroObject", "Canvas/Trees Zero"},
                                               {"carZeroObject", "Canvas/Cars Zero"}}));
    AddComp(settings, DebrisControls());
    objects.push_back(settings);
    for (J& landmark : CustomiseLandmarks()) objects.push_back(landmark);

    // An empty last field means the munition is dropped directly, and a template there means a
    // plane brings it. The two missile templates differ because the plane releases its munition
    // already turned nose down.
    std::vector<CatalogueEntry> entries = {{"Missile", "icon_missile", 5, "templates/missile.json", ""},
                                           {"Air Strike", "icon_plane_bomb", 5, "templates/missile_plane.json",
                                            "templates/bomber_plane.json"}};
    // More entries are appended after the first two. From here on the list must keep its order,
    // because popup cells and bombs are matched by index.
    for (CatalogueEntry& e : LaserEntries()) entries.push_back(std::move(e));
    for (const CatalogueEntry& e : BombsEntries()) entries.push_back(e);
    J game = Obj("GameManager");
    J bombs = J::array();
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string p = "Canvas/Bomb Popup/Entry " + std::to_string(i);
        J b = {{"bombName", entries[i].name}, {"icon", "textures/" + entries[i].icon + ".png"}, {"stock", entries[i].stock}};
        // The key is written only when there is a plane, and usePlane below follows from the same
        // test, so the two cannot disagree.
        if (!entries[i].plane.empty()) b["linkedPlane"] = entries[i].plane;
        b["bombPrefab"] = entries[i].prefab;
        b["usePlane"] = !entries[i].plane.empty();
        b["rewardAmount"] = 5;
        // This and the next three fields point at the objects Interface creates for the same
        // index. Renaming a child there breaks the link here.
        b["button"] = p;
        b["iconImage"] = p + "/Icon";
        b["countText"] = p + "/Count";
        b["watchAdsButton"] = p + "/Watch Ads";
        bombs.push_back(b);
    }
    AddComp(game, Comp("BombUIManager", {{"mainSelectButton", "Canvas/Bomb Button"},
                                         {"mainIcon", "Canvas/Bomb Button/Icon"},
                                         {"mainCountText", "Canvas/Bomb Button/Count"},
                                         {"popupPanel", "Canvas/Bomb Popup"},
                                         {"okButton", "Canvas/Bomb Popup/OK"},
                                         {"bombs", bombs}}));
    // errorSound names this very object, whose AudioSource is added next. That source does not
    // play by itself at the start and has no position in space, so the beep is equally loud
    // wherever the camera is.
    AddComp(game, Comp("BombDropController", {{"markerPrefab", "templates/target_marker.json"},
                                              {"dropHeight", 50},
                                              {"notifpeluruhabis", "Canvas/Notice No Ammo"},
                                              {"errorSound", "GameManager"},
                                              {"notifAreaBelumDipilih", "Canvas/Notice No Target"}}));
    AddComp(game, Comp("AudioSource", {{"clip", "sounds/error_beep.wav"}, {"playOnAwake", false}, {"spatialBlend", 0}, {"volume", 0.9}}));
    objects.push_back(game);

    // Streets: a 3 × 3 grid of 10 m tiles, plain tiles at the crossings, pavements along both sides.
    J roads = Obj("Roads");
    // Shared by road and pavement tiles, which keeps the numbers in their names from repeating.
    int tile = 0;
    auto isCrossing = [](float v) {
        for (float s : STREETS)
            if (std::fabs(v - s) < 1) return true;
        return false;
    };
    for (int dir = 0; dir < 2; ++dir)
        for (float line : STREETS)
            for (float a = -HALF + 5; a < HALF; a += 10) {
                bool crossing = isCrossing(a);
                if (crossing && dir == 1) continue;  // one crossing tile is enough
                float x = dir == 0 ? line : a, z = dir == 0 ? a : line;
                J t = MeshObj("Road " + std::to_string(tile++), crossing ? "road_plain" : "road_straight",
                              crossing ? "road_plain" : "road", false);
                t["position"] = V3(x, 0, z);
                // The road mesh runs along Z as modelled, so it is turned for streets along X. The
                // pavement tile runs along X and needs the turn in the opposite case.
                if (dir == 1) t["rotation"] = V3(0, 90, 0);
                AddChild(roads, t);
                if (crossing) continue;
                for (float side : {-1.0f, 1.0f}) {
                    J p = MeshObj("Pavement " + std::to_string(tile++), "pavement_tile", "pavement", false);
                    // Pavement centres lie 6 m from the street's centre line: 5 m of road and half
                    // of a 2 m wide pavement.
                    float off = side * (ROAD_HALF_WIDTH + 1);
                    p["position"] = dir == 0 ? V3(x + off, 0, z) : V3(x, 0, z + off);
                    if (dir == 0) p["rotation"] = V3(0, 90, 0);
                    AddChild(roads, p);
                }
            }
    objects.push_back(roads);

    // Houses: six in each of the four inner blocks facing the streets, and three along the outer
    // side of each outer street.
    J town = Obj("Town");
    // Runs on through both groups of houses: 4 blocks × 6 houses, then 4 sides × 3 houses, 36 in
    // all.
    int houseNo = 1;
    for (float bx : {-25.0f, 25.0f})
        for (float bz : {-25.0f, 25.0f})
            for (float u : {-12.0f, 0.0f, 12.0f})
                for (float v : {-12.0f, 12.0f}) {
                    // The shape is drawn before House makes its own draws, so the sequence for
                    // each house is shape, wall, roof, then windows.
                    int shape = rng.Int(5);
                    // Fronts (-Z) face the street nearer in Z.
                    float yaw = v < 0 ? 0 : 180;
                    AddChild(town, House("House " + std::to_string(houseNo++), shape, bx + u, bz + v, yaw, rng));
                }
    for (int side = 0; side < 4; ++side)
        for (float a : {-25.0f, 8.0f, 30.0f}) {
            int shape = rng.Int(5);
            // Adds up from the town's middle: the outer street at 50, half the road, 2 m of
            // pavement and 5 m to the middle of the house, which makes 62.
            float d = 50 + ROAD_HALF_WIDTH + 2 + 5;
            float x = 0, z = 0, yaw = 0;
            // d is the distance outward and a the place along the side. Sides 2 and 3 negate a, so
            // each row is the previous one carried a quarter turn further round the town.
            if (side == 0) { x = a; z = -d; yaw = 0; }
            if (side == 1) { x = d; z = a; yaw = 90; }
            if (side == 2) { x = -a; z = d; yaw = 180; }
            if (side == 3) { x = -d; z = -a; yaw = 270; }
            AddChild(town, House("House " + std::to_string(houseNo++), shape, x, z, yaw, rng));
        }
    AddShopSigns(town);
    objects.push_back(town);

    // Trees: down the middle of each inner block, in the corners outside the grid and along
    // the edge of the map.
    J trees = Obj("Trees");
    int treeNo = 1;
    // Gathers the numbering and the shared generator in one place. Since Tree draws from rng as
    // well, the order of the loops below decides the look of each tree.
    auto tree = [&](float x, float z) { AddChild(trees, Tree("Tree " + std::to_string(treeNo++), x, z, rng)); };
    for (float bx : {-25.0f, 25.0f})
        for (float bz : {-25.0f, 25.0f})
            for (float u : {-12.0f, -6.0f, 6.0f, 12.0f}) tree(bx + u + rng.Range(-1, 1), bz + rng.Range(-1.5f, 1.5f));
    for (float cx : {-1.0f, 1.0f})
        for (float cz : {-1.0f, 1.0f})
            for (int k = 0; k < 4; ++k) tree(cx * rng.Range(60, 76), cz * rng.Range(60, 76));
    for (int side = 0; side < 4; ++side)
        for (float a : {-40.0f, -12.0f, 20.0f, 42.0f}) {
            // Both offsets are drawn before the side is tested, one statement each, so the
            // sequence of random numbers is the same for each side. The distance from the middle
            // ends up between 76 and 80 m.
            float d = 78 + rng.Range(-2, 2);
            float aa = a + rng.Range(-3, 3);
            if (side == 0) tree(aa, -d);
            if (side == 1) tree(d, aa);
            if (side == 2) tree(-aa, d);
            if (side == 3) tree(-d, -aa);
        }
    objects.push_back(trees);

    // Street lamps along the pavements, heads over the road.
    J lamps = Obj("Street Lamps");
    int lampNo = 1;
    for (float line : {-50.0f, 50.0f})
        for (float a : {-30.0f, -10.0f, 20.0f, 40.0f}) {
            // Stands on the pavement, 6.4 m from the centre line of a street along Z. A yaw of 90
            // turns the arm from +Z to +X, toward the road.
            AddChild(lamps, Lamp("Lamp " + std::to_string(lampNo++), line - ROAD_HALF_WIDTH - 1.4f, a, 90));
            // The companion for a street along X stands on its +Z side, and 180 degrees point its
            // arm back to -Z and the road. The shift of 5 m along the street keeps the two rows
            // from using the same places.
            AddChild(lamps, Lamp("Lamp " + std::to_string(lampNo++), a + 5, line + ROAD_HALF_WIDTH + 1.4f, 180));
        }
    objects.push_back(lamps);

    // Traffic: waypoint loops in the right-hand lane, and a few parked cars.
    J traffic = Obj("Traffic");
    struct Loop {
        std::string name;
        // Opposite corners of an upright rectangle, with x0 below x1 and z0 below z1. The corner
        // order built from clockwise depends on that.
        float x0, z0, x1, z1;
        bool clockwise;  // seen from above
    };
    // A quarter of the 10 m road, the middle of one lane. A clockwise loop keeps right by running
    // inside its streets, -50 + 2.5 = -47.5, and a counter-clockwise one by running outside them,
    // -50 - 2.5 = -52.5.
    const float lane = 2.5f;
    std::vector<Loop> loops = {{"Ring Inner", -50 + lane, -50 + lane, 50 - lane, 50 - lane, true},
                               {"Ring Outer", -50 - lane, -50 - lane, 50 + lane, 50 + lane, false},
                               {"Block NE", 0 + lane, 0 + lane, 50 - lane, 50 - lane, true},
                               {"Block SW", -50 + lane, -50 + lane, 0 - lane, 0 - lane, true},
                               {"Block NW", -50 + lane, 0 + lane, 0 - lane, 50 - lane, true},
                               {"Block SE", 0 + lane, -50 + lane, 50 - lane, 0 - lane, true}};
    // Holds the corner lists in the same order as loops, so one index in carOnLoop fits both.
    std::vector<std::vector<std::pair<float, float>>> corners;
    for (const Loop& l : loops) {
        std::vector<std::pair<float, float>> c;
        // Clockwise goes up along Z first and then along X; the other order goes along X first.
        // Waypoint numbers follow this list, and the cars drive it forward.
        if (l.clockwise) c = {{l.x0, l.z0}, {l.x0, l.z1}, {l.x1, l.z1}, {l.x1, l.z0}};
        else c = {{l.x0, l.z0}, {l.x1, l.z0}, {l.x1, l.z1}, {l.x0, l.z1}};
        J lo = Obj(l.name);
        for (size_t i = 0; i < c.size(); ++i) {
            J wp = Obj("WP " + std::to_string(i));
            wp["position"] = V3(c[i].first, 0, c[i].second);
            AddChild(lo, wp);
        }
        AddChild(traffic, lo);
        corners.push_back(c);
    }
    static const char* PAINTS[] = {"car_red", "car_blue", "car_yellow", "car_white", "car_green", "car_orange"};
    int carNo = 1;
    // Cars start part of the way along one side of their loop, heading for its far corner.
    auto carOnLoop = [&](size_t loop, size_t side, float along, float speed) {
        const auto& c = corners[loop];
        auto [ax, az] = c[side];
        auto [bx, bz] = c[(side + 1) % c.size()];
        float x = ax + (bx - ax) * along, z = az + (bz - az) * along;
        // The x difference comes first because a yaw of 0 looks along +Z. Driving toward +Z gives
        // 0 degrees, toward +X 90.
        float yaw = std::atan2(bx - ax, bz - az) * 180 / 3.14159265f;
        std::vector<std::string> wps;
        // The list starts with the corner ahead and ends with the one just left. From side 0 the
        // order is WP 1, 2, 3, 0; starting at WP 0 would make the car turn back.
        for (size_t k = 0; k < c.size(); ++k)
            wps.push_back("Traffic/" + loops[loop].name + "/WP " + std::to_string((side + 1 + k) % c.size()));
        // Paints repeat after six cars. Nine driving and three parked cars make twelve, so each
        // colour is used twice.
        CarDef s{"Car " + std::to_string(carNo), PAINTS[(carNo - 1) % 6], x, z, yaw, wps, speed};
        ++carNo;
        AddChild(traffic, Car(s));
    };
    carOnLoop(0, 0, 0.3f, 8);
    carOnLoop(0, 2, 0.6f, 8);
    carOnLoop(1, 1, 0.4f, 9);
    carOnLoop(1, 3, 0.2f, 9);
    carOnLoop(2, 0, 0.5f, 6);
    carOnLoop(3, 1, 0.5f, 6);
    carOnLoop(4, 2, 0.3f, 6);
    carOnLoop(5, 3, 0.6f, 6);
    carOnLoop(0, 1, 0.8f, 7);
    // Parked along the kerbs, where a player can take aim at them.
    for (auto [x, z, yaw] : std::vector<std::tuple<float, float, float>>{{-3.6f, -28, 0}, {28, 3.6f, 90}, {-36, 46.4f, 90}}) {
        // An empty waypoint list makes Car leave out the path follower, so this one stays where it
        // is put. Numbering carries on from the driving cars.
        CarDef s{"Car " + std::to_string(carNo), PAINTS[(carNo - 1) % 6], x, z, yaw, {}, 0};
        ++carNo;
        AddChild(traffic, Car(s));
    }
    objects.push_back(traffic);

    // The map's edge: invisible walls the camera's sphere touches (ray casts pass through).
    J bounds = Obj("Boundary");
    for (auto [n, x, z, sx, sz] : std::vector<std::tuple<std::string, float, float, float, float>>{
             {"North", 0, 112, 240, 2}, {"South", 0, -112, 240, 2}, {"East", 112, 0, 2, 240}, {"West", -112, 0, 2, 240}}) {
        J b = Obj(n);
        b["tag"] = "pembatas";
        b["layer"] = "Ignore Raycast";
        // Centred at 60 with a height of 120, a wall reaches from the ground at 0 to 120 m, and
        // the camera starts halfway up. The walls stand at 112, inside the terrain's edge at 120.
        b["position"] = V3(x, 60, z);
        AddComp(b, Comp("BoxCollider", {{"size", V3(sx, 120, sz)}}));
        AddChild(bounds, b);
    }
    objects.push_back(bounds);

    for (J& l : BombsLandmarks()) objects.push_back(std::move(l));
    // Uses the finished catalogue, the same list the bombs above were built from.
    objects.push_back(Interface(entries));
    // For a run started in the town (--scene MainGame); the splash's loader is kept otherwise, and
    // this one then removes itself.
    objects.push_back(ConfigLoader());
    for (J& o : AdObjects()) objects.push_back(std::move(o));

    for (J& o : flow::GameMenuObjects()) objects.push_back(std::move(o));
    J scene;
    scene["comment"] =
        "The game scene: a walled town of houses, trees, street lamps and traffic on a flat terrain, the bomb catalogue, "
        "target marking and release, the destruction counter and the camera controls. Written by tools/make_scene.cpp.";
    scene["objects"] = objects;
    return scene;
}

// Writes one document as indented text, creating its folder when needed, and reports the result on
// standard output. The caller gets false for a file that could not be opened.
bool Write(const fs::path& p, const J& j, int indent = 1) {
    // Fields added to a component after Comp() made it are checked with the whole file.
    std::string folder = p.parent_path().filename().string();
    // The parent folder's name decides whether the schema applies, so materials and build.json are
    // written without this check. It runs before the file is opened, because opening empties an
    // older file.
    if (folder == "scenes" || folder == "templates") scene::CheckDocument(j, folder + "/" + p.filename().string());
    fs::create_directories(p.parent_path());
    std::ofstream f(p);
    f << j.dump(indent) << "\n";
    bool ok = static_cast<bool>(f);
    std::cout << (ok ? "wrote " : "FAILED ") << p.string() << "\n";
    return ok;
}

}  // namespace

static int Run(int argc, char** argv) {
    fs::path out = CT_ASSETS_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else {
            std::cerr << "usage: make_scene [--out DIR]\n";
            return 2;
        }
    }
    // Collects the results with &=, which still makes the call on its right after an earlier
    // failure. One file that cannot be written does not stop the others.
    bool ok = true;
    for (const auto& m : Materials()) ok &= Write(out / "materials" / (m.name + ".json"), m.body);
    ok &= Write(out / "templates" / "target_marker.json", MarkerTemplate());
    ok &= Write(out / "templates" / "explosion.json", ExplosionEffect("Explosion", 1.5f, "explosion_medium", 3));
    // The values follow the order of MunitionDef: reach 6, crater size 5 and depth 0.05, then
    // radius 0.18 and length 2.4. The plane's version below differs in fromPlane alone, so the two
    // should be tuned together.
    ok &= Write(out / "templates" / "missile.json",
                MunitionTemplate({"Missile", "missile", "explosion", false, 6, 5, 0.05f, 0.18f, 2.4f}));
    ok &= Write(out / "templates" / "missile_plane.json",
                MunitionTemplate({"Missile", "missile", "explosion", true, 6, 5, 0.05f, 0.18f, 2.4f}));
    ok &= Write(out / "templates" / "bomber_plane.json", PlaneTemplate());
    for (const AssetFile& f : BombsMaterials()) ok &= Write(out / f.path, f.body);
    // Each item pairs a path with a function that builds the document, so a template is made only
    // when its turn comes.
    for (const auto& [path, build] : BombsTemplates()) ok &= Write(out / path, build());
    for (const AssetFile& f : LaserAssets()) ok &= Write(out / f.path, f.body);
    ok &= Write(out / "scenes" / "MainGame.json", Scene());
    for (const AssetFile& f : CustomiseFiles()) ok &= Write(out / f.path, f.body);
    ok &= flow::WriteScenes(out, nullptr);
    // Wraps the scene order in an object with the single key "scenes". Its folder is the assets
    // root, so it skips the schema check in Write.
    ok &= Write(out / "build.json", J{{"scenes", flow::BuildOrder()}});
    return ok ? 0 : 1;
}

// Exit codes are 0 when all files were written, 1 for a failed write or a schema error, and 2 for
// a wrong argument. A schema error ends the run at once, and files written before it stay on disk.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const scene::SchemaError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
