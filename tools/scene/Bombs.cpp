/*
 * Builds the JSON for two big bombs, the landmarks they wreck and the materials they use. Small
 * helpers make curves, gradients and simple shapes, and the template functions compose them into
 * object trees. BombsTemplates hands those functions out as pointers, so a tree is built only when
 * the caller runs its function. Components refer to objects by a slash-separated path that starts
 * at the root's name, and to files by relative path, so a rename has to be carried into the
 * strings that spell it. The functions share no state: bomb, blast and catalogue entry are tied
 * together by template paths alone.
 */
#include "scene/Bombs.h"

#include "scene/Effects.h"

namespace scene {

namespace {

// An object drawing one of the engine's built-in shapes ("builtin:sphere").
J ShapeObj(const std::string& name, const std::string& shape, const std::string& material) {
    J o = Obj(name);
    // The prefix is added here, so callers pass the bare shape: "sphere" becomes "builtin:sphere".
    AddComp(o, Comp("MeshFilter", {{"mesh", "builtin:" + shape}}));
    AddComp(o, Comp("MeshRenderer", {{"sharedMaterials", J::array({Mat(material)})}, {"castShadows", false}}));
    return o;
}

// Turns (time, value) pairs into an array of two-element arrays: {{0, 0.5f}, {1, 2.2f}} becomes
// [[0, 0.5], [1, 2.2]]. The keys are written in the order given, with no sorting or range check,
// so callers list them by rising time from 0 to 1.
J Curve(std::initializer_list<std::pair<float, float>> keys) {
    J c = J::array();
    for (auto [t, v] : keys) c.push_back(J::array({R2(t), R2(v)}));
    return c;
}

// Same layout as Curve, with a colour in place of the value. Only the time goes through R2 here;
// the colour is copied in as the caller built it, because the elements of an initializer list are
// const and cannot be moved out.
J Grad(std::initializer_list<std::pair<float, J>> keys) {
    J g = J::array();
    for (const auto& [t, c] : keys) g.push_back(J::array({R2(t), c}));
    return g;
}

// The blast's smoke and fire, all simulated in the world so the cloud stays where it rose.
J Fireball() {
    // The burst of 60 plus 30 a second for 2.5 seconds makes about 135 particles, well under the
    // cap of 300. The last of them is gone after 2.5 + 4.5 = 7 seconds, long before the mushroom
    // cloud thins out.
    J f = Particles("Fireball",
                    {{"duration", 2.5},
                     {"loop", false},
                     {"startLifetime", V2(2.5f, 4.5f)},
                     {"startSpeed", V2(6, 16)},
                     {"startSize", V2(12, 22)},
                     {"startRotation", V2(0, 360)},
                     {"startColor", {{"min", C4(1, 0.5f, 0.12f)}, {"max", C4(1, 0.85f, 0.45f)}}},
                     {"drag", 1.2},
                     {"gravityModifier", -0.3},
                     {"simulationSpace", "World"},
                     {"bursts", Burst(60)},
                     {"rateOverTime", 30},
                     {"shape", "Hemisphere"},
                     {"shapeRadius", 6},
                     {"maxParticles", 300},
                     {"colorOverLifetime", Grad({{0, C4(1, 1, 1, 1)}, {0.4f, C4(1, 0.55f, 0.2f, 0.9f)}, {1, C4(0.35f, 0.1f, 0.03f, 0)}})},
                     {"sizeOverLifetime", Curve({{0, 0.4f}, {0.3f, 1.2f}, {1, 1.8f}})}},
                    "fx_fire");
    // Tips the emitter so that the open side of the hemisphere faces up. The stem and the dust
    // ring need the same turn; the cap emits from a full sphere and does without it.
    f["rotation"] = V3(-90, 0, 0);
    return f;
}

// The mushroom: a rising column of smoke and fire, the cap rolling out above it, and a dust
// ring racing over the ground.
std::vector<J> MushroomCloud() {
    std::vector<J> parts;
    // No drag is set, so the speed and lifetime ranges decide how high the column climbs: 9 * 5 =
    // 45 units at the least and 12 * 7 = 84 at the most. The cap sits at height 58, inside that
    // span, so changing either range can part the two. At 28 a second and 7 seconds of life about
    // 196 particles are alive at once, under the cap of 400.
    J stem = Particles("Stem",
                       {{"duration", 14},
                        {"loop", false},
                        {"startLifetime", V2(5, 7)},
                        {"startSpeed", V2(9, 12)},
                        {"startSize", V2(8, 13)},
                        {"startRotation", V2(0, 360)},
                        {"startColor", {{"min", C4(0.45f, 0.3f, 0.22f, 0.9f)}, {"max", C4(0.75f, 0.5f, 0.3f, 0.9f)}}},
                        {"simulationSpace", "World"},
                        {"rateOverTime", 28},
                        {"shape", "Cone"},
                        {"shapeAngle", 4},
                        {"shapeRadius", 3},
                        {"maxParticles", 400},
                        {"colorOverLifetime", Grad({{0, C4(1, 0.7f, 0.4f, 0.3f)}, {0.15f, C4(1, 0.85f, 0.7f, 1)}, {1, C4(0.6f, 0.55f, 0.5f, 0.8f)}})},
                        {"sizeOverLifetime", Curve({{0, 0.6f}, {1, 1.3f}})}},
                       "fx_smoke");
    stem["rotation"] = V3(-90, 0, 0);
    parts.push_back(stem);
    // The two-second delay gives the stem a head start of 18 to 24 units. Emission then ends at
    // second 2 + 16 = 18 and the last puff can live 20 more, to second 38, which is just inside
    // the effect's 40 seconds. A longer delay, duration or lifetime would have the cloud cut off
    // while still visible.
    J cap = Particles("Cap",
                      {{"duration", 16},
                       {"loop", false},
                       {"startDelay", 2},
                       {"startLifetime", V2(14, 20)},
                       {"startSpeed", V2(2, 5)},
                       {"startSize", V2(16, 26)},
                       {"startRotation", V2(0, 360)},
                       {"angularVelocity", V2(-10, 10)},
                       {"startColor", {{"min", C4(0.45f, 0.32f, 0.25f, 0.95f)}, {"max", C4(0.8f, 0.55f, 0.35f, 0.95f)}}},
                       {"gravityModifier", -0.02},
                       {"drag", 0.2},
                       {"simulationSpace", "World"},
                       {"rateOverTime", 22},
                       {"shape", "Sphere"},
                       {"shapeRadius", 14},
                       {"maxParticles", 450},
                       {"colorOverLifetime", Grad({{0, C4(1, 0.75f, 0.45f, 0)}, {0.08f, C4(1, 0.8f, 0.6f, 1)}, {0.7f, C4(0.55f, 0.5f, 0.48f, 0.9f)},
                                                   {1, C4(0.45f, 0.43f, 0.42f, 0)}})},
                       {"sizeOverLifetime", Curve({{0, 0.7f}, {1, 1.6f}})}},
                      "fx_smoke");
    cap["position"] = V3(0, 58, 0);
    // Flattens the sphere into a disc-like cap: the radius of 14 scales to 21 sideways and 7.7
    // upwards.
    cap["scale"] = V3(1.5f, 0.55f, 1.5f);
    parts.push_back(cap);
    // The whole ring comes from a single burst, as the rate is 0. With the emitter turned upwards,
    // an angle of 88 degrees sends the dust out only 2 degrees above the ground, which makes it a
    // flat ring and not a fountain.
    J ring = Particles("Dust Ring",
                       {{"duration", 1},
                        {"loop", false},
                        {"startLifetime", V2(5, 8)},
                        {"startSpeed", V2(22, 30)},
                        {"startSize", V2(8, 14)},
                        {"startRotation", V2(0, 360)},
                        {"startColor", {{"min", C4(0.5f, 0.42f, 0.32f, 0.8f)}, {"max", C4(0.7f, 0.6f, 0.45f, 0.8f)}}},
                        {"drag", 0.6},
                        {"simulationSpace", "World"},
                        {"bursts", Burst(120)},
                        {"rateOverTime", 0},
                        {"shape", "Cone"},
                        {"shapeAngle", 88},
                        {"shapeRadius", 4},
                        {"colorOverLifetime", Grad({{0, C4(1, 1, 1, 1)}, {1, C4(1, 1, 1, 0)}})},
                        {"sizeOverLifetime", Curve({{0, 0.5f}, {1, 2.2f}})}},
                       "fx_smoke");
    ring["position"] = V3(0, 1, 0);
    ring["rotation"] = V3(-90, 0, 0);
    parts.push_back(ring);
    return parts;
}

// The nuclear blast: the effect object of Nuclear_bomb with its light, shock wave and cloud.
J NukeBlast() {
    // The name of this root is the first part of the paths given to Nuclear_bomb and ShockWave, so
    // it must stay "Nuke Blast" unless they change with it. LightPower_curve is written out by
    // hand because its keys hold four numbers and Curve makes only pairs. Its first value times
    // LightPower is 0.16 * 64 = 10.24, close to the intensity of 10 that the light is authored
    // with, so the two should be tuned together.
    J root = Obj("Nuke Blast");
    // The light floods the town white-hot at once, then fades and draws in over 24 seconds; the
    // cloud lingers until the effect removes itself at second 40.
    AddComp(root, Comp("Nuclear_bomb", {{"NukeDuration", 24},
                                        {"SizeCurve", Curve({{0, 0}, {1, 1}})},
                                        {"SizeCurve_multiply", 1},
                                        {"LightRadius", 900},
                                        {"LightRadius_curve", Curve({{0, 0}, {0.6f, 0.55f}, {1, 1}})},
                                        {"LightPower", 64},
                                        {"LightPower_curve", J::array({J::array({0, 0.16, 0, -0.6}), J::array({0.15, 0.07, -0.25, -0.25}),
                                                                       J::array({1, 0, 0, 0})})},
                                        {"sizeSpeed", 7},
                                        {"ShockWaveTransform", "Nuke Blast/Shock Wave"},
                                        {"BlastLight", "Nuke Blast/Blast Light"},
                                        {"blowPart", "Nuke Blast/Fireball"},
                                        {"Mushrom", nullptr},
                                        {"Emmis_mush", 2},
                                        {"Emmis_steam", 1}}));
    J light = Obj("Blast Light");
    light["position"] = V3(0, 30, 0);
    // The range repeats the 900 of LightRadius above; keep the two equal.
    AddComp(light, Comp("Light", {{"type", "Point"}, {"color", C4(1, 0.8f, 0.55f)}, {"intensity", 10}, {"range", 900}}));
    AddChild(root, light);

    J wave = ShapeObj("Shock Wave", "sphere", "fx_shockwave");
    // The wave grows from nothing on its first frame; files refuse a zero scale, so it starts
    // too small to see.
    wave["scale"] = V3(0.001f, 0.001f, 0.001f);
    // The radius is in the object's own units, so the trigger grows with the scale of the wave:
    // 0.5 * 0.001 = 0.0005 at the start, and 50 once the scale reaches 100.
    AddComp(wave, Comp("SphereCollider", {{"isTrigger", true}, {"radius", 0.5}}));
    // Trigger contacts need a body on at least one side, and PlayerTarget brings only a collider.
    // Being kinematic, the wave is not pushed or pulled down by the physics while its scale grows.
    AddComp(wave, Comp("Rigidbody", {{"isKinematic", true}, {"useGravity", false}}));
    // Silent at the start: ShockWave below is handed this same object as its shockwaveSound, so
    // the sound is left to that component.
    AddComp(wave, Comp("AudioSource", {{"clip", "sounds/shockwave.wav"}, {"playOnAwake", false}, {"spatialBlend", 0},
                                       {"volume", 1.3}, {"priority", 0}}));
    AddComp(wave, Comp("ShockWave", {{"shockwaveSound", "Nuke Blast/Shock Wave"}}));
    // Keeps ordinary ray tests from hitting a sphere that soon encloses much of the town.
    wave["layer"] = "Ignore Raycast";
    AddChild(root, wave);

    AddChild(root, Fireball());
    // The loop keeps the returned vector alive until it ends, so the references into it stay
    // valid.
    for (J& p : MushroomCloud()) AddChild(root, p);

    // Unlike the wave's sound, this one starts by itself as soon as the blast appears. A spatial
    // blend of 0 makes it equally loud at any distance from the crater.
    J rumble = Obj("Rumble");
    AddComp(rumble, Comp("AudioSource", {{"clip", "sounds/nuke_explosion.wav"}, {"playOnAwake", true}, {"spatialBlend", 0},
                                         {"volume", 1.4}, {"priority", 0}}));
    AddChild(root, rumble);

    // The bomb's casing bursts into shards and chunks that rain down round the crater.
    J casing = MeshObj("Casing", "nuke_bomb", "metal");
    casing["position"] = V3(0, 2.5f, 0);
    casing["rotation"] = V3(80, 30, 0);
    // Casing and chunks draw the same nuke_bomb mesh, one object for each fracture component. Both
    // carry waktuHancur 0.05 and waktuHapusPecahan 8, so a change to either value here belongs in
    // the chunks too.
    AddComp(casing, Comp("MeshFracture", {{"waktuHancur", 0.05}, {"jumlahPecahan", 24}, {"kekuatanLedakan", 25},
                                          {"radiusLedakan", 4}, {"upwardForce", 1}, {"waktuHapusPecahan", 8}}));
    AddChild(root, casing);
    J chunks = MeshObj("Casing Chunks", "nuke_bomb", "metal");
    chunks["position"] = V3(0, 3, 0);
    chunks["scale"] = V3(2, 2, 2);
    AddComp(chunks, Comp("MeshFractureFake", {{"waktuHancur", 0.05}, {"jumlahPecahan", 14}, {"force", 350}, {"waktuHapusPecahan", 8}}));
    AddChild(root, chunks);
    return root;
}

// The trail of both falling bombs; y is its height on the bomb. The colour serves as both ends of
// the start range, so there is no random tint, and the gradient alone fades it out. World
// simulation leaves the particles hanging behind the bomb instead of carrying them down with it.
// At 60 a second and at most 2.2 seconds of life, about 132 are alive at once.
J Trail(const std::string& material, J color, float y) {
    J trail = Particles("Trail",
                        {{"startLifetime", V2(1.2f, 2.2f)},
                         {"startSpeed", V2(0.2f, 0.8f)},
                         {"startSize", V2(0.9f, 1.6f)},
                         {"startRotation", V2(0, 360)},
                         {"startColor", {{"min", color}, {"max", color}}},
                         {"gravityModifier", -0.08},
                         {"simulationSpace", "World"},
                         {"rateOverTime", 60},
                         {"shape", "Sphere"},
                         {"shapeRadius", 0.3},
                         {"colorOverLifetime", Grad({{0, C4(1, 1, 1, 1)}, {1, C4(1, 1, 1, 0)}})},
                         {"sizeOverLifetime", Curve({{0, 0.5f}, {1, 2.2f}})}},
                        material);
    trail["position"] = V3(0, y, 0);
    return trail;
}

// The heavy bomb: falls nose down from the drop height and goes off on what it hits.
J NukeTemplate() {
    J root = Obj("Nuke");
    root["tag"] = "Missile";
    // With rotation frozen the bomb cannot tumble, which keeps the nose down and the trail on top.
    AddComp(root, Comp("Rigidbody", {{"mass", 400}, {"angularDrag", 0.5}, {"freezeRotation", true}}));
    // Direction 1 is the y axis, so the capsule stands upright and reaches 3.2 / 2 = 1.6 above and
    // below the centre. The trail at 1.8 starts just clear of its top.
    AddComp(root, Comp("CapsuleCollider", {{"radius", 0.62}, {"height", 3.2}, {"direction", 1}}));
    // The blastPrefab path must be spelled exactly as in BombsTemplates, which pairs it with
    // NukeBlast.
    AddComp(root, Comp("NuclearWarhead", {{"blastPrefab", "templates/nuke_blast.json"},
                                          {"craterSize", 22},
                                          {"craterDepth", 0.22},
                                          {"releaseRadius", 40},
                                          {"releaseForce", 240},
                                          {"releaseUpwards", 6},
                                          {"partLifetime", 10},
                                          {"crumbleLifetime", 2},
                                          {"autoDestroyTime", 15}}));
    AddComp(root, Comp("AudioSource", {{"clip", "sounds/missile_whistle.wav"}, {"playOnAwake", true}, {"spatialBlend", 0},
                                       {"volume", 0.9}, {"pitch", 0.7}}));
    J model = MeshObj("Model", "nuke_bomb", "metal");
    // Stands the model up along y to match the capsule; the root stays unrotated, so the trail's
    // offset still points up.
    model["rotation"] = V3(90, 0, 0);
    AddChild(root, model);
    AddChild(root, Trail("fx_smoke", C4(0.55f, 0.53f, 0.5f, 0.8f), 1.8f));
    return root;
}

// The black hole: a dark core with a violet swirl; where it lands it takes what stands round it.
J BlackHoleTemplate() {
    J root = Obj("Black Hole");
    AddComp(root, Comp("Rigidbody", {{"mass", 60}, {"freezeRotation", true}}));
    AddComp(root, Comp("CapsuleCollider", {{"radius", 0.6}, {"height", 1.8}, {"direction", 1}}));
    // The absorb range, as the component's authoring default makes it: a trigger nothing else uses.
    AddComp(root, Comp("SphereCollider", {{"isTrigger", true}, {"radius", 14}}));
    // No clip is set, because AbsorbAndThrowBomb gets this source together with the two sounds to
    // use on it.
    AddComp(root, Comp("AudioSource", {{"playOnAwake", false}, {"spatialBlend", 0}, {"volume", 1.1}, {"priority", 16}}));
    AddComp(root, Comp("AbsorbAndThrowBomb", {{"targetTag", "Collapsable"},
                                              {"absorbRange", 14},
                                              {"absorbDuration", 2.6},
                                              {"pullSpeed", 14},
                                              {"maxAbsorbCount", 50},
                                              {"holdRadius", 3.2},
                                              {"orbitAngularSpeed", 220},
                                              {"holdCenter", "Black Hole/HoldCenter"},
                                              {"throwDistance", 2},
                                              {"throwDuration", 0.5},
                                              {"throwRandomness", 0.4},
                                              {"throwUpward", 4},
                                              {"autoTrigger", false},
                                              {"destroyTargetsAfterRelease", true},
                                              {"destroyBombAfterRelease", true},
                                              {"destroyDelay", 3},
                                              {"audioSource", "Black Hole"},
                                              {"absorbSound", "sounds/absorb_start.wav"},
                                              {"releaseSound", "sounds/absorb_release.wav"}}));
    // Since autoTrigger is off, this message is what sets the absorbing off, so the bomb falls
    // idle until it hits something. Freezing it there keeps HoldCenter, its child, from drifting
    // while parts circle it.
    AddComp(root, Comp("MessageOnImpact", {{"message", "TriggerBomb"}, {"freezeOnImpact", true}}));
    J core = ShapeObj("Core", "sphere", "fx_void");
    core["scale"] = V3(1.4f, 1.4f, 1.4f);
    AddChild(root, core);
    J hold = Obj("HoldCenter");
    // Parts gather five units above the bomb, clear of the ground: with a holdRadius of 3.2 the
    // lowest point of the orbit is still 1.8 above the bomb's centre.
    hold["position"] = V3(0, 5, 0);
    // The negative speed draws the particles inwards from a sphere of radius 4.5. They cover
    // between 3 * 0.6 = 1.8 and 6 * 1.1 = 6.6 units, so some fade short of the centre and some
    // pass through it. Local simulation keeps the swirl attached to the bomb, where the trail
    // stays behind.
    J swirl = Particles("Swirl",
                        {{"startLifetime", V2(0.6f, 1.1f)},
                         {"startSpeed", V2(-6, -3)},
                         {"startSize", V2(0.6f, 1.4f)},
                         {"startColor", {{"min", C4(0.55f, 0.2f, 1)}, {"max", C4(0.9f, 0.5f, 1)}}},
                         {"simulationSpace", "Local"},
                         {"rateOverTime", 90},
                         {"shape", "Sphere"},
                         {"shapeRadius", 4.5},
                         {"colorOverLifetime", Grad({{0, C4(1, 1, 1, 0)}, {0.3f, C4(1, 1, 1, 1)}, {1, C4(1, 1, 1, 0)}})},
                         {"sizeOverLifetime", Curve({{0, 1}, {1, 0.2f}})}},
                        "fx_glow");
    AddChild(hold, swirl);
    J glow = Obj("Glow");
    AddComp(glow, Comp("Light", {{"type", "Point"}, {"color", C4(0.6f, 0.3f, 1)}, {"intensity", 3}, {"range", 22}}));
    AddChild(hold, glow);
    AddChild(root, hold);
    AddChild(root, Trail("fx_glow", C4(0.6f, 0.3f, 1, 0.6f), 0.9f));
    return root;
}

// A landmark that bursts into shards when anything with a body hits it, or a nuke goes off near.
J Breakable(const std::string& name, const std::string& mesh, float x, float z, float yaw, J colliderCenter, J colliderSize,
            int shards) {
    // The object sits at ground level, so callers pass a collider centre at half the collider's
    // height: 5.5 for a tower 11 high, 3.5 for a billboard 7 high. Any other centre would sink the
    // box or leave a gap beneath it.
    J o = MeshObj(name, mesh, "metal");
    o["position"] = V3(x, 0, z);
    o["rotation"] = V3(0, yaw, 0);
    AddComp(o, Comp("BoxCollider", {{"center", std::move(colliderCenter)}, {"size", std::move(colliderSize)}}));
    AddComp(o, Comp("MeshFracture", {{"hancurOtomatis", false}, {"jumlahPecahan", shards}, {"kekuatanLedakan", 20},
                                     {"radiusLedakan", 6}, {"upwardForce", 1}, {"destroyAfterFracture", true},
                                     {"waktuHapusPecahan", 8}}));
    // With hancurOtomatis false the landmark stands until this message arrives. The string has to
    // match what MeshFracture answers to, and nothing here checks the spelling.
    AddComp(o, Comp("MessageOnImpact", {{"message", "HancurkanMesh"}, {"freezeOnImpact", false}}));
    return o;
}

J Bunker(const std::string& name, float x, float z, float yaw) {
    J o = MeshObj(name, "bunker", "concrete");
    o["position"] = V3(x, 0, z);
    o["rotation"] = V3(0, yaw, 0);
    AddComp(o, Comp("BoxCollider", {{"center", V3(0, 1.3f, 0)}, {"size", V3(6, 2.6f, 5)}}));
    // The bunker flashes instead of breaking. normalMaterial must name the same material the mesh
    // is built with, or the bunker would look different after its first hit.
    AddComp(o, Comp("ShieldEffect", {{"normalMaterial", "materials/concrete.json"},
                                     {"hitMaterial", "materials/shield_flash.json"},
                                     {"effectDuration", 0.2}}));
    return o;
}

}  // namespace

// The template paths repeat those in BombsTemplates and must change with them.
std::vector<CatalogueEntry> BombsEntries() {
    return {{"Nuke", "icon_nuke", 2, "templates/nuke.json", ""}, {"Black Hole", "icon_absorb", 3, "templates/black_hole.json", ""}};
}

// All six landmarks hang under one group, so the vector holds a single root. Those on the east
// side with a front are turned by -90 degrees, and their colliders turn with them: the box of
// Billboard East, 7 wide in its own x, runs along the street in z.
std::vector<J> BombsLandmarks() {
    J group = Obj("Landmarks");
    AddChild(group, Breakable("Water Tower South", "water_tower", 19, -63, 0, V3(0, 5.5f, 0), V3(5, 11, 5), 30));
    AddChild(group, Breakable("Water Tower West", "water_tower", -63, 8, 0, V3(0, 5.5f, 0), V3(5, 11, 5), 30));
    AddChild(group, Breakable("Billboard South", "billboard", -44, -63, 0, V3(0, 3.5f, 0), V3(7, 7, 0.5f), 20));
    AddChild(group, Breakable("Billboard East", "billboard", 63, -44, -90, V3(0, 3.5f, 0), V3(7, 7, 0.5f), 20));
    AddChild(group, Bunker("Bunker South", -8, -63, 0));
    AddChild(group, Bunker("Bunker East", 63, -8, -90));
    return {group};
}

J PlayerTarget() {
    J p = Obj("Player");
    p["tag"] = "Player";
    // The sphere travels with the camera rig, so rays cast from there must not hit it first.
    p["layer"] = "Ignore Raycast";
    AddComp(p, Comp("SphereCollider", {{"radius", 1}}));
    return p;
}

// Returns a bare component, not an object; the caller adds it to an object of its own.
J DebrisControls() { return Comp("DebrisControls", {{"clearKey", "Backspace"}}); }

std::vector<AssetFile> BombsMaterials() {
    std::vector<AssetFile> f;
    // Additive drawing adds this colour to what lies behind it, so the low values give a faint
    // shell and raising them makes the wave glare.
    f.push_back({"materials/fx_shockwave.json", {{"shader", "Additive"}, {"_MainTex", "builtin:white"}, {"_Color", C4(0.32f, 0.26f, 0.2f)}}});
    // Unlit, so the violet glow close by cannot brighten the core.
    f.push_back({"materials/fx_void.json", {{"shader", "Unlit"}, {"_Color", C4(0.03f, 0, 0.06f)}}});
    f.push_back({"materials/concrete.json",
                 {{"shader", "Standard"}, {"_MainTex", "textures/plaster.png"}, {"_Color", C4(0.62f, 0.62f, 0.6f)}, {"_Glossiness", 0.05}}});
    // Uses the same texture as concrete, so during a flash only the tint and the lighting change,
    // not the pattern.
    f.push_back({"materials/shield_flash.json", {{"shader", "Unlit"}, {"_MainTex", "textures/plaster.png"}, {"_Color", C4(0.55f, 0.95f, 1)}}});
    return f;
}

// The functions take no arguments so that they fit one pointer type; a helper with parameters,
// such as Trail, cannot be listed directly.
std::vector<std::pair<std::string, J (*)()>> BombsTemplates() {
    // The blast before the bomb that names it.
    return {{"templates/nuke_blast.json", NukeBlast}, {"templates/nuke.json", NukeTemplate}, {"templates/black_hole.json", BlackHoleTemplate}};
}

}  // namespace scene
