/*
 * Merges renderers that stand still into shared vertex buffers, one set for surfaces and one for
 * shadow casters, grouped by grid cell. Each frame runs BeginFrame, then Track for every renderer,
 * then EndFrame, then Batches for drawing; Track tells the caller whether a batch already draws
 * the renderer. EndFrame puts still renderers forward as candidates, and Launch copies their data
 * and merges it on a worker, or at once while a scene loads. Adopt later checks each result
 * against the tracked state and uploads it. A renderer that changes leaves its batch immediately
 * by losing its indices, while its vertices stay until the next merge.
 */
#include "StaticBatcher.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace ct {

namespace {

constexpr int SURFACE_FLOATS = 12;  // position, normal, uv, colour
constexpr int CASTER_FLOATS = 3;    // position

// A mesh's arrays as they were when a rebuild started: the worker reads these, never the live
// mesh, which the frame thread may be denting meanwhile.
struct MeshData {
    // Normals, UVs and colours may be shorter than the vertices; BuildBatch fills the gaps with
    // defaults.
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<uint32_t> triangles;
};

// Must run on the thread that edits the mesh, since it reads the live arrays. The copy is const
// and shared, so the members of a job that use the same mesh can all point to it.
std::shared_ptr<const MeshData> Snapshot(const Mesh& m) {
    auto d = std::make_shared<MeshData>();
    d->vertices = m.vertices;
    d->normals = m.normals;
    d->uv = m.uv;
    d->colors = m.colors;
    d->triangles = m.triangles;
    return d;
}

// Packs what members must have in common: bit 62 kind (1 for casters), bit 61 receive, bits 32 to
// 47 key, then the x and z cells with 16 bits each. Bit 63 keeps the id from being 0, which means
// no group. Key 5, receiving, in cell (-1, 2) gives 0xA0000005FFFF0002. Launch and Adopt decode
// these bits, so the layout must change in all three places.
uint64_t GroupId(int kind, int key, bool receive, Vec3 center) {
    auto cell = [](float v) { return static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(std::floor(v / StaticBatcher::CELL)))); };
    return (1ull << 63) | (static_cast<uint64_t>(kind) << 62) | (static_cast<uint64_t>(receive) << 61) |
           (static_cast<uint64_t>(static_cast<uint16_t>(key)) << 32) | (cell(center.x) << 16) | cell(center.z);
}

}  // namespace

// What a worker needs for one renderer, held by value or as const snapshots. far points to the
// same snapshot as full when the mesh has no lower level of detail.
struct StaticBatcher::Member {
    std::shared_ptr<const MeshData> full, far;
    Mat4 model;
    Color color;
    Vec4 st;
    bool small = false;
};

// Both detail levels index one vertex list; level 0 is the full mesh and level 1 the far one.
struct StaticBatcher::Built {
    bool caster = false;
    std::vector<float> vertices;
    std::vector<uint32_t> indices[2];
    // Parallel to the member list: member i owns count[l][i] indices from first[l][i]. A member
    // left out of a level has count 0, so slots still line up.
    std::vector<uint32_t> first[2], count[2];
    Bounds bounds;
    bool empty = true;
};

