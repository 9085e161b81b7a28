/*
 * Stores each object's place, turn and scale relative to its parent and derives world values by
 * walking up the parent chain. Setters write the local values and call MarkChanged, which carries
 * the change down to active children. position() and rotation() reuse their last world result
 * while its stamp matches version_. World setters convert through the parent before storing, and
 * SetParent moves links, scene, local values and active state together before it tells the
 * components.
 */
#include "Transform.h"

#include <cmath>

#include "Component.h"
#include "GameObject.h"
#include "World.h"

namespace ct {

void Transform::MarkChanged() {
    MarkSelfChanged();
    // A switched-off part (a car's wreck and fire, waiting for the blast) is marked when it is
    // switched on (GameObject::UpdateActiveInHierarchy): until then nobody mirrors it, and a moving
    // car need not walk them every frame.
    for (Transform* c : children_)
        if (c->gameObject_->activeInHierarchy()) c->MarkChanged();
}

void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; MarkChanged(); }
// Normalised on writing, so rounding from many small turns does not build up in the stored
// rotation.
void Transform::SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); MarkChanged(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; MarkChanged(); }

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    // MarkChanged passes over inactive children, so their version_ can stand still while a parent
    // moves. A kept result is therefore used and stored only for active objects; inactive ones are
    // worked out afresh.
    bool keep = gameObject_->activeInHierarchy();
    if (keep && positionAt_ == version_) return worldPosition_;
    Vec3 p = parent_->TransformPoint(localPosition_);
    if (keep) {
        worldPosition_ = p;
        positionAt_ = version_;
    }
    return p;
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    bool keep = gameObject_->activeInHierarchy();
    if (keep && rotationAt_ == version_) return worldRotation_;
    Quat q = (parent_->rotation() * localRotation_).Normalized();
    if (keep) {
        worldRotation_ = q;
        rotationAt_ = version_;
    }
    return q;
}

// Multiplies axis by axis and ignores turns between levels. Under a parent scaled (2,1,1), a child
// turned 90 degrees about z with scale 1 still reports (2,1,1).
Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkChanged();
}

void Transform::SetRotation(Quat q) {
    // Solves parent * local = q for local, so the inverse must stand on the left.
    localRotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).Normalized();
    MarkChanged();
}

// Does the work of both world setters with a single MarkChanged, so the subtree is walked once.
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).Normalized();
    MarkChanged();
}

// Points are carried up the chain one level at a time (scale, turn, move), which is what the
// product of the levels' matrices does, without building and multiplying those matrices; cars
// and parts under a parent read and set their places many times a frame.
Vec3 Transform::TransformPoint(Vec3 p) const {
    // With a parent at x = 10 scaled by 2 and this child at x = 1 with scale 1, both unturned, the
    // point x = 1 becomes 2 at the child and 14 at the parent.
    for (const Transform* t = this; t; t = t->parent_) p = t->localPosition_ + t->localRotation_ * Vec3::Scale(t->localScale_, p);
    return p;
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
    // Undone from the root down. A level scaled to (almost) nothing has no inverse: the matrix
    // path keeps its answer for that case.
    constexpr int MAX_DEPTH = 64;
    const Transform* chain[MAX_DEPTH];
    int n = 0;
    for (const Transform* t = this; t; t = t->parent_) {
        Vec3 s = t->localScale_;
        // The fallback also takes chains deeper than 64 levels. It can be taken at any level of
        // this walk because p has not been altered yet.
        if (n == MAX_DEPTH || std::fabs(s.x) < 1e-6f || std::fabs(s.y) < 1e-6f || std::fabs(s.z) < 1e-6f)
            return worldToLocalMatrix().MultiplyPoint3x4(p);
        chain[n++] = t;
    }
    // Reverses the TransformPoint steps, root first: with a parent at x = 10 scaled by 2 and a
    // child at x = 1, 14 becomes (14 - 10) / 2 = 2, then 2 - 1 = 1.
    while (n > 0) {
        const Transform* t = chain[--n];
        Vec3 q = t->localRotation_.Inverse() * (p - t->localPosition_);
        p = {q.x / t->localScale_.x, q.y / t->localScale_.y, q.z / t->localScale_.z};
    }
    return p;
}

