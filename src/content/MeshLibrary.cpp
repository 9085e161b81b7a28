#include "MeshLibrary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Atlas.h"
#include "ContentRandom.h"
#include "MeshBuilder.h"

namespace ct::content {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Brick and plaster repeat every 2 m on walls, so a 4 m panel shows two repeats.
constexpr float WALL_REPEAT = 2.0f;

struct Opening {
    float x0, y0, x1, y1;
};

// A wall panel width × height × thickness standing on y = 0, centred on x, faces ±Z, with
// rectangular holes. The panel is split at the holes' edges into cells; each solid cell adds its
// faces, and side faces only where it borders a hole or the panel's edge, so no hidden faces.
void AddWall(MeshBuilder& b, float width, float height, float thick, const std::vector<Opening>& holes) {
    std::vector<float> xs{-width / 2, width / 2}, ys{0, height};
    for (const auto& h : holes) {
        xs.push_back(h.x0); xs.push_back(h.x1);
        ys.push_back(h.y0); ys.push_back(h.y1);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    int nx = static_cast<int>(xs.size()) - 1, ny = static_cast<int>(ys.size()) - 1;
    auto solid = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= nx || j >= ny) return false;
        float cx = (xs[static_cast<size_t>(i)] + xs[static_cast<size_t>(i + 1)]) / 2;
        float cy = (ys[static_cast<size_t>(j)] + ys[static_cast<size_t>(j + 1)]) / 2;
        for (const auto& h : holes)
            if (cx > h.x0 && cx < h.x1 && cy > h.y0 && cy < h.y1) return false;
        return true;
    };
    UvMap uv = UvMap::World(WALL_REPEAT);
    float zf = -thick / 2, zb = thick / 2;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if (!solid(i, j)) continue;
            float x0 = xs[static_cast<size_t>(i)], x1 = xs[static_cast<size_t>(i + 1)];
            float y0 = ys[static_cast<size_t>(j)], y1 = ys[static_cast<size_t>(j + 1)];
            b.AddQuad({x0, y0, zf}, {x1, y0, zf}, {x1, y1, zf}, {x0, y1, zf}, {0, 0, -1}, uv);
            b.AddQuad({x1, y0, zb}, {x0, y0, zb}, {x0, y1, zb}, {x1, y1, zb}, {0, 0, 1}, uv);
            if (!solid(i - 1, j)) b.AddQuad({x0, y0, zb}, {x0, y0, zf}, {x0, y1, zf}, {x0, y1, zb}, {-1, 0, 0}, uv);
            if (!solid(i + 1, j)) b.AddQuad({x1, y0, zf}, {x1, y0, zb}, {x1, y1, zb}, {x1, y1, zf}, {1, 0, 0}, uv);
            if (!solid(i, j + 1)) b.AddQuad({x0, y1, zf}, {x1, y1, zf}, {x1, y1, zb}, {x0, y1, zb}, {0, 1, 0}, uv);
            if (!solid(i, j - 1)) b.AddQuad({x0, y0, zb}, {x1, y0, zb}, {x1, y0, zf}, {x0, y0, zf}, {0, -1, 0}, uv);
        }
}

std::shared_ptr<Mesh> Wall(const std::string& name, const std::vector<Opening>& holes) {
    MeshBuilder b;
    AddWall(b, 4, 3, 0.2f, holes);
    return b.Build(name);
}

std::shared_ptr<Mesh> WindowPane() {
    MeshBuilder b;
    using namespace window_atlas;
    AtlasRect areas[6] = {WINDOW, WINDOW, WINDOW, WINDOW, WINDOW, WINDOW};
    // Side strips take the frame's white edge.
    AtlasRect edge{0.0f, 0.02f, 0.03f, 0.98f};
    areas[0] = areas[1] = areas[2] = areas[3] = edge;
    b.AddBoxAreas({0, 0.6f, 0}, {1.2f, 1.2f, 0.06f}, areas);
    return b.Build("window_pane");
}