namespace {

// Makes no GL calls and touches only its own members and const snapshots, which is what allows it
// to run on a worker.
std::unique_ptr<StaticBatcher::Built> BuildBatch(std::vector<StaticBatcher::Member> members, bool caster) {
    auto out = std::make_unique<StaticBatcher::Built>();
    out->caster = caster;
    const int per = caster ? CASTER_FLOATS : SURFACE_FLOATS;
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    auto append = [&](const MeshData& d, const StaticBatcher::Member& m, std::vector<uint32_t>& idx) {
        // The number of vertices already merged, added to this mesh's indices: 24 floats at 12 per
        // vertex make its first vertex number 2.
        uint32_t base = static_cast<uint32_t>(out->vertices.size() / static_cast<size_t>(per));
        size_t n = d.vertices.size();
        Mat4 inv = m.model.Inverse();
        for (size_t i = 0; i < n; ++i) {
            Vec3 p = m.model.MultiplyPoint3x4(d.vertices[i]);
            lo = Vec3::Min(lo, p);
            hi = Vec3::Max(hi, p);
            out->vertices.insert(out->vertices.end(), {p.x, p.y, p.z});
            if (caster) continue;
            Vec3 nl = i < d.normals.size() ? d.normals[i] : Vec3{0, 1, 0};
            // Normals go through the inverse so that uneven scale keeps them perpendicular to the
            // surface: a scale of 2 along x turns (0.6, 0.8, 0) into (0.3, 0.8, 0), and the next
            // step restores unit length.
            Vec3 nw{inv.m[0][0] * nl.x + inv.m[0][1] * nl.y + inv.m[0][2] * nl.z,
                    inv.m[1][0] * nl.x + inv.m[1][1] * nl.y + inv.m[1][2] * nl.z,
                    inv.m[2][0] * nl.x + inv.m[2][1] * nl.y + inv.m[2][2] * nl.z};
            nw = nw.Normalized();
            Vec2 uv = i < d.uv.size() ? d.uv[i] : Vec2{};
            Color c = i < d.colors.size() ? d.colors[i] : Color::White();
            // Tiling and tint are baked in exactly as the mesh shader would apply them, so that
            // members with different values can share a draw. A u of 0.5 with scale 2 and offset
            // 0.25 is stored as 1.25.
            out->vertices.insert(out->vertices.end(), {nw.x, nw.y, nw.z, uv.x * m.st.x + m.st.z, uv.y * m.st.y + m.st.w,
                                                       c.r * m.color.r, c.g * m.color.g, c.b * m.color.b, c.a * m.color.a});
        }
        // Indices past the vertex list are dropped, as for meshes drawn on their own.
        for (size_t t = 0; t + 2 < d.triangles.size(); t += 3)
            if (d.triangles[t] < n && d.triangles[t + 1] < n && d.triangles[t + 2] < n)
                idx.insert(idx.end(), {base + d.triangles[t], base + d.triangles[t + 1], base + d.triangles[t + 2]});
    };
    for (const auto& m : members) {
        // Both starts are noted before anything is appended, and the counts are taken after. If
        // level 0 grows from 36 to 72 indices, this member has first 36 and count 36.
        for (int l = 0; l < 2; ++l) out->first[l].push_back(static_cast<uint32_t>(out->indices[l].size()));
        append(*m.full, m, out->indices[0]);
        if (m.small) {
            // Left out far away.
        } else if (m.far == m.full) {
            // The far level reuses the vertices just written, so only the new index range is
            // copied.
            out->indices[1].insert(out->indices[1].end(), out->indices[0].begin() + out->first[0].back(), out->indices[0].end());
        } else {
            append(*m.far, m, out->indices[1]);
        }
        for (int l = 0; l < 2; ++l) out->count[l].push_back(static_cast<uint32_t>(out->indices[l].size()) - out->first[l].back());
    }
    // The corners start inverted and mean nothing until a vertex is added, so bounds are set only
    // when there is something to draw.
    out->empty = out->indices[0].empty();
    if (!out->empty) out->bounds = Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    return out;
}

}  // namespace

// Writes into the vertex array bound at the time and leaves instanceVbo as the array buffer. The
// first instance is chosen by shifting the pointers, because OpenGL 3.3 has no draw call with a
// base instance.
void BindInstanceAttributes(GLuint instanceVbo, size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = INSTANCE_FLOATS * sizeof(float);
    size_t base = firstInstance * INSTANCE_FLOATS * sizeof(float);
    for (int c = 0; c < 4; ++c)
        glVertexAttribPointer(static_cast<GLuint>(4 + c), 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    // The normal matrix columns follow the 16 matrix floats, at 16, 19 and 22; colour starts at 25
    // and tiling at 29.
    for (int c = 0; c < 3; ++c)
        glVertexAttribPointer(static_cast<GLuint>(8 + c), 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 25 * sizeof(float)));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 29 * sizeof(float)));
}