void Transform::Rotate(Vec3 eulerDeg, bool worldSpace) {
    Quat q = Quat::Euler(eulerDeg);
    // A world turn goes on the left of the current rotation, a local one on the right; swapping
    // them would turn about the wrong axes.
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::Rotate(Vec3 axis, float degrees, bool worldSpace) {
    Quat q = Quat::AngleAxis(degrees, axis);
    if (worldSpace) SetRotation(q * rotation());
    else SetLocalRotation(localRotation_ * q);
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat q = Quat::AngleAxis(degrees, axis);
    Vec3 p = position();
    // Swings the offset from the point and turns the object by the same amount: from x = 6 around
    // x = 5, 180 degrees about y leads to x = 4.
    SetPositionAndRotation(point + q * (p - point), q * rotation());
}

void Transform::LookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation is left as it is.
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, up));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as its own child. SetParent relies on that to
// refuse an object as its own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::NotifyChildrenChanged() {
    GameObject* go = gameObject_;
    if (go->IsDestroying()) return;
    // Walks by index and reads the size afresh each time, because a hook may add components to
    // this object.
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (c->IsDestroying() || !c->isActiveAndEnabled()) continue;
        go->world().RunHook(c, "OnTransformChildrenChanged", [c] { c->OnTransformChildrenChanged(); });
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A loop in the parent links would make every walk up the chain endless.
    if (parent && parent->IsChildOf(this)) {
        gameObject_->world().log.Error("Cannot make '" + gameObject_->name + "' a child of its own descendant '" +
                                       parent->gameObject()->name + "'");
        return;
    }
    // World values are computed through parent_, so they must be read before the link changes.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    Transform* old = parent_;
    if (old) std::erase(old->children_, this);
    parent_ = parent;
    Scene* sceneBefore = gameObject_->scene_;
    if (parent) {
        parent->children_.push_back(this);
        gameObject_->scene_ = parent->gameObject()->scene_;
        // The whole subtree follows its new parent's scene.
        std::vector<Transform*> stack(children_.begin(), children_.end());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            t->gameObject()->scene_ = gameObject_->scene_;
            stack.insert(stack.end(), t->children_.begin(), t->children_.end());
        }
    }
    // Otherwise the local values are kept, and the object takes a new world place under the new
    // parent.
    if (worldPositionStays) {
        localPosition_ = parent ? parent->InverseTransformPoint(wp) : wp;
        localRotation_ = (parent ? parent->rotation().Inverse() * wr : wr).Normalized();
        Vec3 ps = parent ? parent->lossyScale() : Vec3{1, 1, 1};
        // World scale 6 under a parent scale of 2 gives a local 3. Where the parent's scale is 0,
        // the world scale is stored undivided.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    World& w = gameObject_->world();
    if (w.IsTemplateScene(sceneBefore) && !w.IsTemplateScene(gameObject_->scene_)) w.OnLeftTemplates(gameObject_);
    MarkChanged();
    gameObject_->UpdateActiveInHierarchy(parent ? parent->gameObject()->activeInHierarchy() : true);
    // Hooks run last, when links, scene and active state have settled, since they may look at the
    // hierarchy.
    if (old) old->NotifyChildrenChanged();
    if (parent) parent->NotifyChildrenChanged();
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i] == this) return static_cast<int>(i);
    return 0;
}

// The index applies after this child has been taken out: in A, B, C, moving A to 1 gives B, A, C.
// Values out of range are clamped to the front or the end.
void Transform::SetSiblingIndex(int i) {
    if (!parent_) return;
    auto& v = parent_->children_;
    std::erase(v, this);
    i = std::clamp(i, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + i, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::DetachChildren() {
    // SetParent erases each child from children_, so the loop needs its own copy.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

// Follows only the first child with a matching name at each level, without going back: if two
// children are called A and only the second holds B, A/B gives null. An empty path looks for a
// child with an empty name.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name == part) { next = c; break; }
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

}  // namespace ct
