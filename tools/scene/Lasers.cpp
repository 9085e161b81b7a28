// A rig hovers where the drop controller spawns it, 50 m above the marker, and turns its emitters
// round its centre; each emitter's beam points straight down at the town. The beam materials are
// additive and tinted over-bright, so a beam's core burns white while its edges keep the rig's
// colour; the beam texture repeats along the beam and the noise is stretched with it.
#include "scene/Lasers.h"

#include <string>

#include "scene/Effects.h"

namespace scene {

namespace {

struct RigLook {
    std::string material;  // the beam material
    J glow;                // colour of the hit glow and sparks
};

const RigLook RED{"laser_beam_red", C4(1, 0.35f, 0.2f)};
const RigLook GREEN{"laser_beam_green", C4(0.35f, 1, 0.4f)};
const RigLook BLUE{"laser_beam_blue", C4(0.4f, 0.7f, 1)};

J ColorKeys(std::initializer_list<std::pair<float, J>> keys) {
    J a = J::array();
    for (const auto& [t, c] : keys) a.push_back(J::array({t, c}));
    return a;
}

// Where a beam lands: sparks thrown up, a white-hot glow, smoke and a light. Started and stopped
// by the beam; its rotation is reset on each hit, so the sparks' emitter is turned to face up.
J HitEffect(const std::string& name, const RigLook& look) {
    J hit = Obj(name);
    J sparks = Particles("Sparks",
                         {{"playOnAwake", false},
                          {"startLifetime", V2(0.3f, 0.8f)},
                          {"startSpeed", V2(6, 14)},
                          {"startSize", V2(0.2f, 0.45f)},
                          {"startColor", {{"min", look.glow}, {"max", C4(1, 0.95f, 0.8f)}}},
                          {"gravityModifier", 1.5},
                          {"simulationSpace", "World"},
                          {"rateOverTime", 70},
                          {"maxParticles", 200},
                          {"shape", "Cone"},
                          {"shapeAngle", 55},
                          {"shapeRadius", 0.4},
                          {"stretch", 0.05},
                          {"colorOverLifetime", ColorKeys({{0, C4(1, 1, 1, 1)}, {1, C4(1, 0.5f, 0.2f, 0)}})}},
                         "fx_spark");
    sparks["rotation"] = V3(-90, 0, 0);
    AddChild(hit, sparks);
    J glow = Particles("Glow",
                       {{"playOnAwake", false},
                        {"startLifetime", V2(0.15f, 0.3f)},
                        {"startSpeed", 0},
                        {"startSize", V2(3, 4.5f)},
                        {"startRotation", V2(0, 360)},
                        {"startColor", look.glow},
                        {"rateOverTime", 30},
                        {"maxParticles", 20},
                        {"shape", "Point"},
                        {"colorOverLifetime", ColorKeys({{0, C4(1, 1, 1, 1)}, {1, C4(1, 1, 1, 0)}})}},
                       "fx_glow");
    glow["position"] = V3(0, 0.4f, 0);
    AddChild(hit, glow);
    J smoke = Particles("Smoke",
                        {{"playOnAwake", false},
                         {"startLifetime", V2(1.2f, 2.2f)},
                         {"startSpeed", V2(1.5f, 3)},
                         {"startSize", V2(1.2f, 2.4f)},
                         {"startRotation", V2(0, 360)},
                         {"startColor", {{"min", C4(0.12f, 0.11f, 0.1f, 0.6f)}, {"max", C4(0.3f, 0.28f, 0.26f, 0.6f)}}},
                         {"gravityModifier", -0.05},
                         {"simulationSpace", "World"},
                         {"rateOverTime", 10},
                         {"maxParticles", 40},
                         {"shape", "Cone"},
                         {"shapeAngle", 15},
                         {"shapeRadius", 0.6},
                         {"colorOverLifetime", ColorKeys({{0, C4(1, 1, 1, 0)}, {0.15f, C4(1, 1, 1, 1)}, {1, C4(1, 1, 1, 0)}})},
                         {"sizeOverLifetime", J::array({J::array({0, 0.5}), J::array({1, 2.2})})}},
                        "fx_smoke");
    smoke["rotation"] = V3(-90, 0, 0);
    AddChild(hit, smoke);
    J light = Obj("Light");
    light["position"] = V3(0, 1.5f, 0);
    AddComp(light, Comp("Light", {{"type", "Point"}, {"color", look.glow}, {"intensity", 3}, {"range", 14}}));
    AddChild(hit, light);
    return hit;
}

// The muzzle of an emitter: a small flare at the lens, started with the beam.
J Muzzle(const RigLook& look) {
    J m = Particles("Muzzle",
                    {{"playOnAwake", false},
                     {"startLifetime", 0.12},
                     {"startSpeed", 0},
                     {"startSize", V2(1.4f, 2)},
                     {"startRotation", V2(0, 360)},
                     {"startColor", look.glow},
                     {"rateOverTime", 40},
                     {"maxParticles", 10},
                     {"shape", "Point"}},
                    "fx_fire");
    m["position"] = V3(0, 0, 0.7f);
    return m;
}

// A beam line in world coordinates: off until the beam's first update draws it.
J BeamLine(const RigLook& look, float width, bool hidden) {
    J f = {{"positions", J::array({V3(0, 0, 0), V3(0, 0, 1)})},
           {"useWorldSpace", true},
           {"startWidth", width},
           {"endWidth", width},
           {"startColor", C4(1, 1, 1, 1)},
           {"endColor", C4(1, 1, 1, 0.85f)},
           {"sharedMaterials", J::array({Mat(look.material)})}};
    J line = Comp("LineRenderer", f);
    if (hidden) line["enabled"] = false;
    return line;
}

struct Burn {
    float craterSize, craterDepth, deformRadius, deformDepth, force, forceRadius;
    int reach;
};

// An emitter whose beam digs every frame it rests on something: EGA_Laser draws it, LaserDestroyer
// burns. `hit` is the path of its hit effect in the template.
J BurningBeam(const std::string& name, const RigLook& look, const std::string& hit, float width, const Burn& b,
              bool fixedWidth) {
    J beam = Obj(name);
    beam["tag"] = "Laser";
    AddComp(beam, BeamLine(look, width, true));
    AddComp(beam, Comp("EGA_Laser", {{"HitEffect", hit},
                                     {"HitOffset", 0.3},
                                     {"MaxLength", 120},
                                     {"MainTextureLength", 0.25},
                                     {"NoiseTextureLength", 0.08},
                                     {"raycastInterval", 2}}));
    AddComp(beam, Comp("LaserDestroyer", {{"explosionPrefab", "templates/laser_flash.json"},
                                          {"groundHitSound", "sounds/laser_burn.wav"},
                                          {"collapsableHitSound", "sounds/laser_burn.wav"},
                                          {"craterSize", b.craterSize},
                                          {"craterDepth", b.craterDepth},
                                          {"meshDeformRadius", b.deformRadius},
                                          {"meshDeformDepth", b.deformDepth},
                                          {"explosionForce", b.force},
                                          {"explosionRadius", b.forceRadius},
                                          {"upwardsModifier", 2},
                                          {"jangkauan", b.reach}}));
    if (fixedWidth) AddComp(beam, Comp("LineScaler", {{"startWidth", width}, {"endWidth", width * 0.6f}}));
    AddChild(beam, MeshObj("Emitter", "laser_emitter", "metal"));
    AddChild(beam, Muzzle(look));
    return beam;
}

// An emitter that strikes once per object it touches: BulletLaser draws and strikes.
J StrikingBeam(const std::string& name, const RigLook& look, float width) {
    J beam = Obj(name);
    beam["tag"] = "Laser";
    AddComp(beam, BeamLine(look, width, false));
    AddComp(beam, Comp("BulletLaser", {{"maxDistance", 120},
                                       {"hitMask", J::array({"Default"})},
                                       {"alwaysOn", true},
                                       {"explosionPrefab", "templates/laser_blast.json"},
                                       {"explosionForce", 140},
                                       {"explosionRadius", 8},
                                       {"jangkauan", 4},
                                       {"groundHitSound", "sounds/laser_hit.wav"},
                                       {"collapsableHitSound", "sounds/building_hit.wav"},
                                       {"craterSize", 4},
                                       {"craterDepth", 0.012},
                                       {"meshDeformRadius", 3},
                                       {"meshDeformDepth", 0.4}}));
    AddComp(beam, Comp("LineScaler", {{"startWidth", width}, {"endWidth", width * 0.5f}}));
    AddChild(beam, MeshObj("Emitter", "laser_emitter", "metal"));
    return beam;
}

// The hovering body every rig shares: its frame, an underside glow and the hum.
void RigBody(J& root, const RigLook& look) {
    AddComp(root, Comp("AudioSource", {{"clip", "sounds/laser_loop.wav"},
                                       {"loop", true},
                                       {"playOnAwake", true},
                                       {"volume", 0.9},
                                       {"spatialBlend", 1},
                                       {"minDistance", 12},
                                       {"maxDistance", 260}}));
    AddChild(root, MeshObj("Frame", "laser_rig_frame", "metal"));
    J glow = Obj("Underglow");
    glow["position"] = V3(0, -1.5f, 0);
    AddComp(glow, Comp("Light", {{"type", "Point"}, {"color", look.glow}, {"intensity", 2.5}, {"range", 16}}));
    AddChild(root, glow);
}

// LaserController: four burning beams on a ring that closes from 10 to 4 m; the beams narrow
// with it.
J LaserRingTemplate() {
    const std::string root = "Laser Ring";
    J rig = Obj(root);
    RigBody(rig, RED);
    const Burn burn{2.6f, 0.0014f, 2.5f, 0.12f, 50, 6, 3};
    J lasers = J::array();
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i);
        J beam = BurningBeam("Beam " + n, RED, root + "/Hit " + n, 1.6f, burn, false);
        beam["rotation"] = V3(90, 0, 0);
        AddChild(rig, beam);
        AddChild(rig, HitEffect("Hit " + n, RED));
        lasers.push_back(root + "/Beam " + n);
    }
    AddComp(rig, Comp("LaserController", {{"lasers", lasers},
                                          {"rotationSpeed", 50},
                                          {"focusDuration", 3},
                                          {"startRadius", 10},
                                          {"endRadius", 4},
                                          {"startWidth", 1.6},
                                          {"endWidth", 0.7},
                                          {"activeDuration", 15}}));
    return rig;
}

