// What the three laser rigs share: a ring of lasers turning round the rig's first-frame position,
// its radius and the lasers' line widths going linearly from their start to their end values over
// the first seconds, and the whole rig removing itself after its active time. The variants say
// which lasers make the ring and what each frame does to their lines.
#pragma once

#include "platform/core.h"

namespace ct {

class LineRenderer;

class LaserRig : public Component {
public:
    float rotationSpeed = 50;  // degrees per second
    float startRadius = 5;
    float endRadius = 0.5f;
    float startWidth = 0.5f;
    float endWidth = 0.05f;
    float activeDuration = 40;  // seconds until the rig removes itself

    void Update() override;
    static void Describe(Schema<LaserRig>& s);

    // Where ring slot `index` of `count` sits at game time `time`: slots are 360 ÷ count degrees
    // apart on a horizontal circle round `center`, turning from +X towards +Z.
    static Vec3 RingPosition(Vec3 center, double time, float degreesPerSecond, int index, int count, float radius);
    // Both widths of the line to `width`, at least 2 points, point 0 at the laser and point 1 at
    // `end` (by default two units ahead), in the laser's own coordinates. Nothing for an unset
    // laser or one without a line.
    static void SetupLine(Transform* laser, float width, Vec3 end = {0, 0, 2});

protected:
    // The seconds over which radius and width change.
    virtual float ChangeDuration() const = 0;
    // One frame of the ring, after the rig's clock moved on.
    virtual void PlaceRing(float radius, float width) = 0;
    // Remembers the centre; the variants set their lines up first.
    void BeginRing();

    Vec3 center{};
    float elapsedTime = 0;
    float activeTime = 0;
};

}  // namespace ct
