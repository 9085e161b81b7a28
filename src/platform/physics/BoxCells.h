// Meshes that are the surface of a solid made of boxes (a wall with rectangular openings, a slab
// with a parapet, steps), found and taken apart into those boxes.
#pragma once

#include <vector>

#include "platform/mesh.h"

namespace ct {

// A box in the mesh's frame.
struct CellBox {
    Vec3 centre, half;
};

// Whether the mesh, scaled by `scale`, is exactly the surface of a solid made of boxes along its
// own axes: every triangle lies across one axis, and the grid of the coordinates its vertices use
// splits the solid into cells wholly inside or outside, whose boundary the triangles cover. If so,
// `out` holds the inside cells merged into few boxes. Large meshes are not looked at.
bool SolidOfBoxes(const Mesh& m, Vec3 scale, std::vector<CellBox>& out);

}  // namespace ct