std::shared_ptr<Mesh> Door() {
    MeshBuilder b;
    using namespace window_atlas;
    AtlasRect edge{0.5f, 0.02f, 0.52f, 0.98f};
    AtlasRect areas[6] = {edge, edge, edge, edge, DOOR, DOOR};
    b.AddBoxAreas({0, 1.05f, 0}, {1.0f, 2.1f, 0.08f}, areas);
    return b.Build("door");
}

std::shared_ptr<Mesh> FloorSlab() {
    MeshBuilder b;
    b.AddBox({0, 0.1f, 0}, {4.2f, 0.2f, 4.2f}, UvMap::World(2));
    return b.Build("floor_slab");
}

// Two tiled slopes meeting at a ridge along X over a 4 × 4 m plan, with 0.3 m eaves.
std::shared_ptr<Mesh> RoofGable() {
    MeshBuilder b;
    const float halfX = 2.3f, halfZ = 2.35f, rise = 1.6f, thick = 0.14f;
    UvMap uv = UvMap::World(2);
    // Outline of the cross-section in the ZY plane, extruded along X.
    std::vector<Vec2> outline = {{-halfZ, 0}, {-halfZ, thick}, {0, rise + thick}, {halfZ, thick}, {halfZ, 0}, {0, rise}};
    b.SetPlacement({0, 0, 0}, Quat::Euler({0, -90, 0}));
    b.AddExtrusion(outline, -halfX, halfX, uv, uv);
    b.ResetPlacement();
    return b.Build("roof_gable");
}

// The triangle of wall under a gable roof's end: 4 m wide, 1.5 m high, on y = 0.
std::shared_ptr<Mesh> GableEnd() {
    MeshBuilder b;
    std::vector<Vec2> tri = {{-2, 0}, {2, 0}, {0, 1.5f}};
    b.AddExtrusion(tri, -0.1f, 0.1f, UvMap::World(WALL_REPEAT), UvMap::World(WALL_REPEAT));
    return b.Build("gable_end");
}

std::shared_ptr<Mesh> RoofFlat() {
    MeshBuilder b;
    UvMap uv = UvMap::World(2);
    b.AddBox({0, 0.1f, 0}, {4.4f, 0.2f, 4.4f}, uv);
    // A low parapet round the edge.
    b.AddBox({0, 0.35f, 2.125f}, {4.4f, 0.3f, 0.15f}, uv, 8);
    b.AddBox({0, 0.35f, -2.125f}, {4.4f, 0.3f, 0.15f}, uv, 8);
    b.AddBox({2.125f, 0.35f, 0}, {0.15f, 0.3f, 4.1f}, uv, 8 | 16 | 32);
    b.AddBox({-2.125f, 0.35f, 0}, {0.15f, 0.3f, 4.1f}, uv, 8 | 16 | 32);
    return b.Build("roof_flat");
}

