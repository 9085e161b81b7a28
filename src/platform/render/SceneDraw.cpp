// One frame of the 3D scene: sky, shadow map, terrains, opaque meshes (instanced in batches of the
// same mesh and material), then transparent meshes, lines and particles from back to front.
#include <algorithm>
#include <cstring>

#include "Frustum.h"
#include "GLBackend.h"

namespace ct {

namespace {

constexpr int WORLD_FLOATS = 9;  // position, uv, colour

// 0 opaque, 1 alpha-blended, 2 additive.
int BlendOf(const Material& m) {
    // The shader name decides before the colour, so these two blend even at full alpha. For the
    // others an alpha of 0.9995 still counts as opaque, while 0.99 moves the material to the
    // sorted transparent pass.
    if (m.shader == "Additive") return 2;
    if (m.shader == "Particles") return 1;
    return m.color().a < 0.999f ? 1 : 0;
}

// Writes 33 floats: model matrix at 0, normal matrix at 16, colour at 25, tiling and offset at 29.
// INSTANCE_FLOATS and the pointers set by BindInstanceAttributes have to agree with this layout.
void WriteInstance(float* out, const Mat4& model, Color color, Vec4 st) {
    std::memcpy(out, model.Data(), 16 * sizeof(float));
    // Normals need the inverse because a stretched surface tilts them the other way: a scale of
    // (2, 1, 1) must multiply their x by 0.5 to keep them at right angles to it.
    Mat4 inv = model.Inverse();
    // Normal matrix = transpose(inverse(upper 3×3)); column c is row c of the inverse.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[16 + c * 3 + r] = inv.m[r][c];
    float rest[8] = {color.r, color.g, color.b, color.a, st.x, st.y, st.z, st.w};
    std::memcpy(out + 25, rest, sizeof rest);
}

void PushVertex(std::vector<float>& v, Vec3 p, float u, float t, Color c) {
    float vals[WORLD_FLOATS] = {p.x, p.y, p.z, u, t, c.r, c.g, c.b, c.a};
    v.insert(v.end(), vals, vals + WORLD_FLOATS);
}

}  // namespace

// Uploads what stays the same for a whole frame and leaves the program in use. Surface calls it
// once per program and frame, so the per-material setters must not overwrite any of these
// uniforms.
void RenderService::Backend::SetFrameUniforms(GLProgram& p, Camera& cam, const Mat4& viewProj, const Mat4& shadowMatrix,
                                              const FrameLights& L) {
    p.Use();
    glUniformMatrix4fv(p.Loc("uViewProj"), 1, GL_FALSE, viewProj.Data());
    glUniformMatrix4fv(p.Loc("uShadowMatrix"), 1, GL_FALSE, shadowMatrix.Data());
    Vec3 cp = cam.transform().position();
    glUniform3f(p.Loc("uCamPos"), cp.x, cp.y, cp.z);
    glUniform1i(p.Loc("uHasSun"), L.hasSun);
    glUniform3f(p.Loc("uSunDir"), L.sunDir.x, L.sunDir.y, L.sunDir.z);
    glUniform3f(p.Loc("uSunColor"), L.sunColor.r, L.sunColor.g, L.sunColor.b);
    glUniform1f(p.Loc("uShadowStrength"), L.shadowStrength);
    // Unit 2 is where DrawScene binds shadowTex before the opaque pass; units 0 and 1 belong to
    // the main and noise textures.
    glUniform1i(p.Loc("uShadowMap"), 2);
    glUniform2f(p.Loc("uShadowTexel"), 1.0f / shadowSize, 1.0f / shadowSize);
    Color a = cam.ambientColor;
    glUniform3f(p.Loc("uSkyAmbient"), a.r, a.g, a.b);
    glUniform3f(p.Loc("uGroundAmbient"), a.r * 0.55f, a.g * 0.52f, a.b * 0.5f);
    glUniform1i(p.Loc("uLightCount"), L.count);
    if (L.count) {
        glUniform4fv(p.Loc("uLightPosRange"), L.count, &L.posRange[0][0]);
        glUniform4fv(p.Loc("uLightColor"), L.count, &L.color[0][0]);
        glUniform4fv(p.Loc("uLightSpot"), L.count, &L.spot[0][0]);
    }
    // Distant surfaces fade to what lies behind them: the horizon colour when a sky is drawn, the
    // clear colour otherwise.
    Color fog = cam.clearFlags == CameraClearFlags::Skybox ? cam.skyHorizonColor : cam.backgroundColor;
    glUniform3f(p.Loc("uFogColor"), fog.r, fog.g, fog.b);
    glUniform1f(p.Loc("uFogDensity"), std::max(0.0f, cam.fogDensity));
}

// For surfaces that cannot be batched: colour and tiling travel as uniforms here, and DrawScene
// writes white and neutral tiling into their instance data. The program must already be in use,
// since glUniform calls act on the current one.
void RenderService::Backend::SetMaterialUniforms(GLProgram& p, const Material& m, bool isParticles) {
    auto main = m.mainTexture();
    glActiveTexture(GL_TEXTURE0);
    // Without a main texture the material colour shows alone through the white one, while
    // particles get their own default picture.
    glBindTexture(GL_TEXTURE_2D, Upload(main ? main : (isParticles ? particleTex : white)));
    glUniform1i(p.Loc("uMainTex"), 0);
    Vec2 s = m.GetTextureScale("_MainTex"), o = m.GetTextureOffset("_MainTex");
    glUniform4f(p.Loc("uMainST"), s.x, s.y, o.x, o.y);
    Color c = m.color();
    glUniform4f(p.Loc("uColor"), c.r, c.g, c.b, c.a);
    auto noise = m.GetTexture("_Noise");
    glUniform1i(p.Loc("uHasNoise"), noise != nullptr);
    if (noise) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, Upload(noise));
        // Back to unit 0, so that later texture binds do not replace the noise on unit 1.
        glActiveTexture(GL_TEXTURE0);
        Vec2 ns = m.GetTextureScale("_Noise"), no = m.GetTextureOffset("_Noise");
        glUniform4f(p.Loc("uNoiseST"), ns.x, ns.y, no.x, no.y);
    }
    glUniform1i(p.Loc("uNoiseTex"), 1);
    Color e = m.GetColor("_EmissionColor");
    glUniform3f(p.Loc("uEmission"), e.r, e.g, e.b);
    glUniform1f(p.Loc("uGloss"), Mathf::Clamp01(m.GetFloat("_Glossiness")));
    glUniform1i(p.Loc("uBlend"), BlendOf(m));
}

