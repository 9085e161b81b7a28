/*
 * Emits, moves and sizes the particles of one emitter, and reads and writes the curve and range
 * types that describe them. Play resets the cycle's clocks; Update then passes each frame's time
 * to Simulate, which turns elapsed time and bursts into calls of Emit and afterwards moves the
 * list in place. Particles live either in world space, where the emitter's turn and scale go in at
 * birth, or in local space, where the transform is applied when position and size are asked for.
 * Stop ends emission and leaves living particles to age out; Clear drops them and leaves emission
 * running.
 */
#include <cstddef>
#include <cstring>

#include "platform/core/Lanes.h"
#include "platform/render.h"

namespace ct {

namespace {
constexpr float GRAVITY = 9.81f;

// The motion below reads and writes a particle's velocity with the colour's first float beside
// it, and its position with the velocity's first float beside it.
using Particle = ParticleSystem::Particle;
// A field moved within Particle, or padding between these, stops the build instead of letting a
// four-float copy damage a neighbour.
static_assert(offsetof(Particle, velocity) == offsetof(Particle, position) + sizeof(Vec3));
static_assert(offsetof(Particle, color) == offsetof(Particle, velocity) + sizeof(Vec3));
static_assert(sizeof(lanes::F4) == sizeof(Vec3) + sizeof(float));

// The largest axis counts, without its sign: a scale of (2, -3, 1) gives 3. The floor of 1e-4
// keeps the division in Simulate finite for an object scaled to zero.
float ObjectScale(const Transform& t) {
    Vec3 s = t.lossyScale();
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z), 1e-4f});
}
}  // namespace

// ---- value types ----------------------------------------------------------------------------

Color ColorGradient::Evaluate(float t) const {
    // White leaves the particle's own colour as it is when ParticleColor multiplies by it.
    if (keys.empty()) return Color::White();
    if (t <= keys.front().first) return keys.front().second;
    // Needs keys in rising time. Between keys at 0.2 and 0.6, t = 0.3 blends a quarter of the way.
    // Two keys at one time make a jump: the blend before it ends at the first, the one after it
    // starts from the second.
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            return Color::Lerp(keys[i - 1].second, keys[i].second, span > 1e-6f ? (t - keys[i - 1].first) / span : 1.0f);
        }
    return keys.back().second;
}

float FloatCurve::Evaluate(float t) const {
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            return Mathf::Lerp(keys[i - 1].second, keys[i].second, span > 1e-6f ? (t - keys[i - 1].first) / span : 1.0f);
        }
    return keys.back().second;
}

void Codec<MinMaxFloat>::Read(MinMaxFloat& v, const Json& j, LoadContext& c) {
    if (j.is_number()) {
        v = MinMaxFloat(j.get<float>());
    } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        v = MinMaxFloat(j[0].get<float>(), j[1].get<float>());
    } else if (j.is_object() && j.contains("min") && j.contains("max") && j["min"].is_number() && j["max"].is_number()) {
        v = MinMaxFloat(j["min"].get<float>(), j["max"].get<float>());
    } else {
        c.Fail("expected a number, [min, max] or {\"min\": a, \"max\": b}, found " + JsonTypeName(j));
    }
}

Json Codec<MinMaxFloat>::Write(const MinMaxFloat& v, SaveContext&) {
    // A range without width goes back to the single number that Read also accepts.
    if (v.min == v.max) return v.min;
    return Json::array({v.min, v.max});
}

void Codec<MinMaxColor>::Read(MinMaxColor& v, const Json& j, LoadContext& c) {
    if (j.is_object()) {
        if (!j.contains("min") || !j.contains("max")) c.Fail("expected {\"min\": colour, \"max\": colour}");
        Codec<Color>::Read(v.min, j["min"], c);
        Codec<Color>::Read(v.max, j["max"], c);
    } else {
        Color col;
        Codec<Color>::Read(col, j, c);
        v = MinMaxColor(col);
    }
}

Json Codec<MinMaxColor>::Write(const MinMaxColor& v, SaveContext& s) {
    if (v.min == v.max) return Codec<Color>::Write(v.min, s);
    return Json{{"min", Codec<Color>::Write(v.min, s)}, {"max", Codec<Color>::Write(v.max, s)}};
}