// A small hatchback: paint below, a glass cabin, lights, bumpers and a plate. 4.2 × 1.8 m.
std::shared_ptr<Mesh> CarBody() {
    using namespace car_atlas;
    MeshBuilder b;
    const float hw = 0.9f;
    std::vector<Vec2> side = {{-2.1f, 0.32f}, {2.1f, 0.32f}, {2.12f, 0.72f}, {1.95f, 0.9f},
                              {0.95f, 1.0f},  {-1.6f, 1.0f}, {-2.05f, 0.94f}, {-2.12f, 0.7f}};
    b.SetPlacement({}, Quat::Euler({0, -90, 0}));
    b.AddExtrusion(side, -hw, hw, UvMap::Area(PAINT), UvMap::Area(PAINT));
    b.ResetPlacement();
    // Cabin: a frustum of glass with a painted roof.
    const float yb = 1.0f, yt = 1.5f;
    Vec3 fbl{-0.86f, yb, 0.9f}, fbr{0.86f, yb, 0.9f}, rbl{-0.86f, yb, -1.55f}, rbr{0.86f, yb, -1.55f};
    Vec3 ftl{-0.72f, yt, 0.15f}, ftr{0.72f, yt, 0.15f}, rtl{-0.72f, yt, -1.25f}, rtr{0.72f, yt, -1.25f};
    auto normal = [](Vec3 a, Vec3 b2, Vec3 c, Vec3 outward) {
        Vec3 n = Vec3::Cross(b2 - a, c - a).Normalized();
        return Vec3::Dot(n, outward) < 0 ? -n : n;
    };
    b.AddQuad(fbl, fbr, ftr, ftl, normal(fbl, fbr, ftr, {0, 0.5f, 1}), UvMap::Area(GLASS));    // windscreen
    b.AddQuad(rbr, rbl, rtl, rtr, normal(rbr, rbl, rtl, {0, 0.5f, -1}), UvMap::Area(GLASS));   // rear window
    b.AddQuad(rbl, fbl, ftl, rtl, normal(rbl, fbl, ftl, {-1, 0.2f, 0}), UvMap::Area(GLASS));   // left windows
    b.AddQuad(fbr, rbr, rtr, ftr, normal(fbr, rbr, rtr, {1, 0.2f, 0}), UvMap::Area(GLASS));    // right windows
    b.AddQuad(ftl, ftr, rtr, rtl, {0, 1, 0}, UvMap::Area(PAINT));                                // roof
    // Lights, bumpers, grille, plates.
    AtlasRect head[6] = {HEADLIGHT, HEADLIGHT, HEADLIGHT, HEADLIGHT, HEADLIGHT, HEADLIGHT};
    AtlasRect tail[6] = {TAILLIGHT, TAILLIGHT, TAILLIGHT, TAILLIGHT, TAILLIGHT, TAILLIGHT};
    AtlasRect trim[6] = {TRIM, TRIM, TRIM, TRIM, TRIM, TRIM};
    AtlasRect plateF[6] = {TRIM, TRIM, TRIM, TRIM, PLATE, TRIM};
    AtlasRect plateR[6] = {TRIM, TRIM, TRIM, TRIM, TRIM, PLATE};
    for (float x : {-0.62f, 0.62f}) {
        b.AddBoxAreas({x, 0.78f, 2.1f}, {0.38f, 0.16f, 0.1f}, head);
        b.AddBoxAreas({x, 0.8f, -2.1f}, {0.34f, 0.14f, 0.1f}, tail);
    }
    b.AddBoxAreas({0, 0.4f, 2.13f}, {1.84f, 0.2f, 0.16f}, trim);   // front bumper
    b.AddBoxAreas({0, 0.4f, -2.13f}, {1.84f, 0.2f, 0.16f}, trim);  // rear bumper
    b.AddBoxAreas({0, 0.62f, 2.13f}, {0.7f, 0.18f, 0.06f}, trim);  // grille
    b.AddBoxAreas({0, 0.42f, 2.22f}, {0.5f, 0.12f, 0.02f}, plateF);
    b.AddBoxAreas({0, 0.62f, -2.14f}, {0.5f, 0.12f, 0.02f}, plateR);
    // Side skirts darken the sill.
    b.AddBoxAreas({0, 0.36f, 0}, {1.82f, 0.1f, 3.0f}, trim);
    return b.Build("car_body");
}

// One wheel, axle along X, centred on its pivot; radius 0.345 m.
std::shared_ptr<Mesh> CarWheel(int segments = 14) {
    using namespace car_atlas;
    MeshBuilder b;
    std::vector<Vec2> profile = {{0.24f, -0.12f}, {0.32f, -0.12f}, {0.345f, -0.085f}, {0.345f, 0.085f}, {0.32f, 0.12f}, {0.24f, 0.12f}};
    b.SetPlacement({}, Quat::Euler({0, 0, 90}));
    b.AddLathe(profile, segments, TIRE, true, RIM, true);
    b.ResetPlacement();
    return b.Build("car_wheel");
}

