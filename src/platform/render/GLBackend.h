// The SDL2 + OpenGL side of the render service. Internal to src/platform/render.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "GLProgram.h"
#include "StaticBatcher.h"
#include "platform/render.h"
#include "platform/terrain.h"

namespace ct {

struct GpuMesh {
    std::weak_ptr<Mesh> ref;
    uint64_t version = 0, topologyVersion = 0;
    size_t vertexCount = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool usedThisFrame = false;
};

struct GpuTexture {
    std::weak_ptr<Texture2D> ref;
    uint64_t version = 0;
    GLuint id = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    bool hasMips = false;
};

struct GpuTerrain {
    std::weak_ptr<TerrainData> ref;
    uint64_t sizeVersion = 0;
    int resolution = 0, alphaW = 0, alphaH = 0, alphaLayers = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    GLuint splat[2] = {0, 0};
    std::vector<float> scratch;     // vertex rows being rebuilt
    std::vector<uint8_t> splatScratch;
    bool usedThisFrame = false;
    // What the uploads of the last drawn frame touched, for the benchmark and tests.
    int64_t frame = -1;
    int lastVerticesUploaded = 0;
    int lastTexelsUploaded = 0;
    // Levels of detail: the grid is cut into square chunks, each drawn with every 1st, 2nd, 4th
    // or 8th vertex by its distance, edges stitched to coarser neighbours. The chosen index list
    // lives in its own element buffer, rebuilt only when the choice changes; one list for the
    // view and one for the shadow map.
    int chunks = 0;                 // chunks per side
    int chunkQuads = 0;             // quads per chunk side
    std::vector<float> chunkMinY, chunkMaxY;  // local heights, for culling
    bool chunkHeightsDirty = true;
    struct Choice {
        GLuint vao = 0, ibo = 0;
        std::vector<int8_t> steps;  // per chunk: log2 of the step, -1 left out
        GLsizei count = 0;
        size_t capacity = 0;
    } view, shadow;
};

// One mesh drawn: what, with which material, where.
struct DrawItem {
    Mesh* mesh;
    GpuMesh* gpu;
    Material* material;
    const MaterialInfo* info;
    Mat4 model;
    bool receiveShadows;
    float distance;  // to the camera, for sorting transparent things
};

// A range of the frame's world-space vertex buffer (lines, particles) and its material.
struct WorldDraw {
    Material* material;
    std::shared_ptr<Material> keep;  // default materials made for this frame
    GLint first = 0;
    GLsizei count = 0;
    float distance = 0;
    bool isParticles = false;
};

struct FrameLights {
    bool hasSun = false;
    Vec3 sunDir{0, -1, 0};
    Color sunColor{1, 1, 1, 1};
    bool sunShadows = false;
    float shadowStrength = 1;
    int count = 0;
    float posRange[8][4];
    float color[8][4];
    float spot[8][4];
};

// What a surface program is compiled with: lit or not, the shadow-map taps (0: no shadow), and
// whether it adds the local lights.
struct ShaderVariant {
    bool lit = true;
    int shadowTaps = 0;
    bool localLights = false;
};

enum class SurfaceKind { MeshLit, MeshUnlit, World, Terrain4, Terrain8 };

struct RenderService::Backend {
    World* world = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool offscreen = false;
    // Opened only to take screenshots (a headless run, a test): frames are drawn when a capture
    // asks for one, not every frame.
    bool onDemand = false;
    bool glErrorLogged = false;
    bool vsync = true;
    int msaa = 4;
    int width = 1280, height = 720;
    int64_t frameIndex = 0;

    // Frame buffers: the scene is drawn into `scene` (multisampled, or at a reduced resolution)
    // and resolved into `final`, or straight into `final`; the overlays are drawn on top of
    // `final`, which is copied to the window when presenting. Screenshots read `final`.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    GLuint finalFbo = 0, finalColor = 0, finalDepth = 0;
    int fboW = 0, fboH = 0, sceneW = 0, sceneH = 0;
    bool software = false;
    float renderScale = 1;      // current
    bool adaptiveScale = false;
    double frameSeconds = 1.0 / 70;  // smoothed work time of a frame (logic, drawing, presenting)
    uint64_t frameStart = 0;
    uint64_t lastDraw = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    int shadowSize = 2048, shadowAllocated = 0;
    // The shadow depth of what stands still, and what it was drawn for.
    struct StaticShadowKey {
        float matrix[16] = {};
        Vec3 eye;
        uint64_t batches = 0, terrains = 1469598103934665603ull;
        int size = 0, path = 0;
        bool operator==(const StaticShadowKey& o) const {
            return std::memcmp(matrix, o.matrix, sizeof matrix) == 0 && eye.x == o.eye.x && eye.y == o.eye.y &&
                   eye.z == o.eye.z && batches == o.batches && terrains == o.terrains && size == o.size && path == o.path;
        }
    } staticShadowKey;
    bool staticShadowValid = false;
    GLuint staticShadowFbo = 0, staticShadowTex = 0;
    int staticShadowAllocated = 0;
    void EnsureStaticShadow();
    // The quality level in force (picked from the renderer when `autoQuality`), what the
    // window's options override, and the draw path.
    QualityLevel level = QualityLevel::High;
    bool autoQuality = true;
    QualitySettings quality;
    int msaaOverride = -1;
    float scaleOverride = 0;
    float minScale = 0.5f;
    RenderService::DrawPath path;
    StaticBatcher batcher;
    std::unordered_map<const Material*, MaterialInfo> materialInfo;
    const MaterialInfo& InfoOf(const std::shared_ptr<Material>& m);
    // Applies `quality`: shadow map size, multisampling, render scale.
    void ApplyQuality();
    // Draws each program once into a small picture so that the driver finishes compiling them
    // before the first real frame.
    void WarmUp();

