// Static meshes merged into region batches: every mesh renderer that stands still and draws with
// a batchable material (opaque "Standard" without noise) is put, in world space, into one vertex
// buffer with the others of its region and drawing state, so a region's houses, roads and trees
// cost one draw call per kind of surface, and one per region in the shadow pass.
//
// Each renderer is watched every frame: its mesh (and the mesh's version), material (and version),
// world placement, shadow flags and presence. When any of them changes, the renderer leaves its
// batch at once (only the batch's index list is rewritten, so what it drew is gone in the same
// frame) and is drawn on its own; once it has stood still for a while it is merged again by a
// rebuild of its region that runs on a worker thread. A dented, released, re-coloured, re-textured,
// disabled or destroyed part is therefore always drawn as it is now.
//
// Each batch holds two levels: the meshes as they are, and a far level where meshes with coarser
// versions use them and small things are left out. Internal to src/platform/render.
#pragma once

#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GLProgram.h"
#include "platform/render.h"

namespace ct {

// Drawing state that merged or instanced objects share; colour and tiling travel per vertex or per
// instance, so materials that differ only in those draw together.
struct SurfaceKey {
    std::shared_ptr<Texture2D> texture;  // null: white
    float gloss = 0;
    Color emission{0, 0, 0, 0};
};

// What the renderer knows about a material, refreshed when its version changes.
struct MaterialInfo {
    std::weak_ptr<Material> ref;
    uint64_t version = 0;
    int blend = 0;           // 0 opaque, 1 alpha-blended, 2 additive
    bool batchable = false;  // opaque "Standard" without a noise texture
    int key = -1;            // index into the surface keys, when batchable
    Color color = Color::White();
    Vec4 st{1, 1, 0, 0};     // main texture scale and offset
};

// Per-instance data of instanced draws: model matrix, normal matrix, colour, texture tiling.
constexpr int INSTANCE_FLOATS = 33;
// Points attributes 4-12 of the bound vertex array at instance `firstInstance` of the buffer.
void BindInstanceAttributes(GLuint instanceVbo, size_t firstInstance);
void EnableInstanceAttributes();

class StaticBatcher {
public:
    GLuint instanceVbo = 0;  // the backend's per-frame instance buffer; instance 0 is the identity

    // One renderer as seen this frame.
    struct Seen {
        Handle handle;
        std::shared_ptr<Mesh> mesh;
        const MaterialInfo* material = nullptr;
        const Material* materialPtr = nullptr;
        const Transform* transform = nullptr;
        Bounds bounds;
        bool castShadows = false, receiveShadows = false;
    };
    struct Level {
        GLintptr offset = 0;  // bytes into the index buffer
        GLsizei count = 0;    // indices of the live members
    };
    struct Batch {
        bool caster = false;
        int key = -1;
        bool receiveShadows = true;
        GLuint vao = 0, vbo = 0, ibo = 0;
        Level level[2];
        Bounds bounds;
        int live = 0;
        // Per member: its tracked id and its index ranges in each level of the full lists.
        std::vector<uint64_t> members;
        std::vector<uint8_t> alive;
        std::vector<uint32_t> first[2], count[2];
        std::vector<uint32_t> indices[2];
        bool indicesDirty = false;
    };

    StaticBatcher() = default;
    StaticBatcher(const StaticBatcher&) = delete;
    StaticBatcher& operator=(const StaticBatcher&) = delete;
    ~StaticBatcher();

    void BeginFrame(int64_t frame);
    // Returns true when a surface batch draws the renderer; `casterBatched` tells whether a caster
    // batch throws its shadow.
    bool Track(const Seen& s, bool& casterBatched);
    // Drops what was not seen this frame, starts rebuilds and takes in the finished ones. `small`
    // is the radius under which things are left out of the far level.
    void EndFrame(float smallRadius);
    // Waits for the rebuilds in flight and takes them in.
    void FinishBuilds(float smallRadius);
    // Forgets everything (the GL objects are deleted in the current context).
    void Clear();

    // The live batches, with their index lists up to date on the GPU.
    std::vector<Batch*> Batches();
    const std::vector<SurfaceKey>& keys() const { return keys_; }
    // Changes whenever what a batch draws may have changed (built, shrunk, released).
    uint64_t contentVersion() const { return contentVersion_; }
    int InternKey(const SurfaceKey& k);

    // Region size, metres: a batch gathers what stands in one square of the ground.
    static constexpr float CELL = 64.0f;
    // Frames a renderer must stand unchanged before it is merged again.
    static constexpr int STILL_FRAMES = 30;

    struct Member;
    struct Built;

private:
    struct Signature {
        const Mesh* mesh = nullptr;
        uint64_t meshVersion = 0;
        const Material* material = nullptr;
        uint64_t materialVersion = 0;
        Mat4 model;
        bool cast = false, receive = false;
        bool operator==(const Signature& o) const;
    };
    struct Tracked {
        Signature sig;
        uint64_t transformVersion = 0;
        std::shared_ptr<Mesh> mesh;
        int key = -1;
        Color color;
        Vec4 st;
        Bounds bounds;
        int64_t lastSeen = -1;
        int still = 0;
        uint64_t group[2] = {0, 0};  // surface, caster; 0: none
        int slot[2] = {-1, -1};
        bool building[2] = {false, false};
    };
    struct Group {
        Batch batch;
        bool hasBatch = false;
        std::future<std::unique_ptr<Built>> job;
        bool building = false;
        std::vector<uint64_t> jobMembers;
        std::vector<Signature> jobSigs;
        std::vector<uint64_t> candidates;
    };

    void Leave(uint64_t id, Tracked& t);
    void Launch(uint64_t gid, Group& g, float smallRadius, bool now);
    void Adopt(uint64_t gid, Group& g, std::unique_ptr<Built> built);
    static void Release(Batch& b);
    static void UploadIndices(Batch& b);

    std::unordered_map<uint64_t, Tracked> tracked_;
    std::unordered_map<uint64_t, Group> groups_;
    std::vector<SurfaceKey> keys_;
    int64_t frame_ = 0;
    int seenThisFrame_ = 0, newThisFrame_ = 0;
    uint64_t contentVersion_ = 0;
};

}  // namespace ct