std::shared_ptr<Mesh> TreeTrunk(int segments = 8) {
    MeshBuilder b;
    std::vector<Vec2> profile = {{0.3f, 0}, {0.22f, 0.5f}, {0.18f, 1.6f}, {0.14f, 2.8f}, {0.07f, 3.8f}};
    b.AddLathe(profile, segments, AtlasRect{0, 0, 2, 3}, false, AtlasRect{0, 0, 1, 1}, true);
    if (segments < 8) return b.Build("tree_trunk");  // far away the branches vanish in the crown
    // Two stubby branches into the crown.
    b.SetPlacement({0, 2.4f, 0}, Quat::Euler({0, 0, -40}));
    b.AddLathe({{0.09f, 0}, {0.04f, 1.1f}}, 6, AtlasRect{0, 0, 1, 1}, false, AtlasRect{0, 0, 1, 1}, true);
    b.SetPlacement({0, 2.1f, 0}, Quat::Euler({35, 0, 25}));
    b.AddLathe({{0.08f, 0}, {0.035f, 1.0f}}, 6, AtlasRect{0, 0, 1, 1}, false, AtlasRect{0, 0, 1, 1}, true);
    return b.Build("tree_trunk");
}

// A crown of lumpy clusters over the trunk's top (3 to 6 m above the ground).
std::shared_ptr<Mesh> TreeFoliage(uint64_t seed, int detail = 1) {
    MeshBuilder b;
    ContentRandom r(seed);
    UvMap uv = UvMap::World(1.5f);
    b.AddBlob({0, 4.3f, 0}, {1.6f, 1.3f, 1.6f}, detail, 0.22f * static_cast<float>(detail), r.NextU32(), uv);
    for (int i = 0; i < 4; ++i) {
        float a = static_cast<float>(i) * PI / 2 + r.Range(-0.4f, 0.4f);
        float d = r.Range(0.8f, 1.1f);
        float s = r.Range(0.85f, 1.1f);
        b.AddBlob({std::cos(a) * d, 3.7f + r.Range(-0.2f, 0.5f), std::sin(a) * d}, Vec3{1.05f, 0.9f, 1.05f} * s, detail,
                  0.25f * static_cast<float>(detail), r.NextU32(), uv);
    }
    return b.Build("tree_foliage");
}

// A fir: three stacked cones, for variety among the round trees.
std::shared_ptr<Mesh> PineFoliage(int segments = 9) {
    MeshBuilder b;
    AtlasRect side{0, 0, 3, 1.5f};
    b.AddLathe({{1.7f, 1.6f}, {1.2f, 2.2f}, {0, 3.9f}}, segments, side, true, AtlasRect{0, 0, 1, 1}, false);
    b.AddLathe({{1.35f, 3.0f}, {0.95f, 3.5f}, {0, 5.0f}}, segments, side, true, AtlasRect{0, 0, 1, 1}, false);
    b.AddLathe({{0.95f, 4.3f}, {0.6f, 4.7f}, {0, 6.1f}}, segments, side, true, AtlasRect{0, 0, 1, 1}, false);
    return b.Build("tree_pine_foliage");
}

// A street lamp 5 m high with its head reaching 1.2 m out along +Z; the lit glass faces down.
std::shared_ptr<Mesh> StreetLamp(int segments = 10) {
    using namespace metal_atlas;
    MeshBuilder b;
    b.AddLathe({{0.2f, 0}, {0.2f, 0.35f}, {0.12f, 0.5f}, {0.09f, 0.6f}, {0.07f, 4.9f}, {0.05f, 5.0f}}, segments, DARK, true, DARK, true);
    AtlasRect dark[6] = {DARK, DARK, DARK, DARK, DARK, DARK};
    b.AddBoxAreas({0, 4.85f, 0.55f}, {0.08f, 0.08f, 1.1f}, dark);
    AtlasRect head[6] = {DARK, DARK, DARK, GLOW, DARK, DARK};
    b.AddBoxAreas({0, 4.78f, 1.2f}, {0.34f, 0.14f, 0.6f}, head);
    // The glowing diffuser hangs just under the head.
    AtlasRect glow[6] = {GLOW, GLOW, GLOW, GLOW, GLOW, GLOW};
    b.AddBoxAreas({0, 4.67f, 1.2f}, {0.26f, 0.08f, 0.46f}, glow);
    return b.Build("street_lamp");
}

