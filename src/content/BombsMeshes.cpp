#include "BombsMeshes.h"

#include "Atlas.h"
#include "MeshBuilder.h"

namespace ct::content {

namespace {

// A fat nuclear bomb 3.2 m long, nose along +Z, with a yellow-striped belly and box fins.
std::shared_ptr<Mesh> NukeBomb() {
    using namespace metal_atlas;
    MeshBuilder b;
    b.SetPlacement({}, Quat::Euler({90, 0, 0}));
    b.AddLathe({{0.15f, -1.6f}, {0.45f, -1.1f}, {0.62f, -0.4f}, {0.62f, 0.5f}}, 16, OLIVE, true, DARK, true);
    b.AddLathe({{0.62f, 0.5f}, {0.62f, 0.7f}}, 16, STRIPE, false, OLIVE, true);
    b.AddLathe({{0.62f, 0.7f}, {0.5f, 1.2f}, {0.25f, 1.52f}, {0, 1.6f}}, 16, OLIVE, false, OLIVE, true);
    b.ResetPlacement();
    AtlasRect dark[6] = {DARK, DARK, DARK, DARK, DARK, DARK};
    b.AddBoxAreas({0, 0, -1.45f}, {1.5f, 0.06f, 0.5f}, dark);
    b.AddBoxAreas({0, 0, -1.45f}, {0.06f, 1.5f, 0.5f}, dark);
    return b.Build("nuke_bomb");
}

// A water tank on four legs, 11 m to the top of its cone roof; its pivot at the feet.
std::shared_ptr<Mesh> WaterTower() {
    using namespace metal_atlas;
    MeshBuilder b;
    AtlasRect steel[6] = {STEEL, STEEL, STEEL, STEEL, STEEL, STEEL};
    for (float x : {-1.5f, 1.5f})
        for (float z : {-1.5f, 1.5f}) b.AddBoxAreas({x, 3.5f, z}, {0.3f, 7, 0.3f}, steel);
    b.AddBoxAreas({0, 3.5f, 0}, {3.3f, 0.2f, 0.2f}, steel);
    b.AddBoxAreas({0, 3.5f, 0}, {0.2f, 0.2f, 3.3f}, steel);
    b.AddLathe({{2.4f, 7}, {2.4f, 10}}, 16, RED, true, DARK, true);
    b.AddLathe({{2.5f, 10}, {0.2f, 11}, {0, 11.05f}}, 16, STEEL, false, STEEL, true);
    return b.Build("water_tower");
}

// A roadside billboard: a 7 × 3 m board on two posts, its face towards -Z.
std::shared_ptr<Mesh> Billboard() {
    using namespace metal_atlas;
    MeshBuilder b;
    AtlasRect dark[6] = {DARK, DARK, DARK, DARK, DARK, DARK};
    for (float x : {-2.5f, 2.5f}) b.AddBoxAreas({x, 2.5f, 0.15f}, {0.25f, 5, 0.25f}, dark);
    AtlasRect board[6] = {DARK, DARK, DARK, DARK, DARK, STRIPE};
    b.AddBoxAreas({0, 5.5f, 0}, {7, 3, 0.2f}, board);
    return b.Build("billboard");
}

// A squat concrete bunker 6 × 5 m, 2.6 m high, with a firing slit in its -Z face.
std::shared_ptr<Mesh> Bunker() {
    MeshBuilder b;
    UvMap concrete = UvMap::World(2);
    b.AddBox({0, 0.9f, 0}, {6, 1.8f, 5}, concrete);
    b.AddBox({0, 2.2f, 0}, {5.2f, 0.8f, 4.2f}, concrete, 8);
    b.AddBox({0, 1.35f, -2.52f}, {3, 0.3f, 0.08f}, UvMap::World(4));
    return b.Build("bunker");
}

}  // namespace

std::vector<GeneratedMesh> BombsMeshes() {
    return {{"nuke_bomb", NukeBomb(), "metal"},
            {"water_tower", WaterTower(), "metal"},
            {"billboard", Billboard(), "metal"},
            {"bunker", Bunker(), "plaster"}};
}

}  // namespace ct::content
