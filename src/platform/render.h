// Drawing: cameras, textures, materials, renderers (meshes, lines, particles), lights, the
// window, screen capture.
//
// Everything here is usable with no window at all: components keep their state, particle systems
// simulate on game time, and nothing is drawn (the null backend). Drawing starts once the
// RenderService has a window, a real one or an off-screen one (SDL_VIDEODRIVER=offscreen gives a
// software OpenGL context with no display), which is how tests and headless runs take
// screenshots.
//
// Threading: everything is called on the frame thread. Screen positions are pixels from the
// bottom-left corner of the window, as touch positions are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core.h"
#include "mesh.h"

namespace ct {

// ---- textures ---------------------------------------------------------------------------------

enum class FilterMode { Point, Bilinear, Trilinear };
inline std::vector<std::string> EnumNames(FilterMode) { return {"Point", "Bilinear", "Trilinear"}; }
enum class TextureWrapMode { Repeat, Clamp, Mirror };
inline std::vector<std::string> EnumNames(TextureWrapMode) { return {"Repeat", "Clamp", "Mirror"}; }

// An RGBA8 image in memory. Pixel (0, 0) is the bottom-left corner, row by row upwards, as
// texture coordinates run. Pixel edits show on screen after Apply(); filter and wrap changes
// show at once.
class Texture2D : public Asset {
public:
    Texture2D() = default;
    Texture2D(int width, int height, Color fill = Color::White());

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    int width() const { return width_; }
    int height() const { return height_; }
    // Coordinates outside the image are clamped to its edge.
    Color GetPixel(int x, int y) const;
    // Bilinear sample at texture coordinates (0..1 across the image), as the Bilinear filter draws.
    Color GetPixelBilinear(float u, float v) const;
    void SetPixel(int x, int y, Color c);
    // All pixels, bottom row first. SetPixels ignores a list of the wrong size (logged nowhere:
    // it returns false).
    std::vector<Color> GetPixels() const;
    bool SetPixels(const std::vector<Color>& pixels);
    // Changes the size; the contents become `fill`.
    void Reinitialize(int width, int height, Color fill = Color::White());
    // Raw bytes, 4 per pixel, bottom row first. Call Apply() after writing through it.
    std::vector<uint8_t>& rawData() { return pixels_; }
    const std::vector<uint8_t>& rawData() const { return pixels_; }
    // Marks the pixels for upload before the next draw.
    void Apply() { ++version_; }
    uint64_t version() const { return version_; }

    // Decodes a PNG or JPEG image; the texture takes the image's size. On failure (not an image,
    // damaged data) returns false and leaves the texture as it was.
    bool LoadImage(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> EncodeToPNG() const;

    // A PNG or JPEG file under assets/, or a built-in picture: "builtin:white", "builtin:black",
    // "builtin:checker", "builtin:noise", "builtin:particle" (a soft round spot),
    // "builtin:beam" (a soft stripe across v), "builtin:spark".
    static std::shared_ptr<Texture2D> LoadAsset(World& w, const std::string& path);
    static std::shared_ptr<Texture2D> Builtin(const std::string& name);

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

// ---- materials --------------------------------------------------------------------------------

// Named shader properties: colours, floats, textures with a scale and an offset each.
//
// Shaders: "Standard" (lit by sun and lights, shadowed; transparent when the colour's alpha is
// below 1), "Unlit" (its colour and texture as they are), "Additive" (unlit, added to what is
// behind: beams, glows, sparks), "Particles" (unlit, alpha-blended: smoke, dust). Every shader
// multiplies "_MainTex" by "_Color"; the unlit ones also multiply by "_Noise" when it is set, each
// texture with its own scale and offset, so a beam can stretch both with its length.
//
// HasProperty is true for the properties the shader declares ("_Color", "_MainTex", "_Noise",
// "_EmissionColor", "_Glossiness" for Standard; "_Color", "_MainTex", "_Noise" for the others)
// and for any property that has been set. "_BaseColor" counts as the main colour when the
// material has no "_Color".
//
// A Material is copyable: `std::make_shared<Material>(*other)` is an independent copy.
class Material : public Asset {
public:
    Material() = default;
    explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}
    Material(const Material& o);
    Material& operator=(const Material& o);

    std::string name;
    std::string shader = "Standard";
    // Drawn later than lower values among transparent materials; opaque ones ignore it.
    int renderQueue = 2000;

    bool HasProperty(const std::string& property) const;
    void SetColor(const std::string& property, Color c);
    // A colour that was never set reads as white for "_Color"/"_BaseColor", black otherwise.
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float v);
    float GetFloat(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture2D> t);
    std::shared_ptr<Texture2D> GetTexture(const std::string& property) const;
    void SetTextureScale(const std::string& property, Vec2 s);
    void SetTextureOffset(const std::string& property, Vec2 o);
    Vec2 GetTextureScale(const std::string& property) const;   // (1, 1) when never set
    Vec2 GetTextureOffset(const std::string& property) const;  // (0, 0) when never set

