// Terrains: the height map becomes a grid of vertices, the alpha map two RGBA textures of layer
// weights (layers 0-3 and 4-7). After a write only the changed window is rebuilt and sent: the
// vertex rows of the window (one row more around it, whose normals change too) and the texels of
// the alpha window, so the cost follows the window, not the map.
#include <cstring>

#include "GLBackend.h"

namespace ct {

namespace {

constexpr int TERRAIN_FLOATS = 6;  // local position, normal

void BuildVertex(const TerrainData& d, int col, int row, float* out) {
    int R = d.heightmapResolution();
    Vec3 size = d.size();
    float dx = size.x / static_cast<float>(R - 1), dz = size.z / static_cast<float>(R - 1);
    const std::vector<float>& h = d.heights();
    auto H = [&](int c, int r) {
        c = Mathf::Clamp(c, 0, R - 1);
        r = Mathf::Clamp(r, 0, R - 1);
        return h[static_cast<size_t>(r) * R + c] * size.y;
    };
    float y = H(col, row);
    float sx = (H(col + 1, row) - H(col - 1, row)) / (2 * dx);
    float sz = (H(col, row + 1) - H(col, row - 1)) / (2 * dz);
    Vec3 n = Vec3{-sx, 1, -sz}.Normalized();
    out[0] = col * dx;
    out[1] = y;
    out[2] = row * dz;
    out[3] = n.x;
    out[4] = n.y;
    out[5] = n.z;
}

uint8_t Weight(float w) { return static_cast<uint8_t>(Mathf::Clamp01(w) * 255.0f + 0.5f); }

// Texels of the window (x, y, w, h) of splat texture k, from the alpha map.
void SplatWindow(const TerrainData& d, int k, int x, int y, int w, int h, std::vector<uint8_t>& out) {
    int AW = d.alphamapWidth(), L = d.alphamapLayers();
    const std::vector<float>& a = d.alphamaps();
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            size_t src = (static_cast<size_t>(y + r) * AW + (x + c)) * L;
            uint8_t* dst = &out[(static_cast<size_t>(r) * w + c) * 4];
            for (int i = 0; i < 4; ++i) {
                int layer = k * 4 + i;
                if (layer < L) dst[i] = Weight(a[src + layer]);
            }
        }
}

}  // namespace

GpuTerrain* RenderService::Backend::PrepareTerrain(const std::shared_ptr<TerrainData>& dp) {
    if (!dp || dp->heightmapResolution() < 2) return nullptr;
    TerrainData& d = *dp;
    GpuTerrain& g = terrains[dp.get()];
    g.usedThisFrame = true;
    int R = d.heightmapResolution();
    bool same = !g.ref.expired() && g.ref.lock() == dp && g.sizeVersion == d.sizeVersion() && g.resolution == R &&
                g.alphaW == d.alphamapWidth() && g.alphaH == d.alphamapHeight() && g.alphaLayers == d.alphamapLayers();
    if (g.frame != frameIndex) {
        g.frame = frameIndex;
        g.lastVerticesUploaded = 0;
        g.lastTexelsUploaded = 0;
    }
    if (!same) {
        // Whole upload: a new terrain, or its size or resolutions changed.
        d.ConsumeDirtyHeights();
        d.ConsumeDirtyAlphamaps();
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glGenTextures(2, g.splat);
        }
        g.ref = dp;
        g.sizeVersion = d.sizeVersion();
        g.resolution = R;
        g.alphaW = d.alphamapWidth();
        g.alphaH = d.alphamapHeight();
        g.alphaLayers = d.alphamapLayers();
        std::vector<float> v(static_cast<size_t>(R) * R * TERRAIN_FLOATS);
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < R; ++c) BuildVertex(d, c, r, &v[(static_cast<size_t>(r) * R + c) * TERRAIN_FLOATS]);
        std::vector<uint32_t> idx;
        idx.reserve(static_cast<size_t>(R - 1) * (R - 1) * 6);
        for (int r = 0; r + 1 < R; ++r)
            for (int c = 0; c + 1 < R; ++c) {
                uint32_t a = static_cast<uint32_t>(r * R + c), b = a + 1, cc = a + static_cast<uint32_t>(R), dd = cc + 1;
                // Clockwise seen from above, the engine's front-face winding.
                idx.insert(idx.end(), {a, cc, b, b, cc, dd});
            }
        g.indexCount = static_cast<GLsizei>(idx.size());
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, TERRAIN_FLOATS * sizeof(float), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, TERRAIN_FLOATS * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
        g.lastVerticesUploaded = R * R;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int k = 0; k < 2; ++k) {
            SplatWindow(d, k, 0, 0, g.alphaW, g.alphaH, g.splatScratch);
            glBindTexture(GL_TEXTURE_2D, g.splat[k]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.alphaW, g.alphaH, 0, GL_RGBA, GL_UNSIGNED_BYTE, g.splatScratch.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        g.lastTexelsUploaded = g.alphaW * g.alphaH;
        return &g;
    }
    TerrainRect hr = d.ConsumeDirtyHeights();
    if (!hr.empty()) {
        int c0 = std::max(0, hr.x - 1), c1 = std::min(R - 1, hr.x + hr.width);
        int r0 = std::max(0, hr.y - 1), r1 = std::min(R - 1, hr.y + hr.height);
        int count = c1 - c0 + 1;
        g.scratch.resize(static_cast<size_t>(count) * TERRAIN_FLOATS);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) BuildVertex(d, c, r, &g.scratch[static_cast<size_t>(c - c0) * TERRAIN_FLOATS]);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((static_cast<size_t>(r) * R + c0) * TERRAIN_FLOATS * sizeof(float)),
                            static_cast<GLsizeiptr>(g.scratch.size() * sizeof(float)), g.scratch.data());
        }
        g.lastVerticesUploaded = count * (r1 - r0 + 1);
    }
    TerrainRect ar = d.ConsumeDirtyAlphamaps();
    if (!ar.empty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int layersTex = d.alphamapLayers() > 4 ? 2 : 1;
        for (int k = 0; k < layersTex; ++k) {
            SplatWindow(d, k, ar.x, ar.y, ar.width, ar.height, g.splatScratch);
            glBindTexture(GL_TEXTURE_2D, g.splat[k]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, ar.x, ar.y, ar.width, ar.height, GL_RGBA, GL_UNSIGNED_BYTE, g.splatScratch.data());
        }
        g.lastTexelsUploaded = ar.width * ar.height;
    }
    return &g;
}