// A twin-engine bomber 11 m long with a 16 m span, nose along +Z.
std::shared_ptr<Mesh> BomberPlane() {
    using namespace metal_atlas;
    MeshBuilder b;
    // Fuselage: a lathe along Y turned to lie along Z.
    b.SetPlacement({}, Quat::Euler({90, 0, 0}));
    b.AddLathe({{0, -5.6f}, {0.3f, -5.0f}, {0.55f, -3.0f}, {0.75f, -0.5f}, {0.75f, 1.8f}, {0.6f, 3.8f}, {0.32f, 5.1f}, {0, 5.5f}}, 12,
               OLIVE, false, OLIVE, true);
    b.ResetPlacement();
    // Slabs lying in XZ: an outline in the XY plane turned flat; thickness along Y.
    auto slab = [&](const std::vector<Vec2>& xz, float y0, float y1, const AtlasRect& area) {
        b.SetPlacement({}, Quat::Euler({90, 0, 0}));
        // Turned +90° about X, local (x, y, z) lands on (x, -z, y): the extrusion runs down.
        b.AddExtrusion(xz, -y1, -y0, UvMap::Area(area), UvMap::Area(area));
        b.ResetPlacement();
    };
    slab({{-8, 0.2f}, {-0.6f, 1.2f}, {0.6f, 1.2f}, {8, 0.2f}, {8, -0.6f}, {0.6f, -1.0f}, {-0.6f, -1.0f}, {-8, -0.6f}}, -0.05f, 0.18f,
         OLIVE);
    slab({{-2.8f, -4.6f}, {-0.2f, -4.0f}, {0.2f, -4.0f}, {2.8f, -4.6f}, {2.8f, -5.2f}, {-2.8f, -5.2f}}, 0.05f, 0.15f, OLIVE);
    // Tail fin standing in the YZ plane.
    b.SetPlacement({}, Quat::Euler({0, -90, 0}));
    b.AddExtrusion({{-5.4f, 0.2f}, {-3.8f, 0.5f}, {-4.6f, 2.2f}, {-5.4f, 2.3f}}, -0.07f, 0.07f, UvMap::Area(OLIVE), UvMap::Area(OLIVE));
    b.ResetPlacement();
    // Engines with dark cowlings and propeller blades.
    for (float x : {-3.2f, 3.2f}) {
        b.SetPlacement({x, 0.0f, 0}, Quat::Euler({90, 0, 0}));
        b.AddLathe({{0, -1.6f}, {0.32f, -1.2f}, {0.42f, 0.2f}, {0.42f, 1.6f}, {0.3f, 2.0f}}, 10, DARK, true, DARK, true);
        b.AddLathe({{0.18f, 2.0f}, {0.12f, 2.25f}, {0, 2.4f}}, 8, STEEL, false, STEEL, true);
        b.ResetPlacement();
        AtlasRect blade[6] = {DARK, DARK, DARK, DARK, DARK, DARK};
        b.SetPlacement({x, 0, 2.15f}, Quat::Euler({0, 0, 20}));
        b.AddBoxAreas({0, 0, 0}, {0.16f, 2.6f, 0.04f}, blade);
        b.SetPlacement({x, 0, 2.15f}, Quat::Euler({0, 0, 110}));
        b.AddBoxAreas({0, 0, 0}, {0.16f, 2.6f, 0.04f}, blade);
        b.ResetPlacement();
    }
    // Cockpit glazing and a nose turret.
    AtlasRect glass[6] = {GLASS, GLASS, GLASS, OLIVE, GLASS, GLASS};
    b.AddBoxAreas({0, 0.72f, 2.9f}, {0.7f, 0.38f, 1.3f}, glass);
    b.AddBlob({0, -0.05f, 5.15f}, {0.32f, 0.3f, 0.4f}, 1, 0.0f, 1, UvMap::Area(GLASS));
    // Red and stripe markings: wing tips.
    AtlasRect red[6] = {RED, RED, RED, RED, RED, RED};
    b.AddBoxAreas({-7.7f, 0.07f, -0.2f}, {0.6f, 0.25f, 0.9f}, red);
    b.AddBoxAreas({7.7f, 0.07f, -0.2f}, {0.6f, 0.25f, 0.9f}, red);
    return b.Build("bomber_plane");
}

