// Meshes: built-in shapes, normals and bounds, copies, mesh files; the mesh holder component.
//
// Built-in shapes follow the engine's convention for front faces: triangles wind clockwise when
// seen from outside, so that Cross(b − a, c − a) points outwards.
#include <algorithm>
#include "mesh.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/Lanes.h"

namespace ct {

namespace {

using namespace lanes;

// The hot loops read vertex arrays as packed floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float));

[[gnu::always_inline]] inline F4 Load3(const Vec3& v) { return lanes::Load3(&v.x); }
[[gnu::always_inline]] inline void Store3(Vec3& v, F4 r) { lanes::Store3(&v.x, r); }

// The face's area-weighted normal, Cross(b − a, c − a).
[[gnu::always_inline]] inline F4 FaceNormal(const Vec3* pos, uint32_t a, uint32_t b, uint32_t c) {
    F4 pa = Load3(pos[a]);
    return Cross4(Load3(pos[b]) - pa, Load3(pos[c]) - pa);
}

// The sum of the normals of the triangles around vertex v, in the order of the triangles.
[[gnu::always_inline]] inline F4 StarSum(const uint32_t* starStart, const uint32_t* star, const F4* faceN, uint32_t v) {
    F4 sum = {0, 0, 0, 0};
    for (uint32_t s = starStart[v], e = starStart[v + 1]; s < e; ++s) sum += (faceN[star[s]]);
    return sum;
}

// As Vec3 does: the unit vector, or zero for a sum too short to have a direction.
[[gnu::always_inline]] inline F4 UnitOrZero(F4 s) {
    float m = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (!(m > 1e-12f)) return F4{0, 0, 0, 0};
    return s / F4{m, m, m, m};
}

// The unit normals of the listed vertices from the kept face normals, four at a time: a square
// root and three divisions serve four vertices, each lane computing what UnitOrZero does for its
// vertex, in the same order.
void VertexNormals(const uint32_t* list, size_t count, const uint32_t* starStart, const uint32_t* star, const F4* faceN, Vec3* nrm) {
    const F4 tiny = {1e-12f, 1e-12f, 1e-12f, 1e-12f}, zero = {0, 0, 0, 0};
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const uint32_t* v = list + k;
        // Four sums side by side, each in its own order: four chains of additions in flight.
        const uint32_t *t0 = star + starStart[v[0]], *t1 = star + starStart[v[1]], *t2 = star + starStart[v[2]], *t3 = star + starStart[v[3]];
        const uint32_t l0 = starStart[v[0] + 1] - starStart[v[0]], l1 = starStart[v[1] + 1] - starStart[v[1]],
                       l2 = starStart[v[2] + 1] - starStart[v[2]], l3 = starStart[v[3] + 1] - starStart[v[3]];
        const uint32_t common = std::min(std::min(l0, l1), std::min(l2, l3));
        F4 s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        for (uint32_t i = 0; i < common; ++i) {
            s0 += (faceN[t0[i]]);
            s1 += (faceN[t1[i]]);
            s2 += (faceN[t2[i]]);
            s3 += (faceN[t3[i]]);
        }
        for (uint32_t i = common; i < l0; ++i) s0 += (faceN[t0[i]]);
        for (uint32_t i = common; i < l1; ++i) s1 += (faceN[t1[i]]);
        for (uint32_t i = common; i < l2; ++i) s2 += (faceN[t2[i]]);
        for (uint32_t i = common; i < l3; ++i) s3 += (faceN[t3[i]]);
        F4 xy01 = __builtin_shufflevector(s0, s1, 0, 4, 1, 5), xy23 = __builtin_shufflevector(s2, s3, 0, 4, 1, 5);
        F4 zw01 = __builtin_shufflevector(s0, s1, 2, 6, 3, 7), zw23 = __builtin_shufflevector(s2, s3, 2, 6, 3, 7);
        F4 x = __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5), y = __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7),
           z = __builtin_shufflevector(zw01, zw23, 0, 1, 4, 5);
        F4 m = Sqrt4(x * x + y * y + z * z);
        auto keep = m > tiny;
        x = keep ? x / m : zero;
        y = keep ? y / m : zero;
        z = keep ? z / m : zero;
        F4 xy = __builtin_shufflevector(x, y, 0, 4, 1, 5), xy2 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
        Store3(nrm[v[0]], __builtin_shufflevector(xy, z, 0, 1, 4, 4));
        Store3(nrm[v[1]], __builtin_shufflevector(xy, z, 2, 3, 5, 5));
        Store3(nrm[v[2]], __builtin_shufflevector(xy2, z, 0, 1, 6, 6));
        Store3(nrm[v[3]], __builtin_shufflevector(xy2, z, 2, 3, 7, 7));
    }
    for (; k < count; ++k) Store3(nrm[list[k]], UnitOrZero(StarSum(starStart, star, faceN, list[k])));
}