    // The main texture ("_MainTex") and main colour ("_Color", or "_BaseColor" when only that one
    // is present).
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> t) { SetTexture("_MainTex", std::move(t)); }
    Color color() const;
    void SetColor(Color c);
    Vec2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vec2 s) { SetTextureScale("_MainTex", s); }
    Vec2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vec2 o) { SetTextureOffset("_MainTex", o); }

    // Names of the properties set so far, for the inspector and dumps.
    std::vector<std::string> PropertyNames() const;
    // Bumped on every change; lets the backend skip unchanged state.
    uint64_t version() const { return version_; }

    // Material file (JSON) under assets/, e.g. assets/materials/brick.json:
    //   { "shader": "Standard", "_Color": [0.8, 0.3, 0.2], "_MainTex": "textures/brick.png",
    //     "_MainTex_ST": [2, 2, 0, 0], "_Glossiness": 0.2 }
    // Keys starting with '_' are properties: a string is a texture path, a number a float, a list
    // of 3 or 4 numbers or a "#RRGGBB" text a colour, "<texture>_ST" a [scale x, scale y,
    // offset x, offset y]. "builtin:default" is a plain white Standard material.
    static std::shared_ptr<Material> LoadAsset(World& w, const std::string& path);
    // Reads the same form from JSON (scene files may write a material inline); throws AssetError.
    static std::shared_ptr<Material> FromJson(World& w, const Json& j, const std::string& where);
    Json ToJson() const;

private:
    struct TexSlot {
        std::shared_ptr<Texture2D> texture;
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
    };
    std::unordered_map<std::string, Color> colors_;
    std::unordered_map<std::string, float> floats_;
    std::unordered_map<std::string, TexSlot> textures_;
    uint64_t version_ = 1;
};

// Scene files name a material by path ("materials/brick.json") or write it inline as an object.
template <>
struct Codec<std::shared_ptr<Material>> {
    static void Read(std::shared_ptr<Material>& v, const Json& j, LoadContext& c);
    static Json Write(const std::shared_ptr<Material>& v, SaveContext&);
    static void Copy(std::shared_ptr<Material>& d, const std::shared_ptr<Material>& s, CopyContext&) { d = s; }
};

// ---- renderers --------------------------------------------------------------------------------

// What draws an object. `sharedMaterials` may be shared by many renderers; material() gives this
// renderer its own copy of the first one on first access (later accesses return that copy), so
// editing it leaves the others alone. A disabled renderer draws nothing.
class Renderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

    std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
    // Replaces the first material; the renderer no longer holds an own copy.
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // The renderer's own copy of its first material, made on first access (a default material
    // when it had none).
    std::shared_ptr<Material> material();
    // Gives the renderer `m` as its own material: no further copy is made of it.
    void SetMaterial(std::shared_ptr<Material> m);
    // Own copies of all materials.
    std::vector<std::shared_ptr<Material>> materials();
    bool hasOwnMaterial() const { return ownMaterials_; }
    // World-space box around what is drawn.
    virtual Bounds bounds() const;

    static void Describe(Schema<Renderer>& s);

