/*
 * Builds one explosion as a tree of scene objects: the root carries the fireball, and smoke,
 * sparks, debris, a light and a sound hang under it as children. Each particle system fires a
 * single burst with no steady rate, so the whole effect starts together and then only dies away.
 * One scale factor sets the reach, while durations and colours stay fixed. Nothing is kept between
 * calls; the caller receives a JSON tree to store as a template, as the laser blast does.
 */
#include "scene/Effects.h"

namespace scene {

// `lifetime` is independent of `size` and is written out unchanged. Smoke and debris particles
// live up to 1.8 s, so a smaller value would cut them off before they fade. `sound` is a bare name
// without folder or extension.
J ExplosionEffect(const std::string& name, float size, const std::string& sound, float lifetime) {
    // Speeds, burst counts and most sizes and radii are multiplied by this. The sparks' particle
    // size and emitter radius are not, so a small blast still has visible sparks.
    float s = size;
    // Burst counts are truncated to whole particles: size 0.8 gives 36 * 0.8 = 28.8, so 28 flames,
    // and 17 puffs of smoke from 17.6. Below 1/36 the fireball would have no particles left.
    J root = Particles(name,
                       {{"duration", 0.3},
                        {"loop", false},
                        {"startLifetime", V2(0.35f, 0.8f)},
                        {"startSpeed", V2(5 * s, 11 * s)},
                        {"startSize", V2(2.2f * s, 4.2f * s)},
                        {"startRotation", V2(0, 360)},
                        {"startColor", {{"min", C4(1, 0.55f, 0.15f)}, {"max", C4(1, 0.85f, 0.4f)}}},
                        {"drag", 2.5},
                        {"simulationSpace", "World"},
                        {"bursts", Burst(static_cast<int>(36 * s))},
                        {"rateOverTime", 0},
                        {"shape", "Sphere"},
                        {"shapeRadius", 0.8f * s},
                        {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 1)}), J::array({0.5, C4(1, 0.45f, 0.15f, 0.8f)}),
                                                        J::array({1, C4(0.3f, 0.1f, 0.05f, 0)})})},
                        {"sizeOverLifetime", J::array({J::array({0, 0.5}), J::array({0.3, 1.1}), J::array({1, 1.4})})}},
                       "fx_fire");
    AddComp(root, Comp("AutoDestroy", {{"destroyAfter", lifetime}}));
    // The smoke starts nearly transparent and reaches full opacity at 15% of its life, so the
    // fireball is seen first. Its negative gravity lets it rise, and it outlives the flames, which
    // last 0.8 s at most.
    AddChild(root, Particles("Smoke",
                             {{"duration", 0.4},
                              {"loop", false},
                              {"startLifetime", V2(1.1f, 1.8f)},
                              {"startSpeed", V2(2 * s, 5 * s)},
                              {"startSize", V2(2.5f * s, 4.5f * s)},
                              {"startRotation", V2(0, 360)},
                              {"startColor", {{"min", C4(0.16f, 0.15f, 0.14f, 0.85f)}, {"max", C4(0.35f, 0.33f, 0.3f, 0.85f)}}},
                              {"gravityModifier", -0.15},
                              {"drag", 1.2},
                              {"simulationSpace", "World"},
                              {"bursts", Burst(static_cast<int>(22 * s))},
                              {"rateOverTime", 0},
                              {"shape", "Hemisphere"},
                              {"shapeRadius", 1.2f * s},
                              {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 0.2f)}), J::array({0.15, C4(1, 1, 1, 1)}),
                                                              J::array({1, C4(1, 1, 1, 0)})})},
                              {"sizeOverLifetime", J::array({J::array({0, 0.6}), J::array({1, 1.8})})}},
                             "fx_smoke"));
    // Sparks and dirt fly up and out: the emitter's forward axis points up.
    J sparks = Particles("Sparks",
                         {{"duration", 0.2},
                          {"loop", false},
                          {"startLifetime", V2(0.5f, 1.2f)},
                          {"startSpeed", V2(12 * s, 26 * s)},
                          {"startSize", V2(0.25f, 0.5f)},
                          {"startColor", {{"min", C4(1, 0.7f, 0.25f)}, {"max", C4(1, 0.95f, 0.6f)}}},
                          {"gravityModifier", 1.2},
                          {"drag", 0.6},
                          {"simulationSpace", "World"},
                          {"bursts", Burst(static_cast<int>(70 * s))},
                          {"rateOverTime", 0},
                          {"shape", "Hemisphere"},
                          {"shapeRadius", 0.5},
                          {"stretch", 0.06},
                          {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 1)}), J::array({1, C4(1, 0.3f, 0.1f, 0)})})}},
                         "fx_spark");
    sparks["rotation"] = V3(-90, 0, 0);
    AddChild(root, sparks);
    // Debris falls harder than the sparks, with gravity 2 against 1.2 and no drag, and leaves in a
    // 35 degree cone instead of a hemisphere. It stays opaque until 80% of its life, so the pieces
    // do not fade in mid-flight.
    J debris = Particles("Debris",
                         {{"duration", 0.2},
                          {"loop", false},
                          {"startLifetime", V2(1.0f, 1.8f)},
                          {"startSpeed", V2(7 * s, 16 * s)},
                          {"startSize", V2(0.35f * s, 0.8f * s)},
                          {"startRotation", V2(0, 360)},
                          {"angularVelocity", V2(-360, 360)},
                          {"startColor", {{"min", C4(0.22f, 0.16f, 0.1f)}, {"max", C4(0.42f, 0.33f, 0.24f)}}},
                          {"gravityModifier", 2.0},
                          {"simulationSpace", "World"},
                          {"bursts", Burst(static_cast<int>(45 * s))},
                          {"rateOverTime", 0},
                          {"shape", "Cone"},
                          {"shapeAngle", 35},
                          {"shapeRadius", 0.8f * s},
                          {"colorOverLifetime", J::array({J::array({0, C4(1, 1, 1, 1)}), J::array({0.8, C4(1, 1, 1, 1)}),
                                                          J::array({1, C4(1, 1, 1, 0)})})}},
                         "fx_debris");
    debris["rotation"] = V3(-90, 0, 0);
    AddChild(root, debris);
    // The light has its own 0.3 s timer, far shorter than the root's, so the glow ends while smoke
    // is still in the air. Height and range follow the size: at 0.8 it sits 1.6 up and reaches
    // 22.4.
    J flash = Obj("Flash");
    flash["position"] = V3(0, 2 * s, 0);
    AddComp(flash, Comp("Light", {{"type", "Point"}, {"color", C4(1, 0.7f, 0.35f)}, {"intensity", 6}, {"range", 28 * s}}));
    AddComp(flash, Comp("AutoDestroy", {{"destroyAfter", 0.3}}));
    AddChild(root, flash);
    // The bang starts by itself when the effect appears, so whoever spawns the template has no
    // sound to play. "explosion_small" becomes sounds/explosion_small.wav.
    J bang = Obj("Sound");
    AddComp(bang, Comp("AudioSource", {{"clip", "sounds/" + sound + ".wav"}, {"volume", 1.0}, {"playOnAwake", true},
                                       {"spatialBlend", 0}, {"minDistance", 5}, {"maxDistance", 200}}));
    AddChild(root, bang);
    return root;
}

}  // namespace scene
