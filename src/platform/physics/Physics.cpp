// Queries and global settings of the physics service.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DentableMeshShape.h"
#include "PhysicsImpl.h"

namespace ct {

namespace {

// Answers ray and sphere queries against the Bullet world, applies gravity, trigger-visibility and
// ignored-pair settings, and reads layer masks from JSON. The queries bring the world up to date
// with SyncForQuery before they touch it. World rays go through CastRay, which gathers RayHitRec
// records in a RayCollector or reuses a remembered one, and MakeHit turns those into public hits.
// World queries share PassesQuery as their filter on layer and trigger, while a ray against a
// single collider bypasses both that filter and the ray memory.
constexpr float FAR_DISTANCE = 1e5f;

// Collects hits per collider, filtered by layer and trigger setting.
struct RayCollector : btCollisionWorld::RayResultCallback {
    PhysicsWorld::Impl& impl;
    uint32_t mask;
    QueryTriggerInteraction q;
    // Chooses the mode: true keeps every accepted hit, false keeps only the nearest, so `hits`
    // then holds at most one record.
    bool all;
    btVector3 from, to;
    std::vector<RayHitRec> hits;

    RayCollector(PhysicsWorld::Impl& i, uint32_t m, QueryTriggerInteraction qq, bool a, btVector3 f, btVector3 t)
        : impl(i), mask(m), q(qq), all(a), from(f), to(t) {}

    // A collider with its own object can be refused here, before its shape is tested. A body has
    // to be let through whole, because its children may differ in layer; addSingleResult filters
    // those once the hit child is known.
    bool needsCollision(btBroadphaseProxy* p) const override {
        if (!RayResultCallback::needsCollision(p)) return false;
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (ColRec* c = AsCollider(o)) return impl.PassesQuery(c, mask, q);
        return AsBody(o) != nullptr;
    }

    // Bullet prunes the rest of the cast by m_closestHitFraction. Nearest mode lowers it with each
    // accepted hit; `all` mode leaves it at its start value, so colliders behind the first are
    // still reported.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        btVector3 point = from.lerp(to, r.m_hitFraction);
        // A body answers as one object, so the hit point is what tells which of its child
        // colliders was struck.
        ColRec* c = impl.ColliderAt(o, point);
        // A refused hit leaves the fraction as it was; shortening the ray here would let a
        // filtered collider hide the ones behind it.
        if (!c || !impl.PassesQuery(c, mask, q)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A zero normal has no direction, and normalising it would divide by zero.
        if (n.length2() > 0) n.normalize();
        if (all) {
            hits.push_back({c, r.m_hitFraction, FromBt(n)});
            return m_closestHitFraction;
        }
        if (r.m_hitFraction <= m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = o;
            hits.assign(1, {c, r.m_hitFraction, FromBt(n)});
        }
        return m_closestHitFraction;
    }
};

// Needs the normalised ray and clamped length that CastRay hands back, not the caller's own: a
// fraction of 0.25 on a length of 40 is a distance of 10 only along a unit direction. A collider
// with an attached body reports the body's transform rather than its own.
RaycastHit MakeHit(const RayHitRec& h, const Ray& ray, float length) {
    RaycastHit out;
    out.distance = h.fraction * length;
    out.point = ray.origin + ray.direction * out.distance;
    out.normal = h.normal;
    out.collider = h.col->c;
    Rigidbody* rb = h.col->c->attachedRigidbody();
    out.transform = rb ? &rb->transform() : &h.col->c->transform();
    return out;
}

PhysicsWorld::Impl& ImplOf(World& w) { return w.GetService<PhysicsWorld>().impl(); }

// Fills `ray` and `length` for MakeHit besides returning the hits. Only nearest-hit casts use the
// memory, since a memo has room for a single record.
std::vector<RayHitRec> CastRay(World& w, const Ray& rayIn, float maxDistance, uint32_t mask, QueryTriggerInteraction q,
                               bool all, Ray& ray, float& length) {
    auto& I = ImplOf(w);
    // Must come before the serial is compared below, so that changes picked up by the sync count
    // against the remembered rays.
    I.SyncForQuery();
    ray = rayIn;
    ray.direction = ray.direction.Normalized();
    // An infinite or NaN distance becomes FAR_DISTANCE, and longer finite ones are cut to it,
    // which keeps the end point finite.
    length = std::isfinite(maxDistance) ? std::min(maxDistance, FAR_DISTANCE) : FAR_DISTANCE;
    if (ray.direction == Vec3{} || !(length > 0)) return {};
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * length);
    // The same line against the same world gives the same first hit: nothing a ray sees has
    // changed since the remembered one was cast (no sync, step, surface rewrite, added or removed
    // collider, or layer change since).
    if (!all) {
        if (I.raysSerial != I.serial || I.raysLayers != GameObject::layerChanges()) {
            I.ForgetRays();
            I.raysSerial = I.serial;
            I.raysLayers = GameObject::layerChanges();
        }
        for (const RayMemo& m : I.rays)
            if (m.from == from && m.to == to && m.mask == mask && m.q == q && m.hitTriggers == I.queriesHitTriggers) {
                // Misses are remembered too, so a repeated line that meets nothing also saves its
                // cast.
                if (!m.hit) return {};
                return {m.first};
            }
    }
    RayCollector cb(I, mask, q, all, from, to);
    I.dyn.rayTest(from, to, cb);
    // A frame's rays are few; past this many the world is being probed, not beamed at.
    constexpr size_t MAX_REMEMBERED_RAYS = 64;
    // Once the memory is full, further rays are still cast but not stored, and the stored ones
    // keep serving until the next ForgetRays. This has to read cb.hits before the move below
    // empties it.
    if (!all && I.rays.size() < MAX_REMEMBERED_RAYS)
        I.rays.push_back({from, to, mask, q, I.queriesHitTriggers, !cb.hits.empty(), cb.hits.empty() ? RayHitRec{} : cb.hits[0]});
    // A member of a local object is not moved implicitly on return, so without std::move the
    // vector would be copied.
    return std::move(cb.hits);
}

// Contact tests can report points that are still a small gap apart; only a distance of zero or
// less counts as touching.
struct AnyContact : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override {
        if (cp.getDistance() <= 0) hit = true;
        return 0;
    }
};

}  // namespace