private:
    bool ownMaterials_ = false;
};

// Draws the mesh of the object's MeshFilter with its materials (one per sub-mesh; a mesh has one).
class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;
    static void Describe(Schema<MeshRenderer>& s);
};

// A strip through two or more points, turned to face the camera. Points are in world space
// (useWorldSpace) or in the object's space. The width runs from startWidth to endWidth and the
// colour from startColor to endColor along the line; the texture runs once along the whole line
// (Stretch) or once per width unit (Tile), times the material's texture scales. An "Additive"
// material makes it glow (beams).
enum class LineTextureMode { Stretch, Tile };
inline std::vector<std::string> EnumNames(LineTextureMode) { return {"Stretch", "Tile"}; }

class LineRenderer : public Renderer {
public:
    LineRenderer() { castShadows = false; }
    std::vector<Vec3> positions{{0, 0, 0}, {0, 0, 1}};
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 1, endWidth = 1;
    float widthMultiplier = 1;
    Color startColor = Color::White(), endColor = Color::White();
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int positionCount() const { return static_cast<int>(positions.size()); }
    // New points are placed at the origin; fewer points drop the last ones.
    void SetPositionCount(int n);
    // Out-of-range indices are ignored (GetPosition returns zero).
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec3>& p) { positions = p; }
    void SetWidth(float start, float end) { startWidth = start; endWidth = end; }
    void SetColors(Color start, Color end) { startColor = start; endColor = end; }
    Bounds bounds() const override;

    static void Describe(Schema<LineRenderer>& s);
};

// ---- particles --------------------------------------------------------------------------------

// A value drawn between two bounds at each particle's birth. Files write a number (constant),
// [min, max], or {"min": a, "max": b}.
struct MinMaxFloat {
    float min = 1, max = 1;
    MinMaxFloat() = default;
    MinMaxFloat(float v) : min(v), max(v) {}
    MinMaxFloat(float a, float b) : min(a), max(b) {}
    float Pick(Random& r) const { return min == max ? min : r.Range(min, max); }
};
// A colour drawn between two colours. Files write a colour, or {"min": colour, "max": colour}.
struct MinMaxColor {
    Color min = Color::White(), max = Color::White();
    MinMaxColor() = default;
    MinMaxColor(Color c) : min(c), max(c) {}
    MinMaxColor(Color a, Color b) : min(a), max(b) {}
    Color Pick(Random& r) const { return min == max ? min : Color::Lerp(min, max, r.Value()); }
};
// Colours at times 0..1 of a particle's life, linearly between keys. Files write
// [[t, colour], ...]. Empty means white throughout.
struct ColorGradient {
    std::vector<std::pair<float, Color>> keys;
    Color Evaluate(float t) const;
};
// Values at times 0..1, linearly between keys. Files write [[t, v], ...]. Empty means 1.
struct FloatCurve {
    std::vector<std::pair<float, float>> keys;
    float Evaluate(float t) const;
};
template <>
struct Codec<MinMaxFloat> {
    static void Read(MinMaxFloat& v, const Json& j, LoadContext& c);
    static Json Write(const MinMaxFloat& v, SaveContext&);
    static void Copy(MinMaxFloat& d, const MinMaxFloat& s, CopyContext&) { d = s; }
};
template <>
struct Codec<MinMaxColor> {
    static void Read(MinMaxColor& v, const Json& j, LoadContext& c);
    static Json Write(const MinMaxColor& v, SaveContext&);
    static void Copy(MinMaxColor& d, const MinMaxColor& s, CopyContext&) { d = s; }
};
template <>
struct Codec<ColorGradient> {
    static void Read(ColorGradient& v, const Json& j, LoadContext& c);
    static Json Write(const ColorGradient& v, SaveContext&);
    static void Copy(ColorGradient& d, const ColorGradient& s, CopyContext&) { d = s; }
};
template <>
struct Codec<FloatCurve> {
    static void Read(FloatCurve& v, const Json& j, LoadContext& c);
    static Json Write(const FloatCurve& v, SaveContext&);
    static void Copy(FloatCurve& d, const FloatCurve& s, CopyContext&) { d = s; }
};