// A divisor of 1 advances these attributes per instance instead of per vertex. This is vertex
// array state, so it is needed once per array, while the pointers can be set again.
void EnableInstanceAttributes() {
    for (GLuint a = 4; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
}

// Meshes and materials are compared by pointer and version, not by content, so an edit counts only
// if it raises the version. Matrices compare byte for byte: 0.0 and -0.0 differ, which costs a new
// merge but not a wrong picture.
bool StaticBatcher::Signature::operator==(const Signature& o) const {
    return mesh == o.mesh && meshVersion == o.meshVersion && material == o.material && materialVersion == o.materialVersion &&
           cast == o.cast && receive == o.receive && std::memcmp(model.m, o.model.m, sizeof model.m) == 0;
}

StaticBatcher::~StaticBatcher() {
    for (auto& [id, g] : groups_)
        if (g.building) g.job.wait();
}

// Returns a stable index for equal keys, as entries are only appended until Clear empties the
// list. GroupId keeps 16 bits of it and uses 0xFFFF for casters, so indices must stay below that.
int StaticBatcher::InternKey(const SurfaceKey& k) {
    for (size_t i = 0; i < keys_.size(); ++i) {
        const SurfaceKey& o = keys_[i];
        if (o.texture == k.texture && o.gloss == k.gloss && o.emission == k.emission) return static_cast<int>(i);
    }
    keys_.push_back(k);
    return static_cast<int>(keys_.size()) - 1;
}

// The frame number must differ from the previous one, because EndFrame drops renderers whose last
// seen frame is not this one.
void StaticBatcher::BeginFrame(int64_t frame) {
    frame_ = frame;
    seenThisFrame_ = newThisFrame_ = 0;
}

// Returns true when a batch draws the surface, and sets casterBatched likewise for the shadow;
// otherwise the caller draws it alone. Call it every frame for each renderer that should stay
// tracked.
bool StaticBatcher::Track(const Seen& s, bool& casterBatched) {
    casterBatched = false;
    // The generation is part of the id, so a new renderer in a reused slot starts with no history.
    uint64_t id = (static_cast<uint64_t>(s.handle.index) << 32) | s.handle.generation;
    auto [it, inserted] = tracked_.try_emplace(id);
    Tracked& t = it->second;
    ++seenThisFrame_;
    if (inserted) ++newThisFrame_;
    t.lastSeen = frame_;
    Signature sig;
    sig.mesh = s.mesh.get();
    sig.meshVersion = s.mesh->version();
    sig.material = s.materialPtr;
    sig.materialVersion = s.material->version;
    sig.cast = s.castShadows && s.material->batchable;
    sig.receive = s.receiveShadows;
    // A transform written with the same placement (a sleeping body's sync) keeps its batch.
    sig.model = (inserted || s.transform->version() != t.transformVersion) ? s.transform->localToWorldMatrix() : t.sig.model;
    t.transformVersion = s.transform->version();
    if (inserted || !(sig == t.sig)) {
        // Leaves before the slots are read below, so a renderer that moved is drawn on its own in
        // this very frame and not at its old place.
        Leave(id, t);
        t.sig = sig;
        t.still = 0;
    } else if (t.still < STILL_FRAMES) {
        ++t.still;
    }
    t.mesh = s.mesh;
    t.key = s.material->batchable ? s.material->key : -1;
    t.color = s.material->color;
    t.st = s.material->st;
    t.bounds = s.bounds;
    // Having a group is not enough: the slot stays -1 from being put forward until Adopt, and
    // until then the renderer is drawn alone.
    casterBatched = t.group[1] != 0 && t.slot[1] >= 0;
    return t.group[0] != 0 && t.slot[0] >= 0;
}

void StaticBatcher::Leave(uint64_t, Tracked& t) {
    for (int k = 0; k < 2; ++k) {
        if (!t.group[k]) continue;
        auto git = groups_.find(t.group[k]);
        // The group may already have been erased or have no batch; then only the tracked fields
        // need resetting.
        if (git != groups_.end() && t.slot[k] >= 0 && git->second.hasBatch) {
            Batch& b = git->second.batch;
            size_t slot = static_cast<size_t>(t.slot[k]);
            if (slot < b.alive.size() && b.alive[slot]) {
                b.alive[slot] = 0;
                --b.live;
                b.indicesDirty = true;
            }
        }
        t.group[k] = 0;
        t.slot[k] = -1;
        // Tells Adopt to refuse this member if a job that includes it is still running.
        t.building[k] = false;
    }
}

void StaticBatcher::EndFrame(float smallRadius) {
    // A frame where most renderers are new is a scene being loaded: merge everything at once,
    // before the first picture, rather than after it has stood still.
    bool loading = newThisFrame_ > 0 && newThisFrame_ * 2 > seenThisFrame_;
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        uint64_t id = it->first;
        Tracked& t = it->second;
        if (t.lastSeen != frame_) {
            Leave(id, t);
            it = tracked_.erase(it);
            continue;
        }
        // While loading, renderers new or changed this frame skip the wait. With 100 seen, 60 new
        // ones count as loading and 50 do not.
        bool fresh = t.still == 0 && loading;
        if (t.key >= 0 && (t.still >= STILL_FRAMES || fresh)) {
            for (int k = 0; k < 2; ++k) {
                if (t.group[k] || (k == 1 && !t.sig.cast)) continue;
                // Shadows need only positions, so casters of every material share one key and the
                // receive flag is left off.
                uint64_t gid = GroupId(k, k == 1 ? 0xFFFF : t.key, k == 0 && t.sig.receive, t.bounds.center);
                groups_[gid].candidates.push_back(id);
                t.group[k] = gid;
                t.slot[k] = -1;
            }
        }
        ++it;
    }
    for (auto it = groups_.begin(); it != groups_.end();) {
        Group& g = it->second;
        // A wait of zero only polls, so the frame never stalls on a worker. Adopting comes before
        // launching so that candidates gathered meanwhile can start in the same pass.
        if (g.building && g.job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) Adopt(it->first, g, g.job.get());
        if (!g.building && !g.candidates.empty()) Launch(it->first, g, smallRadius, loading);
        if (!g.building && g.candidates.empty() && (!g.hasBatch || g.batch.live == 0)) {
            if (g.batch.vao) ++contentVersion_;
            Release(g.batch);
            it = groups_.erase(it);
            continue;
        }
        ++it;
    }
}