// Records without a collider or a shape never match, so callers may use both after a true result.
bool PhysicsWorld::Impl::PassesQuery(const ColRec* r, uint32_t mask, QueryTriggerInteraction q) const {
    if (!r->c || !r->shape) return false;
    int layer = r->c->gameObject()->layer();
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. Layer 5 needs bit 0x20 in the mask.
    if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return false;
    if (r->trigger) {
        // An explicit Collide beats the world setting; UseGlobal follows it, and any other value
        // hides triggers.
        bool see = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
        if (!see) return false;
    }
    return true;
}

// On a miss `hit` keeps whatever the caller had in it.
bool Physics::Raycast(World& w, const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction q) {
    Ray r;
    float len;
    auto hits = CastRay(w, ray, maxDistance, layerMask, q, false, r, len);
    if (hits.empty()) return false;
    hit = MakeHit(hits[0], r, len);
    return true;
}

// One ray can cross several triangles of the same collider, so raw hits may repeat it: fractions
// 0.5 and 0.2 on one collider leave only 0.2.
std::vector<RaycastHit> Physics::RaycastAll(World& w, const Ray& ray, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction q) {
    Ray r;
    float len;
    auto hits = CastRay(w, ray, maxDistance, layerMask, q, true, r, len);
    // One hit per collider, its nearest.
    std::unordered_map<ColRec*, RayHitRec> best;
    for (const auto& h : hits) {
        auto it = best.find(h.col);
        if (it == best.end() || h.fraction < it->second.fraction) best[h.col] = h;
    }
    std::vector<RayHitRec> v;
    for (auto& [k, h] : best) v.push_back(h);
    // The map yields its entries in no dependable order; sorting by distance, with collider order
    // breaking ties, makes the result repeatable.
    std::sort(v.begin(), v.end(), [](const RayHitRec& a, const RayHitRec& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.col->order < b.col->order;
    });
    std::vector<RaycastHit> out;
    for (const auto& h : v) out.push_back(MakeHit(h, r, len));
    return out;
}

