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

namespace ct {

namespace {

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
    faceNormals_.assign(triangles.size() / 3, Vec3{});
    size_t n = vertices.size();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        // Area-weighted: the cross product's length is twice the triangle's area.
        Vec3 f = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        faceNormals_[i / 3] = f;
        normals[a] += f;
        normals[b] += f;
        normals[c] += f;
    }
    for (auto& v : normals) {
        float m = v.Magnitude();
        v = m > 1e-12f ? v / m : Vec3{};
    }
    MarkChanged();
    faceVersion_ = version_;
}

void Mesh::BuildStar() {
    size_t n = vertices.size();
    starStart_.assign(n + 1, 0);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (triangles[i + k] < n) ++starStart_[triangles[i + k] + 1];
    for (size_t v = 0; v < n; ++v) starStart_[v + 1] += starStart_[v];
    starTris_.assign(starStart_[n], 0);
    std::vector<uint32_t> fill(starStart_.begin(), starStart_.end() - 1);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (triangles[i + k] < n) starTris_[fill[triangles[i + k]]++] = static_cast<uint32_t>(i / 3);
    starTopology_ = topologyVersion_;
    mark_.assign(n, 0);
    markRound_ = 0;
    faceMark_.assign(triangles.size() / 3, 0);
}

std::pair<uint32_t, uint32_t> Mesh::RecalculateNormalsAround(const std::vector<uint32_t>& moved) {
    size_t n = vertices.size();
    if (normals.size() != n) {
        RecalculateNormals();
        return {0, static_cast<uint32_t>(n)};
    }
    if (starTopology_ != topologyVersion_ || starStart_.size() != n + 1) BuildStar();
    if (++markRound_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        markRound_ = 1;
    }
    // The vertices whose normal can change: those of every triangle around a moved vertex.
    affected_.clear();
    for (uint32_t v : moved) {
        if (v >= n) continue;
        for (uint32_t s = starStart_[v]; s < starStart_[v + 1]; ++s) {
            uint32_t t = 3 * starTris_[s];
            for (int k = 0; k < 3; ++k) {
                uint32_t w = triangles[t + k];
                if (w < n && mark_[w] != markRound_) {
                    mark_[w] = markRound_;
                    affected_.push_back(w);
                }
            }
        }
    }
    uint32_t lo = static_cast<uint32_t>(n), hi = 0;
    for (uint32_t v : affected_) {
        lo = std::min(lo, v);
        hi = std::max(hi, v + 1);
        Vec3 sum{};
        for (uint32_t s = starStart_[v]; s < starStart_[v + 1]; ++s) {
            uint32_t t = 3 * starTris_[s];
            uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            sum += Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        }
        float m = sum.Magnitude();
        normals[v] = m > 1e-12f ? sum / m : Vec3{};
    }
    // Face normals were not kept up to date here.
    faceVersion_ = 0;
    return lo < hi ? std::pair{lo, hi} : std::pair{0u, 0u};
}