void StaticBatcher::Launch(uint64_t gid, Group& g, float smallRadius, bool now) {
    int kind = (gid >> 62) & 1;
    std::vector<uint64_t> ids;
    // The whole group is merged again, living members and candidates together. The old batch keeps
    // drawing until Adopt replaces it.
    if (g.hasBatch)
        for (size_t i = 0; i < g.batch.members.size(); ++i)
            if (g.batch.alive[i]) ids.push_back(g.batch.members[i]);
    ids.insert(ids.end(), g.candidates.begin(), g.candidates.end());
    g.candidates.clear();
    g.jobMembers.clear();
    g.jobSigs.clear();
    // Candidates that changed or went away since they were put forward are left out.
    for (uint64_t id : ids) {
        auto it = tracked_.find(id);
        if (it != tracked_.end() && it->second.group[kind] == gid) g.jobMembers.push_back(id);
    }
    std::vector<Member> members;
    std::unordered_map<const Mesh*, std::shared_ptr<const MeshData>> copies;
    auto copyOf = [&](const std::shared_ptr<Mesh>& m) {
        auto& c = copies[m.get()];
        if (!c) c = Snapshot(*m);
        return c;
    };
    for (uint64_t id : g.jobMembers) {
        Tracked& t = tracked_.at(id);
        // This flag and the signature copy let Adopt see whether the member changed while the job
        // ran.
        t.building[kind] = true;
        g.jobSigs.push_back(t.sig);
        Member m;
        m.full = copyOf(t.mesh);
        m.far = t.mesh->lods.empty() || !t.mesh->lods[0] ? m.full : copyOf(t.mesh->lods[0]);
        m.model = t.sig.model;
        m.color = t.color;
        m.st = t.st;
        // Decided at merge time, so a new smallRadius affects a batch only when it is next
        // rebuilt.
        m.small = t.bounds.extents.Magnitude() < smallRadius;
        members.push_back(std::move(m));
    }
    bool caster = kind == 1;
    if (now) {
        Adopt(gid, g, BuildBatch(std::move(members), caster));
        return;
    }
    g.building = true;
    // The async policy matters: with a deferred job, the poll in EndFrame would never report it
    // ready.
    g.job = std::async(std::launch::async, [members = std::move(members), caster]() mutable { return BuildBatch(std::move(members), caster); });
}