void Codec<ColorGradient>::Read(ColorGradient& v, const Json& j, LoadContext& c) {
    if (!j.is_array()) c.Fail("expected [[time, colour], ...], found " + JsonTypeName(j));
    v.keys.clear();
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) c.Fail("a gradient key is [time, colour]");
        Color col;
        Codec<Color>::Read(col, k[1], c);
        v.keys.emplace_back(k[0].get<float>(), col);
    }
    // Evaluate searches forward and needs this order; a stable sort keeps keys of equal time as
    // listed, which settles the two sides of a jump.
    std::stable_sort(v.keys.begin(), v.keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

Json Codec<ColorGradient>::Write(const ColorGradient& v, SaveContext& s) {
    Json a = Json::array();
    for (auto& [t, col] : v.keys) a.push_back(Json::array({t, Codec<Color>::Write(col, s)}));
    return a;
}

void Codec<FloatCurve>::Read(FloatCurve& v, const Json& j, LoadContext& c) {
    if (!j.is_array()) c.Fail("expected [[time, value], ...], found " + JsonTypeName(j));
    v.keys.clear();
    for (auto& k : j) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number()) c.Fail("a curve key is [time, value]");
        v.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    }
    std::stable_sort(v.keys.begin(), v.keys.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

Json Codec<FloatCurve>::Write(const FloatCurve& v, SaveContext&) {
    Json a = Json::array();
    for (auto& [t, x] : v.keys) a.push_back(Json::array({t, x}));
    return a;
}

void ParticleBurst::Describe(Schema<ParticleBurst>& s) {
    s.Field("time", &ParticleBurst::time);
    s.Field("count", &ParticleBurst::count).Range(0, 100000);
    s.Field("cycles", &ParticleBurst::cycles);
    s.Field("interval", &ParticleBurst::interval);
}

// ---- the system -----------------------------------------------------------------------------

void ParticleSystem::Play(bool withChildren) {
    if (withChildren) {
        // The return means this system is reached through the list alone, and false keeps each
        // call from walking the tree again.
        for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) p->Play(false);
        return;
    }
    // A system already playing is left alone; to start its cycle over, call Stop first.
    if (playing_) return;
    playing_ = true;
    emitting_ = true;
    time_ = 0;
    cycle_ = 0;
    emitDebt_ = 0;
    delayLeft_ = startDelay;
    burstFired_.assign(bursts.size(), 0);
}

void ParticleSystem::Stop(bool withChildren) {
    if (withChildren) {
        for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) p->Stop(false);
        return;
    }
    // The particles stay: Simulate moves and ages them without looking at playing_.
    playing_ = false;
    emitting_ = false;
}

void ParticleSystem::Clear(bool withChildren) {
    if (withChildren) {
        for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) p->Clear(false);
        return;
    }
    particles_.clear();
}

// Values for one Emit call; in local space turn and scale stay neutral, because the transform is
// applied later.
struct ParticleSystem::EmitFrame {
    Random* rnd;
    Quat turn;
    float scale;
    float coneSin, coneCos;
};

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    // The emitter's turn and scale, the cone's angle and the random source are the same for
    // every particle of one call.
    EmitFrame f{&world().random, Quat::Identity(), 1, 0, 1};
    if (simulationSpace == SimulationSpace::World) {
        f.turn = transform().rotation();
        if (scalingWithObject > 0) f.scale = ObjectScale(transform());
    }
    if (shape == ParticleShape::Cone) {
        f.coneSin = std::sin(shapeAngle * DEG2RAD);
        f.coneCos = std::cos(shapeAngle * DEG2RAD);
    }
    // A burst grows the list once, not by doubling along the way.
    size_t have = particles_.size(), cap = static_cast<size_t>(std::max(maxParticles, 0));
    // The list is not grown past maxParticles: with 10 alive, a limit of 50 and a count of 100,
    // want is 50. If the limit was lowered below the number alive, want stays at that number.
    size_t want = std::min(have + static_cast<size_t>(count), std::max(cap, have));
    if (want > particles_.capacity()) particles_.reserve(std::max(want, std::min(2 * particles_.capacity(), cap)));
    for (int i = 0; i < count; ++i) EmitOne(f);
}

