/*
 * Turns shapes such as boxes, lathes, extrusions and lumpy spheres into a triangle mesh. The
 * current placement is applied as vertices are added, so it must be set before the shape it is
 * meant for. AddPolygon works out texture coordinates and hands on to AddPolygonUv, which adds the
 * corners and triangulates; the lathe's wall adds its vertices directly. Both end in AddTriangle,
 * which picks the winding from the vertex normals, so a correct normal matters more than the order
 * of the corners. Build copies the collected arrays into a Mesh.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "ContentRandom.h"

namespace ct::content {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The casts through uint32_t give negative coordinates a defined bit pattern. The low 24 bits fit
// a float exactly, so the result spans 0 to 1 with both ends included.
float Hash3(uint64_t seed, int x, int y, int z) {
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B185EBCA87ull) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(z)) * 0x165667B19E3779F9ull);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// Value noise in 0..1: hashes the eight corners of the unit cell around p and blends them along x,
// y and z. floor, unlike a plain cast, works for negative input too: -0.3 lies in cell -1 at 0.7.
float Noise3(uint64_t seed, Vec3 p) {
    int ix = static_cast<int>(std::floor(p.x)), iy = static_cast<int>(std::floor(p.y)), iz = static_cast<int>(std::floor(p.z));
    float fx = p.x - static_cast<float>(ix), fy = p.y - static_cast<float>(iy), fz = p.z - static_cast<float>(iz);
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    fx = s(fx);
    fy = s(fy);
    fz = s(fz);
    float v[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c) v[a][b][c] = Hash3(seed, ix + a, iy + b, iz + c);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float x00 = lerp(v[0][0][0], v[1][0][0], fx), x10 = lerp(v[0][1][0], v[1][1][0], fx);
    float x01 = lerp(v[0][0][1], v[1][0][1], fx), x11 = lerp(v[0][1][1], v[1][1][1], fx);
    return lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz);
}

// Ear clipping of a simple polygon; returns index triples into `pts`.
std::vector<int> Triangulate(const std::vector<Vec2>& pts) {
    std::vector<int> out;
    int n = static_cast<int>(pts.size());
    if (n < 3) return out;
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 &a = pts[static_cast<size_t>(i)], &b = pts[static_cast<size_t>((i + 1) % n)];
        area += a.x * b.y - b.x * a.y;
    }
    std::vector<int> idx(static_cast<size_t>(n));
    // The ear test below expects counter-clockwise order, so a clockwise outline is walked
    // backwards. The entries stay indices into `pts`.
    for (int i = 0; i < n; ++i) idx[static_cast<size_t>(i)] = area > 0 ? i : n - 1 - i;
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    int guard = 0;
    // Each clip removes one corner, so a square gives {3, 0, 1} and then the remaining {1, 2, 3}.
    // If a pass finds no ear, the loop stops and the rest of the outline gets no triangles.
    while (idx.size() > 3 && guard++ < 10000) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            size_t ip = (i + idx.size() - 1) % idx.size(), in = (i + 1) % idx.size();
            Vec2 a = pts[static_cast<size_t>(idx[ip])], b = pts[static_cast<size_t>(idx[i])], c = pts[static_cast<size_t>(idx[in])];
            if (cross(a, b, c) <= 1e-7f) continue;
            bool inside = false;
            for (size_t k = 0; k < idx.size() && !inside; ++k) {
                if (k == ip || k == i || k == in) continue;
                Vec2 p = pts[static_cast<size_t>(idx[k])];
                if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) inside = true;
            }
            if (inside) continue;
            out.insert(out.end(), {idx[ip], idx[i], idx[in]});
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

}  // namespace

// Affects only vertices added from now on; earlier ones are already stored in their final place.
void MeshBuilder::SetPlacement(Vec3 offset, Quat rotation, Vec3 scale) {
    offset_ = offset;
    rotation_ = rotation;
    scale_ = scale;
}

Vec3 MeshBuilder::ToWorld(Vec3 p) const { return offset_ + rotation_ * Vec3::Scale(p, scale_); }

// With a scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) before normalising, still at
// right angles to the stretched slope. No component of the scale may be zero.
Vec3 MeshBuilder::NormalToWorld(Vec3 n) const {
    // Normals transform by the inverse scale.
    Vec3 s{1 / scale_.x, 1 / scale_.y, 1 / scale_.z};
    return (rotation_ * Vec3::Scale(n, s)).Normalized();
}

// Drops the axis the normal leans to most and uses the other two, so with `units` of 2 a point at
// x = 3 on a floor gets u = 1.5. On side faces the sign of u follows the normal, so opposite walls
// aren't mirror images of each other.
Vec2 MeshBuilder::PlanarUv(Vec3 p, Vec3 n, float units) const {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    Vec2 uv;
    if (ay >= ax && ay >= az) uv = {p.x, p.z};
    else if (ax >= az) uv = {n.x > 0 ? -p.z : p.z, p.y};
    else uv = {n.z > 0 ? p.x : -p.x, p.y};
    return uv / std::max(units, 1e-4f);
}

// Expects a position and normal that are already placed. The three arrays grow together, so one
// index serves them all.
uint32_t MeshBuilder::AddVertex(Vec3 p, Vec3 n, Vec2 uv) {
    vertices_.push_back(p);
    normals_.push_back(n);
    uv_.push_back(uv);
    return static_cast<uint32_t>(vertices_.size() - 1);
}

// Swaps two corners if the face points against its vertex normals, so callers may list corners in
// either order and a mirroring placement still winds correctly.
void MeshBuilder::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    Vec3 pa = vertices_[a], pb = vertices_[b], pc = vertices_[c];
    Vec3 face = Vec3::Cross(pb - pa, pc - pa);
    Vec3 want = normals_[a] + normals_[b] + normals_[c];
    if (Vec3::Dot(face, want) < 0) std::swap(b, c);
    triangles_.insert(triangles_.end(), {a, b, c});
}

// `points` and `normal` are local, and `uvs` needs an entry for each point. The corners are new
// vertices sharing one normal, so the face is shaded flat with hard edges.
void MeshBuilder::AddPolygonUv(const std::vector<Vec3>& points, const std::vector<Vec2>& uvs, Vec3 normal) {
    if (points.size() < 3) return;
    Vec3 n = NormalToWorld(normal);
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < points.size(); ++i) ids.push_back(AddVertex(ToWorld(points[i]), n, uvs[i]));
    // Project to the plane for a triangulation that copes with concave outlines.
    Vec3 t = std::fabs(normal.y) > 0.9f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    // Makes t perpendicular to the normal, which must have unit length for this to hold. A start
    // axis nearly parallel to the normal would leave almost nothing here, hence the choice above.
    t = (t - normal * Vec3::Dot(t, normal)).Normalized();
    Vec3 s = Vec3::Cross(normal.Normalized(), t);
    std::vector<Vec2> flat;
    for (const Vec3& p : points) flat.push_back({Vec3::Dot(p, s), Vec3::Dot(p, t)});
    auto tri = Triangulate(flat);
    for (size_t i = 0; i + 2 < tri.size(); i += 3)
        AddTriangle(ids[static_cast<size_t>(tri[i])], ids[static_cast<size_t>(tri[i + 1])], ids[static_cast<size_t>(tri[i + 2])]);
}

// Planar maps are measured on the placed face, so scaling a shape repeats the texture more often;
// an area is fitted to the local outline and stretches with the shape.
void MeshBuilder::AddPolygon(const std::vector<Vec3>& points, Vec3 normal, const UvMap& uv) {
    std::vector<Vec2> uvs;
    Vec3 nw = NormalToWorld(normal);
    if (uv.kind == UvMap::Planar) {
        for (const Vec3& p : points) uvs.push_back(PlanarUv(ToWorld(p), nw, uv.unitsPerRepeat));
    } else {
        // Stretch the face's extent, seen from outside and upright, over the area.
        Vec3 nn = normal.Normalized();
        Vec3 t = std::fabs(nn.y) > 0.9f ? Vec3{0, 0, nn.y > 0 ? 1.0f : -1.0f} : Vec3{0, 1, 0};
        t = (t - nn * Vec3::Dot(t, nn)).Normalized();
        Vec3 s = Vec3::Cross(nn, t);
        float s0 = 1e9f, s1 = -1e9f, t0 = 1e9f, t1 = -1e9f;
        for (const Vec3& p : points) {
            s0 = std::min(s0, Vec3::Dot(p, s)); s1 = std::max(s1, Vec3::Dot(p, s));
            t0 = std::min(t0, Vec3::Dot(p, t)); t1 = std::max(t1, Vec3::Dot(p, t));
        }
        for (const Vec3& p : points) {
            // On a face 4 wide, a point 1 from the low edge gets a = 0.25. The lower limit of 1e-5
            // avoids dividing by zero on a face without extent.
            float a = (Vec3::Dot(p, s) - s0) / std::max(s1 - s0, 1e-5f);
            float b = (Vec3::Dot(p, t) - t0) / std::max(t1 - t0, 1e-5f);
            uvs.push_back({uv.rect.U(a), uv.rect.V(b)});
        }
    }
    AddPolygonUv(points, uvs, normal);
}

// `size` is the full extent. The bits of `skip` leave out faces: 1, 2, 4, 8, 16, 32 stand for +x,
// -x, +y, -y, +z, -z, so 12 drops top and bottom.
void MeshBuilder::AddBox(Vec3 c, Vec3 size, const UvMap& uv, int skip) {
    Vec3 h = size * 0.5f;
    auto P = [&](float x, float y, float z) { return Vec3{c.x + x * h.x, c.y + y * h.y, c.z + z * h.z}; };
    if (!(skip & 1)) AddQuad(P(1, -1, -1), P(1, -1, 1), P(1, 1, 1), P(1, 1, -1), {1, 0, 0}, uv);
    if (!(skip & 2)) AddQuad(P(-1, -1, 1), P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), {-1, 0, 0}, uv);
    if (!(skip & 4)) AddQuad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), {0, 1, 0}, uv);
    if (!(skip & 8)) AddQuad(P(-1, -1, 1), P(1, -1, 1), P(1, -1, -1), P(-1, -1, -1), {0, -1, 0}, uv);
    if (!(skip & 16)) AddQuad(P(1, -1, 1), P(-1, -1, 1), P(-1, 1, 1), P(1, 1, 1), {0, 0, 1}, uv);
    if (!(skip & 32)) AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), {0, 0, -1}, uv);
}

// `areas` follows the order of AddBox's skip bits, and must hold six entries, as the parameter is
// only a pointer.
void MeshBuilder::AddBoxAreas(Vec3 c, Vec3 size, const AtlasRect areas[6]) {
    Vec3 h = size * 0.5f;
    auto P = [&](float x, float y, float z) { return Vec3{c.x + x * h.x, c.y + y * h.y, c.z + z * h.z}; };
    AddQuad(P(1, -1, -1), P(1, -1, 1), P(1, 1, 1), P(1, 1, -1), {1, 0, 0}, UvMap::Area(areas[0]));
    AddQuad(P(-1, -1, 1), P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), {-1, 0, 0}, UvMap::Area(areas[1]));
    AddQuad(P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1), {0, 1, 0}, UvMap::Area(areas[2]));
    AddQuad(P(-1, -1, 1), P(1, -1, 1), P(1, -1, -1), P(-1, -1, -1), {0, -1, 0}, UvMap::Area(areas[3]));
    AddQuad(P(1, -1, 1), P(-1, -1, 1), P(-1, 1, 1), P(1, 1, 1), {0, 0, 1}, UvMap::Area(areas[4]));
    AddQuad(P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1), {0, 0, -1}, UvMap::Area(areas[5]));
}

// Spins `profile` about the y axis, x being the radius and y the height. It has to run from bottom
// to top, since the wall normals and the facing of the caps rely on that. `smooth` rounds the
// shading around the axis only; steps along the profile keep a hard edge.
void MeshBuilder::AddLathe(const std::vector<Vec2>& profile, int segments, const AtlasRect& side, bool caps,
                           const AtlasRect& cap, bool smooth) {
    if (profile.size() < 2) return;
    segments = std::max(segments, 3);
    float total = 0;
    std::vector<float> along{0};
    for (size_t i = 1; i < profile.size(); ++i) {
        // v follows the length walked along the profile, so steps of 1 and 3 meet at a quarter of
        // the area's height.
        total += (profile[i] - profile[i - 1]).Magnitude();
        along.push_back(total);
    }
    auto ring = [&](float a) { return Vec3{std::cos(a), 0, std::sin(a)}; };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        Vec2 p0 = profile[i], p1 = profile[i + 1];
        Vec2 d = p1 - p0;
        if (d.Magnitude() < 1e-6f) continue;
        // A quarter turn makes the step point outwards: straight up, (0, 1), becomes (1, 0).
        Vec2 n2 = Vec2{d.y, -d.x}.Normalized();
        float v0 = side.V(along[i] / std::max(total, 1e-5f)), v1 = side.V(along[i + 1] / std::max(total, 1e-5f));
        for (int s = 0; s < segments; ++s) {
            float a0 = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            float a1 = 2 * PI * static_cast<float>(s + 1) / static_cast<float>(segments);
            Vec3 r0 = ring(a0), r1 = ring(a1);
            Vec3 q[4] = {r0 * p0.x + Vec3{0, p0.y, 0}, r1 * p0.x + Vec3{0, p0.y, 0}, r1 * p1.x + Vec3{0, p1.y, 0},
                         r0 * p1.x + Vec3{0, p1.y, 0}};
            Vec3 n0 = r0 * n2.x + Vec3{0, n2.y, 0}, n1 = r1 * n2.x + Vec3{0, n2.y, 0};
            if (!smooth) {
                Vec3 mid = ring((a0 + a1) * 0.5f);
                n0 = n1 = mid * n2.x + Vec3{0, n2.y, 0};
            }
            float u0 = side.U(static_cast<float>(s) / static_cast<float>(segments));
            float u1 = side.U(static_cast<float>(s + 1) / static_cast<float>(segments));
            // Segments don't share vertices: the last one ends at u = 1 where the first begins at
            // 0, and flat shading needs separate normals.
            uint32_t a = AddVertex(ToWorld(q[0]), NormalToWorld(n0), {u0, v0});
            uint32_t b = AddVertex(ToWorld(q[1]), NormalToWorld(n1), {u1, v0});
            uint32_t c = AddVertex(ToWorld(q[2]), NormalToWorld(n1), {u1, v1});
            uint32_t e = AddVertex(ToWorld(q[3]), NormalToWorld(n0), {u0, v1});
            if (p0.x > 1e-5f) AddTriangle(a, b, c);
            else AddTriangle(a, c, e);  // apex at the bottom: one triangle per segment
            // An apex on top (p1.x = 0) is covered by the first triangle alone.
            if (p0.x > 1e-5f && p1.x > 1e-5f) AddTriangle(a, c, e);
        }
    }
    if (!caps) return;
    auto addCap = [&](Vec2 p, bool top) {
        if (p.x <= 1e-5f) return;
        std::vector<Vec3> pts;
        std::vector<Vec2> uvs;
        for (int s = 0; s < segments; ++s) {
            float a = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            pts.push_back(ring(a) * p.x + Vec3{0, p.y, 0});
            // Cuts a disc out of the cap's rectangle, with its centre at (0.5, 0.5) and angle 0 at
            // (1, 0.5).
            uvs.push_back({cap.U(0.5f + 0.5f * std::cos(a)), cap.V(0.5f + 0.5f * std::sin(a))});
        }
        AddPolygonUv(pts, uvs, top ? Vec3{0, 1, 0} : Vec3{0, -1, 0});
    };
    addCap(profile.front(), false);
    addCap(profile.back(), true);
}

// `outline` may run either way round and may be concave; its last point is joined to the first
// here. z0 has to be below z1, as its end faces -z.
void MeshBuilder::AddExtrusion(const std::vector<Vec2>& outline, float z0, float z1, const UvMap& sides, const UvMap& ends) {
    size_t n = outline.size();
    if (n < 3) return;
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 &a = outline[i], &b = outline[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    // On a counter-clockwise outline the bottom edge's step (1, 0) gives the normal (0, -1), which
    // points out; a clockwise one needs the opposite sign.
    float sign = area > 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = outline[i], b = outline[(i + 1) % n];
        Vec2 d = b - a;
        if (d.Magnitude() < 1e-6f) continue;
        Vec3 normal = Vec3{d.y, -d.x, 0}.Normalized() * sign;
        AddQuad({a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}, normal, sides);
    }
    std::vector<Vec3> front, back;
    for (const Vec2& p : outline) {
        front.push_back({p.x, p.y, z0});
        back.push_back({p.x, p.y, z1});
    }
    AddPolygon(front, {0, 0, -1}, ends);
    AddPolygon(back, {0, 0, 1}, ends);
}

// Splits an icosahedron `detail` times, moves its points in or out by noise and stretches it to
// `radii`. Each split turns a face into four, so a detail of 2 gives 20 * 16 = 320 facets.
void MeshBuilder::AddBlob(Vec3 center, Vec3 radii, int detail, float lumpiness, uint64_t seed, const UvMap& uv) {
    // Icosahedron.
    const float t = (1 + std::sqrt(5.0f)) / 2;
    std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (auto& p : v) p = p.Normalized();
    std::vector<int> f = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                          3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    for (int d = 0; d < detail; ++d) {
        std::map<std::pair<int, int>, int> mid;
        auto midpoint = [&](int a, int b) {
            // The ordered pair lets both faces along an edge find the same midpoint instead of
            // adding it twice.
            auto key = std::minmax(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            v.push_back(((v[static_cast<size_t>(a)] + v[static_cast<size_t>(b)]) * 0.5f).Normalized());
            int id = static_cast<int>(v.size() - 1);
            mid[key] = id;
            return id;
        };
        std::vector<int> nf;
        for (size_t i = 0; i < f.size(); i += 3) {
            int a = f[i], b = f[i + 1], c = f[i + 2];
            int ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            nf.insert(nf.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        f = std::move(nf);
    }
    std::vector<Vec3> pos;
    for (const Vec3& p : v) {
        // The two noises add up to at most 1.25 either way, so a lumpiness of 0.2 gives k from
        // 0.75 to 1.25, and below 0.8 it stays positive. Sampling on the unit sphere keeps the
        // lumps independent of `radii` and `center`.
        float k = 1 + lumpiness * ((Noise3(seed, p * 1.8f) - 0.5f) * 2 + 0.5f * (Noise3(seed + 7, p * 4.0f) - 0.5f));
        pos.push_back(center + Vec3::Scale(p * k, radii));
    }
    for (size_t i = 0; i < f.size(); i += 3) {
        Vec3 a = pos[static_cast<size_t>(f[i])], b = pos[static_cast<size_t>(f[i + 1])], c = pos[static_cast<size_t>(f[i + 2])];
        Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
        // The normal decides the winding later on, so it has to point away from the centre.
        if (Vec3::Dot(n, (a + b + c) / 3.0f - center) < 0) n = -n;
        AddPolygon({a, b, c}, n, uv);
    }
}

// u runs once around and v from the inner edge to the outer. The underside is a second set of
// faces with opposite normals, for which AddTriangle reverses the winding.
void MeshBuilder::AddRing(float inner, float outer, int segments, float y, bool twoSided) {
    for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
        Vec3 n = side == 0 ? Vec3{0, 1, 0} : Vec3{0, -1, 0};
        for (int s = 0; s < segments; ++s) {
            float a0 = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            float a1 = 2 * PI * static_cast<float>(s + 1) / static_cast<float>(segments);
            float u0 = static_cast<float>(s) / static_cast<float>(segments), u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
            Vec3 i0{std::cos(a0) * inner, y, std::sin(a0) * inner}, i1{std::cos(a1) * inner, y, std::sin(a1) * inner};
            Vec3 o0{std::cos(a0) * outer, y, std::sin(a0) * outer}, o1{std::cos(a1) * outer, y, std::sin(a1) * outer};
            AddPolygonUv({i0, i1, o1, o0}, {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}}, n);
        }
    }
}

// Leaves the builder's own arrays untouched, so more shapes can be added and Build called again.
std::shared_ptr<Mesh> MeshBuilder::Build(const std::string& name) const {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->vertices = vertices_;
    m->normals = normals_;
    m->uv = uv_;
    m->triangles = triangles_;
    m->RecalculateBounds();
    return m;
}

}  // namespace ct::content