// Makes every triangle of a shape that is convex around the origin face away from it.
void OrientOutwards(Mesh& m) {
    auto& t = m.triangles;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec3 a = m.vertices[t[i]], b = m.vertices[t[i + 1]], c = m.vertices[t[i + 2]];
        Vec3 n = Vec3::Cross(b - a, c - a);
        Vec3 centroid = (a + b + c) / 3.0f;
        if (Vec3::Dot(n, centroid) < 0) std::swap(t[i + 1], t[i + 2]);
    }
}

void Finish(Mesh& m, const std::string& name) {
    m.name = name;
    m.RecalculateNormals();
    m.RecalculateBounds();
}

// A ring-and-segment surface of revolution around Y: profile points (radius, y) from bottom to top.
void AddLathe(Mesh& m, const std::vector<Vec2>& profile, int segments, const std::vector<float>& vCoords) {
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
            m.vertices.push_back({std::cos(a) * profile[r].x, profile[r].y, std::sin(a) * profile[r].x});
            m.uv.push_back({static_cast<float>(s) / static_cast<float>(segments), vCoords[r]});
        }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t i0 = base + r * stride + s, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            if (profile[r].x > 1e-6f) m.triangles.insert(m.triangles.end(), {i0, i2, i1});
            if (profile[r + 1].x > 1e-6f) m.triangles.insert(m.triangles.end(), {i1, i2, i3});
        }
}

void AddDisc(Mesh& m, float radius, float y, int segments) {
    uint32_t center = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({0, y, 0});
    m.uv.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * PI * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
        m.uv.push_back({0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
    }
    for (int s = 0; s < segments; ++s)
        m.triangles.insert(m.triangles.end(), {center, center + 1 + s, center + 2 + s});
}

float FiniteFloat(const Json& v, const std::string& what, const std::string& path) {
    if (!v.is_number()) throw AssetError(path + ": '" + what + "' holds a non-number");
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw AssetError(path + ": '" + what + "' holds " + v.dump() + ", not a finite number");
    return static_cast<float>(d);
}

std::vector<float> ReadFlat(const Json& j, int per, const std::string& what, const std::string& path) {
    std::vector<float> out;
    if (!j.is_array()) throw AssetError(path + ": '" + what + "' must be a list");
    for (const auto& e : j) {
        if (e.is_array()) {
            if (static_cast<int>(e.size()) != per) throw AssetError(path + ": each of '" + what + "' needs " + std::to_string(per) + " numbers");
            for (const auto& v : e) {
                out.push_back(FiniteFloat(v, what, path));
            }
        } else if (e.is_number()) {
            out.push_back(FiniteFloat(e, what, path));
        } else {
            throw AssetError(path + ": '" + what + "' holds a non-number");
        }
    }
    if (out.size() % static_cast<size_t>(per) != 0) throw AssetError(path + ": '" + what + "' length is not a multiple of " + std::to_string(per));
    return out;
}

}  // namespace

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3{});
    size_t n = vertices.size();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        // Area-weighted: the cross product's length is twice the triangle's area.
        F4 f = FaceNormal(vertices.data(), a, b, c);
        for (uint32_t w : {a, b, c}) Store3(normals[w], Load3(normals[w]) + f);
    }
    for (auto& v : normals) Store3(v, UnitOrZero(Load3(v)));
    MarkChanged();
}

