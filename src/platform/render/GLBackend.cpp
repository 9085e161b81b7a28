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
    if (pickOffscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (initFailed != 0) {
        log.Warning(std::string("No display for drawing: ") + SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen = o.offscreen || (driver && std::strcmp(driver, "offscreen") == 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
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
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    MakeCurrent();
    vsync = o.vsync;
    if (!offscreen) SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string rname = renderer ? renderer : "";
    software = rname.find("llvmpipe") != std::string::npos || rname.find("softpipe") != std::string::npos ||
               rname.find("Software") != std::string::npos;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    msaa = o.msaaSamples < 0 ? (software ? 0 : 4) : o.msaaSamples;
    msaa = std::min(msaa, static_cast<int>(maxSamples));
    if (msaa < 2) msaa = 0;
    adaptiveScale = o.renderScale <= 0 && software && !offscreen;
    renderScale = o.renderScale > 0 ? Mathf::Clamp(o.renderScale, 0.25f, 1.0f) : 1.0f;

    std::string err;
    struct P {
        GLProgram* p;
        std::string vs, fs;
        const char* what;
    } progs[] = {{&meshProg, MeshVertexShader(), SurfaceFragmentShader(), "mesh"},
                 {&worldProg, WorldVertexShader(), SurfaceFragmentShader(), "line"},
                 {&skyProg, SkyVertexShader(), SkyFragmentShader(), "sky"},
                 {&shadowProg, ShadowVertexShader(), ShadowFragmentShader(), "shadow"},
                 {&terrain4Prog, TerrainVertexShader(), TerrainFragmentShader(4), "terrain"},
                 {&terrain8Prog, TerrainVertexShader(), TerrainFragmentShader(8), "terrain"}};
    for (auto& p : progs)
        if (!p.p->Build(p.vs, p.fs, err)) {
            log.Error(std::string("Shader ") + p.what + " failed: " + err);
            Shutdown();
            return false;
        }

    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenVertexArrays(1, &worldVao);
    glGenBuffers(1, &worldVbo);
    glBindVertexArray(worldVao);
    glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);

    // Shadow map with hardware comparison, so that each of the shader's taps is filtered. A
    // software renderer pays for every texel of it each frame, so it gets a smaller one.
    if (software) shadowSize = 1024;
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    white = Texture2D::Builtin("white");
    particleTex = Texture2D::Builtin("particle");
    defaultMaterial = std::make_shared<Material>("Standard");
    defaultParticles = std::make_shared<Material>("Particles");
    defaultParticles->SetMainTexture(particleTex);
    defaultLine = std::make_shared<Material>("Unlit");
    UpdateSize();
    EnsureTargets();
    return true;
}

void RenderService::Backend::Shutdown() {
    if (context) {
        MakeCurrent();
        for (auto& [k, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [k, t] : terrains) {
            glDeleteVertexArrays(1, &t.vao);
            glDeleteBuffers(1, &t.vbo);
            glDeleteBuffers(1, &t.ibo);
            glDeleteTextures(2, t.splat);
        }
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
        fbo = color = depth = 0;
    };
    auto make = [&](GLuint& fbo, GLuint& color, GLuint& depth, int w, int h, int samples) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        if (samples) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (samples) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    };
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

void RenderService::Backend::AdaptScale(double workSeconds) {
    if (!adaptiveScale) return;
    frameSeconds = frameSeconds * 0.8 + std::min(workSeconds, 0.25) * 0.2;
    // Steps of 0.05 keep the picture from being reallocated every frame; the gap between the two
    // thresholds keeps it from see-sawing.
    if (frameSeconds > 1.0 / 60 && renderScale > 0.5f) {
        renderScale = std::max(0.5f, renderScale - 0.05f);
        frameSeconds = 1.0 / 70;
    } else if (frameSeconds < 1.0 / 85 && renderScale < 1.0f) {
        renderScale = std::min(1.0f, renderScale + 0.05f);
        frameSeconds = 1.0 / 70;
    }
}

// ---- uploads --------------------------------------------------------------------------------

GpuMesh* RenderService::Backend::Upload(const std::shared_ptr<Mesh>& m) {
    if (!m || m->vertices.empty() || m->triangles.empty()) return nullptr;
    GpuMesh& g = meshes[m.get()];
    g.usedThisFrame = true;
    bool sameMesh = !g.ref.expired() && g.ref.lock() == m;
    if (sameMesh && g.version == m->version()) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    g.ref = m;
    g.version = m->version();
    size_t n = m->vertices.size();
    std::vector<float> v(n * 12);
    for (size_t i = 0; i < n; ++i) {
        float* p = &v[i * 12];
        Vec3 pos = m->vertices[i];
        Vec3 nor = i < m->normals.size() ? m->normals[i] : Vec3{0, 1, 0};
        Vec2 uv = i < m->uv.size() ? m->uv[i] : Vec2{};
        Color c = i < m->colors.size() ? m->colors[i] : Color::White();
        float vals[12] = {pos.x, pos.y, pos.z, nor.x, nor.y, nor.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        std::memcpy(p, vals, sizeof vals);
    }
    // Indices past the vertex list would read out of bounds on some drivers: drop those triangles.
    std::vector<uint32_t> idx;
    idx.reserve(m->triangles.size());
    for (size_t t = 0; t + 2 < m->triangles.size(); t += 3)
        if (m->triangles[t] < n && m->triangles[t + 1] < n && m->triangles[t + 2] < n)
            idx.insert(idx.end(), {m->triangles[t], m->triangles[t + 1], m->triangles[t + 2]});
    g.indexCount = static_cast<GLsizei>(idx.size());
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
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
    for (int a = 4; a <= 10; ++a) {
        glEnableVertexAttribArray(static_cast<GLuint>(a));
        glVertexAttribDivisor(static_cast<GLuint>(a), 1);
    }
    glBindVertexArray(0);
    return &g;
}

GLuint RenderService::Backend::Upload(const std::shared_ptr<Texture2D>& t) {
    if (!t || t->width() <= 0 || t->height() <= 0) return Upload(white);
    GpuTexture& g = textures[t.get()];
    bool same = !g.ref.expired() && g.ref.lock() == t;
    bool wantMips = t->filterMode == FilterMode::Trilinear;
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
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
    std::erase_if(terrains, [](auto& e) {
        if (!e.second.ref.expired()) return false;
        glDeleteVertexArrays(1, &e.second.vao);
        glDeleteBuffers(1, &e.second.vbo);
        glDeleteBuffers(1, &e.second.ibo);
        glDeleteTextures(2, e.second.splat);
        return true;
    });
}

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
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window);
}

}  // namespace ct
