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
    size_t n = vertices.size();
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        // Area-weighted: the cross product's length is twice the triangle's area.
        Vec3 f = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += f;
        normals[b] += f;
        normals[c] += f;
    }
    for (auto& v : normals) {
        float m = v.Magnitude();
        v = m > 1e-12f ? v / m : Vec3{};
    }
    MarkChanged();
}

std::pair<uint32_t, uint32_t> Mesh::RecalculateNormalsAround(const std::vector<uint32_t>& moved) {
    size_t n = vertices.size();
    if (normals.size() != n || starTopology_ != topologyVersion_ || starStart_.size() != n + 1) {
        if (normals.size() != n) {
            RecalculateNormals();
            return {0, static_cast<uint32_t>(n)};
        }
        starStart_.assign(n + 1, 0);
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                if (triangles[i + k] < n) ++starStart_[triangles[i + k] + 1];
        for (size_t v = 0; v < n; ++v) starStart_[v + 1] += starStart_[v];
        starTris_.assign(starStart_[n], 0);
        std::vector<uint32_t> fill(starStart_.begin(), starStart_.end() - 1);
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            for (int k = 0; k < 3; ++k)
                if (triangles[i + k] < n) starTris_[fill[triangles[i + k]]++] = static_cast<uint32_t>(i);
        starTopology_ = topologyVersion_;
        mark_.assign(n, 0);
        markRound_ = 0;
    }
    if (++markRound_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        markRound_ = 1;
    }
    // The vertices whose normal can change: those of every triangle around a moved vertex.
    std::vector<uint32_t> affected;
    for (uint32_t v : moved) {
        if (v >= n) continue;
        for (uint32_t s = starStart_[v]; s < starStart_[v + 1]; ++s) {
            uint32_t t = starTris_[s];
            for (int k = 0; k < 3; ++k) {
                uint32_t w = triangles[t + k];
                if (w < n && mark_[w] != markRound_) {
                    mark_[w] = markRound_;
                    affected.push_back(w);
                }
            }
        }
    }
    uint32_t lo = static_cast<uint32_t>(n), hi = 0;
    for (uint32_t v : affected) {
        lo = std::min(lo, v);
        hi = std::max(hi, v + 1);
        Vec3 sum{};
        for (uint32_t s = starStart_[v]; s < starStart_[v + 1]; ++s) {
            uint32_t t = starTris_[s];
            uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            sum += Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        }
        float m = sum.Magnitude();
        normals[v] = m > 1e-12f ? sum / m : Vec3{};
    }
    return lo < hi ? std::pair{lo, hi} : std::pair{0u, 0u};
}

void Mesh::RecalculateBounds(bool markChanged) {
    if (vertices.empty()) {
        bounds = {};
    } else {
        Vec3 lo = vertices[0], hi = vertices[0];
        for (const Vec3& v : vertices) {
            lo = Vec3::Min(lo, v);
            hi = Vec3::Max(hi, v);
        }
        bounds.center = (lo + hi) * 0.5f;
        bounds.extents = (hi - lo) * 0.5f;
    }
    if (markChanged) MarkChanged();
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