// An air-dropped missile 2.4 m long, nose along +Z, pivot at its middle.
std::shared_ptr<Mesh> Missile() {
    using namespace metal_atlas;
    MeshBuilder b;
    b.SetPlacement({}, Quat::Euler({90, 0, 0}));
    b.AddLathe({{0.1f, -1.2f}, {0.16f, -1.05f}, {0.16f, 0.5f}}, 12, STEEL, true, DARK, true);
    b.AddLathe({{0.16f, 0.5f}, {0.16f, 0.62f}}, 12, STRIPE, false, STEEL, true);
    b.AddLathe({{0.16f, 0.62f}, {0.14f, 0.85f}, {0.09f, 1.05f}, {0, 1.2f}}, 12, RED, false, RED, true);
    b.ResetPlacement();
    // Fins: outlines in the plane of the axis (radius across, length along), turned round it.
    for (int i = 0; i < 4; ++i) {
        b.SetPlacement({}, Quat::Euler({0, 0, 45.0f + static_cast<float>(i) * 90}) * Quat::Euler({90, 0, 0}));
        b.AddExtrusion({{0.14f, -1.15f}, {0.45f, -1.15f}, {0.45f, -0.95f}, {0.14f, -0.6f}}, -0.015f, 0.015f, UvMap::Area(DARK),
                       UvMap::Area(DARK));
        b.ResetPlacement();
    }
    return b.Build("missile");
}

// A fat free-fall bomb 1.8 m long with a ring tail, nose along +Z.
std::shared_ptr<Mesh> Bomb() {
    using namespace metal_atlas;
    MeshBuilder b;
    b.SetPlacement({}, Quat::Euler({90, 0, 0}));
    b.AddLathe({{0.08f, -0.9f}, {0.2f, -0.55f}, {0.3f, -0.1f}, {0.3f, 0.35f}}, 12, OLIVE, true, DARK, true);
    b.AddLathe({{0.3f, 0.35f}, {0.3f, 0.45f}}, 12, STRIPE, false, OLIVE, true);
    b.AddLathe({{0.3f, 0.45f}, {0.24f, 0.7f}, {0.1f, 0.88f}, {0, 0.9f}}, 12, OLIVE, false, OLIVE, true);
    // Tail ring.
    b.AddLathe({{0.26f, -1.0f}, {0.26f, -0.8f}}, 12, DARK, false, DARK, true);
    b.ResetPlacement();
    for (int i = 0; i < 4; ++i) {
        b.SetPlacement({}, Quat::Euler({0, 0, static_cast<float>(i) * 90}) * Quat::Euler({90, 0, 0}));
        b.AddExtrusion({{0.05f, -0.98f}, {0.26f, -0.98f}, {0.26f, -0.82f}, {0.05f, -0.55f}}, -0.012f, 0.012f, UvMap::Area(DARK),
                       UvMap::Area(DARK));
        b.ResetPlacement();
    }
    return b.Build("bomb");
}

// The target marker: an outer ring with ticks and an inner dot ring in the XY plane, seen from
// -Z: spawned turned 90° about X, that side faces the sky.
std::shared_ptr<Mesh> TargetMarker() {
    MeshBuilder b;
    b.SetPlacement({}, Quat::Euler({-90, 0, 0}));
    b.AddRing(1.25f, 1.6f, 32, 0, false);
    b.AddRing(0.28f, 0.42f, 16, 0, false);
    b.ResetPlacement();
    for (int i = 0; i < 4; ++i) {
        b.SetPlacement({}, Quat::Euler({0, 0, static_cast<float>(i) * 90}));
        std::vector<Vec3> tick = {{0.6f, -0.06f, 0}, {1.1f, -0.06f, 0}, {1.1f, 0.06f, 0}, {0.6f, 0.06f, 0}};
        std::vector<Vec2> uvs = {{0.02f, 0.3f}, {0.2f, 0.3f}, {0.2f, 0.7f}, {0.02f, 0.7f}};
        b.AddPolygonUv(tick, uvs, {0, 0, -1});
        b.ResetPlacement();
    }
    return b.Build("target_marker");
}

