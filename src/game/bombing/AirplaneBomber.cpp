/*
 * Flies a plane to a drop point, releases a munition there and leads the plane away. SetTarget
 * must come first, since Update does nothing while `target` is zero. Two flags then pick the phase
 * in Update: the approach until bombDropped is set, a hover while the DropBombAndWait coroutine
 * waits, and the way out once that coroutine sets movingToRandom. The release looks up the bomb
 * list and index after the wait, so changes made until then count.
 */
#include "game/bombing/AirplaneBomber.h"

#include <string>

namespace ct {

namespace {
constexpr float DROP_RADIUS = 2;  // how close the plane must come before it releases
}  // namespace

void AirplaneBomber::Describe(Schema<AirplaneBomber>& s) {
    s.Header("Bom Settings");
    s.Field("bombPrefabs", &AirplaneBomber::bombPrefabs);
    s.Field("selectedBombIndex", &AirplaneBomber::selectedBombIndex);
    s.Field("dropDelay", &AirplaneBomber::dropDelay);
    s.Header("Pesawat Settings");
    s.Field("speed", &AirplaneBomber::speed);
    s.Field("dropHeight", &AirplaneBomber::dropHeight);
    s.Field("destroyDistance", &AirplaneBomber::destroyDistance);
    s.Field("rotateSpeed", &AirplaneBomber::rotateSpeed);
    s.Header("Audio Settings");
    s.Field("airplaneSound", &AirplaneBomber::airplaneSound);
    s.Field("airplaneVolume", &AirplaneBomber::airplaneVolume);
    s.Private("audioSource", &AirplaneBomber::audioSource);
    s.Private("target", &AirplaneBomber::target);
    s.Private("bombDropped", &AirplaneBomber::bombDropped);
    s.Private("randomTarget", &AirplaneBomber::randomTarget);
    s.Private("movingToRandom", &AirplaneBomber::movingToRandom);
    s.Operation("SetTarget", &AirplaneBomber::SetTarget);
    s.Operation("SelectBomb", &AirplaneBomber::SelectBomb);
    s.Operation("DropBombAndWait", &AirplaneBomber::DropBombAndWait);
}

Vec3 AirplaneBomber::RandomHorizontal(float minDistance, float maxDistance) {
    // Normalizing the random point keeps only its direction, so the length comes from this draw
    // alone: distance 100 with direction (0.6, 0.8) gives (60, 0, 80).
    float distance = world().random.Range(minDistance, maxDistance);
    Vec2 dir = world().random.InsideUnitCircle().Normalized();
    return Vec3(dir.x * distance, 0, dir.y * distance);
}

void AirplaneBomber::SelectBomb(int index) {
    // An empty list returns without a log line and leaves the index as it was, so bombPrefabs has
    // to be filled before a choice is made.
    if (bombPrefabs.empty()) return;
    if (index < 0 || index >= static_cast<int>(bombPrefabs.size())) {
        log().Warning("Index bom di luar range: " + std::to_string(index));
        return;
    }
    selectedBombIndex = index;
}

void AirplaneBomber::SetTarget(Vec3 markerPos) {
    target = Vec3(markerPos.x, dropHeight, markerPos.z);
    // The offset has y 0, so start and target share dropHeight and the approach is level: a marker
    // at (10, 3, -5) with dropHeight 20 gives the target (10, 20, -5).
    Vec3 start = target + RandomHorizontal(80, 120);
    transform().SetPosition(start);
    transform().SetRotation(Quat::LookRotation((target - start).Normalized(), Vec3::Up()));

    // The second test keeps a repeated SetTarget from adding another looping source.
    if (airplaneSound && !audioSource) {
        AudioSource* src = gameObject()->AddComponent<AudioSource>();
        src->clip = airplaneSound;
        src->loop = true;
        src->volume = airplaneVolume;
        src->spatialBlend = 0;  // the engine is heard the same wherever the camera is
        src->Play();
        audioSource = src;
    }
}

void AirplaneBomber::Update() {
    if (target == Vec3::Zero()) return;
    float dt = world().time.deltaTime;
    if (!bombDropped) {
        Vec3 p = Vec3::MoveTowards(transform().position(), target, speed * dt);
        transform().SetPosition(p);
        if (Vec3::Distance(p, target) < DROP_RADIUS) StartCoroutine(DropBombAndWait());
    } else if (movingToRandom) {
        Vec3 dir = (randomTarget - transform().position()).Normalized();
        if (dir != Vec3::Zero())
            transform().SetRotation(Quat::RotateTowards(transform().rotation(),
                                                        Quat::LookRotation(dir, Vec3::Up()), rotateSpeed * dt));
        // Moves along the plane's own nose, not straight at randomTarget, so the way out is a
        // curve: 30 units and 90 degrees per second make a turn of about 19 units radius.
        transform().SetPosition(transform().position() + transform().forward() * (speed * dt));
        if (Vec3::Distance(transform().position(), target) > destroyDistance) world().Destroy(gameObject());
    }
    // Between the two the plane hovers over the drop point while the release is pending.
}

Task AirplaneBomber::DropBombAndWait() {
    // Set before the wait, because Update starts a release whenever the plane is within
    // DROP_RADIUS and this flag is still false.
    bombDropped = true;
    co_await WaitForSeconds(dropDelay);
    if (selectedBombIndex >= 0 && selectedBombIndex < static_cast<int>(bombPrefabs.size())) {
        const Template& munition = bombPrefabs[static_cast<size_t>(selectedBombIndex)];
        // Released at the drop point itself, nose down, whatever the plane's exact position.
        if (munition) world().Instantiate(munition, target, Quat::LookRotation(Vec3::Down(), Vec3::Up()));
    }
    randomTarget = transform().position() + RandomHorizontal(50, 100);
    movingToRandom = true;
}

void AirplaneBomber::OnDestroy() {
    if (audioSource) audioSource->Stop();
}

CT_COMPONENT(AirplaneBomber)

}  // namespace ct