void Mesh::BuildStar() {
    const size_t n = vertices.size(), nf = triangles.size() / 3;
    const uint32_t* t = triangles.data();
    auto valid = [&](size_t f) { return t[3 * f] < n && t[3 * f + 1] < n && t[3 * f + 2] < n; };
    // Valid triangles grouped by their lowest corner, keeping their order within a group.
    ownStart_.assign(n + 1, 0);
    for (size_t f = 0; f < nf; ++f)
        if (valid(f)) ++ownStart_[std::min({t[3 * f], t[3 * f + 1], t[3 * f + 2]}) + 1];
    for (size_t v = 0; v < n; ++v) ownStart_[v + 1] += ownStart_[v];
    std::vector<uint32_t> placeOf(nf, UINT32_MAX), fill(ownStart_.begin(), ownStart_.end() - 1);
    ownTris_.assign(3 * static_cast<size_t>(ownStart_[n]), 0);
    for (size_t f = 0; f < nf; ++f) {
        if (!valid(f)) continue;
        uint32_t j = fill[std::min({t[3 * f], t[3 * f + 1], t[3 * f + 2]})]++;
        placeOf[f] = j;
        for (int k = 0; k < 3; ++k) ownTris_[3 * static_cast<size_t>(j) + k] = t[3 * f + k];
    }
    // Each vertex's triangles, by place, in the order of `triangles`.
    starStart_.assign(n + 1, 0);
    for (size_t f = 0; f < nf; ++f)
        if (valid(f))
            for (int k = 0; k < 3; ++k) ++starStart_[t[3 * f + k] + 1];
    for (size_t v = 0; v < n; ++v) starStart_[v + 1] += starStart_[v];
    starTris_.assign(starStart_[n], 0);
    fill.assign(starStart_.begin(), starStart_.end() - 1);
    for (size_t f = 0; f < nf; ++f)
        if (valid(f))
            for (int k = 0; k < 3; ++k) starTris_[fill[t[3 * f + k]]++] = placeOf[f];
    // Each vertex's neighbours, once each.
    mark_.assign(n, UINT32_MAX);
    nearStart_.assign(n + 1, 0);
    near_.clear();
    for (size_t v = 0; v < n; ++v) {
        for (uint32_t s = starStart_[v]; s < starStart_[v + 1]; ++s)
            for (int k = 0; k < 3; ++k) {
                uint32_t w = ownTris_[3 * static_cast<size_t>(starTris_[s]) + k];
                if (w != v && mark_[w] != v) {
                    mark_[w] = static_cast<uint32_t>(v);
                    near_.push_back(w);
                }
            }
        nearStart_[v + 1] = static_cast<uint32_t>(near_.size());
    }
    starTopology_ = topologyVersion_;
    mark_.assign(n, 0);
    markRound_ = 0;
    faceVersion_ = 0;
}

[[gnu::always_inline]] inline void Mesh::MoveSide(int k, float from, float to) {
    float& lo = boundsLo_[k];
    float& hi = boundsHi_[k];
    onLo_[k] -= from == lo;
    onHi_[k] -= from == hi;
    if (to < lo) {
        lo = to;
        onLo_[k] = 1;
    } else {
        onLo_[k] += to == lo;
    }
    if (to > hi) {
        hi = to;
        onHi_[k] = 1;
    } else {
        onHi_[k] += to == hi;
    }
}