// Works in two passes: the broadphase gives the objects whose boxes meet the sphere's box, then
// each collider gets an exact test suited to its shape. Results come in collider order, not by
// distance.
std::vector<Collider*> Physics::OverlapSphere(World& w, Vec3 center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction q) {
    auto& I = ImplOf(w);
    I.SyncForQuery();
    std::vector<Collider*> out;
    // Written as a negation so that NaN is refused along with negative radii; zero is allowed and
    // acts as a point test.
    if (!(radius >= 0)) return out;
    struct CB : btBroadphaseAabbCallback {
        std::vector<btCollisionObject*> objs;
        bool process(const btBroadphaseProxy* p) override {
            if (p->m_collisionFilterGroup) objs.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
            return true;
        }
    } cb;
    btVector3 c = ToBt(center), r(radius, radius, radius);
    I.broadphase.aabbTest(c - r, c + r, cb);
    // Only the contact test at the end uses this shape, which is kept from shrinking to nothing;
    // the other tests take `radius` as given.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    std::vector<ColRec*> found;
    for (btCollisionObject* o : cb.objs) {
        std::vector<ColRec*> cands;
        // A body's box spans all its solid children, so each child is filtered and tested on its
        // own.
        if (ColRec* cr = AsCollider(o)) cands.push_back(cr);
        else if (BodyRec* b = AsBody(o)) cands = b->children;
        for (ColRec* cr : cands) {
            if (!I.PassesQuery(cr, layerMask, q)) continue;
            Collider* col = cr->c;
            bool hit;
            switch (col->kind()) {
                case Collider::Kind::Box:
                case Collider::Kind::Sphere:
                case Collider::Kind::Capsule: hit = Vec3::Distance(col->ClosestPoint(center), center) <= radius; break;
                default: {
                    btTransform at = I.ColliderWorld(cr);
                    if (auto* tree = dynamic_cast<const DentableMeshShape*>(cr->shape.get())) {
                        hit = tree->AnyTriangleWithin(at.invXform(c), radius);
                        break;
                    }
                    if (!cr->cellBoxes.empty()) {
                        // A wall met as its boxes: the nearest point of each box, in the wall's frame.
                        auto* compound = static_cast<const btCompoundShape*>(cr->shape.get());
                        btVector3 local = at.invXform(c);
                        hit = false;
                        for (int i = 0; i < compound->getNumChildShapes() && !hit; ++i) {
                            // Only the child's origin is taken off, so this relies on the boxes
                            // having no rotation of their own within the compound.
                            btVector3 d = local - compound->getChildTransform(i).getOrigin();
                            btVector3 half = static_cast<const btBoxShape*>(compound->getChildShape(i))->getHalfExtentsWithMargin();
                            // Per axis, how far the centre lies outside the box, zero when within
                            // it. With half extents of 1 and d = (3, 0, 0.5) this gives (2, 0, 0),
                            // squared length 4: radius 2 hits, radius 1.9 (3.61) does not. A
                            // centre inside the box gives zero and hits at any radius.
                            btVector3 out(std::max(std::fabs(d.x()) - half.x(), 0.0f), std::max(std::fabs(d.y()) - half.y(), 0.0f),
                                          std::max(std::fabs(d.z()) - half.z(), 0.0f));
                            hit = out.length2() <= radius * radius;
                        }
                        break;
                    }
                    // A sphere that holds the ground right under (or over) its centre overlaps
                    // it, whatever the other triangles under its box do.
                    if (cr->terrain && cr->obj && I.SphereHoldsTerrain(cr, c, radius)) {
                        hit = true;
                        break;
                    }
                    // A solid child of a body exists in Bullet only as part of the compound, so
                    // its shape is put on a temporary object at its world place and tested alone.
                    btCollisionObject tmp;
                    tmp.setCollisionShape(cr->shape.get());
                    tmp.setWorldTransform(at);
                    AnyContact ac;
                    I.dyn.contactPairTest(&probe, &tmp, ac);
                    hit = ac.hit;
                    break;
                }
            }
            if (hit) found.push_back(cr);
        }
    }
    // Frees the result from the broadphase's visiting order and puts repeats side by side, which
    // std::unique needs.
    std::sort(found.begin(), found.end(), [](ColRec* a, ColRec* b) { return a->order < b->order; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (ColRec* cr : found) out.push_back(cr->c);
    return out;
}

// Tests this collider alone, whatever its layer and even if it is a trigger. `hit` is written only
// on success, and then reset first so no old field survives.
bool Collider::Raycast(const Ray& rayIn, RaycastHit& hit, float maxDistance) const {
    auto* r = static_cast<ColRec*>(backend);
    if (!r || !r->shape) return false;
    auto& I = world().GetService<PhysicsWorld>().impl();
    I.SyncForQuery();
    Ray ray = rayIn;
    ray.direction = ray.direction.Normalized();
    float len = std::isfinite(maxDistance) ? std::min(maxDistance, FAR_DISTANCE) : FAR_DISTANCE;
    if (ray.direction == Vec3{} || !(len > 0)) return false;
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + ray.direction * len);
    btTransform wt = I.ColliderWorld(r);
    // A line that misses the shape's box misses the shape; most lines tried against one collider
    // (is this beam on me?) pass far from it.
    btVector3 mn, mx, normal;
    r->shape->getAabb(wt, mn, mx);
    // btRayAabb reads this as the farthest fraction allowed before writing the entry point to it,
    // so 1 admits the whole segment.
    btScalar enter = 1;
    if (!btRayAabb(from, to, mn, mx, enter, normal)) return false;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionObject tmp;
    tmp.setCollisionShape(r->shape.get());
    tmp.setWorldTransform(wt);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    &tmp, r->shape.get(), wt, cb);
    if (!cb.hasHit()) return false;
    hit = RaycastHit{};
    hit.distance = cb.m_closestHitFraction * len;
    hit.point = ray.origin + ray.direction * hit.distance;
    btVector3 n = cb.m_hitNormalWorld;
    if (n.length2() > 0) n.normalize();
    hit.normal = FromBt(n);
    hit.collider = const_cast<Collider*>(this);
    Rigidbody* rb = attachedRigidbody();
    hit.transform = rb ? &rb->transform() : &transform();
    return true;
}