// Makes GL calls, so it belongs on the thread that owns the context.
void StaticBatcher::Adopt(uint64_t gid, Group& g, std::unique_ptr<Built> built) {
    int kind = (gid >> 62) & 1;
    g.building = false;
    ++contentVersion_;
    // The old buffers go first, as assigning an empty Batch would lose their names.
    Release(g.batch);
    g.hasBatch = false;
    Batch& b = g.batch;
    b = Batch{};
    b.caster = built->caster;
    b.key = static_cast<int>((gid >> 32) & 0xFFFF);
    b.receiveShadows = ((gid >> 61) & 1) != 0;
    // Same order as the job's input, so position i is both the slot number and the index into
    // first and count.
    b.members = g.jobMembers;
    b.alive.assign(b.members.size(), 0);
    for (int l = 0; l < 2; ++l) {
        b.first[l] = std::move(built->first[l]);
        b.count[l] = std::move(built->count[l]);
        b.indices[l] = std::move(built->indices[l]);
    }
    b.bounds = built->bounds;
    for (size_t i = 0; i < b.members.size(); ++i) {
        auto it = tracked_.find(b.members[i]);
        if (it == tracked_.end()) continue;
        Tracked& t = it->second;
        // Whatever changed while the worker was merging is drawn on its own and merged later.
        bool same = t.group[kind] == gid && t.building[kind] && t.sig == g.jobSigs[i];
        t.building[kind] = false;
        if (!same) {
            if (t.group[kind] == gid) {
                // With no group, the renderer can be put forward again by a later EndFrame.
                t.group[kind] = 0;
                t.slot[kind] = -1;
            }
            continue;
        }
        t.slot[kind] = static_cast<int>(i);
        b.alive[i] = 1;
        ++b.live;
    }
    g.jobMembers.clear();
    g.jobSigs.clear();
    if (built->empty || b.live == 0) return;
    const int per = b.caster ? CASTER_FLOATS : SURFACE_FLOATS;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(built->vertices.size() * sizeof(float)), built->vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = per * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    if (!b.caster) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    }
    // The placement is already in the vertices: every batch reads instance 0, which is always the
    // identity with white and no tiling.
    EnableInstanceAttributes();
    BindInstanceAttributes(instanceVbo, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    // Reserves room for every member at both levels. Members only drop out until the next merge,
    // so UploadIndices always fits.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>((b.indices[0].size() + b.indices[1].size()) * 4), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.hasBatch = true;
    b.indicesDirty = true;
}

// Packs the living members' ranges without gaps, so each level is one draw. With 72 live indices
// at level 0, level 1 starts at byte 288. The batch's vertex array must be bound.
void StaticBatcher::UploadIndices(Batch& b) {
    std::vector<uint32_t> live;
    GLintptr offset = 0;
    for (int l = 0; l < 2; ++l) {
        live.clear();
        for (size_t i = 0; i < b.members.size(); ++i)
            if (b.alive[i]) live.insert(live.end(), b.indices[l].begin() + b.first[l][i], b.indices[l].begin() + b.first[l][i] + b.count[l][i]);
        b.level[l].offset = offset;
        b.level[l].count = static_cast<GLsizei>(live.size());
        if (!live.empty()) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(live.size() * 4), live.data());
        }
        offset += static_cast<GLintptr>(live.size() * 4);
    }
    b.indicesDirty = false;
}

// The pointers lead into groups_, so use them before the next EndFrame, FinishBuilds or Clear.
std::vector<StaticBatcher::Batch*> StaticBatcher::Batches() {
    std::vector<Batch*> r;
    for (auto& [id, g] : groups_) {
        if (!g.hasBatch || g.batch.live == 0 || !g.batch.vao) continue;
        if (g.batch.indicesDirty) {
            // The element buffer is part of the vertex array's state: bind it there.
            glBindVertexArray(g.batch.vao);
            UploadIndices(g.batch);
            glBindVertexArray(0);
            ++contentVersion_;
        }
        r.push_back(&g.batch);
    }
    return r;
}

// Blocks until the running jobs are done and adopts them; waiting candidates are not launched.
void StaticBatcher::FinishBuilds(float) {
    for (auto& [id, g] : groups_)
        if (g.building) Adopt(id, g, g.job.get());
}

// Zeroing the names makes a second call harmless.
void StaticBatcher::Release(Batch& b) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    if (b.ibo) glDeleteBuffers(1, &b.ibo);
    b.vao = b.vbo = b.ibo = 0;
}

// Forgets all renderers, so the next frame sees them as new and merges them at once. Key indices
// from before are void. The content version goes on counting, so an old value cannot be mistaken
// for the new state.
void StaticBatcher::Clear() {
    for (auto& [id, g] : groups_) {
        if (g.building) g.job.wait();
        Release(g.batch);
    }
    groups_.clear();
    tracked_.clear();
    keys_.clear();
    ++contentVersion_;
}

}  // namespace ct
