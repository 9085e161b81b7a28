// Placement of a game object in its parent's space, and the hierarchy.
#pragma once

#include <vector>

#include "../math.h"
#include "Object.h"

namespace ct {

class Transform final : public Object {
public:
    explicit Transform(GameObject* owner) : gameObject_(owner) {}

    GameObject* gameObject() const { return gameObject_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

    Vec3 position() const;
    Quat rotation() const;
    // The world scale ignoring shear, as a level author reads it.
    Vec3 lossyScale() const;
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }
    // Turns the object so that its forward is `f` (up kept as close to world up as possible).
    void SetForward(Vec3 f) { SetRotation(Quat::LookRotation(f, Vec3::Up())); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return rotation().Inverse() * d; }
    Vec3 TransformVector(Vec3 v) const { return localToWorldMatrix().MultiplyVector(v); }

    void Translate(Vec3 d, bool worldSpace = false) { SetPosition(position() + (worldSpace ? d : TransformDirection(d))); }
    void Rotate(Vec3 eulerDeg, bool worldSpace = false);
    void Rotate(Vec3 axis, float degrees, bool worldSpace = false);
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    void LookAt(Vec3 target, Vec3 up = Vec3::Up());

    Transform* parent() const { return parent_; }
    Transform* root() const;
    // Keeps the world placement unless told otherwise. A parent inside this object's own subtree is
    // refused (logged), since it would cut the subtree off the scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void DetachChildren();
    bool IsChildOf(const Transform* ancestor) const;
    // Child by name, or by a '/'-separated path of names.
    Transform* Find(const std::string& path) const;

    // Set whenever this transform or an ancestor moves; whoever mirrors transforms (physics,
    // renderer) clears it after reading.
    bool hasChanged = true;
    // Bumped on every move of this transform or an ancestor; lets several mirrors track changes.
    uint64_t version() const { return version_; }

private:
    friend class World;
    friend class GameObject;
    void MarkChanged();
    void MarkSelfChanged() {
        ++version_;
        hasChanged = true;
    }
    void NotifyChildrenChanged();

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 1;
    // The world position and turn as last worked out, and the version they were worked out at:
    // beams, triggers and sounds ask for the same objects' placement many times a frame, and each
    // answer walks the chain of parents. Only kept while the object is on in the hierarchy: the
    // moves of an ancestor do not reach a switched-off part's version.
    mutable uint64_t positionAt_ = 0, rotationAt_ = 0;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
};

}  // namespace ct