struct ParticleBurst {
    float time = 0;     // seconds into the cycle
    int count = 10;
    int cycles = 1;     // how many times it fires, `interval` apart
    float interval = 0.1f;
    static void Describe(Schema<ParticleBurst>& s);
};

enum class ParticleShape { Sphere, Hemisphere, Cone, Box, Point };
inline std::vector<std::string> EnumNames(ParticleShape) { return {"Sphere", "Hemisphere", "Cone", "Box", "Point"}; }
enum class SimulationSpace { Local, World };
inline std::vector<std::string> EnumNames(SimulationSpace) { return {"Local", "World"}; }

// Camera-facing sprites emitted over time and in bursts from a shape around the object (cone
// along its forward axis, sphere, hemisphere towards its forward axis, box), moving with their
// start speed, pulled by gravity × gravityModifier, slowed by drag, coloured and sized over their
// life. Simulates on game time in Update whether or not anything is drawn, so isPlaying() is true
// to the simulation everywhere. The material defaults to "Particles" with "builtin:particle".
//
// Play() starts (or resumes) emitting, Stop() stops emitting and lets the live particles finish
// (isPlaying() is false from then on), Clear() removes the live particles. A system that does not
// loop stops emitting after `duration` and stays playing until its last particle dies. Play, Stop
// and Clear act on the particle systems of the children too unless told otherwise.
class ParticleSystem : public Renderer {
public:
    ParticleSystem() { castShadows = false; receiveShadows = false; }
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    MinMaxFloat startLifetime{5};
    MinMaxFloat startSpeed{5};
    MinMaxFloat startSize{1};
    MinMaxFloat startRotation{0};     // degrees
    MinMaxFloat angularVelocity{0};   // degrees per second
    MinMaxColor startColor;
    float gravityModifier = 0;
    float drag = 0;                   // fraction of speed lost per second
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    float rateOverTime = 10;          // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25;            // cone half-angle, degrees
    float shapeRadius = 1;            // cone base or sphere radius
    Vec3 shapeBoxSize{1, 1, 1};
    ColorGradient colorOverLifetime;  // multiplies the start colour
    FloatCurve sizeOverLifetime;      // multiplies the start size
    float stretch = 0;                // > 0: sprites stretched along their velocity (sparks)
    float scalingWithObject = 1;      // sizes and speeds follow the object's scale when 1

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    // Emits `count` particles at once, playing or not.
    void Emit(int count);
    // Advances the simulation by `dt` seconds (Update does this with the frame's game time).
    void Simulate(float dt);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }  // seconds into the current cycle

    struct Particle {
        Vec3 position, velocity;
        Color color;
        float size, rotation, angularVelocity, lifetime, age;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    // Where a particle is drawn (world space), its colour and size after the over-life changes.
    Vec3 ParticleWorldPosition(const Particle& p) const;
    Color ParticleColor(const Particle& p) const;
    float ParticleSize(const Particle& p) const;
    Bounds bounds() const override;

    void OnEnable() override;
    void Update() override;
    static void Describe(Schema<ParticleSystem>& s);

private:
    struct EmitFrame;  // what every particle of one Emit call shares
    void EmitOne(const EmitFrame& f);
    bool playing_ = false, emitting_ = false;
    float time_ = 0, delayLeft_ = 0, emitDebt_ = 0;
    int cycle_ = 0;
    std::vector<int> burstFired_;
    std::vector<Particle> particles_;
};

// ---- lights -------------------------------------------------------------------------------------

enum class LightType { Spot, Directional, Point };
inline std::vector<std::string> EnumNames(LightType) { return {"Spot", "Directional", "Point"}; }
enum class LightShadows { None, Hard, Soft };
inline std::vector<std::string> EnumNames(LightShadows) { return {"None", "Hard", "Soft"}; }

