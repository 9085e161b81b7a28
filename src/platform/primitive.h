// The engine's ready-made shapes: an object with a mesh, a renderer with the default material
// and a collider that fits, as a level author drops one in.
#pragma once

#include <string>
#include <vector>

#include "core.h"

namespace ct {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };
inline std::vector<std::string> EnumNames(PrimitiveType) { return {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"}; }

// A new root object named after the shape ("Cube", "Sphere"…) at the origin, with a MeshFilter
// (a unit shape: the cube 1 × 1 × 1, the sphere 1 across, the capsule and cylinder 2 tall, the
// plane 10 × 10, the quad 1 × 1), a MeshRenderer with the plain white default material shared by
// every primitive of its world, and a collider: a box for the cube, a sphere, a capsule for the
// capsule and the cylinder, a mesh collider for the plane and the quad. No rigid body.
GameObject* CreatePrimitive(World& w, PrimitiveType type);

}  // namespace ct