// Counterpart of SetMaterialUniforms for batchable surfaces: it sets only what a SurfaceKey holds,
// so one call can serve many materials that differ in colour and tiling.
void RenderService::Backend::SetSurfaceUniforms(GLProgram& p, const SurfaceKey& k) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, Upload(k.texture ? k.texture : white));
    glUniform1i(p.Loc("uMainTex"), 0);
    // Colour and tiling come per vertex (merged batches) or per instance.
    glUniform4f(p.Loc("uMainST"), 1, 1, 0, 0);
    glUniform4f(p.Loc("uColor"), 1, 1, 1, 1);
    // Uniforms keep their values in the program, and a material with noise may have used the same
    // program just before, so this has to be switched off outright.
    glUniform1i(p.Loc("uHasNoise"), 0);
    glUniform1i(p.Loc("uNoiseTex"), 1);
    glUniform3f(p.Loc("uEmission"), k.emission.r, k.emission.g, k.emission.b);
    glUniform1f(p.Loc("uGloss"), k.gloss);
    glUniform1i(p.Loc("uBlend"), 0);
}

// Returns the cached program for this kind and lighting, compiling it on first request. A failure
// is remembered, so it is logged once and not compiled again every frame; from then on the result
// is nullptr and the caller has to skip the draw. The error text is filled in only by the call
// whose build fails.
GLProgram* RenderService::Backend::BuildVariant(SurfaceKind kind, ShaderVariant v, std::string* error) {
    // These kinds ignore the lighting, so every request for one of them falls on a single cache
    // entry.
    if (kind == SurfaceKind::MeshUnlit || kind == SurfaceKind::World) v = {false, 0, false};
    else v.lit = true;
    // Kind value 2 with 4 taps and local lights gives 241. The tap count has to stay below 10, or
    // it would run into the digits of the kind.
    int key = static_cast<int>(kind) * 100 + v.shadowTaps * 10 + (v.localLights ? 1 : 0);
    Variant& var = variants[key];
    if (var.program.ready()) return &var.program;
    if (var.failed) return nullptr;
    std::string vs = kind == SurfaceKind::World                                          ? WorldVertexShader()
                     : (kind == SurfaceKind::Terrain4 || kind == SurfaceKind::Terrain8) ? TerrainVertexShader()
                                                                                       : MeshVertexShader();
    std::string fs = kind == SurfaceKind::Terrain4   ? TerrainFragmentShader(4, v)
                     : kind == SurfaceKind::Terrain8 ? TerrainFragmentShader(8, v)
                                                     : SurfaceFragmentShader(v);
    std::string err;
    if (!var.program.Build(vs, fs, err)) {
        var.failed = true;
        world->log.Error("Shader failed: " + err);
        if (error) *error = err;
        return nullptr;
    }
    return &var.program;
}

// Picks the program that fits the frame's lighting and makes it current. DrawScene must have
// filled in the frame fields first, as both the variant and the uniforms are read from them.
GLProgram* RenderService::Backend::Surface(SurfaceKind kind) {
    GLProgram* p = BuildVariant(kind, {true, frame.shadowTaps, frame.localLights});
    if (!p) return nullptr;
    // Has to give the same key as BuildVariant, which zeroes taps and lights for the unlit kinds;
    // otherwise frameSet would be tracked on another entry than the program in use.
    int key = static_cast<int>(kind) * 100 + (kind == SurfaceKind::MeshUnlit || kind == SurfaceKind::World
                                                  ? 0
                                                  : frame.shadowTaps * 10 + (frame.localLights ? 1 : 0));
    Variant& var = variants[key];
    // The first use in a frame uploads the frame uniforms; later uses only bind the program, which
    // still holds them.
    if (var.frameSet != frameIndex) {
        SetFrameUniforms(*p, *frame.cam, frame.viewProj, frame.shadowMatrix, *frame.lights);
        var.frameSet = frameIndex;
    } else {
        p->Use();
    }
    return p;
}

// Caches the drawing state derived from a material, so that renderers sharing it do not look up
// its properties again each frame. The material must not be null. DrawScene keeps the returned
// address for the rest of the frame while other materials are added, so entries have to stay where
// they are in memory.
const MaterialInfo& RenderService::Backend::InfoOf(const std::shared_ptr<Material>& m) {
    MaterialInfo& mi = materialInfo[m.get()];
    // A live entry names the same material (its address cannot be reused while it lives).
    if (!mi.ref.expired() && mi.version == m->version()) return mi;
    mi.ref = m;
    mi.version = m->version();
    mi.blend = BlendOf(*m);
    mi.color = m->color();
    Vec2 s = m->GetTextureScale("_MainTex"), o = m->GetTextureOffset("_MainTex");
    mi.st = {s.x, s.y, o.x, o.y};
    // A SurfaceKey has no room for a noise texture, another shader or blending, so such materials
    // are drawn through SetMaterialUniforms.
    mi.batchable = mi.blend == 0 && m->shader == "Standard" && !m->GetTexture("_Noise");
    // Gloss is clamped before interning, so values of 1.5 and 1 share a key. The -1 must not be
    // used as an index into the key list; the drawing code tests batchable first.
    mi.key = mi.batchable ? batcher.InternKey({m->mainTexture(), Mathf::Clamp01(m->GetFloat("_Glossiness")), m->GetColor("_EmissionColor")})
                          : -1;
    return mi;
}