void Mesh::SetBoundsFromSides() {
    Vec3 lo{boundsLo_[0], boundsLo_[1], boundsLo_[2]}, hi{boundsHi_[0], boundsHi_[1], boundsHi_[2]};
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
}

bool Mesh::BoundsAreSides() const {
    Vec3 lo{boundsLo_[0], boundsLo_[1], boundsLo_[2]}, hi{boundsHi_[0], boundsHi_[1], boundsHi_[2]};
    return bounds.center == (lo + hi) * 0.5f && bounds.extents == (hi - lo) * 0.5f;
}

void Mesh::MoveVertices(const uint32_t* which, size_t count, const std::vector<Vec3>& from) {
    const size_t n = vertices.size();
    const bool incremental = normals.size() == n;
    if (incremental && (starTopology_ != topologyVersion_ || starStart_.size() != n + 1)) BuildStar();
    // A byte per vertex holds the number of the call that moved it: nothing to clear afterwards.
    if (moving_.size() != n) moving_.assign(n, 0);
    if (++moveStamp_ == 0) {
        std::fill(moving_.begin(), moving_.end(), 0);
        moveStamp_ = 1;
    }
    const uint8_t moved = moveStamp_;
    uint8_t* stamp = moving_.data();
    // The box follows the moved vertices through the count of vertices on each of its sides: a
    // side is measured again only when the last vertex on it left inwards. A dent's rim moves
    // vertices off a flat face by almost nothing, but the face keeps the others.
    const bool known = sidesVersion_ == version_ && boundsVersion_ == version_ && BoundsAreSides();
    uint32_t first = static_cast<uint32_t>(n), last = 0;
    size_t outside = 0;  // listed vertices the mesh does not have
    Vec3* pos = vertices.data();
    F4 blo = lanes::Load3(boundsLo_), bhi = lanes::Load3(boundsHi_);
    for (const uint32_t *it = which, *end = which + count; it != end; ++it) {
        uint32_t i = *it;
        if (i >= n || i >= from.size()) [[unlikely]] {
            outside += i >= n;
            continue;
        }
        Vec3 o = pos[i], v = from[i];
        if (known) {
            // Most moves stay inside the box, away from its sides, or keep a coordinate: those
            // change no side, and are told from the others without a branch per coordinate.
            F4 a = Load3(o), b = Load3(v);
            if (StaysInside(a, b, blo, bhi) != 7) [[unlikely]]
            {
                for (int k = 0; k < 3; ++k)
                    if (a[k] != b[k]) MoveSide(k, a[k], b[k]);
                blo = lanes::Load3(boundsLo_);
                bhi = lanes::Load3(boundsHi_);
            }
        }
        pos[i] = v;
        stamp[i] = moved;
        first = std::min(first, i);
        last = std::max(last, i + 1);
    }
    // A count can only undercount (a new side starts at one, though others may share its value),
    // so a count above zero means the side is still held.
    bool rescan = !known;
    for (int k = 0; k < 3; ++k) rescan |= onLo_[k] <= 0 || onHi_[k] <= 0;
    if (rescan) {
        MeasureBounds();
        CountSides();
    } else {
        SetBoundsFromSides();
    }
    if (!incremental) {
        RecalculateNormals();  // marks the whole mesh changed
        boundsVersion_ = sidesVersion_ = version_;
        return;
    }
    const uint32_t *ownStart = ownStart_.data(), *own = ownTris_.data();
    const size_t placed = ownStart_[n];
    if (faceVersion_ != version_ || faceNormals_.size() != placed) {
        // Something else changed the mesh since the faces were known: all of them once.
        faceNormals_.resize(placed);
        for (size_t j = 0; j < placed; ++j) faceNormals_[j] = FaceNormal(pos, own[3 * j], own[3 * j + 1], own[3 * j + 2]);
    }
    F4* faceN = faceNormals_.data();
    if (++markRound_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        markRound_ = 1;
    }
    // The triangles around a moved vertex get their normal again, each from its lowest corner.
    // The unmoved neighbours of the moved vertices are the rim, whose normals also change, and
    // which refresh those of their own triangles that have a moved corner. A run of consecutive
    // vertices owns a run of triangles and of neighbours, each walked in one loop. Lists go
    // through plain pointers: these loops are most of what a dent costs.
    const uint32_t round = markRound_;
    const uint32_t *nearStart = nearStart_.data(), *near = near_.data();
    uint32_t* mark = mark_.data();
    rim_.resize(n);
    uint32_t* rim = rim_.data();
    size_t nr = 0;
    for (const uint32_t *it = which, *end = which + count; it != end;) {
        const uint32_t v = *it++;
        if (v >= n) continue;
        uint32_t after = v + 1;
        while (it != end && *it == after && after < n) {
            ++it;
            ++after;
        }
        for (uint32_t j = ownStart[v], e = ownStart[after]; j < e; ++j) faceN[j] = FaceNormal(pos, own[3 * j], own[3 * j + 1], own[3 * j + 2]);
        for (uint32_t s = nearStart[v], e = nearStart[after]; s < e; ++s) {
            uint32_t w = near[s];
            if (stamp[w] != moved && mark[w] != round) [[unlikely]] {
                mark[w] = round;
                rim[nr++] = w;
                first = std::min(first, w);
                last = std::max(last, w + 1);
            }
        }
    }
    for (size_t k = 0; k < nr; ++k) {
        uint32_t u = rim[k];
        for (uint32_t j = ownStart[u], e = ownStart[u + 1]; j < e; ++j) {
            uint32_t a = own[3 * j], b = own[3 * j + 1], c = own[3 * j + 2];
            if ((stamp[a] == moved) | (stamp[b] == moved) | (stamp[c] == moved)) faceN[j] = FaceNormal(pos, a, b, c);
        }
    }
    const uint32_t *starStart = starStart_.data(), *star = starTris_.data();
    if (outside > 0) {
        listed_.clear();
        for (size_t k = 0; k < count; ++k)
            if (which[k] < n) listed_.push_back(which[k]);
        VertexNormals(listed_.data(), listed_.size(), starStart, star, faceN, normals.data());
    } else {
        VertexNormals(which, count, starStart, star, faceN, normals.data());
    }
    VertexNormals(rim, nr, starStart, star, faceN, normals.data());
    MarkVerticesChanged(first < last ? first : 0, first < last ? last - first : 0);
    faceVersion_ = version_;
    boundsVersion_ = sidesVersion_ = version_;
    moved_.assign(which, which + count);
    movedVersion_ = version_;
}