// A directional light shines along its object's forward axis (the sun: the brightest enabled one
// casts the shadow map when its shadows are on); point and spot lights fade to nothing at
// `range`. Up to 8 point/spot lights light each frame, the nearest to the camera first.
class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;  // full cone angle, degrees
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1;
    static void Describe(Schema<Light>& s);
};

// ---- cameras ------------------------------------------------------------------------------------

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
inline std::vector<std::string> EnumNames(CameraClearFlags) { return {"Skybox", "SolidColor", "Depth", "Nothing"}; }

// Looks along its object's forward axis. Skybox clearing draws a sky gradient (skyTopColor at the
// zenith to skyHorizonColor at the horizon and groundColor below); SolidColor fills with
// backgroundColor. Distant things fade towards the horizon colour (fog) when fogDensity > 0.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    Color skyTopColor{0.24f, 0.45f, 0.78f, 1};
    Color skyHorizonColor{0.72f, 0.82f, 0.92f, 1};
    Color groundColor{0.50f, 0.52f, 0.52f, 1};
    Color ambientColor{0.42f, 0.45f, 0.52f, 1};
    float fogDensity = 0.0025f;
    float depth = 0;  // cameras draw in increasing depth; the main camera is drawn

    // The first enabled camera on a present object tagged "MainCamera", else the first enabled
    // camera of a present object; null when there is none.
    static Camera* main(World& w);

    // Size of what it draws into: the window or off-screen picture, 1280×720 with none.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }
    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    // Screen point in pixels (z ignored) to a ray starting on the near plane.
    Ray ScreenPointToRay(Vec3 screenPos) const;
    // World point to pixels; z is the distance in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // Pixels plus z = distance in front of the camera, to a world point.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;  // 0..1 across the view

    static void Describe(Schema<Camera>& s);
};

// ---- the window and drawing ---------------------------------------------------------------------

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    // No visible window: draws into an off-screen picture (for tests, headless screenshots).
    // SDL_VIDEODRIVER=offscreen makes any window off-screen.
    bool offscreen = false;
    // Anti-aliasing samples; 0 or 1 for none; -1: the quality level's (never on a software
    // renderer, where it costs more than it gives). A number given here wins over the level.
    int msaaSamples = -1;
    // Fraction of the window's resolution the 3D scene is drawn at (the interface always gets the
    // full resolution); 0: from the quality level: on a visible window with a software renderer,
    // chosen each frame between the level's scale and 1 to hold 60 frames a second; 1 elsewhere.
    float renderScale = 0;
    std::string title = "Cratertown";
};

// How much the renderer spends on a frame. Chosen at start from the OpenGL renderer (a software
// one gets Medium, graphics hardware High); `--quality` and the settings menu change it.
enum class QualityLevel { Low, Medium, High };
inline std::vector<std::string> EnumNames(QualityLevel) { return {"Low", "Medium", "High"}; }

struct QualitySettings {
    bool shadows = true;          // the sun's shadow map
    int shadowMapSize = 2048;     // texels a side
    float shadowDistance = 140;   // metres ahead of the camera that shadows reach
    int shadowFilterTaps = 4;     // 4: a wider, softer edge; 1: one filtered tap
    int msaaSamples = 4;          // on graphics hardware; a software renderer never multisamples
    // Lowest fraction of the window's resolution the 3D scene of a visible window is drawn at
    // (an adaptive scale may go up to 1 when frames are quick). Off-screen pictures use 1.
    float renderScale = 1;
    // Scales the distances at which small things get coarser and then are left out.
    float detail = 1;
    static QualitySettings For(QualityLevel level);
};

