/*
 * Runs one cycle of gathering, holding and throwing as a coroutine. TriggerBomb starts
 * AbsorbRoutine unless isActive says a cycle is under way; the routine collects targets into
 * absorbed, draws them toward their ring places frame by frame, then calls Release, which throws
 * them, empties the list and clears isActive. Objects without a body go on moving in ThrowObject
 * coroutines after that. Held objects may vanish between frames, so each reference is tested
 * before it is used.
 */
#include "game/munitions/AbsorbAndThrowBomb.h"

#include <cmath>

#include "game/world/DebrisBudget.h"

namespace ct {

namespace {
constexpr float MIN_LENGTH = 0.00001f;
constexpr float THROW_IMPULSE_PER_DISTANCE = 3;
constexpr float UPWARD_SCALE = 0.1f;

// A length of 0.00001 or less gives zero instead of a division by almost nothing, so an object
// right at the hold point has no outward direction of its own.
Vec3 NormalizedOrZero(Vec3 v) {
    float m = v.Magnitude();
    return m > MIN_LENGTH ? v / m : Vec3{};
}
}  // namespace

void AbsorbAndThrowBomb::Describe(Schema<AbsorbAndThrowBomb>& s) {
    s.Header("Detection / Absorb");
    s.Field("targetTag", &AbsorbAndThrowBomb::targetTag);
    s.Field("absorbRange", &AbsorbAndThrowBomb::absorbRange);
    s.Field("detectionLayers", &AbsorbAndThrowBomb::detectionLayers);
    s.Field("absorbDuration", &AbsorbAndThrowBomb::absorbDuration);
    s.Field("pullSpeed", &AbsorbAndThrowBomb::pullSpeed);
    s.Field("maxAbsorbCount", &AbsorbAndThrowBomb::maxAbsorbCount);
    s.Header("Hold / Positioning");
    s.Field("holdRadius", &AbsorbAndThrowBomb::holdRadius);
    s.Field("orbitAngularSpeed", &AbsorbAndThrowBomb::orbitAngularSpeed);
    s.Field("holdCenter", &AbsorbAndThrowBomb::holdCenter);
    s.Header("Throw / Release");
    s.Field("throwDistance", &AbsorbAndThrowBomb::throwDistance);
    s.Field("throwDuration", &AbsorbAndThrowBomb::throwDuration);
    s.Field("throwRandomness", &AbsorbAndThrowBomb::throwRandomness);
    s.Field("throwUpward", &AbsorbAndThrowBomb::throwUpward);
    s.Header("Behaviour");
    s.Field("autoTrigger", &AbsorbAndThrowBomb::autoTrigger);
    s.Header("Destroy After Release");
    s.Field("destroyTargetsAfterRelease", &AbsorbAndThrowBomb::destroyTargetsAfterRelease);
    s.Field("destroyBombAfterRelease", &AbsorbAndThrowBomb::destroyBombAfterRelease);
    s.Field("destroyDelay", &AbsorbAndThrowBomb::destroyDelay);
    s.Header("Sound Effects");
    s.Field("audioSource", &AbsorbAndThrowBomb::audioSource);
    s.Field("absorbSound", &AbsorbAndThrowBomb::absorbSound);
    s.Field("releaseSound", &AbsorbAndThrowBomb::releaseSound);
    s.Private("absorbed", &AbsorbAndThrowBomb::absorbed);
    s.Private("isActive", &AbsorbAndThrowBomb::isActive);
    s.Operation("Reset", &AbsorbAndThrowBomb::Reset);
    s.Operation("TriggerBomb", &AbsorbAndThrowBomb::TriggerBomb);
}

void AbsorbAndThrowBomb::Reset() {
    if (auto* sphere = GetComponent<SphereCollider>()) {
        sphere->isTrigger = true;
        sphere->radius = absorbRange;
        sphere->MarkShapeChanged();
    }
    if (!audioSource) audioSource = gameObject()->AddComponent<AudioSource>();
}

void AbsorbAndThrowBomb::Start() {
    // The substitute is a child at the bomb's own origin, so the ring follows a bomb that is still
    // moving.
    if (!holdCenter) {
        GameObject* c = world().CreateGameObject("HoldCenter");
        c->transform.SetParent(&transform(), false);
        c->transform.SetLocalPosition({});
        holdCenter = &c->transform;
    }
    if (autoTrigger) TriggerBomb();
}

void AbsorbAndThrowBomb::TriggerBomb() {
    // A trigger during a running cycle is ignored; a second routine would clear the list the first
    // is still using.
    if (!isActive) StartCoroutine(AbsorbRoutine());
}

// Called before the first frame (right after spawning) there is no hold point yet: the ring
// then circles the bomb itself.
Vec3 AbsorbAndThrowBomb::HoldPosition() const { return holdCenter ? holdCenter->position() : transform().position(); }

Task AbsorbAndThrowBomb::AbsorbRoutine() {
    isActive = true;
    absorbed.clear();
    for (Collider* c : Physics::OverlapSphere(world(), transform().position(), absorbRange, detectionLayers,
                                              QueryTriggerInteraction::Ignore)) {
        // The limit counts accepted targets, so colliders with another tag do not use it up. A
        // limit of 0 gathers nothing.
        if (static_cast<int>(absorbed.size()) >= maxAbsorbCount) break;
        GameObject* go = c->gameObject();
        if (go->activeInHierarchy() && go->tag() == targetTag) absorbed.emplace_back(&go->transform);
    }
    // With no target the cycle ends without sound, throw or removal of the bomb, which can then be
    // triggered again.
    if (absorbed.empty()) {
        isActive = false;
        co_return;
    }
    if (audioSource && absorbSound) audioSource->PlayOneShot(absorbSound);

    float t = 0;
    // Time is added before the move: with a duration of 1.2 and frames of 0.5 seconds the ring
    // moves three times, at t = 0.5, 1.0 and 1.5. A duration of 0 goes straight to the throw.
    while (t < absorbDuration) {
        float dt = world().time.deltaTime;
        t += dt;
        size_t n = absorbed.size();
        Vec3 hold = HoldPosition();
        for (size_t i = 0; i < n; ++i) {
            Transform* obj = absorbed[i].get();
            // A vanished object is skipped but still counted in n, so the others keep their
            // angles.
            if (!obj) continue;
            // The ring's phase follows the clock, not the trigger time.
            float theta = (360.0f / static_cast<float>(n)) * static_cast<float>(i) +
                          orbitAngularSpeed * static_cast<float>(world().time.time);
            // Slots alternate between three radii: with holdRadius 0.6, slots 0, 1 and 2 lie at
            // 0.6, 0.66 and 0.72, and slot 3 is back at 0.6.
            float r = holdRadius * (1 + 0.1f * static_cast<float>(i % 3));
            float rad = theta * DEG2RAD;
            Vec3 goal = hold + Vec3{r * std::cos(rad), 0, r * std::sin(rad)};
            // The step is capped at pullSpeed * dt, 0.2 units for a speed of 10 and a frame of
            // 0.02 seconds. An object too far off to reach the ring in time is thrown from
            // wherever it has got to.
            obj->SetPosition(Vec3::MoveTowards(obj->position(), goal, pullSpeed * dt));
        }
        co_await NextFrame();
    }
    Release();
}

void AbsorbAndThrowBomb::Release() {
    if (audioSource && releaseSound) audioSource->PlayOneShot(releaseSound);
    Vec3 hold = HoldPosition();
    for (const Ref<Transform>& ref : absorbed) {
        Transform* obj = ref.get();
        if (!obj) continue;
        Vec3 outward = NormalizedOrZero(obj->position() - hold);
        // Randomness and lift only turn the throw, since the sum is normalized again. With outward
        // (1, 0, 0), throwUpward 2 and no randomness, raw is (1, 0.2, 0) and dir about (0.98, 0.2,
        // 0).
        Vec3 raw = outward + world().random.InsideUnitSphere() * throwRandomness + Vec3::Up() * throwUpward * UPWARD_SCALE;
        Vec3 dir = NormalizedOrZero(raw);
        if (auto* rb = obj->gameObject()->GetComponent<Rigidbody>()) {
            // A kinematic body does not answer to forces, so it is released before the push. A
            // throwDistance of 8 gives an impulse of 24, so here it sets strength, not the
            // distance covered.
            rb->isKinematic = false;
            rb->AddForce(dir * throwDistance * THROW_IMPULSE_PER_DISTANCE, ForceMode::Impulse);
            DebrisBudget::Of(world()).Add(obj->gameObject());
        } else {
            // The coroutine takes its own copy of the reference, because absorbed is cleared below
            // while the flight is still going on.
            StartCoroutine(ThrowObject(ref, obj->position() + dir * throwDistance));
        }
        // The delay runs from the release, so it must be longer than throwDuration for a flight to
        // finish.
        if (destroyTargetsAfterRelease) world().Destroy(obj->gameObject(), destroyDelay);
    }
    absorbed.clear();
    isActive = false;
    if (destroyBombAfterRelease) world().Destroy(gameObject(), destroyDelay);
}

Task AbsorbAndThrowBomb::ThrowObject(Ref<Transform> obj, Vec3 targetPos) {
    if (!obj) co_return;
    Vec3 start = obj->position();
    float elapsed = 0;
    while (elapsed < throwDuration) {
        elapsed += world().time.deltaTime;
        obj->SetPosition(Vec3::Lerp(start, targetPos, throwDuration > 0 ? Mathf::Clamp01(elapsed / throwDuration) : 1.0f));
        co_await NextFrame();
        // The object may have been removed during the wait, so it is tested again before the next
        // move.
        if (!obj) co_return;
    }
    // Ends exactly on the target; with a throwDuration of 0 the loop is skipped and this is the
    // whole move.
    obj->SetPosition(targetPos);
}

CT_COMPONENT(AbsorbAndThrowBomb)

}  // namespace ct