void Mesh::MeasureBounds() {
    if (vertices.empty()) {
        for (int k = 0; k < 3; ++k) boundsLo_[k] = boundsHi_[k] = 0;
    } else {
        float lo[3] = {vertices[0].x, vertices[0].y, vertices[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
        for (const Vec3& v : vertices) {
            lo[0] = v.x < lo[0] ? v.x : lo[0];
            lo[1] = v.y < lo[1] ? v.y : lo[1];
            lo[2] = v.z < lo[2] ? v.z : lo[2];
            hi[0] = v.x > hi[0] ? v.x : hi[0];
            hi[1] = v.y > hi[1] ? v.y : hi[1];
            hi[2] = v.z > hi[2] ? v.z : hi[2];
        }
        for (int k = 0; k < 3; ++k) {
            boundsLo_[k] = lo[k];
            boundsHi_[k] = hi[k];
        }
    }
    SetBoundsFromSides();
}

void Mesh::CountSides() {
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const Vec3& v : vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] += p[k] == boundsLo_[k];
            hi[k] += p[k] == boundsHi_[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        onLo_[k] = lo[k];
        onHi_[k] = hi[k];
    }
}

void Mesh::RecalculateBounds(bool markChanged) {
    MeasureBounds();
    if (markChanged) MarkChanged();
    boundsVersion_ = version_;
    sidesVersion_ = 0;  // counted when a MoveVertices needs them
}

void PointsWithin(const std::vector<Vec3>& points, Vec3 centre, float radius, std::vector<uint32_t>& which, std::vector<float>& distance) {
    which.resize(points.size());
    distance.resize(points.size());
    size_t kept = PointsWithin(points.data(), points.size(), 0, points.size(), centre, radius, which.data(), distance.data());
    which.resize(kept);
    distance.resize(kept);
}

// Each point is written without a test and kept by moving on past it.
size_t PointsWithin(const Vec3* q, size_t count, size_t first, size_t last, Vec3 centre, float radius, uint32_t* out, float* dist) {
    const size_t n = std::min(last, count);
    size_t kept = 0;
    // Most points lie far outside: they are turned away on the squared distance, against a square
    // a little above the radius's so that rounding cannot turn away one the exact test takes.
    // Only those near pay for the square root.
    const float reach = radius * radius * 1.0001f;
    size_t i = first;
    const F4 px = {centre.x, centre.x, centre.x, centre.x}, py = {centre.y, centre.y, centre.y, centre.y},
             pz = {centre.z, centre.z, centre.z, centre.z}, limit = {reach, reach, reach, reach},
             r = {radius, radius, radius, radius};
    for (; i + 4 <= n; i += 4) {
        // Four points as twelve floats, regrouped into their x, y and z.
        F4 a, b, c;
        const char* bytes = reinterpret_cast<const char*>(q + i);
        __builtin_memcpy(&a, bytes, sizeof a);
        __builtin_memcpy(&b, bytes + 16, sizeof b);
        __builtin_memcpy(&c, bytes + 32, sizeof c);
        // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3; each step takes two lanes of one
        // and two of the other, which one instruction does.
        F4 x = __builtin_shufflevector(a, __builtin_shufflevector(b, c, 2, 3, 4, 5), 0, 3, 4, 7);
        F4 y = __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 1, 4, 4), __builtin_shufflevector(b, c, 3, 3, 6, 6), 0, 2, 4, 6);
        F4 z = __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 2, 5, 5), __builtin_shufflevector(c, c, 0, 0, 7, 7), 0, 2, 4, 6);
        F4 dx = px - x, dy = py - y, dz = pz - z;
        F4 d2 = dx * dx + dy * dy + dz * dz;  // as Vec3::Distance sums them
        if (LessMask(d2, limit)) [[unlikely]] {
            F4 d = Sqrt4(d2);
            int inside = LessMask(d, r);
            if (inside == 15) {
                // All four, as inside a dent most are: written at once.
                const uint32_t k0 = static_cast<uint32_t>(i);
                const uint32_t at[4] = {k0, k0 + 1, k0 + 2, k0 + 3};
                __builtin_memcpy(out + kept, at, sizeof at);
                __builtin_memcpy(dist + kept, &d, sizeof d);
                kept += 4;
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                out[kept] = static_cast<uint32_t>(i + k);
                dist[kept] = d[k];
                kept += (inside >> k) & 1;
            }
        }
    }
    for (; i < n; ++i) {
        float d = Vec3::Distance(centre, q[i]);
        out[kept] = static_cast<uint32_t>(i);
        dist[kept] = d;
        kept += d < radius;
    }
    return kept;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
    auto m = std::make_shared<Mesh>();
    m->name = name + " Instance";
    m->vertices = vertices;
    m->normals = normals;
    m->uv = uv;
    m->colors = colors;
    m->triangles = triangles;
    m->bounds = bounds;
    m->lods = lods;
    m->assetPath = assetPath;
    return m;
}