// Both colliders are handled through the world of `a`, so they must live in the same one.
void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    auto& I = ImplOf(a.world());
    uint64_t k = IgnoreKey(a, b);
    if (ignore) I.ignored.insert(k);
    else I.ignored.erase(k);
    // Pairs that already exist are dropped, so the new rule applies from the next step.
    auto refresh = [&I](Collider& c) {
        auto* r = static_cast<ColRec*>(c.backend);
        if (!r) return;
        // A solid collider with a body collides through that body's object; triggers and colliders
        // without a body have their own. For a body this drops the pairs of all its children, and
        // the box update below lets the others be found again.
        btCollisionObject* o = r->body && !r->trigger ? static_cast<btCollisionObject*>(r->body->body.get()) : r->obj.get();
        if (o && o->getBroadphaseHandle())
            I.broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(o->getBroadphaseHandle(), &I.dispatcher);
        if (o && o->getBroadphaseHandle()) {
            // Make the broadphase look at the object again (it only pairs objects that move).
            btVector3 mn, mx;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
            // Setting an unchanged box would not count as movement, so it is grown by 1 on every
            // side and then put back to its true size.
            I.broadphase.setAabb(o->getBroadphaseHandle(), mn - btVector3(1, 1, 1), mx + btVector3(1, 1, 1), &I.dispatcher);
            I.broadphase.setAabb(o->getBroadphaseHandle(), mn, mx, &I.dispatcher);
        }
    };
    refresh(a);
    refresh(b);
}

// Looks the service up without requiring it: a world that has none ignores no pairs.
bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    auto* s = a.world().FindService<PhysicsWorld>();
    return s && s->impl().ignored.count(IgnoreKey(a, b)) != 0;
}

Vec3 Physics::gravity(World& w) { return ImplOf(w).gravity; }

void Physics::SetGravity(World& w, Vec3 g) {
    auto& I = ImplOf(w);
    I.gravity = g;
    I.dyn.setGravity(ToBt(g));
    // Bullet's own setter passes the new value only to bodies that are awake. Sleeping ones get it
    // here and are woken, or they would stay at rest under the old gravity. Bodies with gravity
    // off and kinematic ones are left out.
    for (auto& b : I.bodies)
        if (b->gravity && !b->kinematic) {
            b->body->setGravity(ToBt(g));
            b->body->activate(true);
        }
}

bool Physics::queriesHitTriggers(World& w) { return ImplOf(w).queriesHitTriggers; }
// Remembered rays need no clearing here, since each memo carries the setting it was cast under and
// is matched against it.
void Physics::SetQueriesHitTriggers(World& w, bool on) { ImplOf(w).queriesHitTriggers = on; }

// Accepts the mask as a plain number or as a list mixing layer numbers and names: [0, 3] gives 1 |
// 8 = 9, and an empty list gives 0, which matches no layer. A negative number fails the first test
// and is then refused for not being a list.
void Codec<LayerMask>::Read(LayerMask& v, const Json& j, LoadContext& c) {
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<int64_t>() >= 0)) {
        if (j.get<uint64_t>() > 0xFFFFFFFFull) c.Fail("a layer mask has 32 bits");
        v.value = static_cast<uint32_t>(j.get<uint64_t>());
        return;
    }
    if (!j.is_array()) c.Fail("expected a layer mask (a number or a list of layers), found " + JsonTypeName(j));
    uint32_t bits = 0;
    for (const Json& e : j) {
        // Stays -1 for an entry that is neither an integer nor a string, so the range check below
        // reports it like an unknown layer.
        int layer = -1;
        if (e.is_number_integer()) layer = e.get<int>();
        else if (e.is_string()) layer = LayerFromName(e.get<std::string>());
        if (layer < 0 || layer > 31) c.Fail("unknown layer " + e.dump() + " in a layer mask");
        bits |= 1u << layer;
    }
    v.value = bits;
}

}  // namespace ct