// A laser emitter 1.2 m long, its lens along +Z: a steel barrel with cooling rings and a glowing
// lens ring at the front.
std::shared_ptr<Mesh> LaserEmitter() {
    using namespace metal_atlas;
    MeshBuilder b;
    b.SetPlacement({}, Quat::Euler({90, 0, 0}));
    b.AddLathe({{0.12f, -0.6f}, {0.3f, -0.5f}, {0.3f, 0.2f}}, 12, STEEL, true, DARK, true);
    for (float y : {-0.35f, -0.15f, 0.05f}) b.AddLathe({{0.36f, y}, {0.36f, y + 0.08f}}, 12, DARK, true, DARK, false);
    b.AddLathe({{0.3f, 0.2f}, {0.22f, 0.45f}, {0.22f, 0.52f}}, 12, STEEL, false, STEEL, true);
    b.AddLathe({{0.22f, 0.52f}, {0.16f, 0.6f}, {0, 0.6f}}, 12, GLOW, false, GLOW, true);
    b.ResetPlacement();
    return b.Build("laser_emitter");
}

// The hovering frame of a laser rig, 4.4 m across and 0.9 m tall: a flat ring on four spokes
// round a hub with a glowing core underneath.
std::shared_ptr<Mesh> LaserRigFrame() {
    using namespace metal_atlas;
    MeshBuilder b;
    // The ring's cross-section, walked round so that every face looks outwards.
    b.AddLathe({{1.9f, -0.12f}, {2.2f, -0.12f}, {2.2f, 0.12f}, {1.9f, 0.12f}, {1.9f, -0.12f}}, 32, DARK, false, DARK, false);
    b.AddLathe({{2.21f, -0.05f}, {2.21f, 0.05f}}, 32, GLOW, false, GLOW, true);
    b.AddLathe({{0.2f, -0.45f}, {0.5f, -0.3f}, {0.6f, 0.15f}, {0.35f, 0.45f}}, 16, STEEL, true, STEEL, true);
    b.AddLathe({{0.05f, -0.5f}, {0.3f, -0.44f}}, 16, GLOW, false, GLOW, true);
    for (int i = 0; i < 4; ++i) {
        b.SetPlacement({}, Quat::Euler({0, 45.0f + 90.0f * static_cast<float>(i), 0}));
        b.AddBox({1.25f, 0, 0}, {1.4f, 0.12f, 0.16f}, UvMap::Area(STEEL));
        b.ResetPlacement();
    }
    return b.Build("laser_rig_frame");
}

std::shared_ptr<Mesh> Debris(const std::string& name, uint64_t seed, Vec3 radii) {
    MeshBuilder b;
    b.AddBlob({}, radii, 0, 0.45f, seed, UvMap::World(0.6f));
    return b.Build(name);
}

// Road tiles are 10 × 10 m, 4 cm thick, top at y = 0.04 so they sit just over the terrain.
std::shared_ptr<Mesh> RoadTile(const std::string& name) {
    MeshBuilder b;
    // The asphalt texture spans the road's width across u and repeats once along its length.
    b.AddQuad({-5, 0.04f, -5}, {-5, 0.04f, 5}, {5, 0.04f, 5}, {5, 0.04f, -5}, {0, 1, 0}, UvMap::Area({0, 0, 1, 1}));
    b.AddBox({0, 0.02f, 0}, {10, 0.04f, 10}, UvMap::World(10), 4 | 8);
    return b.Build(name);
}

// A pavement strip 10 × 2 m with a 15 cm kerb.
std::shared_ptr<Mesh> PavementTile() {
    MeshBuilder b;
    b.AddBox({0, 0.075f, 0}, {10, 0.15f, 2}, UvMap::World(2), 8);
    return b.Build("pavement_tile");
}

}  // namespace