// An orbiting emitter: its own line runs to the rig's centre (a spoke the rig narrows), its
// child beam points down.
J OrbitEmitter(const std::string& name, const RigLook& look, J beam) {
    J orbit = Obj(name);
    orbit["rotation"] = V3(90, 0, 0);
    AddComp(orbit, Comp("LineRenderer", {{"positions", J::array({V3(0, 0, 0), V3(0, 0, 2)})},
                                         {"useWorldSpace", false},
                                         {"startColor", C4(1, 1, 1, 0.9f)},
                                         {"endColor", C4(1, 1, 1, 0.35f)},
                                         {"sharedMaterials", J::array({Mat(look.material)})}}));
    AddChild(orbit, std::move(beam));
    return orbit;
}

// LaserController1 and LaserController2: six orbiting emitters round a centre one.
J OrbitRigTemplate(const std::string& root, const std::string& type, const RigLook& look, bool burning, J tuning) {
    J rig = Obj(root);
    RigBody(rig, look);
    const Burn burn{2.4f, 0.0012f, 2.5f, 0.12f, 50, 6, 3};
    auto beam = [&](int index, float width) {
        if (!burning) return StrikingBeam("Beam", look, width);
        std::string hit = "Hit " + std::to_string(index);
        AddChild(rig, HitEffect(hit, look));
        return BurningBeam("Beam", look, root + "/" + hit, width, burn, true);
    };
    J orbit = J::array();
    for (int i = 0; i < 6; ++i) {
        std::string n = "Orbit " + std::to_string(i);
        AddChild(rig, OrbitEmitter(n, look, beam(i, 1.1f)));
        orbit.push_back(root + "/" + n);
    }
    AddChild(rig, OrbitEmitter("Core", look, beam(6, 1.8f)));
    J f = {{"orbitLasers", orbit}, {"centerLaser", root + "/Core"}, {"rotationSpeed", 50}};
    for (auto& [k, v] : tuning.items()) f[k] = v;
    AddComp(rig, Comp(type, f));
    return rig;
}