void Mesh::MoveVertices(const std::vector<uint32_t>& which, const std::vector<Vec3>& from) {
    size_t n = vertices.size();
    size_t nf = triangles.size() / 3;
    // The bounds can follow the moved vertices alone unless one of them left a side of the box
    // (it may have been the only vertex there): then the box is measured again.
    bool boundsKnown = boundsVersion_ == version_ && n > 0;
    bool rescan = !boundsKnown;
    Vec3 blo = bounds.min(), bhi = bounds.max();
    Vec3 tol{};
    for (int k = 0; k < 3; ++k) tol[k] = std::max(std::fabs(blo[k]), std::fabs(bhi[k])) * 1e-6f;
    Vec3 nlo = blo, nhi = bhi;
    uint32_t first = static_cast<uint32_t>(n), last = 0;
    for (uint32_t i : which) {
        if (i >= n || i >= from.size()) continue;
        Vec3 o = vertices[i], v = from[i];
        for (int k = 0; k < 3; ++k)
            if ((o[k] <= blo[k] + tol[k] && v[k] > o[k]) || (o[k] >= bhi[k] - tol[k] && v[k] < o[k])) rescan = true;
        nlo = Vec3::Min(nlo, v);
        nhi = Vec3::Max(nhi, v);
        vertices[i] = v;
        first = std::min(first, i);
        last = std::max(last, i + 1);
    }
    if (rescan) {
        RecalculateBounds(false);
    } else {
        bounds.center = (nlo + nhi) * 0.5f;
        bounds.extents = (nhi - nlo) * 0.5f;
    }
    if (normals.size() != n) {
        RecalculateNormals();  // marks the whole mesh changed
        boundsVersion_ = version_;
        return;
    }
    if (starTopology_ != topologyVersion_ || starStart_.size() != n + 1 || faceMark_.size() != nf) BuildStar();
    if (faceVersion_ != version_ || faceNormals_.size() != nf) {
        // Something else changed the mesh since the faces were known: all of them once.
        faceNormals_.assign(nf, Vec3{});
        for (size_t f = 0; f < nf; ++f) {
            uint32_t a = triangles[3 * f], b = triangles[3 * f + 1], c = triangles[3 * f + 2];
            if (a < n && b < n && c < n) faceNormals_[f] = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        }
    }
    if (++markRound_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        std::fill(faceMark_.begin(), faceMark_.end(), 0);
        markRound_ = 1;
    }
    // The triangles around a moved vertex get their normal again; their corners are the
    // vertices whose normal can change. Each is listed once without a branch (whether it was seen
    // already is a coin toss a predictor would mostly lose), through plain pointers: these loops
    // are most of what a dent costs.
    const uint32_t round = markRound_;
    const uint32_t *starStart = starStart_.data(), *star = starTris_.data(), *tri = triangles.data();
    uint32_t *faceMark = faceMark_.data(), *mark = mark_.data();
    Vec3* faceN = faceNormals_.data();
    const Vec3* pos = vertices.data();
    faces_.resize(nf);
    affected_.resize(n);
    uint32_t *faces = faces_.data(), *affected = affected_.data();
    size_t nfc = 0, na = 0;
    for (uint32_t v : which) {
        if (v >= n) continue;
        for (uint32_t s = starStart[v], e = starStart[v + 1]; s < e; ++s) {
            uint32_t f = star[s];
            faces[nfc] = f;
            nfc += faceMark[f] != round;
            faceMark[f] = round;
        }
    }
    for (size_t k = 0; k < nfc; ++k) {
        uint32_t f = faces[k];
        uint32_t a = tri[3 * f], b = tri[3 * f + 1], c = tri[3 * f + 2];
        if (a >= n || b >= n || c >= n) continue;
        faceN[f] = Vec3::Cross(pos[b] - pos[a], pos[c] - pos[a]);
        for (uint32_t w : {a, b, c}) {
            affected[na] = w;
            na += mark[w] != round;
            mark[w] = round;
        }
    }
    Vec3* nrm = normals.data();
    for (size_t k = 0; k < na; ++k) {
        uint32_t v = affected[k];
        first = std::min(first, v);
        last = std::max(last, v + 1);
        Vec3 sum{};
        for (uint32_t s = starStart[v], e = starStart[v + 1]; s < e; ++s) sum += faceN[star[s]];
        float m = sum.Magnitude();
        nrm[v] = m > 1e-12f ? sum / m : Vec3{};
    }
    MarkVerticesChanged(first < last ? first : 0, first < last ? last - first : 0);
    faceVersion_ = version_;
    boundsVersion_ = version_;
    moved_.assign(which.begin(), which.end());
    movedVersion_ = version_;
}

void Mesh::RecalculateBounds(bool markChanged) {
    if (vertices.empty()) {
        bounds = {};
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
        Vec3 a{lo[0], lo[1], lo[2]}, b{hi[0], hi[1], hi[2]};
        bounds.center = (a + b) * 0.5f;
        bounds.extents = (b - a) * 0.5f;
    }
    if (markChanged) MarkChanged();
    boundsVersion_ = version_;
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