    GLProgram skyProg, shadowProg;
    // Surface programs, built on first use (WarmUp builds those the quality level draws with).
    struct Variant {
        GLProgram program;
        bool failed = false;
        int64_t frameSet = -1;  // frame whose uniforms it holds
    };
    std::unordered_map<int, Variant> variants;
    // The lighting of the frame being drawn, which picks the variants.
    struct FrameContext {
        Camera* cam = nullptr;
        Mat4 viewProj, shadowMatrix;
        const FrameLights* lights = nullptr;
        int shadowTaps = 0;
        bool localLights = false;
    } frame;
    // The program of `kind` for the frame being drawn, in use, with the frame's uniforms set; null
    // when it cannot be built (logged once).
    GLProgram* Surface(SurfaceKind kind);
    GLProgram* BuildVariant(SurfaceKind kind, ShaderVariant v, std::string* error = nullptr);
    int ShadowTaps() const { return quality.shadows ? (quality.shadowFilterTaps >= 4 ? 4 : 1) : 0; }
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint worldVao = 0, worldVbo = 0;
    size_t worldCapacity = 0;

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture2D*, GpuTexture> textures;
    std::unordered_map<const TerrainData*, GpuTerrain> terrains;
    std::shared_ptr<Texture2D> white, particleTex;
    std::shared_ptr<Material> defaultMaterial, defaultParticles, defaultLine;

    bool Init(const WindowOptions& o, Log& log);
    void Shutdown();
    void MakeCurrent() { SDL_GL_MakeCurrent(window, context); }
    void UpdateSize();
    void EnsureTargets();
    GpuMesh* Upload(const std::shared_ptr<Mesh>& m);
    int64_t vertexBytesUploaded = 0;  // mesh vertex data sent since the frame began
    GLuint Upload(const std::shared_ptr<Texture2D>& t);
    void Collect();  // drops GPU copies of meshes, textures and terrains that are gone

    void DrawScene(RenderStats& stats);
    // Terrain drawing (TerrainDraw.cpp).
    GpuTerrain* PrepareTerrain(const std::shared_ptr<TerrainData>& data);
    static void ReleaseTerrain(GpuTerrain& t);
    std::unordered_map<std::string, std::shared_ptr<Texture2D>> layerTextures;  // null: failed to load
    void DrawTerrains(Camera& cam, const Mat4& viewProj, const FrameLights& lights,
                      bool shadowPass, RenderStats& stats);
    // Picks each chunk's level for this view (or the shadow volume) and brings the index list up
    // to date; returns the number of indices to draw.
    GLsizei ChooseTerrainLods(GpuTerrain& g, const TerrainData& d, Vec3 origin, const Mat4& viewProj, Vec3 eye,
                              bool shadowPass);
    void SetFrameUniforms(GLProgram& p, Camera& cam, const Mat4& viewProj, const Mat4& shadowMatrix,
                          const FrameLights& lights);
    void SetMaterialUniforms(GLProgram& p, const Material& m, bool isParticles);
    void SetSurfaceUniforms(GLProgram& p, const SurfaceKey& k);
    // Everything drawn last frame, to fit the shadow volume to.
    Bounds sceneBounds;
    bool sceneBoundsValid = false;
    void ReadFinal(std::vector<uint8_t>& rgba);
    void PresentFinal();
    // Adjusts the adaptive render scale from the work time of the last frame (not counting the
    // wait that holds the frame rate).
    void AdaptScale(double workSeconds);
};

// Shader sources (Shaders.cpp).
std::string MeshVertexShader();
std::string WorldVertexShader();
std::string SurfaceFragmentShader(const ShaderVariant& v);
std::string SkyVertexShader();
std::string SkyFragmentShader();
std::string ShadowVertexShader();
std::string ShadowFragmentShader();
std::string TerrainVertexShader();
// Terrains of up to 4 layers use a cheaper program than those of up to 8 (always lit).
std::string TerrainFragmentShader(int layers, const ShaderVariant& v);

}  // namespace ct