// The flash a burning beam spawns at its hit each frame; the beam removes it 0.01 s later.
J LaserFlash() {
    J flash = Obj("Laser Flash");
    AddComp(flash, Comp("Light", {{"type", "Point"}, {"color", C4(1, 0.85f, 0.6f)}, {"intensity", 1.5}, {"range", 6}}));
    return flash;
}

}  // namespace

std::vector<CatalogueEntry> LaserEntries() {
    return {{"Laser Ring", "icon_laser", 3, "templates/laser_ring.json", ""},
            {"Laser Focus", "icon_laser_focus", 3, "templates/laser_focus.json", ""},
            {"Laser Burst", "icon_laser_burst", 3, "templates/laser_burst.json", ""}};
}

std::vector<AssetFile> LaserAssets() {
    auto beamMaterial = [](J color) {
        return J{{"shader", "Additive"},
                 {"_MainTex", "textures/laser_beam.png"},
                 {"_Noise", "textures/laser_noise.png"},
                 {"_Color", std::move(color)},
                 {"renderQueue", 3100}};
    };
    std::vector<AssetFile> files;
    files.push_back({Mat(RED.material), beamMaterial(C4(4, 1.1f, 0.6f))});
    files.push_back({Mat(GREEN.material), beamMaterial(C4(0.9f, 4, 1.1f))});
    files.push_back({Mat(BLUE.material), beamMaterial(C4(0.8f, 1.7f, 4))});
    files.push_back({"templates/laser_flash.json", LaserFlash()});
    files.push_back({"templates/laser_blast.json", ExplosionEffect("Laser Blast", 0.8f, "explosion_small", 2.5f)});
    files.push_back({"templates/laser_ring.json", LaserRingTemplate()});
    files.push_back({"templates/laser_focus.json",
                     OrbitRigTemplate("Laser Focus", "LaserController1", GREEN, true,
                                      {{"focusDuration", 4}, {"startRadius", 9}, {"endRadius", 1.5}, {"startWidth", 0.6},
                                       {"endWidth", 0.15}, {"activeDuration", 12}})});
    files.push_back({"templates/laser_burst.json",
                     OrbitRigTemplate("Laser Burst", "LaserController2", BLUE, false,
                                      {{"expandDuration", 5}, {"startRadius", 1}, {"endRadius", 14}, {"startWidth", 0.15},
                                       {"endWidth", 0.6}, {"activeDuration", 12}})});
    return files;
}

}  // namespace scene