std::shared_ptr<Mesh> Mesh::Cube(Vec3 size) {
    auto m = std::make_shared<Mesh>();
    Vec3 h = size * 0.5f;
    // Each face: its normal axis and two in-plane axes.
    const Vec3 normalsOf[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normalsOf) {
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = Vec3::Cross(n, u);
        uint32_t base = static_cast<uint32_t>(m->vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            Vec3 p = n + u * c[0] + v * c[1];
            m->vertices.push_back(Vec3::Scale(p, h));
            m->uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        m->triangles.insert(m->triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    OrientOutwards(*m);
    Finish(*m, "Cube");
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<Vec2> profile;
    std::vector<float> vs;
    for (int r = 0; r <= rings; ++r) {
        float a = -PI / 2 + PI * static_cast<float>(r) / static_cast<float>(rings);
        profile.push_back({std::cos(a) * radius, std::sin(a) * radius});
        vs.push_back(static_cast<float>(r) / static_cast<float>(rings));
    }
    profile.front().x = 0;
    profile.back().x = 0;
    AddLathe(*m, profile, segments, vs);
    OrientOutwards(*m);
    Finish(*m, "Sphere");
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(float size, int cells) {
    auto m = std::make_shared<Mesh>();
    cells = std::max(cells, 1);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float u = static_cast<float>(x) / static_cast<float>(cells), v = static_cast<float>(z) / static_cast<float>(cells);
            m->vertices.push_back({(u - 0.5f) * size, 0, (v - 0.5f) * size});
            m->uv.push_back({u, v});
        }
    uint32_t stride = static_cast<uint32_t>(cells + 1);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            uint32_t i0 = z * stride + x, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            // Clockwise seen from above.
            m->triangles.insert(m->triangles.end(), {i0, i2, i3, i0, i3, i1});
        }
    Finish(*m, "Plane");
    return m;
}

std::shared_ptr<Mesh> Mesh::Quad(float size) {
    auto m = std::make_shared<Mesh>();
    float h = size * 0.5f;
    m->vertices = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Facing −Z (towards a camera looking along +Z), clockwise as that camera sees it.
    m->triangles = {0, 1, 2, 0, 2, 3};
    Finish(*m, "Quad");
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    float h = height * 0.5f;
    AddLathe(*m, {{radius, -h}, {radius, h}}, segments, {0, 1});
    AddDisc(*m, radius, h, segments);
    AddDisc(*m, radius, -h, segments);
    OrientOutwards(*m);
    Finish(*m, "Cylinder");
    return m;
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 4);
    float half = std::max(height * 0.5f - radius, 0.0f);
    int capRings = std::max(segments / 4, 2);
    std::vector<Vec2> profile;
    std::vector<float> vs;
    for (int r = 0; r <= capRings; ++r) {  // bottom cap, pole to equator
        float a = -PI / 2 + (PI / 2) * static_cast<float>(r) / static_cast<float>(capRings);
        profile.push_back({std::cos(a) * radius, std::sin(a) * radius - half});
    }
    for (int r = 0; r <= capRings; ++r) {  // top cap, equator to pole
        float a = (PI / 2) * static_cast<float>(r) / static_cast<float>(capRings);
        profile.push_back({std::cos(a) * radius, std::sin(a) * radius + half});
    }
    profile.front().x = 0;
    profile.back().x = 0;
    float total = std::max(height, 2 * radius);
    for (auto& p : profile) vs.push_back(total > 0 ? (p.y + total * 0.5f) / total : 0);
    AddLathe(*m, profile, segments, vs);
    OrientOutwards(*m);
    Finish(*m, "Capsule");
    return m;
}

namespace {
// One mesh in the file form: flat "vertices", "triangles", and optionally "uv" and "normals".
std::shared_ptr<Mesh> ReadMeshObject(const Json& j, const std::string& path) {
    if (!j.is_object()) throw AssetError(path + ": not a JSON object");
    auto m = std::make_shared<Mesh>();
    if (j.contains("name") && !j["name"].is_string()) throw AssetError(path + ": 'name' must be a string");
    m->name = j.value("name", path);
    if (!j.contains("vertices") || !j.contains("triangles")) throw AssetError(path + ": needs 'vertices' and 'triangles'");
    std::vector<float> v = ReadFlat(j["vertices"], 3, "vertices", path);
    for (size_t i = 0; i < v.size(); i += 3) m->vertices.push_back({v[i], v[i + 1], v[i + 2]});
    for (const auto& t : j["triangles"]) {
        if (!t.is_number_integer() && !t.is_number_unsigned()) throw AssetError(path + ": 'triangles' holds a non-index");
        int64_t idx = t.get<int64_t>();
        if (idx < 0 || idx >= static_cast<int64_t>(m->vertices.size()))
            throw AssetError(path + ": triangle index " + std::to_string(idx) + " out of range");
        m->triangles.push_back(static_cast<uint32_t>(idx));
    }
    if (m->triangles.size() % 3 != 0) throw AssetError(path + ": 'triangles' length is not a multiple of 3");
    if (j.contains("uv")) {
        std::vector<float> u = ReadFlat(j["uv"], 2, "uv", path);
        for (size_t i = 0; i < u.size(); i += 2) m->uv.push_back({u[i], u[i + 1]});
        if (m->uv.size() != m->vertices.size()) throw AssetError(path + ": 'uv' needs one entry per vertex");
    }
    if (j.contains("normals")) {
        std::vector<float> n = ReadFlat(j["normals"], 3, "normals", path);
        for (size_t i = 0; i < n.size(); i += 3) m->normals.push_back({n[i], n[i + 1], n[i + 2]});
        if (m->normals.size() != m->vertices.size()) throw AssetError(path + ": 'normals' needs one entry per vertex");
        m->RecalculateBounds();
    } else {
        m->RecalculateNormals();
        m->RecalculateBounds();
    }
    return m;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::LoadAsset(World& w, const std::string& path) {
    if (path == "builtin:cube") return Cube();
    if (path == "builtin:sphere") return Sphere();
    if (path == "builtin:plane") return Plane();
    if (path == "builtin:quad") return Quad();
    if (path == "builtin:cylinder") return Cylinder();
    if (path == "builtin:capsule") return Capsule();
    if (path.rfind("builtin:", 0) == 0) throw AssetError("unknown built-in mesh '" + path + "'");

    std::ifstream in(w.assets.Resolve(path), std::ios::binary);
    if (!in) throw AssetError("cannot open mesh file '" + path + "'");
    std::stringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw AssetError(path + ": not a JSON object");
    auto m = ReadMeshObject(j, path);
    if (j.contains("lods")) {
        if (!j["lods"].is_array()) throw AssetError(path + ": 'lods' is not a list");
        for (const Json& l : j["lods"]) {
            if (!l.is_object()) throw AssetError(path + ": an entry of 'lods' is not a mesh");
            m->lods.push_back(ReadMeshObject(l, path + " (lods)"));
        }
    }
    return m;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!ownCopy_) {
        sharedMesh = sharedMesh ? sharedMesh->Clone() : std::make_shared<Mesh>();
        ownCopy_ = true;
    }
    return sharedMesh;
}

void MeshFilter::Describe(Schema<MeshFilter>& s) { s.Field("mesh", &MeshFilter::sharedMesh); }

CT_COMPONENT(MeshFilter)

}  // namespace ct

namespace ct {
namespace {
// Mesh files are plain JSON, read and checked off the frame thread by background scene loads.
const bool meshFilesPrefetch = AssetStore::RegisterPrefetcher(
    {typeid(Mesh), [](const std::string& p) { return p.starts_with("meshes/") && p.ends_with(".json"); },
     [](World& w, const std::string& p) -> std::shared_ptr<Asset> { return Mesh::LoadAsset(w, p); }});
}  // namespace
}  // namespace ct