// What was drawn in the last frame, counted where the draw calls are made. `drawCalls` and
// `triangles` include the shadow pass, which is also given on its own.
struct RenderStats {
    float renderScale = 1;  // of the last frame's scene
    int drawCalls = 0;
    int triangles = 0;
    int shadowDrawCalls = 0;
    int shadowTriangles = 0;
    int batches = 0;            // merged static batches drawn (shadow pass included)
    int instancedObjects = 0;   // objects drawn one by one (instanced with their kind)
    int culledObjects = 0;      // left out: outside the view, too far or too small
    int lightsUsed = 0;
    // The shadow depth of what stands still (merged batches, terrains) was reused from an earlier
    // frame: neither it nor the shadow volume changed, so only moving casters were drawn.
    bool staticShadowReused = false;
    // Mesh vertex data sent to the GPU while drawing it: whole meshes when new or re-shaped, only
    // the moved range of a dented one.
    int64_t meshBytesUploaded = 0;
    float frameMilliseconds = 0;  // wall time between the last two presented frames
    int64_t framesDrawn = 0;
};

// The drawing service. Without a window it is the null backend: Render() draws nothing. With one,
// Render() (called by the world after LateUpdate) draws the main camera's view: sky, the sun's
// shadow map, terrains, meshes, lines, particles, then each overlay pass (the interface) on top,
// then presents. Overlay passes get the drawable size in pixels and may use any GL state: the
// renderer sets up all of its own before drawing. Before an overlay runs, the target framebuffer
// is bound, the viewport covers it, depth testing and face culling are off and alpha blending
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) is on.
class RenderService : public Service {
public:
    explicit RenderService(World& w);
    ~RenderService() override;
    static std::unique_ptr<RenderService> CreateService(World& w);

    // Opens the window and its OpenGL 3.3 core context. Returns false (and logs why) when there is
    // no display or no usable OpenGL; the service then stays a null backend.
    bool OpenWindow(const WindowOptions& options);
    void CloseWindow();
    bool hasWindow() const;
    bool isOffscreen() const;
    // Drawable size in pixels (1280×720 with no window).
    int width() const;
    int height() const;
    // F11 toggles it too (handled in PollEvents).
    void SetFullscreen(bool on);
    bool isFullscreen() const;

    // Handles window events and hands every SDL event to the listeners (as a pointer to the
    // SDL_Event). Returns false once the window was asked to close (or RequestQuit was called).
    bool PollEvents();
    int AddEventListener(std::function<void(const void* sdlEvent)> listener);
    void RemoveEventListener(int id);
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    int AddOverlayPass(std::function<void(int width, int height)> pass);
    void RemoveOverlayPass(int id);

    // The OpenGL texture of a Texture2D, uploaded (again) if its pixels changed; 0 without a
    // window. For overlay passes that draw pictures.
    unsigned TextureId(const std::shared_ptr<Texture2D>& t);

    // Draws a frame now (what Render() does), without presenting.
    void DrawFrame();
    // The last drawn frame (drawing one first if none was drawn since the scene changed);
    // null without a window. Opens an off-screen window when none is open yet.
    std::shared_ptr<Texture2D> ReadPixels();
    // Writes the current frame as PNG at the end of this frame (at once if it is already drawn,
    // or between frames). False when a file written at once could not be written (logged).
    bool RequestCapture(const std::string& path);

    const RenderStats& stats() const { return stats_; }

    // The frame rate as a player sees it: wall time between the last `frames` frames drawn (the
    // last FRAME_HISTORY are kept).
    static constexpr int FRAME_HISTORY = 1200;
    struct FrameRate {
        int frames = 0;
        double fps = 0, medianMs = 0, slowestMs = 0;
    };
    FrameRate RecentFrameRate(int frames) const;
    // "Frame rate: 31.2 fps over the last 120 frames (median 31.9 ms, slowest 45.0 ms), scene at
    // 0.75, 95 draw calls, 75012 triangles"
    std::string FrameRateText(int frames) const;

