/*
 * Opens the window and its OpenGL 3.3 core context, keeps GPU copies of meshes and textures, and
 * owns the framebuffers a picture is drawn into. Init has to succeed first; it sizes the targets,
 * applies the quality level and warms the programs up. The Upload methods turn a mesh or texture
 * into a cached GL object, refreshed when its version changes, and Collect drops those whose
 * source is gone. AdaptScale moves the render scale, which takes effect at the next EnsureTargets.
 * ReadFinal and PresentFinal both take the finished picture from finalFbo.
 */
#include "GLBackend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ct {

// ---- set-up ---------------------------------------------------------------------------------

bool RenderService::Backend::Init(const WindowOptions& o, Log& log) {
    // An off-screen picture needs no display: SDL's off-screen driver gives a software OpenGL
    // context without one, unless the environment chose a driver already.
    bool pickOffscreen = o.offscreen && !SDL_WasInit(SDL_INIT_VIDEO) && !std::getenv("SDL_VIDEODRIVER");
    if (pickOffscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    int initFailed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // The hint matters while the subsystem starts; resetting it afterwards, on success or failure,
    // leaves later starts to choose their driver as usual.
    if (pickOffscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (initFailed != 0) {
        log.Warning(std::string("No display for drawing: ") + SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // The environment may have chosen the off-screen driver even though the options did not ask
    // for it, so the driver that really started counts too.
    offscreen = o.offscreen || (driver && std::strcmp(driver, "offscreen") == 0);
    // These have to be set before the window is created, because they decide the pixel format and
    // the kind of context it can have.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    // An OpenGL context still needs a window, so an off-screen run makes one and keeps it hidden.
    if (offscreen) flags |= SDL_WINDOW_HIDDEN;
    else {
        if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, o.width),
                              std::max(1, o.height), flags);
    if (!window) {
        log.Warning(std::string("Cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        log.Warning(std::string("No OpenGL 3.3 context: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        // Cleared so that a later Shutdown neither destroys the window nor quits the video
        // subsystem a second time.
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    MakeCurrent();
    vsync = o.vsync;
    if (!offscreen) SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string rname = renderer ? renderer : "";
    // Mesa's software rasterizers give themselves away by name. The flag lowers the automatic
    // quality level, caps the shadow map, turns default multisampling off and allows the adaptive
    // scale.
    software = rname.find("llvmpipe") != std::string::npos || rname.find("softpipe") != std::string::npos ||
               rname.find("Software") != std::string::npos;
    if (autoQuality) level = software ? QualityLevel::Medium : QualityLevel::High;
    quality = QualitySettings::For(level);
    // Stored before ApplyQuality reads them below: a sample count of 0 or more, or a scale above
    // 0, takes the place of the quality level's own value.
    msaaOverride = o.msaaSamples;
    scaleOverride = o.renderScale;

    std::string err;
    struct P {
        GLProgram* p;
        std::string vs, fs;
        const char* what;
    } progs[] = {{&skyProg, SkyVertexShader(), SkyFragmentShader(), "sky"},
                 {&shadowProg, ShadowVertexShader(), ShadowFragmentShader(), "shadow"}};
    for (auto& p : progs)
        if (!p.p->Build(p.vs, p.fs, err)) {
            log.Error(std::string("Shader ") + p.what + " failed: " + err);
            // Takes down the window and context as well, so a failed Init leaves nothing half
            // open.
            Shutdown();
            return false;
        }
    // The surface programs every frame may use; the others are built when first needed.
    for (SurfaceKind k : {SurfaceKind::MeshLit, SurfaceKind::MeshUnlit, SurfaceKind::World, SurfaceKind::Terrain4})
        if (!BuildVariant(k, {true, ShadowTaps(), false}, &err)) {
            log.Error("Shader failed: " + err);
            Shutdown();
            return false;
        }

    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as with the sky's three vertices.
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &worldVao);
    glGenBuffers(1, &worldVbo);
    glBindVertexArray(worldVao);
    // glVertexAttribPointer records the buffer bound at that moment, so worldVbo has to be bound
    // first. A vertex is 9 floats (36 bytes): 3 at byte 0, 2 at byte 12 and 4 at byte 20.
    glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);

    batcher.instanceVbo = instanceVbo;
    glGenTextures(1, &shadowTex);
    glGenFramebuffers(1, &shadowFbo);

    white = Texture2D::Builtin("white");
    particleTex = Texture2D::Builtin("particle");
    defaultMaterial = std::make_shared<Material>("Standard");
    defaultParticles = std::make_shared<Material>("Particles");
    defaultParticles->SetMainTexture(particleTex);
    defaultLine = std::make_shared<Material>("Unlit");
    // The order matters: ApplyQuality sizes the targets from the width and height found here, and
    // WarmUp draws into the shadow map that ApplyQuality allocates.
    UpdateSize();
    ApplyQuality();
    WarmUp();
    return true;
}

namespace {
// A square depth texture of `size` as the only attachment of `fbo`. `compare`: sampled with
// hardware depth comparison and linear filtering, clamped at the edges (the shadow map the shaders
// read); otherwise read texel by texel (a depth copy).
void AllocateDepthTarget(GLuint tex, GLuint fbo, int size, bool compare) {
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Either filter also replaces GL's default minifying filter, which expects mipmaps; this
    // texture has none and would count as incomplete.
    GLint filter = compare ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (compare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A lookup now returns the result of a comparison, passing where the reference depth is at
        // most the stored one, instead of the depth itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    // With no colour attachment, OpenGL 3.3 treats the framebuffer as incomplete unless its draw
    // and read buffers are set to none.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}
}  // namespace

// Turns the quality level, the overrides and the driver's limits into the sizes in use, then has
// EnsureTargets build the framebuffers. The context must be current, and width and height already
// set by UpdateSize.
void RenderService::Backend::ApplyQuality() {
    // Shadow map with hardware comparison, so that each of the shader's taps is filtered. A
    // software renderer pays for every texel of it each frame, so it never gets more than 1024.
    int size = std::max(256, quality.shadowMapSize);
    if (software) size = std::min(size, 1024);
    // Changing the quality level without changing this size keeps the existing texture.
    if (size != shadowAllocated) {
        shadowSize = size;
        shadowAllocated = size;
        AllocateDepthTarget(shadowTex, shadowFbo, shadowSize, true);
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // An override wins, then a software renderer gets none, then the quality level decides. The
    // driver's limit cuts the result, so 8 becomes 4 where 4 is the maximum, and a single sample
    // counts as none.
    msaa = msaaOverride >= 0 ? msaaOverride : (software ? 0 : quality.msaaSamples);
    msaa = std::min(msaa, static_cast<int>(maxSamples));
    if (msaa < 2) msaa = 0;
    // Off-screen pictures are records (tests, screenshots): always the full resolution.
    minScale = Mathf::Clamp(quality.renderScale, 0.25f, 1.0f);
    adaptiveScale = scaleOverride <= 0 && software && !offscreen;
    if (scaleOverride > 0) renderScale = Mathf::Clamp(scaleOverride, 0.25f, 1.0f);
    else if (adaptiveScale) renderScale = std::max(renderScale, minScale);
    else renderScale = offscreen ? 1.0f : minScale;
    // Starts the average between AdaptScale's two thresholds, 1/85 and 1/60 of a second, so that
    // neither fires before real frames have been measured.
    frameSeconds = 1.0 / 70;
    EnsureTargets();
}

// Makes the second depth target on first need and resizes it to match shadowSize, which
// ApplyQuality must have set. It is allocated without comparison, so its texels read as plain
// depths.
void RenderService::Backend::EnsureStaticShadow() {
    if (!staticShadowFbo) {
        glGenTextures(1, &staticShadowTex);
        glGenFramebuffers(1, &staticShadowFbo);
    }
    if (staticShadowAllocated == shadowSize) return;
    staticShadowAllocated = shadowSize;
    AllocateDepthTarget(staticShadowTex, staticShadowFbo, shadowSize, false);
}

// Deletes the GL objects while the context is still current, then the context, then the window.
// The handles are cleared on the way, so a second call does nothing, and the video subsystem is
// quit just when a window was open.
void RenderService::Backend::Shutdown() {
    if (context) {
        MakeCurrent();
        for (auto& [k, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : terrains) ReleaseTerrain(t);
        batcher.Clear();
        materialInfo.clear();
        meshes.clear();
        textures.clear();
        terrains.clear();
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void RenderService::Backend::UpdateSize() {
    int w = 0, h = 0;
    // The drawable size is in pixels, which on high-density displays can exceed the window's size.
    // It is kept at 1 or more so that no target is empty.
    SDL_GL_GetDrawableSize(window, &w, &h);
    width = std::max(1, w);
    height = std::max(1, h);
}

void RenderService::Backend::EnsureTargets() {
    int sw = std::max(1, static_cast<int>(std::lround(width * renderScale)));
    int sh = std::max(1, static_cast<int>(std::lround(height * renderScale)));
    bool wantScene = msaa || sw != width || sh != height;
    if (fboW == width && fboH == height && finalFbo && sceneW == sw && sceneH == sh && (sceneFbo != 0) == wantScene) return;
    auto drop = [](GLuint& fbo, GLuint& color, GLuint& depth) {
        if (!fbo) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
        // Zeroed names mark the framebuffer as gone; the check above reads sceneFbo that way.
        fbo = color = depth = 0;
    };
    auto make = [&](GLuint& fbo, GLuint& color, GLuint& depth, int w, int h, int samples) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // Colour and depth must have the same number of samples, or the framebuffer is incomplete.
        if (samples) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (samples) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    };
    // A step of the scale alone leaves the final framebuffer as it is; just the scene one is
    // rebuilt.
    if (fboW != width || fboH != height || !finalFbo) {
        drop(finalFbo, finalColor, finalDepth);
        make(finalFbo, finalColor, finalDepth, width, height, 0);
        fboW = width;
        fboH = height;
    }
    drop(sceneFbo, sceneColor, sceneDepth);
    // A multisampled picture cannot be resolved and scaled in one copy, so a reduced scale draws
    // without multisampling.
    if (wantScene) make(sceneFbo, sceneColor, sceneDepth, sw, sh, (sw == width && sh == height) ? msaa : 0);
    sceneW = sw;
    sceneH = sh;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Lowers the render scale when frames take too long and raises it again when there is time to
// spare, using a running average in which the newest frame weighs a fifth. From 14.3 ms, one frame
// of 30 ms gives about 17.4 ms, past the 16.7 ms limit, so scale 1.0 drops to 0.95.
void RenderService::Backend::AdaptScale(double workSeconds) {
    if (!adaptiveScale) return;
    // At the lowest scale nothing resets the average, so the cap of 0.25 s limits how long one
    // stall keeps it high.
    frameSeconds = frameSeconds * 0.8 + std::min(workSeconds, 0.25) * 0.2;
    // Steps of 0.05 keep the picture from being reallocated every frame; the gap between the two
    // thresholds keeps it from see-sawing.
    if (frameSeconds > 1.0 / 60 && renderScale > minScale) {
        renderScale = std::max(minScale, renderScale - 0.05f);
        // Back to the neutral value, so that the new scale is judged by its own frames and not by
        // those before it.
        frameSeconds = 1.0 / 70;
    } else if (frameSeconds < 1.0 / 85 && renderScale < 1.0f) {
        renderScale = std::min(1.0f, renderScale + 0.05f);
        frameSeconds = 1.0 / 70;
    }
}

// ---- uploads --------------------------------------------------------------------------------

GpuMesh* RenderService::Backend::Upload(const std::shared_ptr<Mesh>& m) {
    // Callers get null for a mesh with nothing to draw and have to skip it.
    if (!m || m->vertices.empty() || m->triangles.empty()) return nullptr;
    GpuMesh& g = meshes[m.get()];
    g.usedThisFrame = true;
    // The cache is keyed by address, which a new mesh may receive after an old one is freed.
    // Comparing the owner as well keeps it from being taken for the old one.
    bool sameMesh = !g.ref.expired() && g.ref.lock() == m;
    if (sameMesh && g.version == m->version()) return &g;
    size_t n = m->vertices.size();
    // Interleaves 12 floats (48 bytes) per vertex: position, normal, texture coordinate, colour.
    // Lists shorter than the vertices are filled in with an upward normal, a default coordinate
    // and white.
    auto pack = [&](size_t first, size_t count) {
        std::vector<float> v(count * 12);
        for (size_t k = 0; k < count; ++k) {
            size_t i = first + k;
            Vec3 pos = m->vertices[i];
            Vec3 nor = i < m->normals.size() ? m->normals[i] : Vec3{0, 1, 0};
            Vec2 uv = i < m->uv.size() ? m->uv[i] : Vec2{};
            Color c = i < m->colors.size() ? m->colors[i] : Color::White();
            float vals[12] = {pos.x, pos.y, pos.z, nor.x, nor.y, nor.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
            std::memcpy(&v[k * 12], vals, sizeof vals);
        }
        return v;
    };
    // Vertices moved with the triangles kept (a dent): only the range that changed is sent.
    if (sameMesh && g.topologyVersion == m->topologyVersion() && g.vertexCount == n) {
        uint32_t first = 0, count = 0;
        m->ChangedSince(g.version, first, count);
        // The range is clamped to the vertex list, with the sum taken in size_t so that it does
        // not wrap at 32 bits. First 10 and count 5 send vertices 10 to 14: 240 bytes at offset
        // 480.
        size_t lo = std::min<size_t>(first, n), hi = std::min<size_t>(static_cast<size_t>(first) + count, n);
        // Recorded even when the range is empty, so the next call returns early.
        g.version = m->version();
        if (hi > lo) {
            std::vector<float> v = pack(lo, hi - lo);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(lo * 12 * sizeof(float)),
                            static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            vertexBytesUploaded += static_cast<int64_t>(v.size() * sizeof(float));
        }
        return &g;
    }
    // An entry that already has GL names keeps them; the calls below replace the contents.
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.ref = m;
    g.version = m->version();
    g.topologyVersion = m->topologyVersion();
    g.vertexCount = n;
    std::vector<float> v = pack(0, n);
    vertexBytesUploaded += static_cast<int64_t>(v.size() * sizeof(float));
    // Indices past the vertex list would read out of bounds on some drivers: drop those triangles.
    std::vector<uint32_t> idx;
    idx.reserve(m->triangles.size());
    // One or two indices left over at the end form no triangle and are ignored.
    for (size_t t = 0; t + 2 < m->triangles.size(); t += 3)
        if (m->triangles[t] < n && m->triangles[t + 1] < n && m->triangles[t + 2] < n)
            idx.insert(idx.end(), {m->triangles[t], m->triangles[t + 1], m->triangles[t + 2]});
    g.indexCount = static_cast<GLsizei>(idx.size());
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    // The index buffer binding is stored in the vertex array, so it is made while g.vao is bound,
    // and drawing later needs just the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    EnableInstanceAttributes();
    glBindVertexArray(0);
    return &g;
}

// Returns the GL name for a texture and leaves it bound on the active unit. A missing or empty
// texture is replaced by white, which Init has to have set.
GLuint RenderService::Backend::Upload(const std::shared_ptr<Texture2D>& t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return Upload(white);
    GpuTexture& g = textures[t.get()];
    bool same = !g.ref.expired() && g.ref.lock() == t;
    bool wantMips = t->filterMode == FilterMode::Trilinear;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    // Going from Bilinear to Trilinear sends the pixels once more to build mipmaps; going back
    // changes just the filter, as the mipmaps stay.
    if (!same || g.version != t->version() || (wantMips && !g.hasMips)) {
        g.ref = t;
        g.version = t->version();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rawData().data());
        g.hasMips = false;
        if (wantMips) {
            glGenerateMipmap(GL_TEXTURE_2D);
            g.hasMips = true;
        }
        // Matches no real mode, so the filter is set again below, and that in turn forces the wrap
        // mode to be set.
        g.filter = static_cast<FilterMode>(-1);
    }
    if (g.filter != t->filterMode) {
        g.filter = t->filterMode;
        GLint minF = t->filterMode == FilterMode::Point ? GL_NEAREST
                     : t->filterMode == FilterMode::Bilinear ? GL_LINEAR
                                                             : GL_LINEAR_MIPMAP_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
        g.wrap = static_cast<TextureWrapMode>(-1);
    }
    if (g.wrap != t->wrapMode) {
        g.wrap = t->wrapMode;
        GLint w = t->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT
                  : t->wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE
                                                          : GL_MIRRORED_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
    }
    return g.id;
}

void RenderService::Backend::Collect() {
    // GPU copies of meshes, textures and terrains that nothing uses any more.
    std::erase_if(meshes, [](auto& e) {
        // The GL names are deleted inside the test because the entry holding them is erased right
        // after it returns true. The context must be current.
        if (!e.second.ref.expired()) return false;
        glDeleteVertexArrays(1, &e.second.vao);
        glDeleteBuffers(1, &e.second.vbo);
        glDeleteBuffers(1, &e.second.ibo);
        return true;
    });
    std::erase_if(textures, [](auto& e) {
        if (!e.second.ref.expired()) return false;
        glDeleteTextures(1, &e.second.id);
        return true;
    });
    for (auto it = terrains.begin(); it != terrains.end();) {
        if (!it->second.ref.expired()) {
            ++it;
            continue;
        }
        ReleaseTerrain(it->second);
        it = terrains.erase(it);
    }
    std::erase_if(materialInfo, [](auto& e) { return e.second.ref.expired(); });
}

// Reads the final picture as 4 bytes per pixel, bottom row first as OpenGL stores it: 1280 by 720
// fills 3,686,400 bytes. The cast to size_t keeps the product from overflowing an int.
void RenderService::Backend::ReadFinal(std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finalFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void RenderService::Backend::PresentFinal() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finalFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Source and target have the same size, so the nearest filter copies pixel for pixel.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window);
}

}  // namespace ct

namespace ct {

void RenderService::Backend::WarmUp() {
    // A driver may finish building a program only when it first draws with it, in each blend and
    // depth state: a few triangles into a tiny picture, through every program in the states a
    // frame uses, take that time here, before the scene appears, rather than in its first frame.
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 16, 16);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    auto quad = Mesh::Quad(1);
    GpuMesh* g = Upload(quad);
    float inst[INSTANCE_FLOATS] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // The capacity counts bytes. 4096 floats leave room for far more than this one instance, and a
    // buffer that is already large enough is kept.
    if (instanceCapacity < sizeof inst) {
        instanceCapacity = 4096 * sizeof(float);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof inst, inst);
    GLuint whiteId = Upload(white);
    // Units 0 to 4 serve the single samplers and 5 to 12 the eight layers. Unit 2 needs the real
    // depth texture, since a comparing sampler gives undefined results on a colour texture.
    for (int unit = 0; unit < 13; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, unit == 2 ? shadowTex : whiteId);
    }
    glActiveTexture(GL_TEXTURE0);
    // Samplers start out on unit 0, and a draw is invalid when samplers of different types share a
    // unit, so they are assigned before each draw here.
    auto samplers = [](GLProgram& p) {
        p.Use();
        glUniform1i(p.Loc("uMainTex"), 0);
        glUniform1i(p.Loc("uNoiseTex"), 1);
        glUniform1i(p.Loc("uShadowMap"), 2);
        glUniform1i(p.Loc("uSplat0"), 3);
        glUniform1i(p.Loc("uSplat1"), 4);
        for (int i = 0; i < 8; ++i) {
            std::string n = "uLayer" + std::to_string(i);
            glUniform1i(p.Loc(n.c_str()), 5 + i);
        }
    };
    auto drawQuad = [&] {
        glBindVertexArray(g->vao);
        BindInstanceAttributes(instanceVbo, 0);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, 1);
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The variants this quality level draws with: lit meshes and terrains with and without local
    // lights, unlit meshes and lines.
    const int taps = ShadowTaps();
    auto warm = [&](SurfaceKind k, bool lights) -> GLProgram* {
        GLProgram* p = BuildVariant(k, {k != SurfaceKind::MeshUnlit && k != SurfaceKind::World, taps, lights});
        // A variant that cannot be built is skipped, and warming up goes on with the rest.
        return p && p->ready() ? p : nullptr;
    };
    for (SurfaceKind k : {SurfaceKind::MeshLit, SurfaceKind::Terrain4, SurfaceKind::Terrain8})
        for (bool lights : {false, true})
            if (GLProgram* p = warm(k, lights)) {
                samplers(*p);
                drawQuad();
            }
    glDisable(GL_CULL_FACE);
    // The sky and the blended draws below run with depth writes off.
    glDepthMask(GL_FALSE);
    skyProg.Use();
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_BLEND);
    // Ordinary transparency first, then additive blending.
    for (GLenum dst : {GL_ONE_MINUS_SRC_ALPHA, GL_ONE}) {
        glBlendFunc(GL_SRC_ALPHA, dst);
        for (SurfaceKind k : {SurfaceKind::MeshLit, SurfaceKind::MeshUnlit})
            if (GLProgram* p = warm(k, false)) {
                samplers(*p);
                drawQuad();
            }
        GLProgram* world = warm(SurfaceKind::World, false);
        if (!world) continue;
        samplers(*world);
        glBindVertexArray(worldVao);
        glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
        // The draw reads three vertices, 108 bytes, so the buffer needs storage even though
        // nothing has been written to it. What they look like does not matter in this throwaway
        // picture.
        if (worldCapacity == 0) {
            worldCapacity = 4096 * sizeof(float);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(worldCapacity), nullptr, GL_STREAM_DRAW);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glDisable(GL_BLEND);
    // Depth writes have to be back on before the shadow pass, whose target has nothing but depth.
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, 16, 16);
    glEnable(GL_POLYGON_OFFSET_FILL);
    shadowProg.Use();
    // Draws once with each value of the uniform, so both paths of the shadow shader are exercised.
    for (int terrain = 0; terrain < 2; ++terrain) {
        glUniform1i(shadowProg.Loc("uTerrain"), terrain);
        drawQuad();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    // Waits until the driver has carried out the draws; otherwise their cost could still fall into
    // the first frame.
    glFinish();
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

}  // namespace ct