void ParticleSystem::EmitOne(const EmitFrame& f) {
    // At the limit new particles are dropped silently; old ones are not replaced.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    Random& rnd = *f.rnd;
    Vec3 pos{}, dir{0, 0, 1};
    switch (shape) {
        case ParticleShape::Cone: {
            Vec2 d = rnd.InsideUnitCircle();
            pos = {d.x * shapeRadius, d.y * shapeRadius, 0};
            // The tilt grows with the distance from the centre: at 30 degrees the rim point (1, 0)
            // heads along (0.5, 0, 0.866), while the centre goes straight along z.
            dir = Vec3{d.x * f.coneSin, d.y * f.coneSin, f.coneCos}.Normalized();
            break;
        }
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            dir = rnd.OnUnitSphere();
            if (shape == ParticleShape::Hemisphere) dir.z = std::fabs(dir.z);
            // The cube root spreads points evenly through the volume; a plain random radius would
            // crowd them at the centre. A draw of 0.125 lands at half the radius.
            pos = dir * (shapeRadius * std::cbrt(rnd.Value()));
            break;
        }
        case ParticleShape::Box:
            pos = {rnd.Range(-0.5f, 0.5f) * shapeBoxSize.x, rnd.Range(-0.5f, 0.5f) * shapeBoxSize.y,
                   rnd.Range(-0.5f, 0.5f) * shapeBoxSize.z};
            break;
        case ParticleShape::Point:
            dir = rnd.OnUnitSphere();
            break;
    }
    Particle p{};
    // The picks share the world's random source, so changing the order of these lines can change
    // what later draws yield.
    float speed = startSpeed.Pick(rnd);
    p.size = startSize.Pick(rnd);
    // The floor keeps age / lifetime defined for the curves.
    p.lifetime = std::max(1e-3f, startLifetime.Pick(rnd));
    p.rotation = startRotation.Pick(rnd);
    p.angularVelocity = angularVelocity.Pick(rnd);
    p.color = startColor.Pick(rnd);
    p.age = 0;
    if (simulationSpace == SimulationSpace::World) {
        p.position = transform().TransformPoint(pos);
        p.velocity = f.turn * dir * (speed * f.scale);
        p.size *= f.scale;
    } else {
        // Left unscaled: ParticleSize applies the object's scale later, and doing it here too
        // would count it twice.
        p.position = pos;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // A negative step counts as zero. Emission runs first, so particles born in this call are also
    // moved and aged by the whole dt.
    if (dt < 0) dt = 0;
    // Emission.
    if (emitting_) {
        float remaining = dt;
        if (delayLeft_ > 0) {
            // The delay eats into this step: 0.5 s left and a dt of 0.6 leave 0.1 s of emission.
            float used = std::min(delayLeft_, remaining);
            delayLeft_ -= used;
            remaining -= used;
        }
        if (delayLeft_ <= 0) {
            // The floor makes each full cycle use up some time even with a zero duration. The loop
            // below also stops after 64 cycles, and emission time beyond them is dropped.
            float cycleLen = std::max(duration, 1e-3f);
            // A frame may span the end of a cycle: emit up to it, then start the next.
            for (int guard = 0; guard < 64 && emitting_; ++guard) {
                // With a looping cycle of 1 s, time_ at 0.9 and 0.25 s to spend, the first pass
                // covers 0.9 to 1.0 and the second 0 to 0.15.
                float t0 = time_, t1 = std::min(time_ + remaining, cycleLen);
                float step = t1 - t0;
                // The fraction is carried over: 1.5 particles owed emits 1 and keeps 0.5, and the
                // next 1.5 then makes 2.
                emitDebt_ += rateOverTime * step;
                int n = static_cast<int>(emitDebt_);
                emitDebt_ -= static_cast<float>(n);
                Emit(n);
                for (size_t i = 0; i < bursts.size(); ++i) {
                    // The list may have changed since Play; counters of another length are started
                    // anew before being indexed.
                    if (burstFired_.size() != bursts.size()) burstFired_.assign(bursts.size(), 0);
                    const ParticleBurst& b = bursts[i];
                    // A burst at 0.5 with interval 0.1 and 3 cycles fires at 0.5, 0.6 and 0.7. The
                    // counter stops a firing from repeating, and several that fell due in one long
                    // step are caught up here.
                    while (burstFired_[i] < std::max(1, b.cycles) && b.time + burstFired_[i] * b.interval <= t1) {
                        Emit(b.count);
                        ++burstFired_[i];
                    }
                }
                remaining -= step;
                time_ = t1;
                if (time_ >= cycleLen) {
                    if (loop) {
                        time_ = 0;
                        ++cycle_;
                        burstFired_.assign(bursts.size(), 0);
                        // Ending exactly on the boundary leaves the new cycle's bursts at time 0
                        // to the next call.
                        if (remaining <= 0) break;
                    } else {
                        // This ends the loop; playing_ stays true until the last particle has
                        // gone.
                        emitting_ = false;
                    }
                } else {
                    break;
                }
            }
        }
    }
    // Motion.
    if (!particles_.empty()) {
        Vec3 g{0, -GRAVITY * gravityModifier, 0};
        // Local positions are scaled again by the transform, so gravity is turned into the
        // object's axes and divided by its scale to fall at the world's rate.
        if (simulationSpace == SimulationSpace::Local) g = transform().InverseTransformDirection(g) / ObjectScale(transform());
        // Drag of 2 over 0.1 s keeps 0.8 of the speed; the limit at 0 stops a long step from
        // reversing it.
        float keep = std::max(0.0f, 1.0f - drag * dt);
        // Moved in place; an expired particle's place is taken by the last one (which is moved
        // next). Their order is not kept: blended sprites are sorted by depth when drawn, and
        // added light does not depend on it.
        Vec3 gdt = g * dt;
        // Velocity and position move as four lanes each, read and written whole: the velocity's
        // fourth lane is the colour's red, which adding -0 and scaling by 1 leave exactly as it
        // is; the position's fourth is the old velocity x, written over by the velocity after it.
        // Each of the first three lanes does what the Vec3 arithmetic does, in the same order.
        const lanes::F4 pull{gdt.x, gdt.y, gdt.z, -0.0f}, hold{keep, keep, keep, 1.0f}, step{dt, dt, dt, 0.0f};
        size_t n = particles_.size();
        Particle* all = particles_.data();
        for (size_t i = 0; i < n;) {
            Particle& p = all[i];
            p.age += dt;
            if (p.age >= p.lifetime) {
                // With n = 5 and slot 1 expired, n becomes 4 and particle 4 moves into slot 1; i
                // stays, so the moved one is aged in the next pass, and just once.
                if (i != --n) p = all[n];
                continue;
            }
            char* at = reinterpret_cast<char*>(&p);
            lanes::F4 v, x;
            // Copying through memcpy asks for no 16-byte alignment of the particle and breaks no
            // aliasing rule.
            std::memcpy(&v, at + offsetof(Particle, velocity), sizeof v);
            std::memcpy(&x, at + offsetof(Particle, position), sizeof x);
            v = (v + pull) * hold;
            x = x + v * step;
            std::memcpy(at + offsetof(Particle, position), &x, sizeof x);
            std::memcpy(at + offsetof(Particle, velocity), &v, sizeof v);
            p.rotation += p.angularVelocity * dt;
            ++i;
        }
        particles_.resize(n);
    }
    // A system that does not loop ends by itself once its last particle is gone, after which Play
    // can start it again.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

Vec3 ParticleSystem::ParticleWorldPosition(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}

Color ParticleSystem::ParticleColor(const Particle& p) const {
    return p.color * colorOverLifetime.Evaluate(p.age / p.lifetime);
}

float ParticleSystem::ParticleSize(const Particle& p) const {
    float s = p.size * sizeOverLifetime.Evaluate(p.age / p.lifetime);
    // World-space particles had this factor built in at birth by EmitOne.
    if (simulationSpace == SimulationSpace::Local && scalingWithObject > 0) s *= ObjectScale(transform());
    return s;
}

Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return Renderer::bounds();
    Bounds b{ParticleWorldPosition(particles_[0]), {}};
    float big = 0;
    for (const Particle& p : particles_) {
        b.Encapsulate(ParticleWorldPosition(p));
        big = std::max(big, ParticleSize(p));
    }
    // Half the largest sprite pads all sides, as the centres alone would leave out the sprites'
    // edges.
    b.extents += Vec3{big, big, big} * 0.5f;
    return b;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play(false);
}