    // Quality: applied at once (the shadow map and frame buffers are made again as needed).
    // Before a window is open it is remembered and applied when one opens; with no choice made,
    // opening a window picks one from the OpenGL renderer. `remember`: also saved in the
    // preferences store, when the store keeps the level (RememberQualityInPrefs).
    void SetQuality(QualityLevel level, bool remember = false);
    // From now on the level lives in the preferences store under QUALITY_PREF ("Low", "Medium" or
    // "High"): a level saved there is taken at once; with none, the one picked when the window
    // opens is saved; SetQuality(level, true) saves the new one. The program turns this on; tests
    // and benchmarks that do not never read or write the player's file.
    void RememberQualityInPrefs();
    static constexpr const char* QUALITY_PREF = "Quality";
    QualityLevel quality() const { return quality_; }
    bool qualityChosen() const { return qualityChosen_; }
    QualitySettings qualitySettings() const { return QualitySettings::For(quality_); }
    // True when the window's OpenGL is a software renderer (Mesa's llvmpipe, softpipe).
    bool softwareRenderer() const;

    // The parts of the draw path that save work; all on by default. Benchmarks turn them off to
    // compare with drawing every object on its own.
    struct DrawPath {
        bool batching = true;  // static objects merged into region batches
        bool culling = true;   // view and shadow volume tests, distance culling
        bool lods = true;      // coarser meshes and terrain far away
        static DrawPath Plain() { return {false, false, false}; }
    };
    void SetDrawPath(DrawPath p) { drawPath_ = p; }
    const DrawPath& drawPath() const { return drawPath_; }
    // Waits for merged batches being rebuilt in the background and takes them in, so that the
    // next frame draws them (tests and benchmarks that count draw calls).
    void FinishBatchBuilds();
    // Bumped each time a window (and so an OpenGL context) is opened: whoever keeps OpenGL objects
    // of their own makes them again when it changes.
    uint64_t contextGeneration() const { return contextGeneration_; }

    void BeginFrame() override;
    void Render() override;
    void EndFrame() override;
    // Uploads the meshes, material pictures and terrains of a scene loading in the background,
    // a few at a time, so that its first frame does not stall on them.
    bool PrepareScene(const std::vector<GameObject*>& roots, std::chrono::steady_clock::time_point deadline) override;

    struct Backend;  // the SDL + OpenGL side; null when there is no window
    Backend* backend() const { return backend_.get(); }

private:
    World& world_;
    std::unique_ptr<Backend> backend_;
    std::vector<std::pair<int, std::function<void(const void*)>>> eventListeners_;
    std::vector<std::pair<int, std::function<void(int, int)>>> overlays_;
    std::vector<std::string> pendingCaptures_;
    int nextId_ = 1;
    bool quitRequested_ = false;
    bool drawnThisFrame_ = false;
    bool inFrame_ = false;
    uint64_t contextGeneration_ = 0;
    QualityLevel quality_ = QualityLevel::High;
    bool qualityChosen_ = false;
    bool qualityInPrefs_ = false, qualitySaved_ = false;
    void SaveQuality();
    DrawPath drawPath_;
    RenderStats stats_;
    std::vector<float> frameHistory_;  // milliseconds, a ring of FRAME_HISTORY
    size_t frameHistoryAt_ = 0;
    std::vector<GameObject*> preparing_;
    std::vector<std::function<void()>> uploads_;
    size_t uploadsDone_ = 0;
};

class ScreenCapture {
public:
    // Saves what the screen shows at the end of the current frame as a PNG file (with no window
    // yet, an off-screen one is opened for it); called between frames, saves the last frame at
    // once. Returns false (logged) when nothing can be drawn or a file written at once cannot be
    // written; a file that fails at the end of the frame is logged as a warning
    // "Screenshot not written to PATH".
    static bool CaptureScreenshot(World& w, const std::string& path);
    // The screen as it is now (drawing a frame first if needed); null when nothing can be drawn.
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture(World& w);
};

// The program's loop: steps the world with the real frame time (at most 60 frames a second; vsync
// holds the pace where the display has it), handles window events, and stops when the window is
// closed, `perFrame` returns false, or `maxFrames` (when >= 0) frames have run. Returns the number
// of frames run.
struct WindowLoopOptions {
    int maxFrames = -1;
    float maxFrameTime = 0.1f;  // longer frames (a stall, a debugger) count as this long
    std::function<bool()> perFrame;  // runs before each Step
};
int64_t RunWindowLoop(World& w, const WindowLoopOptions& options = {});

}  // namespace ct