std::vector<GeneratedMesh> MeshLibrary::All() const {
    ContentRandom r(seed_);
    std::vector<GeneratedMesh> out;
    out.push_back({"wall_plain", Wall("wall_plain", {}), "brick"});
    out.push_back({"wall_window", Wall("wall_window", {{-0.6f, 0.9f, 0.6f, 2.1f}}), "brick"});
    out.push_back({"wall_windows2", Wall("wall_windows2", {{-1.6f, 0.9f, -0.4f, 2.1f}, {0.4f, 0.9f, 1.6f, 2.1f}}), "plaster"});
    out.push_back({"wall_door", Wall("wall_door", {{-0.5f, 0, 0.5f, 2.1f}}), "brick"});
    out.push_back({"window_pane", WindowPane(), "windows"});
    out.push_back({"door", Door(), "windows"});
    out.push_back({"floor_slab", FloorSlab(), "plaster"});
    out.push_back({"roof_gable", RoofGable(), "roof_tiles"});
    out.push_back({"gable_end", GableEnd(), "brick"});
    out.push_back({"roof_flat", RoofFlat(), "plaster"});
    out.push_back({"car_body", CarBody(), "car_paint"});
    // Small things seen from afar get a coarser version each, drawn in their place.
    auto withLod = [](std::shared_ptr<Mesh> m, std::shared_ptr<Mesh> lod) {
        m->lods.push_back(std::move(lod));
        return m;
    };
    out.push_back({"car_wheel", withLod(CarWheel(), CarWheel(6)), "car_paint"});
    out.push_back({"tree_trunk", withLod(TreeTrunk(), TreeTrunk(4)), "bark"});
    uint64_t treeSeed = r.Fork("tree").NextU32();
    out.push_back({"tree_foliage", withLod(TreeFoliage(treeSeed), TreeFoliage(treeSeed, 0)), "leaves"});
    out.push_back({"tree_pine_foliage", withLod(PineFoliage(), PineFoliage(5)), "leaves"});
    out.push_back({"street_lamp", withLod(StreetLamp(), StreetLamp(5)), "metal"});
    out.push_back({"bomber_plane", BomberPlane(), "metal"});
    out.push_back({"missile", Missile(), "metal"});
    out.push_back({"bomb", Bomb(), "metal"});
    out.push_back({"target_marker", TargetMarker(), "marker"});
    out.push_back({"laser_emitter", LaserEmitter(), "metal"});
    out.push_back({"laser_rig_frame", LaserRigFrame(), "metal"});
    ContentRandom dr = r.Fork("debris");
    out.push_back({"debris_1", Debris("debris_1", dr.NextU32(), {0.5f, 0.35f, 0.4f}), "brick"});
    out.push_back({"debris_2", Debris("debris_2", dr.NextU32(), {0.35f, 0.3f, 0.55f}), "plaster"});
    out.push_back({"debris_3", Debris("debris_3", dr.NextU32(), {0.25f, 0.2f, 0.25f}), "brick"});
    out.push_back({"debris_4", Debris("debris_4", dr.NextU32(), {0.6f, 0.25f, 0.45f}), "roof_tiles"});
    out.push_back({"road_straight", RoadTile("road_straight"), "asphalt"});
    out.push_back({"road_plain", RoadTile("road_plain"), "asphalt_plain"});
    out.push_back({"pavement_tile", PavementTile(), "pavement"});
    return out;
}

nlohmann::json MeshLibrary::ToJson(const Mesh& m) {
    // Four decimals: a tenth of a millimetre, and files a third the size.
    auto q = [](float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; };
    nlohmann::json j;
    j["name"] = m.name;
    nlohmann::json v = nlohmann::json::array(), n = nlohmann::json::array(), uv = nlohmann::json::array();
    for (const Vec3& p : m.vertices) { v.push_back(q(p.x)); v.push_back(q(p.y)); v.push_back(q(p.z)); }
    for (const Vec3& p : m.normals) { n.push_back(q(p.x)); n.push_back(q(p.y)); n.push_back(q(p.z)); }
    for (const Vec2& p : m.uv) { uv.push_back(q(p.x)); uv.push_back(q(p.y)); }
    j["vertices"] = std::move(v);
    j["normals"] = std::move(n);
    j["uv"] = std::move(uv);
    j["triangles"] = m.triangles;
    if (!m.lods.empty()) {
        nlohmann::json lods = nlohmann::json::array();
        for (const auto& l : m.lods) {
            nlohmann::json lj = ToJson(*l);
            lj.erase("name");
            lods.push_back(std::move(lj));
        }
        j["lods"] = std::move(lods);
    }
    return j;
}

}  // namespace ct::content
