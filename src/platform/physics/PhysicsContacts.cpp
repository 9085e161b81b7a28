// Contacts read after the step and delivered as entry hooks, each side re-checked before its hook runs.
#include <algorithm>
#include <cmath>

#include "PhysicsImpl.h"

namespace ct {

ColRec* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* o, const btVector3& point) const {
    if (ColRec* c = AsCollider(o)) return c;
    BodyRec* b = AsBody(o);
    if (!b || b->children.empty()) return nullptr;
    if (b->children.size() == 1) return b->children[0];
    ColRec* best = nullptr;
    float bestD = 1e30f;
    for (ColRec* c : b->children) {
        if (!c->shape) continue;
        btVector3 mn, mx;
        c->shape->getAabb(o->getWorldTransform() * c->childLocal, mn, mx);
        btVector3 q = point;
        q.setMax(mn);
        q.setMin(mx);
        float d = (q - point).length2();
        if (d < bestD) { bestD = d; best = c; }
    }
    return best;
}

namespace {

// The components that define the entry hook `hook` (most parts of an object do not): only they
// are called.
struct Receivers {
    std::vector<Ref<Component>> list;
    void From(GameObject* go, uint8_t hook) {
        for (const auto& c : go->components())
            if (c->hooks() & hook) list.emplace_back(c.get());
    }
};

Receivers ReceiversOf(Collider* c, uint8_t hook) {
    Receivers r;
    r.From(c->gameObject(), hook);
    if (Rigidbody* rb = c->attachedRigidbody())
        if (rb->gameObject() != c->gameObject()) r.From(rb->gameObject(), hook);
    return r;
}

}  // namespace

void PhysicsWorld::Impl::CollectAndDeliver() {
    // Every contact point of the step with its pair's key, sorted by key (each pair's points in
    // the order the step left them): a few thousand points in a debris pile, gathered in one array
    // reused from step to step rather than a tree of pairs each holding its own list.
    std::vector<ContactRec>& all = contactScratch;
    all.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0) continue;
        const btCollisionObject* oa = m->getBody0();
        const btCollisionObject* ob = m->getBody1();
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ColRec* ca = ColliderAt(oa, pt.getPositionWorldOnA());
            ColRec* cb = ColliderAt(ob, pt.getPositionWorldOnB());
            if (!ca || !cb || ca == cb) continue;
            Vec3 normalTowardsA = FromBt(pt.m_normalWorldOnB);
            Vec3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            if (ca->order > cb->order) {
                std::swap(ca, cb);
                normalTowardsA = -normalTowardsA;
            }
            all.push_back({{ca->order, cb->order}, ca, cb, {point, normalTowardsA, pt.getDistance()}});
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const ContactRec& x, const ContactRec& y) { return x.key < y.key; });

    struct Event {
        bool trigger;
        Ref<Collider> a, b;
        std::vector<StepPoint> points;
        Vec3 velA, velB;
    };
    std::vector<Event> events;
    // Pairs come in key order, so the pairs touching after this step are gathered sorted.
    std::vector<std::pair<uint64_t, uint64_t>> now;
    for (size_t i = 0, j; i < all.size(); i = j) {
        float minDist = all[i].pt.dist;
        for (j = i + 1; j < all.size() && all[j].key == all[i].key; ++j) minDist = std::min(minDist, all[j].pt.dist);
        const ContactRec& d = all[i];
        bool trig = d.a->trigger || d.b->trigger;
        if (std::binary_search(touching.begin(), touching.end(), d.key)) {
            now.push_back(d.key);
            continue;
        }
        if (minDist >= (trig ? 0.0f : COLLISION_ENTER_DISTANCE)) continue;
        now.push_back(d.key);
        Event e{trig, d.a->ref, d.b->ref, {}, {}, {}};
        e.points.reserve(j - i);
        for (size_t k = i; k < j; ++k) e.points.push_back(all[k].pt);
        if (!trig) {
            if (d.a->body) e.velA = d.a->body->preStepVelocity;
            if (d.b->body) e.velB = d.b->body->preStepVelocity;
        }
        events.push_back(std::move(e));
    }
    touching = std::move(now);

    for (const Event& e : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = (side == 0 ? e.a : e.b).get();
            Collider* other = (side == 0 ? e.b : e.a).get();
            if (!self || !other) break;
            if (!self->gameObject()->activeInHierarchy()) continue;
            Receivers rs = ReceiversOf(self, e.trigger ? Component::HOOK_TRIGGER_ENTER : Component::HOOK_COLLISION_ENTER);
            if (rs.list.empty()) continue;
            if (e.trigger) {
                for (const auto& rc : rs.list) {
                    Component* comp = rc.get();
                    Collider* o = (side == 0 ? e.b : e.a).get();
                    if (!comp || !o || !comp->gameObject()->activeInHierarchy()) continue;
                    world.RunHook(comp, "OnTriggerEnter", [comp, o] { comp->OnTriggerEnter(*o); });
                }
            } else {
                for (const auto& rc : rs.list) {
                    Component* comp = rc.get();
                    Collider* o = (side == 0 ? e.b : e.a).get();
                    Collider* me = (side == 0 ? e.a : e.b).get();
                    if (!comp || !o || !me || !comp->gameObject()->activeInHierarchy()) continue;
                    // Made again for each receiver: an earlier one may have removed or moved what
                    // it names.
                    Collision col;
                    col.collider = o;
                    col.rigidbody = o->attachedRigidbody();
                    col.gameObject = col.rigidbody ? col.rigidbody->gameObject() : o->gameObject();
                    col.transform = &col.gameObject->transform;
                    col.contacts.reserve(e.points.size());
                    for (const auto& p : e.points)
                        col.contacts.push_back({p.point, side == 0 ? p.normalTowardsA : -p.normalTowardsA, p.dist, me, o});
                    col.relativeVelocity = side == 0 ? e.velB - e.velA : e.velA - e.velB;
                    world.RunHook(comp, "OnCollisionEnter", [comp, &col] { comp->OnCollisionEnter(col); });
                }
            }
        }
    }
}

}  // namespace ct