void RenderService::Backend::DrawTerrains(Camera& cam, const Mat4& viewProj, const Mat4& shadowMatrix, const FrameLights& L,
                                          bool shadowPass, RenderStats& stats) {
    for (Terrain* t : Terrain::activeTerrains(*world)) {
        if (!t->enabled() || !t->data()) continue;
        GpuTerrain* g = PrepareTerrain(t->terrainData);
        if (!g) continue;
        Vec3 o = t->transform().position();
        if (shadowPass) {
            glUniform1i(shadowProg.Loc("uTerrain"), 1);
            glUniform3f(shadowProg.Loc("uTerrainOrigin"), o.x, o.y, o.z);
            glBindVertexArray(g->vao);
            glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
            glUniform1i(shadowProg.Loc("uTerrain"), 0);
            ++stats.drawCalls;
            continue;
        }
        const TerrainData& d = *t->data();
        GLProgram& terrainProg = d.alphamapLayers() > 4 ? terrain8Prog : terrain4Prog;
        SetFrameUniforms(terrainProg, cam, viewProj, shadowMatrix, L);
        Vec3 size = d.size();
        glUniform3f(terrainProg.Loc("uTerrainOrigin"), o.x, o.y, o.z);
        glUniform3f(terrainProg.Loc("uTerrainSize"), size.x, size.y, size.z);
        for (int k = 0; k < 2; ++k) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE3 + k));
            glBindTexture(GL_TEXTURE_2D, g->splat[k]);
        }
        glUniform1i(terrainProg.Loc("uSplat0"), 3);
        glUniform1i(terrainProg.Loc("uSplat1"), 4);
        int count = d.alphamapLayers() > 4 ? 8 : 4;
        float colors[8][4] = {}, st[8][4] = {};
        for (int i = 0; i < count; ++i) {
            Color c{0.5f, 0.5f, 0.5f, 1};
            std::shared_ptr<Texture2D> tex = white;
            Vec2 tile{10, 10}, off{0, 0};
            if (i < static_cast<int>(d.layers.size())) {
                const TerrainLayer& layer = d.layers[static_cast<size_t>(i)];
                c = layer.color;
                tile = layer.tileSize;
                off = layer.tileOffset;
                if (!layer.texture.empty()) {
                    auto it = layerTextures.find(layer.texture);
                    if (it == layerTextures.end()) {
                        std::shared_ptr<Texture2D> loaded;
                        try {
                            loaded = world->assets.Load<Texture2D>(layer.texture);
                            loaded->filterMode = FilterMode::Trilinear;
                        } catch (const std::exception& e) {
                            world->log.Warning(std::string("Terrain layer texture not loaded: ") + e.what());
                        }
                        it = layerTextures.emplace(layer.texture, loaded).first;
                    }
                    if (it->second) tex = it->second;
                }
            }
            float tx = std::fabs(tile.x) > 1e-4f ? tile.x : 1, tz = std::fabs(tile.y) > 1e-4f ? tile.y : 1;
            float cv[4] = {c.r, c.g, c.b, c.a}, sv[4] = {1 / tx, 1 / tz, off.x / tx, off.y / tz};
            std::memcpy(colors[i], cv, sizeof cv);
            std::memcpy(st[i], sv, sizeof sv);
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE5 + i));
            glBindTexture(GL_TEXTURE_2D, Upload(tex));
            std::string name = "uLayer" + std::to_string(i);
            glUniform1i(terrainProg.Loc(name.c_str()), 5 + i);
        }
        glActiveTexture(GL_TEXTURE0);
        glUniform4fv(terrainProg.Loc("uLayerColor"), count, &colors[0][0]);
        glUniform4fv(terrainProg.Loc("uLayerST"), count, &st[0][0]);
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += g->indexCount / 3;
    }
    glBindVertexArray(0);
}

}  // namespace ct