// Gathers lights, fits the shadow volume, sorts renderers into lists and uploads all instance data
// in one go before it draws anything. The shadow volume is fitted before this frame's meshes are
// visited, so it works with the scene box left by the previous frame. Without a main camera it
// only clears and copies to the final target.
void RenderService::Backend::DrawScene(RenderStats& stats) {
    UpdateSize();
    EnsureTargets();
    // Makes the frameSet of each variant out of date, so Surface uploads the frame uniforms again.
    ++frameIndex;
    stats.drawCalls = stats.triangles = stats.shadowDrawCalls = stats.shadowTriangles = 0;
    stats.batches = stats.instancedObjects = stats.culledObjects = 0;
    stats.lightsUsed = 0;
    stats.meshBytesUploaded = 0;
    stats.staticShadowReused = false;
    vertexBytesUploaded = 0;
    GLuint target = sceneFbo ? sceneFbo : finalFbo;
    stats.renderScale = renderScale;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, sceneW, sceneH);
    // Clears obey the scissor box and the colour and depth masks, so these have to be reset before
    // the glClear calls below or parts of the last picture could remain.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // the engine's meshes wind clockwise seen from the front
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);

    Camera* cam = Camera::main(*world);
    // Copies the scene target to the final one, filtering only when the sizes differ, and leaves
    // the final one bound. If the scene was drawn straight into the final target, only the bind
    // remains.
    auto resolve = [&] {
        if (sceneFbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, finalFbo);
            bool scaled = sceneW != width || sceneH != height;
            glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, width, height, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, finalFbo);
    };
    // The clear still goes through resolve, so the final target gets a plain dark picture instead
    // of keeping the last frame.
    if (!cam) {
        glClearColor(0.06f, 0.06f, 0.08f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        resolve();
        return;
    }
    const Transform& camT = cam->transform();
    Vec3 camPos = camT.position(), camFwd = camT.forward(), camRight = camT.right(), camUp = camT.up();
    Mat4 view = cam->worldToCameraMatrix(), proj = cam->projectionMatrix();
    Mat4 viewProj = proj * view;
    Color bg = cam->backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Lights.
    FrameLights L;
    {
        Light* sun = nullptr;
        std::vector<Light*> locals;
        for (Light* l : world->FindObjectsOfType<Light>()) {
            if (!l->enabled() || l->intensity <= 0) continue;
            if (l->type == LightType::Directional) {
                // The strongest directional light becomes the sun; on a tie the one found first
                // stays. The other directional lights are left out.
                if (!sun || l->intensity > sun->intensity) sun = l;
            } else if (l->range > 0) {
                locals.push_back(l);
            }
        }
        if (sun) {
            L.hasSun = true;
            L.sunDir = sun->transform().forward().Normalized();
            L.sunColor = sun->color * sun->intensity;
            L.sunShadows = sun->shadows != LightShadows::None;
            L.shadowStrength = Mathf::Clamp01(sun->shadowStrength);
        }
        std::sort(locals.begin(), locals.end(), [&](Light* a, Light* b) {
            // Sorts by the distance to the edge of the light's reach, not to its centre: a light
            // 30 away with range 25 scores 5 and goes before one 10 away with range 2, which
            // scores 8. Lights around the camera score below zero and come first.
            float da = Vec3::Distance(a->transform().position(), camPos) - a->range;
            float db = Vec3::Distance(b->transform().position(), camPos) - b->range;
            return da < db;
        });
        for (Light* l : locals) {
            // Only the first eight by that order are used; the rest are dropped for this frame.
            if (L.count == 8) break;
            Vec3 p = l->transform().position(), d = l->transform().forward();
            int i = L.count++;
            float pr[4] = {p.x, p.y, p.z, l->range};
            Color c = l->color * l->intensity;
            float col[4] = {c.r, c.g, c.b, 1};
            float sp[4] = {d.x, d.y, d.z,
                           l->type == LightType::Spot ? std::cos(Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * DEG2RAD) : -2.0f};
            std::memcpy(L.posRange[i], pr, sizeof pr);
            std::memcpy(L.color[i], col, sizeof col);
            std::memcpy(L.spot[i], sp, sizeof sp);
        }
        stats.lightsUsed = L.count + (L.hasSun ? 1 : 0);
    }

    // Shadow volume: a box along the sun fitted around the part of the view that shadows reach,
    // cut to what there is to shade, its size rounded and its centre snapped to whole texels so
    // that edges do not crawl as the camera moves.
    if (!quality.shadows) L.sunShadows = false;
    Mat4 shadowMatrix = Mat4::Identity();
    // Filled in only when the sun casts shadows; both readers, the caster test and the shadow
    // pass, depend on the same flag.
    Plane shadowPlanes[6];
    if (L.sunShadows) {
        // A look rotation needs an up vector that is not parallel to its direction. Within about 8
        // degrees of vertical the sun would be too close to world up, so forward takes its place.
        Vec3 up = std::fabs(L.sunDir.y) > 0.99f ? Vec3::Forward() : Vec3::Up();
        Quat rot = Quat::LookRotation(L.sunDir, up);
        // Rotation only, with no position, so light space stays anchored to the world and the
        // texel grid used below does not move with the camera.
        Mat4 lightView = Mat4::TRS({}, rot, {1, 1, 1}).Inverse();
        float reach = std::min(quality.shadowDistance, cam->farClipPlane);
        float nearD = cam->nearClipPlane;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        auto add = [&](Vec3 w) {
            Vec3 p = lightView.MultiplyPoint3x4(w);
            lo = Vec3::Min(lo, p);
            hi = Vec3::Max(hi, p);
        };
        float tanHalf = std::tan(cam->fieldOfView * 0.5f * DEG2RAD);
        // Adds the four corners of the view at its near end and at the shadow reach. With a 60
        // degree view and a reach of 50 the far half height is 50 * 0.577, about 29; an
        // orthographic view has the same size at both ends.
        for (float d : {nearD, reach}) {
            float hh = cam->orthographic ? cam->orthographicSize : d * tanHalf, hw = hh * cam->aspect();
            for (int i = 0; i < 4; ++i) add(camPos + camFwd * d + camRight * ((i & 1) ? hw : -hw) + camUp * ((i & 2) ? hh : -hh));
        }
        // What the view holds beyond the scene (sky) needs no shadow.
        if (sceneBoundsValid) {
            // The scene box in light space, taken from the previous frame because this frame's
            // meshes are only measured further down.
            Vec3 slo{1e30f, 1e30f, 1e30f}, shi{-1e30f, -1e30f, -1e30f};
            for (int i = 0; i < 8; ++i) {
                Vec3 c = sceneBounds.center + Vec3{(i & 1) ? sceneBounds.extents.x : -sceneBounds.extents.x,
                                                   (i & 2) ? sceneBounds.extents.y : -sceneBounds.extents.y,
                                                   (i & 4) ? sceneBounds.extents.z : -sceneBounds.extents.z};
                Vec3 p = lightView.MultiplyPoint3x4(c);
                slo = Vec3::Min(slo, p);
                shi = Vec3::Max(shi, p);
            }
            // Across the light the overlap of view and scene is kept: a view from -40 to 40 and a
            // scene from -10 to 25 leave -10 to 25. Depth is treated apart, since casters outside
            // the view matter there.
            lo = {std::max(lo.x, slo.x), std::max(lo.y, slo.y), lo.z};
            hi = {std::min(hi.x, shi.x), std::min(hi.y, shi.y), hi.z};
            // Anything between the sun and the view volume may throw a shadow into it.
            lo.z = std::min(lo.z, slo.z);
            hi.z = std::min(hi.z, shi.z);
        }
        float half = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f;
        // Rounds up to a multiple of 8, so 19 becomes 24 and small changes of the view keep the
        // same texel size. Where view and scene do not overlap the half size is zero or negative,
        // and 4 is used.
        half = std::max(4.0f, std::ceil(half / 8.0f) * 8.0f);
        float texel = 2 * half / static_cast<float>(shadowSize);
        Vec3 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, 0};
        // With a half size of 24 and a 2048 map a texel is 48 / 2048, about 0.0234, so a centre at
        // 10.03 moves to 10.008. The box then moves in whole texels only.
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        // One unit of margin at each end, and a far end at least one beyond lo.z, keep the depth
        // range from collapsing when the cuts above leave nothing between lo.z and hi.z.
        Mat4 lightProj = Mat4::Orthographic(c.x - half, c.x + half, c.y - half, c.y + half, lo.z - 1, std::max(hi.z, lo.z + 1) + 1);
        shadowMatrix = lightProj * lightView;
        FrustumPlanes(shadowMatrix, shadowPlanes);
    }

    // Meshes: merged batches for what stands still, the rest instanced by mesh and drawing state.
    const bool cull = path.culling, useLods = path.lods, batching = path.batching;
    Plane planes[6];
    FrustumPlanes(viewProj, planes);
    // Sizes on screen as a fraction of half the view's height: lower levels below LOD_SIZE, left
    // out below CULL_SIZE (about two pixels at 720 lines), twice that for shadow casters.
    const float detail = std::max(0.1f, quality.detail);
    const float LOD_SIZE = 0.06f / detail, CULL_SIZE = 0.007f / detail;
    const float FAR_LEVEL = 70.0f * detail;  // metres to a batch beyond which it draws its far level
    const float tanHalf = std::tan(cam->fieldOfView * 0.5f * DEG2RAD);
    // With a 60 degree view a radius of 1 at distance 20 gives 1 / 11.5, about 0.087, and keeps
    // the full mesh at detail 1; at distance 40 it gives 0.043 and takes the lower level. The
    // minimum divisor covers a camera at the very centre of an object.
    auto screenSize = [&](float radius, float distance) {
        return cam->orthographic ? radius / std::max(cam->orthographicSize, 1e-3f) : radius / std::max(distance * tanHalf, 1e-3f);
    };
    std::vector<DrawItem> opaque, transparent, casters;
    // Starts inside out, so that if no mesh is measured the sLo.x <= sHi.x test below fails.
    Vec3 sLo{1e30f, 1e30f, 1e30f}, sHi{-1e30f, -1e30f, -1e30f};
    // Track calls have to fall between BeginFrame and EndFrame, and the batches are fetched only
    // after EndFrame.
    if (batching) batcher.BeginFrame(frameIndex);
    for (MeshRenderer* r : world->FindObjectsOfType<MeshRenderer>()) {
        if (!r->enabled()) continue;
        auto* mf = r->GetComponent<MeshFilter>();
        if (!mf || !mf->sharedMesh || mf->sharedMesh->vertices.empty() || mf->sharedMesh->triangles.empty()) continue;
        const std::shared_ptr<Mesh>& mesh = mf->sharedMesh;
        // The draw items keep raw pointers to this material, its mesh and its info, so the
        // renderer or the defaults must hold on to them until the frame is drawn.
        std::shared_ptr<Material> matPtr = r->sharedMaterial() ? r->sharedMaterial() : defaultMaterial;
        const MaterialInfo& info = InfoOf(matPtr);
        Bounds b = r->bounds();
        // Measured before any culling: the box has to cover the whole scene, not just what this
        // view sees, because the next shadow volume is cut to it.
        sLo = Vec3::Min(sLo, b.min());
        sHi = Vec3::Max(sHi, b.max());
        float radius = b.extents.Magnitude();
        bool castable = L.sunShadows && r->castShadows && info.blend == 0 && matPtr->shader == "Standard";
        bool surfaceBatched = false, casterBatched = false;
        // Track reports separately whether merged batches already draw the surface and the shadow.
        // Each true flag keeps the renderer out of the matching list below, which would draw it a
        // second time.
        if (batching) {
            StaticBatcher::Seen seen{r->handle(), mesh, &info, matPtr.get(), &r->transform(), b, r->castShadows, r->receiveShadows};
            surfaceBatched = batcher.Track(seen, casterBatched);
        }
        float distance = Vec3::Distance(b.center, camPos);
        float size = screenSize(radius, distance);
        // Asking for the far form gives the first lower level when levels are enabled and the mesh
        // has one, and the full mesh otherwise.
        auto gpuFor = [&](bool far) {
            const std::shared_ptr<Mesh>& m = (useLods && far && !mesh->lods.empty() && mesh->lods[0]) ? mesh->lods[0] : mesh;
            return Upload(m);
        };
        // Decided before the view test and against the shadow volume, since a mesh outside the
        // view can still throw its shadow into it. Casters ask for the lower level at any
        // distance.
        if (castable && !casterBatched &&
            (!cull || (size >= 2 * CULL_SIZE && SphereVisible(shadowPlanes, b.center, radius)))) {
            if (GpuMesh* g = gpuFor(true); g && g->indexCount)
                casters.push_back({mesh.get(), g, matPtr.get(), &info, r->transform().localToWorldMatrix(), r->receiveShadows, distance});
        }
        if (surfaceBatched) continue;
        if (cull && (size < CULL_SIZE || !SphereVisible(planes, b.center, radius))) {
            ++stats.culledObjects;
            continue;
        }
        GpuMesh* g = gpuFor(size < LOD_SIZE);
        if (!g || g->indexCount == 0) continue;
        DrawItem item{mesh.get(), g, matPtr.get(), &info, r->transform().localToWorldMatrix(), r->receiveShadows, distance};
        (info.blend == 0 ? opaque : transparent).push_back(item);
    }
    if (batching) batcher.EndFrame(0.5f);
    // Kept for the next frame's shadow fit. If no mesh was measured it is false, and that fit uses
    // the view alone.
    sceneBoundsValid = sLo.x <= sHi.x;
    if (sceneBoundsValid) {
        for (Terrain* t : Terrain::activeTerrains(*world))
            if (t->enabled() && t->data()) {
                // A terrain's position is its lowest corner, not its centre, so the box runs from
                // there to position plus size.
                Vec3 o = t->transform().position(), sz = t->data()->size();
                sLo = Vec3::Min(sLo, o);
                sHi = Vec3::Max(sHi, o + sz);
            }
        sceneBounds = {(sLo + sHi) * 0.5f, (sHi - sLo) * 0.5f};
    }
    stats.instancedObjects = static_cast<int>(opaque.size() + transparent.size());
    // Same drawing state next to each other: surfaces that only differ in colour and tiling
    // share a run (those travel per instance), the others group by material.
    auto group = [](const DrawItem& d) -> uintptr_t {
        // Interned key 3 becomes 4, while other materials use their address, which lies far above
        // such small numbers, so the two sorts of value do not mix.
        return d.info->batchable ? static_cast<uintptr_t>(d.info->key) + 1 : reinterpret_cast<uintptr_t>(d.material);
    };
    // Must order by everything drawRuns compares, or items that could share a draw would end up
    // apart and cost extra calls.
    auto batchOrder = [&](const DrawItem& a, const DrawItem& b) {
        if (group(a) != group(b)) return group(a) < group(b);
        if (a.gpu != b.gpu) return a.gpu < b.gpu;
        return a.receiveShadows < b.receiveShadows;
    };
    std::sort(opaque.begin(), opaque.end(), batchOrder);
    // Casters are drawn without any material, so the mesh alone decides which of them can share a
    // draw.
    std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) { return a.gpu < b.gpu; });

    // Instance 0 is the identity, read by every merged batch; then casters, opaque, transparent.
    std::vector<float> inst((1 + casters.size() + opaque.size() + transparent.size()) * INSTANCE_FLOATS);
    WriteInstance(&inst[0], Mat4::Identity(), Color::White(), {1, 1, 0, 0});
    size_t at = 1;
    for (auto* list : {&casters, &opaque, &transparent})
        for (auto& it : *list) {
            // Only batchable opaque items carry their own colour and tiling here. The others
            // receive them from SetMaterialUniforms, so their instance data stays neutral.
            bool perInstance = list == &opaque && it.info->batchable;
            WriteInstance(&inst[(at++) * INSTANCE_FLOATS], it.model, perInstance ? it.info->color : Color::White(),
                          perInstance ? it.info->st : Vec4{1, 1, 0, 0});
        }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Grows to the larger of the need and twice the old size: with 1000 bytes, a need of 1200
    // gives 2000 and a need of 2500 gives 2500. Allocating discards the old contents, which is
    // fine because the whole list is written right after.
    if (inst.size() * sizeof(float) > instanceCapacity) {
        instanceCapacity = std::max(inst.size() * sizeof(float), instanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(inst.size() * sizeof(float)), inst.data());
    // Where each list starts, in the order they were written above: 3 casters and 5 opaque items
    // give 1, 4 and 9. Reordering the lists after the write would pair meshes with the wrong
    // matrices.
    const size_t CASTERS_AT = 1, OPAQUE_AT = 1 + casters.size(), TRANSPARENT_AT = OPAQUE_AT + opaque.size();

    bool shadowPass = false;
    // Shadow draws count towards the overall totals as well as their own, so the shadow figures
    // are a part of the others and not an addition.
    auto count = [&](int triangles) {
        ++stats.drawCalls;
        stats.triangles += triangles;
        if (shadowPass) {
            ++stats.shadowDrawCalls;
            stats.shadowTriangles += triangles;
        }
    };
    // This draw call always starts at instance 0, so the attribute pointers are moved to the first
    // instance of the run instead.
    auto drawInstances = [&](GpuMesh* g, size_t first, size_t n) {
        glBindVertexArray(g->vao);
        BindInstanceAttributes(instanceVbo, first);
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(n));
        count(g->indexCount / 3 * static_cast<int>(n));
    };
    // Runs of equal keys in a sorted list become one instanced draw.
    // Surfaces: the lit or unlit program of the frame's lighting, by the material.
    auto surfaceFor = [&](const Material& m) { return Surface(m.shader == "Standard" ? SurfaceKind::MeshLit : SurfaceKind::MeshUnlit); };
    // Item k of the list must sit at instance firstInstance + k. A run over items 2 to 4 then
    // draws 3 instances from firstInstance + 2. Without materials only the mesh has to match, and
    // the caller's current program is used.
    auto drawRuns = [&](const std::vector<DrawItem>& list, size_t firstInstance, bool setMaterial) {
        size_t i = 0;
        while (i < list.size()) {
            size_t j = i + 1;
            while (j < list.size() && list[j].gpu == list[i].gpu &&
                   (!setMaterial || (group(list[j]) == group(list[i]) && list[j].receiveShadows == list[i].receiveShadows)))
                ++j;
            if (setMaterial) {
                GLProgram* p = list[i].info->batchable ? Surface(SurfaceKind::MeshLit) : surfaceFor(*list[i].material);
                if (!p) {
                    // A program that failed to build skips the whole run; i still has to move on,
                    // or the loop would never end.
                    i = j;
                    continue;
                }
                if (list[i].info->batchable) SetSurfaceUniforms(*p, batcher.keys()[static_cast<size_t>(list[i].info->key)]);
                else SetMaterialUniforms(*p, *list[i].material, false);
                glUniform1i(p->Loc("uReceiveShadows"), list[i].receiveShadows);
            }
            drawInstances(list[i].gpu, firstInstance + i, j - i);
            i = j;
        }
    };
    std::vector<StaticBatcher::Batch*> batches;
    if (batching) batches = batcher.Batches();
    // Distance to the nearest point of the box, per axis and zero inside it: for a box from 10 to
    // 20 on x, a camera at 4 is 6 away and one at 15 is 0 away.
    auto boxDistance = [&](const Bounds& bb) {
        Vec3 d = Vec3::Max(Vec3::Max(bb.min() - camPos, camPos - bb.max()), Vec3{});
        return d.Magnitude();
    };
    // Nearest first: what is hidden behind a near batch then fails the depth test before it is
    // shaded, which is most of the cost on a software renderer.
    std::sort(batches.begin(), batches.end(), [&](auto* a, auto* b) {
        Vec3 da = a->bounds.center - camPos, db = b->bounds.center - camPos;
        return da.SqrMagnitude() < db.SqrMagnitude();
    });
    // Level 0 is the near form and level 1 the far one. An empty level draws nothing and is left
    // out of the counts.
    auto drawBatch = [&](StaticBatcher::Batch& bt, int level) {
        const StaticBatcher::Level& lv = bt.level[level];
        if (lv.count == 0) return;
        glBindVertexArray(bt.vao);
        glDrawElements(GL_TRIANGLES, lv.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(lv.offset));
        ++stats.batches;
        count(lv.count / 3);
    };

    // Shadow pass.
    if (L.sunShadows) {
        shadowPass = true;
        // What stands still (merged batches, terrains) goes into a depth picture of its own that is
        // reused while neither it nor the shadow volume changes; each frame starts from a copy of
        // it and adds what moves. Idle, the shadow pass then costs a copy and the cars.
        StaticShadowKey key;
        // The key gathers what the stored depth picture was drawn from: volume, batch contents,
        // map size, drawing options and terrains. Anything new that changes how static casters are
        // drawn has to be added here, or an old picture would be reused.
        std::memcpy(key.matrix, shadowMatrix.Data(), sizeof key.matrix);
        key.eye = camPos;
        key.batches = batching ? batcher.contentVersion() : 0;
        key.size = shadowSize;
        // One bit per option, so batching and levels without culling give 5; switching any of them
        // changes the key.
        key.path = (batching ? 1 : 0) | (cull ? 2 : 0) | (useLods ? 4 : 0);
        for (Terrain* t : Terrain::activeTerrains(*world)) {
            if (!t->enabled() || !t->data()) continue;
            Vec3 o = t->transform().position();
            uint64_t bits[5] = {reinterpret_cast<uintptr_t>(t->data()), t->data()->heightsVersion(), t->data()->sizeVersion(), 0, 0};
            // Packs x and y into the fourth word and z into half of the fifth. The unused half
            // stays zero from the initialiser, so equal positions give equal bits.
            std::memcpy(&bits[3], &o.x, sizeof(float) * 2);
            std::memcpy(&bits[4], &o.z, sizeof(float));
            // Multiplying after each xor makes the result depend on the order of the values as
            // well as on the values themselves.
            for (uint64_t v : bits) key.terrains = (key.terrains ^ v) * 1099511628211ull;
        }
        // The offset pushes stored depths away from the sun, so that lit surfaces do not shadow
        // themselves through rounding. With face culling off, open or thin meshes cast from either
        // side.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glDisable(GL_CULL_FACE);
        shadowProg.Use();
        glUniformMatrix4fv(shadowProg.Loc("uViewProj"), 1, GL_FALSE, shadowMatrix.Data());
        glUniform1i(shadowProg.Loc("uTerrain"), 0);
        stats.staticShadowReused = staticShadowValid && key == staticShadowKey;
        if (!stats.staticShadowReused) {
            EnsureStaticShadow();
            glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
            glViewport(0, 0, shadowSize, shadowSize);
            glClear(GL_DEPTH_BUFFER_BIT);
            for (StaticBatcher::Batch* bt : batches) {
                // Caster batches are drawn only here and the rest only in the opaque pass, so the
                // two sets never mix.
                if (!bt->caster) continue;
                if (cull && !BoxVisible(shadowPlanes, bt->bounds)) continue;
                drawBatch(*bt, useLods ? 1 : 0);
            }
            // The casters are drawn further down without choosing a program, so shadowProg has to
            // be the current one again, with uTerrain at 0, when this call returns.
            DrawTerrains(*cam, shadowMatrix, L, true, stats);
            staticShadowKey = key;
            staticShadowValid = true;
        }
        // The copy overwrites the whole shadow map, which is why it needs no clear of its own.
        // Depth can only be copied with nearest filtering.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadowFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
        glBlitFramebuffer(0, 0, shadowSize, shadowSize, 0, 0, shadowSize, shadowSize, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowSize, shadowSize);
        drawRuns(casters, CASTERS_AT, false);
        // Offset, culling, target and viewport go back to what the colour passes expect, and
        // shadowPass is cleared so that count stops adding to the shadow figures.
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, sceneW, sceneH);
        shadowPass = false;
    }
    // Matches the unit set for uShadowMap. Unit 0 is made active again for the texture binds that
    // follow.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0);

    // Opaque: meshes before the terrain, so that the ground they cover is never shaded.
    frame.cam = cam;
    frame.viewProj = viewProj;
    frame.shadowMatrix = shadowMatrix;
    frame.lights = &L;
    frame.shadowTaps = L.sunShadows ? ShadowTaps() : 0;
    frame.localLights = L.count > 0;
    // Values no batch can have, so the first one sets both uniforms. Batches come by distance and
    // not by key, so only neighbours that happen to match save the calls.
    int boundKey = -2, boundReceive = -1;
    if (GLProgram* lit = Surface(SurfaceKind::MeshLit))
        for (StaticBatcher::Batch* bt : batches) {
            if (bt->caster) continue;
            if (cull && !BoxVisible(planes, bt->bounds)) continue;
            if (bt->key != boundKey) {
                SetSurfaceUniforms(*lit, batcher.keys()[static_cast<size_t>(bt->key)]);
                boundKey = bt->key;
                boundReceive = -1;
            }
            if (boundReceive != static_cast<int>(bt->receiveShadows)) {
                glUniform1i(lit->Loc("uReceiveShadows"), bt->receiveShadows);
                boundReceive = bt->receiveShadows;
            }
            // Measured to the box and not to its centre, so a large batch around the camera counts
            // as 0 away and keeps its near level.
            drawBatch(*bt, useLods && boxDistance(bt->bounds) > FAR_LEVEL ? 1 : 0);
        }
    drawRuns(opaque, OPAQUE_AT, true);
    DrawTerrains(*cam, viewProj, L, false, stats);

    // Sky.
    if (cam->clearFlags == CameraClearFlags::Skybox) {
        // After the opaque things, so that only the pixels they left uncovered are shaded.
        glDisable(GL_CULL_FACE);
        // The sky is still tested against depth but leaves none of its own, so the transparent
        // things drawn later are hidden by opaque surfaces only.
        glDepthMask(GL_FALSE);
        skyProg.Use();
        // The inverse leads from a position on screen back into the world, which gives the
        // direction a sky pixel looks in.
        Mat4 inv = viewProj.Inverse();
        glUniformMatrix4fv(skyProg.Loc("uInvViewProj"), 1, GL_FALSE, inv.Data());
        glUniform3f(skyProg.Loc("uTop"), cam->skyTopColor.r, cam->skyTopColor.g, cam->skyTopColor.b);
        glUniform3f(skyProg.Loc("uHorizon"), cam->skyHorizonColor.r, cam->skyHorizonColor.g, cam->skyHorizonColor.b);
        glUniform3f(skyProg.Loc("uGround"), cam->groundColor.r, cam->groundColor.g, cam->groundColor.b);
        glUniform3f(skyProg.Loc("uSunDir"), L.sunDir.x, L.sunDir.y, L.sunDir.z);
        glUniform3f(skyProg.Loc("uSunColor"), L.sunColor.r, L.sunColor.g, L.sunColor.b);
        glUniform1i(skyProg.Loc("uHasSun"), L.hasSun);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        count(1);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    }


    // Transparent: meshes, lines and particles together, farthest first.
    std::vector<float> verts;
    std::vector<WorldDraw> worldDraws;
    for (LineRenderer* lr : world->FindObjectsOfType<LineRenderer>()) {
        // With fewer than two points there is no segment; this also keeps n - 1 above zero and
        // pts.front() valid below.
        if (!lr->enabled() || lr->positionCount() < 2) continue;
        Mat4 m = lr->useWorldSpace ? Mat4::Identity() : lr->transform().localToWorldMatrix();
        std::vector<Vec3> pts;
        for (const Vec3& p : lr->positions) pts.push_back(m.MultiplyPoint3x4(p));
        // Closes the line by repeating its first point: 4 points become 5 and give 4 segments.
        if (lr->loop) pts.push_back(pts.front());
        size_t n = pts.size();
        std::vector<float> len(n, 0);
        for (size_t i = 1; i < n; ++i) len[i] = len[i - 1] + Vec3::Distance(pts[i], pts[i - 1]);
        float total = len[n - 1];
        float avgWidth = std::max((lr->startWidth + lr->endWidth) * 0.5f * lr->widthMultiplier, 1e-4f);
        WorldDraw d;
        d.first = static_cast<GLint>(verts.size() / WORLD_FLOATS);
        std::vector<Vec3> left(n), right(n);
        std::vector<float> us(n);
        std::vector<Color> cols(n);
        for (size_t i = 0; i < n; ++i) {
            // Inner points take the direction from the previous to the next one, so both segments
            // share the same edge there and no gap opens at a bend. The end points use their only
            // neighbour.
            Vec3 tangent = (pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0]).Normalized();
            Vec3 toCam = cam->orthographic ? -camFwd : (camPos - pts[i]).Normalized();
            Vec3 side = Vec3::Cross(tangent, toCam).Normalized();
            // A unit vector has a squared length of 1, so less than 0.5 means no sideways
            // direction came out, as when the line points straight at the camera.
            if (side.SqrMagnitude() < 0.5f) side = camRight;
            // The share of the length covered so far. If all points coincide the index is used,
            // which avoids dividing by zero.
            float f = total > 1e-6f ? len[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
            float w = Mathf::LerpUnclamped(lr->startWidth, lr->endWidth, f) * lr->widthMultiplier * 0.5f;
            left[i] = pts[i] - side * w;
            right[i] = pts[i] + side * w;
            us[i] = lr->textureMode == LineTextureMode::Stretch ? f : len[i] / avgWidth;
            cols[i] = Color::Lerp(lr->startColor, lr->endColor, f);
        }
        // Two triangles per segment, so n points give (n - 1) * 6 vertices. Their winding does not
        // matter, as face culling is off when they are drawn.
        for (size_t i = 0; i + 1 < n; ++i) {
            PushVertex(verts, left[i], us[i], 0, cols[i]);
            PushVertex(verts, right[i], us[i], 1, cols[i]);
            PushVertex(verts, left[i + 1], us[i + 1], 0, cols[i + 1]);
            PushVertex(verts, right[i], us[i], 1, cols[i]);
            PushVertex(verts, right[i + 1], us[i + 1], 1, cols[i + 1]);
            PushVertex(verts, left[i + 1], us[i + 1], 0, cols[i + 1]);
        }
        d.count = static_cast<GLsizei>(verts.size() / WORLD_FLOATS) - d.first;
        d.material = lr->sharedMaterial() ? lr->sharedMaterial().get() : defaultLine.get();
        d.distance = Vec3::Distance(lr->bounds().center, camPos);
        worldDraws.push_back(d);
    }
    for (ParticleSystem* ps : world->FindObjectsOfType<ParticleSystem>()) {
        if (!ps->enabled() || ps->particleCount() == 0) continue;
        WorldDraw d;
        d.isParticles = true;
        d.first = static_cast<GLint>(verts.size() / WORLD_FLOATS);
        std::vector<const ParticleSystem::Particle*> order;
        for (const auto& p : ps->particles()) order.push_back(&p);
        Material* mat = ps->sharedMaterial() ? ps->sharedMaterial().get() : defaultParticles.get();
        // Only alpha blending depends on the order within the system; additive light sums to the
        // same result either way, so the sort is spared.
        if (BlendOf(*mat) == 1)
            std::sort(order.begin(), order.end(), [&](auto* a, auto* b) {
                return Vec3::Dot(ps->ParticleWorldPosition(*a) - camPos, camFwd) > Vec3::Dot(ps->ParticleWorldPosition(*b) - camPos, camFwd);
            });
        for (const auto* p : order) {
            Vec3 c = ps->ParticleWorldPosition(*p);
            float half = ps->ParticleSize(*p) * 0.5f;
            Color col = ps->ParticleColor(*p);
            Vec3 r, u;
            // The corners are built in world space, so a velocity kept in the system's own space
            // has to be turned first.
            Vec3 vel = ps->simulationSpace == SimulationSpace::World ? p->velocity : ps->transform().TransformDirection(p->velocity);
            float speed = vel.Magnitude();
            if (ps->stretch > 0 && speed > 1e-4f) {
                Vec3 axis = vel / speed;
                Vec3 toCam = cam->orthographic ? -camFwd : (camPos - c).Normalized();
                r = Vec3::Cross(axis, toCam).Normalized() * half;
                // Lengthens the quad along its path with speed: a half size of 0.1, speed 5 and
                // stretch 0.2 give 0.1 + 0.5 = 0.6 to each side of the centre.
                u = axis * (half + speed * ps->stretch * 0.5f);
            } else {
                // Turns the camera's own axes by the particle's angle, so the quad keeps facing
                // the view: at 90 degrees r points up and u points left.
                float a = p->rotation * DEG2RAD, cs = std::cos(a), sn = std::sin(a);
                r = (camRight * cs + camUp * sn) * half;
                u = (camUp * cs - camRight * sn) * half;
            }
            Vec3 q0 = c - r - u, q1 = c + r - u, q2 = c + r + u, q3 = c - r + u;
            PushVertex(verts, q0, 0, 0, col);
            PushVertex(verts, q1, 1, 0, col);
            PushVertex(verts, q2, 1, 1, col);
            PushVertex(verts, q0, 0, 0, col);
            PushVertex(verts, q2, 1, 1, col);
            PushVertex(verts, q3, 0, 1, col);
        }
        d.count = static_cast<GLsizei>(verts.size() / WORLD_FLOATS) - d.first;
        d.material = mat;
        // The whole system takes one place in the order by the distance of its transform, so its
        // particles are not mixed with those of another system.
        d.distance = Vec3::Distance(ps->transform().position(), camPos);
        worldDraws.push_back(d);
    }
    if (!verts.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, worldVbo);
        if (verts.size() * sizeof(float) > worldCapacity) {
            worldCapacity = std::max(verts.size() * sizeof(float), worldCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(worldCapacity), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data());
    }
    // One entry for either kind, so that both sort together; isMesh tells whether index refers to
    // transparent or to worldDraws.
    struct Later {
        float distance;
        bool isMesh;
        size_t index;
    };
    std::vector<Later> later;
    for (size_t i = 0; i < transparent.size(); ++i) later.push_back({transparent[i].distance, true, i});
    for (size_t i = 0; i < worldDraws.size(); ++i) later.push_back({worldDraws[i].distance, false, i});
    // Stable, so things at equal distance keep the order meshes, lines, particles and do not swap
    // from frame to frame.
    std::stable_sort(later.begin(), later.end(), [](const Later& a, const Later& b) { return a.distance > b.distance; });
    if (!later.empty()) {
        glEnable(GL_BLEND);
        // Blended surfaces must not hide one another through depth, but the test stays on, so
        // opaque ones in front still cover them.
        glDepthMask(GL_FALSE);
        for (const Later& l : later) {
            Material* mat = l.isMesh ? transparent[l.index].material : worldDraws[l.index].material;
            // Additive keeps the full background and adds to it. Everything else here uses normal
            // alpha, including an opaque material put on a line or particle system.
            if (BlendOf(*mat) == 2) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (l.isMesh) {
                GLProgram* p = surfaceFor(*mat);
                if (!p) continue;
                // Meshes and world quads alternate in this list, so each item sets the culling it
                // needs instead of relying on the one before.
                glEnable(GL_CULL_FACE);
                SetMaterialUniforms(*p, *mat, false);
                glUniform1i(p->Loc("uReceiveShadows"), transparent[l.index].receiveShadows);
                // One instance per draw, since merging would break the order. Only the later list
                // was sorted; transparent itself is untouched, so its index still matches the
                // instance data.
                drawInstances(transparent[l.index].gpu, TRANSPARENT_AT + l.index, 1);
            } else {
                const WorldDraw& d = worldDraws[l.index];
                if (d.count == 0) continue;
                GLProgram* p = Surface(SurfaceKind::World);
                if (!p) continue;
                glDisable(GL_CULL_FACE);
                SetMaterialUniforms(*p, *mat, d.isParticles);
                glUniform1i(p->Loc("uReceiveShadows"), 0);
                glBindVertexArray(worldVao);
                glDrawArrays(GL_TRIANGLES, d.first, d.count);
                count(d.count / 3);
            }
        }
        // Later drawing and the next frame's depth clear need depth writes on again.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    }
    // Unbound so that an index buffer bound afterwards does not attach itself to the last vertex
    // array used here.
    glBindVertexArray(0);
    stats.meshBytesUploaded = vertexBytesUploaded;
    resolve();
}

}  // namespace ct