void ParticleSystem::Update() { Simulate(world().time.deltaTime); }

void ParticleSystem::Describe(Schema<ParticleSystem>& s) {
    s.Inherit<Renderer>();
    s.Field("duration", &ParticleSystem::duration);
    s.Field("loop", &ParticleSystem::loop);
    s.Field("playOnAwake", &ParticleSystem::playOnAwake);
    s.Field("startDelay", &ParticleSystem::startDelay);
    s.Field("startLifetime", &ParticleSystem::startLifetime);
    s.Field("startSpeed", &ParticleSystem::startSpeed);
    s.Field("startSize", &ParticleSystem::startSize);
    s.Field("startRotation", &ParticleSystem::startRotation);
    s.Field("angularVelocity", &ParticleSystem::angularVelocity);
    s.Field("startColor", &ParticleSystem::startColor);
    s.Field("gravityModifier", &ParticleSystem::gravityModifier);
    s.Field("drag", &ParticleSystem::drag);
    s.Field("simulationSpace", &ParticleSystem::simulationSpace);
    s.Field("maxParticles", &ParticleSystem::maxParticles).Range(0, 100000);
    s.Field("rateOverTime", &ParticleSystem::rateOverTime).Range(0, 100000);
    s.Field("bursts", &ParticleSystem::bursts);
    s.Field("shape", &ParticleSystem::shape);
    s.Field("shapeAngle", &ParticleSystem::shapeAngle);
    s.Field("shapeRadius", &ParticleSystem::shapeRadius).Range(0, 1e6);
    s.Field("shapeBoxSize", &ParticleSystem::shapeBoxSize);
    s.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
    s.Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
    s.Field("stretch", &ParticleSystem::stretch);
    s.Field("scalingWithObject", &ParticleSystem::scalingWithObject);
    s.Operation("Play", &ParticleSystem::Play);
    s.Operation("Stop", &ParticleSystem::Stop);
    s.Operation("Clear", &ParticleSystem::Clear);
}

CT_COMPONENT(ParticleSystem)

}  // namespace ct
