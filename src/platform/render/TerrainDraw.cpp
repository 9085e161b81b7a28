// Terrains: the height map becomes a grid of vertices, the alpha map two RGBA textures of layer
// weights (layers 0-3 and 4-7). After a write only the changed window is rebuilt and sent: the
// vertex rows of the window (one row more around it, whose normals change too) and the texels of
// the alpha window, so the cost follows the window, not the map.
#include <cstring>

#include "Frustum.h"
#include "GLBackend.h"

namespace ct {

namespace {

// Turns each active terrain's height and weight maps into GL buffers and textures and draws them,
// in the surface pass or the shadow pass. DrawTerrains drives the work: PrepareTerrain brings the
// GPU copy up to date, then ChooseTerrainLods, when levels or culling are on, picks a vertex step
// per chunk and writes a matching index list. That order matters, because PrepareTerrain sets the
// resolution and vertex buffer and marks chunk data stale for the later step. Both passes index
// the same full-resolution vertex buffer, so a change of detail rewrites indices and leaves the
// vertices alone.
constexpr int TERRAIN_FLOATS = 6;  // local position, normal

// Writes one vertex in terrain-local metres; the slope on each axis is the height difference of
// the two neighbours over two cells. With neighbours at 10 m and 30 m and dx = 2, sx = 20 / 4 = 5,
// so the normal before scaling has x = -5 and y = 1. The resolution must be at least 2, or the
// cell size divides by zero; PrepareTerrain checks that.
void BuildVertex(const TerrainData& d, int col, int row, float* out) {
    int R = d.heightmapResolution();
    Vec3 size = d.size();
    float dx = size.x / static_cast<float>(R - 1), dz = size.z / static_cast<float>(R - 1);
    const std::vector<float>& h = d.heights();
    // Clamping keeps the neighbour lookups of border vertices inside the height array.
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
    // The zero fill matters: channels whose layer does not exist are skipped below and must read
    // as no weight. With 3 layers, the fourth channel of texture 0 and the whole of texture 1 stay
    // zero.
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Weights are stored texel by texel with the layers side by side. With AW = 4 and L =
            // 3, texel (1, 2) starts at (2 * 4 + 1) * 3 = 27.
            size_t src = (static_cast<size_t>(y + r) * AW + (x + c)) * L;
            uint8_t* dst = &out[(static_cast<size_t>(r) * w + c) * 4];
            for (int i = 0; i < 4; ++i) {
                int layer = k * 4 + i;
                if (layer < L) dst[i] = Weight(a[src + layer]);
            }
        }
}

}  // namespace

// Returns the up-to-date GPU record, or null when there is no data or the grid has no quad. A
// record that no longer matches the data is filled anew; otherwise just the changed windows are
// sent, which may be nothing.
GpuTerrain* RenderService::Backend::PrepareTerrain(const std::shared_ptr<TerrainData>& dp) {
    if (!dp || dp->heightmapResolution() < 2) return nullptr;
    TerrainData& d = *dp;
    GpuTerrain& g = terrains[dp.get()];
    g.usedThisFrame = true;
    int R = d.heightmapResolution();
    // Records are keyed by address, and a new TerrainData can land where a destroyed one stood, so
    // the weak reference has to confirm that it is still the same object. A changed resolution or
    // layer count also invalidates the buffer layout or the splat contents.
    bool same = !g.ref.expired() && g.ref.lock() == dp && g.sizeVersion == d.sizeVersion() && g.resolution == R &&
                g.alphaW == d.alphamapWidth() && g.alphaH == d.alphamapHeight() && g.alphaLayers == d.alphamapLayers();
    // The upload counters restart on the first use in a frame, so a second pass in the same frame
    // does not wipe what the first one recorded.
    if (g.frame != frameIndex) {
        g.frame = frameIndex;
        g.lastVerticesUploaded = 0;
        g.lastTexelsUploaded = 0;
    }
    if (!same) {
        // Whole upload: a new terrain, or its size or resolutions changed.
        d.ConsumeDirtyHeights();
        // The returned windows are dropped, since the complete maps are sent below.
        d.ConsumeDirtyAlphamaps();
        // A record that already has GL objects keeps their names; the glBufferData and
        // glTexImage2D calls below replace the storage at the new size.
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
                // The corners of a quad: a and b on this row, cc and dd on the next. With R = 3,
                // the quad at c = 1, r = 0 has 1, 2, 4, 5 and gives the triangles 1-4-2 and 2-4-5.
                uint32_t a = static_cast<uint32_t>(r * R + c), b = a + 1, cc = a + static_cast<uint32_t>(R), dd = cc + 1;
                // Clockwise seen from above, the engine's front-face winding.
                idx.insert(idx.end(), {a, cc, b, b, cc, dd});
            }
        g.indexCount = static_cast<GLsizei>(idx.size());
        // The vertex array must be bound before the index buffer, because the index buffer binding
        // is recorded in it.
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
        // Both textures are created even with four layers or fewer; the second is then all zero,
        // and DrawTerrains can bind the pair without a special case.
        for (int k = 0; k < 2; ++k) {
            SplatWindow(d, k, 0, 0, g.alphaW, g.alphaH, g.splatScratch);
            glBindTexture(GL_TEXTURE_2D, g.splat[k]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.alphaW, g.alphaH, 0, GL_RGBA, GL_UNSIGNED_BYTE, g.splatScratch.data());
            // No mipmaps are made, so the default minifying filter would leave the texture
            // incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        g.lastTexelsUploaded = g.alphaW * g.alphaH;
        g.chunks = 0;  // the chunks are cut again for the new grid
        // An empty list never equals a computed one, so both passes must rebuild their indices.
        // Comparing steps alone would miss some changes: grids of 33 and of 17 vertices a side are
        // both one chunk and can have equal steps, yet need different indices.
        g.view.steps.clear();
        g.shadow.steps.clear();
        return &g;
    }
    TerrainRect hr = d.ConsumeDirtyHeights();
    if (!hr.empty()) {
        // The window grows by one vertex on each side, within the grid, because a normal reads its
        // neighbours' heights. A change at x = 5 with width 3 covers columns 5 to 7 and rebuilds 4
        // to 8.
        int c0 = std::max(0, hr.x - 1), c1 = std::min(R - 1, hr.x + hr.width);
        int r0 = std::max(0, hr.y - 1), r1 = std::min(R - 1, hr.y + hr.height);
        int count = c1 - c0 + 1;
        // Scratch holds a single row: rows of a window are not adjacent in the vertex buffer, so
        // each is sent on its own.
        g.scratch.resize(static_cast<size_t>(count) * TERRAIN_FLOATS);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) BuildVertex(d, c, r, &g.scratch[static_cast<size_t>(c - c0) * TERRAIN_FLOATS]);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((static_cast<size_t>(r) * R + c0) * TERRAIN_FLOATS * sizeof(float)),
                            static_cast<GLsizeiptr>(g.scratch.size() * sizeof(float)), g.scratch.data());
        }
        g.lastVerticesUploaded = count * (r1 - r0 + 1);
        // Chunk height ranges are now stale and are measured again by the next ChooseTerrainLods.
        // The full index list needs no change, as it does not depend on heights.
        g.chunkHeightsDirty = true;
    }
    TerrainRect ar = d.ConsumeDirtyAlphamaps();
    if (!ar.empty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // With four layers or fewer the second texture keeps the zeros of the whole upload; a
        // change in the layer count goes through that path again.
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

// Needs the GL context that owns the objects. The per-pass choices are created on demand, hence
// the checks. The main names are not reset, so the record must be dropped afterwards:
// PrepareTerrain takes a non-zero vao as ready to use.
void RenderService::Backend::ReleaseTerrain(GpuTerrain& t) {
    glDeleteVertexArrays(1, &t.vao);
    glDeleteBuffers(1, &t.vbo);
    glDeleteBuffers(1, &t.ibo);
    glDeleteTextures(2, t.splat);
    for (GpuTerrain::Choice* c : {&t.view, &t.shadow}) {
        if (c->vao) glDeleteVertexArrays(1, &c->vao);
        if (c->ibo) glDeleteBuffers(1, &c->ibo);
        c->vao = c->ibo = 0;
    }
}

namespace {

// The triangles of one chunk drawn with every `step`-th vertex. Along an edge whose neighbour is
// coarser, the edge's vertices are moved down onto the neighbour's (triangles that collapse are
// dropped), so both sides share the same edge and no crack opens between them.
void ChunkTriangles(int R, int c0, int r0, int c1, int r1, int step, const int edgeStep[4], std::vector<uint32_t>& out) {
    // Maps a grid position to its vertex index, rounding positions on a coarser neighbour's edge
    // down to that neighbour's step. With r0 = 32, step 1 and a left neighbour at step 4, row 38
    // becomes 32 + 6 / 4 * 4 = 36. Only the finer side moves, since equal or smaller neighbour
    // steps leave the position alone.
    auto vertex = [&](int c, int r) {
        // Edges: 0 left (c == c0), 1 right, 2 bottom (r == r0), 3 top.
        if (c == c0 && edgeStep[0] > step) r = r0 + (r - r0) / edgeStep[0] * edgeStep[0];
        else if (c == c1 && edgeStep[1] > step) r = r0 + (r - r0) / edgeStep[1] * edgeStep[1];
        // A separate test, not an else, so that a corner vertex is checked against both edges it
        // lies on.
        if (r == r0 && edgeStep[2] > step) c = c0 + (c - c0) / edgeStep[2] * edgeStep[2];
        else if (r == r1 && edgeStep[3] > step) c = c0 + (c - c0) / edgeStep[3] * edgeStep[3];
        return static_cast<uint32_t>(r * R + c);
    };
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (a == b || b == c || a == c) return;
        out.insert(out.end(), {a, b, c});
    };
    for (int r = r0; r < r1; r += step) {
        // The last cell is cut at the chunk's end when the span is not a multiple of the step: a
        // span of 5 at step 4 gives cells 0-4 and 4-5.
        int rn = std::min(r + step, r1);
        for (int c = c0; c < c1; c += step) {
            int cn = std::min(c + step, c1);
            uint32_t a = vertex(c, r), b = vertex(cn, r), cc = vertex(c, rn), dd = vertex(cn, rn);
            // Clockwise seen from above, the engine's front-face winding.
            tri(a, cc, b);
            tri(b, cc, dd);
        }
    }
}

}  // namespace

// Gives each chunk a level, or -1 when culled, and returns the number of indices to draw, 0 when
// nothing is visible. The index list is rebuilt only when the levels differ from those last used
// by the same pass.
GLsizei RenderService::Backend::ChooseTerrainLods(GpuTerrain& g, const TerrainData& d, Vec3 origin, const Mat4& viewProj, Vec3 eye,
                                                  bool shadowPass) {
    int R = g.resolution, Q = R - 1;
    if (g.chunks == 0) {
        // The last chunk of a row may be narrower: R = 100 gives Q = 99, four chunks of 32, 32, 32
        // and 3 quads.
        g.chunkQuads = std::min(32, Q);
        g.chunks = (Q + g.chunkQuads - 1) / g.chunkQuads;
        g.chunkMinY.assign(static_cast<size_t>(g.chunks) * g.chunks, 0);
        g.chunkMaxY.assign(static_cast<size_t>(g.chunks) * g.chunks, 0);
        g.chunkHeightsDirty = true;
    }
    const int N = g.chunks, C = g.chunkQuads;
    Vec3 size = d.size();
    float dx = size.x / static_cast<float>(Q), dz = size.z / static_cast<float>(Q);
    if (g.chunkHeightsDirty) {
        const std::vector<float>& h = d.heights();
        for (int cz = 0; cz < N; ++cz)
            for (int cx = 0; cx < N; ++cx) {
                float lo = 1e30f, hi = -1e30f;
                // The upper bound is inclusive because neighbouring chunks share their border
                // vertices, and the box of each must contain them.
                for (int r = cz * C; r <= std::min((cz + 1) * C, Q); ++r)
                    for (int c = cx * C; c <= std::min((cx + 1) * C, Q); ++c) {
                        float y = h[static_cast<size_t>(r) * R + c] * size.y;
                        lo = std::min(lo, y);
                        hi = std::max(hi, y);
                    }
                g.chunkMinY[static_cast<size_t>(cz) * N + cx] = lo;
                g.chunkMaxY[static_cast<size_t>(cz) * N + cx] = hi;
            }
        g.chunkHeightsDirty = false;
    }
    Plane planes[6];
    FrustumPlanes(viewProj, planes);
    // The largest level is 3, and less for small chunks so that a step never exceeds the chunk: C
    // = 32 gives 3, C = 4 gives 2, C = 1 gives 0.
    int maxLevel = 0;
    while ((2 << maxLevel) <= C && maxLevel < 3) ++maxLevel;
    // Metres to a chunk within which it is drawn whole; each doubling of it halves the vertices.
    const float nearDistance = 30.0f * std::max(0.1f, quality.detail);
    GpuTerrain::Choice& ch = shadowPass ? g.shadow : g.view;
    std::vector<int8_t> steps(static_cast<size_t>(N) * N, 0);
    for (int cz = 0; cz < N; ++cz)
        for (int cx = 0; cx < N; ++cx) {
            size_t i = static_cast<size_t>(cz) * N + cx;
            float x0 = static_cast<float>(cx * C) * dx, x1 = static_cast<float>(std::min((cx + 1) * C, Q)) * dx;
            float z0 = static_cast<float>(cz * C) * dz, z1 = static_cast<float>(std::min((cz + 1) * C, Q)) * dz;
            Vec3 lo = origin + Vec3{x0, g.chunkMinY[i], z0}, hi = origin + Vec3{x1, g.chunkMaxY[i], z1};
            // The small padding keeps a perfectly flat chunk from having a box without thickness.
            Bounds box{(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vec3{0.01f, 0.01f, 0.01f}};
            if (path.culling && !BoxVisible(planes, box)) {
                steps[i] = -1;
                continue;
            }
            int level = 0;
            if (path.lods) {
                // Distance from the eye to the nearest point of the box, zero on an axis where the
                // eye is within it. With detail 1 the near distance is 30, so 100 m passes 30 and
                // 60 but not 120, giving level 2 and every fourth vertex.
                Vec3 gap = Vec3::Max(Vec3::Max(lo - eye, eye - hi), Vec3{});
                float dist = gap.Magnitude();
                while (level < maxLevel && dist > nearDistance * static_cast<float>(1 << level)) ++level;
                // The shadow map only needs the ground's broad shape.
                if (shadowPass) level = std::max(level, std::min(2, maxLevel));
            }
            steps[i] = static_cast<int8_t>(level);
        }
    // Indices depend on nothing but the grid and the steps, so a camera move that changes no level
    // costs no upload. The buffer check covers a pass that has not built its list yet.
    if (steps == ch.steps && ch.ibo) return ch.count;
    std::vector<uint32_t> idx;
    // A neighbour outside the grid or culled counts as having this chunk's own step, so that edge
    // is left as it is.
    auto stepAt = [&](int cx, int cz, int own) {
        if (cx < 0 || cz < 0 || cx >= N || cz >= N) return own;
        int8_t s = steps[static_cast<size_t>(cz) * N + cx];
        return s < 0 ? own : (1 << s);
    };
    for (int cz = 0; cz < N; ++cz)
        for (int cx = 0; cx < N; ++cx) {
            int8_t lv = steps[static_cast<size_t>(cz) * N + cx];
            if (lv < 0) continue;
            int step = 1 << lv;
            // The order must match the edge numbers in ChunkTriangles: left, right, bottom (lower
            // row), top.
            int edge[4] = {stepAt(cx - 1, cz, step), stepAt(cx + 1, cz, step), stepAt(cx, cz - 1, step), stepAt(cx, cz + 1, step)};
            ChunkTriangles(R, cx * C, cz * C, std::min((cx + 1) * C, Q), std::min((cz + 1) * C, Q), step, edge, idx);
        }
    // Each pass has its own vertex array and index buffer over the shared vertex buffer, so the
    // view and shadow lists do not overwrite each other.
    if (!ch.vao) {
        glGenVertexArrays(1, &ch.vao);
        glGenBuffers(1, &ch.ibo);
        glBindVertexArray(ch.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, TERRAIN_FLOATS * sizeof(float), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, TERRAIN_FLOATS * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    }
    glBindVertexArray(ch.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ch.ibo);
    size_t bytes = idx.size() * 4;
    if (bytes > ch.capacity) {
        // Growing to at least double keeps reallocations rare: from 1000 bytes, a need of 1200
        // allocates 2000. The new storage starts without the old contents, which is fine because
        // the whole list is written next.
        ch.capacity = std::max(bytes, ch.capacity * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ch.capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), idx.data());
    glBindVertexArray(0);
    ch.steps = std::move(steps);
    ch.count = static_cast<GLsizei>(idx.size());
    return ch.count;
}

// Draws all enabled terrains with data for one pass. In the shadow pass shadowProg must already be
// the current program, since glUniform calls act on whichever program is bound.
void RenderService::Backend::DrawTerrains(Camera& cam, const Mat4& viewProj, const FrameLights& L,
                                          bool shadowPass, RenderStats& stats) {
    // Shadow draws count in the overall totals as well as in the shadow ones.
    auto count = [&](int triangles) {
        ++stats.drawCalls;
        stats.triangles += triangles;
        if (shadowPass) {
            ++stats.shadowDrawCalls;
            stats.shadowTriangles += triangles;
        }
    };
    for (Terrain* t : Terrain::activeTerrains(*world)) {
        if (!t->enabled() || !t->data()) continue;
        GpuTerrain* g = PrepareTerrain(t->terrainData);
        if (!g) continue;
        Vec3 o = t->transform().position();
        const TerrainData& d = *t->data();
        // The whole grid, or the chunks at the levels this view (or the shadow map) needs.
        GLuint vao = g->vao;
        GLsizei indices = g->indexCount;
        if (path.lods || path.culling) {
            // The camera's position is used in the shadow pass too, so shadow detail also follows
            // the distance to the viewer.
            indices = ChooseTerrainLods(*g, d, o, viewProj, cam.transform().position(), shadowPass);
            vao = shadowPass ? g->shadow.vao : g->view.vao;
        }
        if (indices == 0) continue;
        if (shadowPass) {
            glUniform1i(shadowProg.Loc("uTerrain"), 1);
            glUniform3f(shadowProg.Loc("uTerrainOrigin"), o.x, o.y, o.z);
            // The offset applies only with levels on, when the shadow pass can draw coarser
            // triangles than the view does.
            Vec3 push = path.lods ? L.sunDir * 0.6f : Vec3{};
            glUniform3f(shadowProg.Loc("uTerrainPush"), push.x, push.y, push.z);
            glBindVertexArray(vao);
            glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr);
            // The flag is put back so that later draws with this program are not treated as
            // terrain.
            glUniform1i(shadowProg.Loc("uTerrain"), 0);
            count(indices / 3);
            continue;
        }
        GLProgram* prog = Surface(d.alphamapLayers() > 4 ? SurfaceKind::Terrain8 : SurfaceKind::Terrain4);
        if (!prog) continue;
        GLProgram& terrainProg = *prog;
        Vec3 size = d.size();
        glUniform3f(terrainProg.Loc("uTerrainOrigin"), o.x, o.y, o.z);
        glUniform3f(terrainProg.Loc("uTerrainSize"), size.x, size.y, size.z);
        // Units 3 and 4 hold the weights, and units 5 onwards the layer textures, up to 12 with
        // eight layers.
        for (int k = 0; k < 2; ++k) {
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE3 + k));
            glBindTexture(GL_TEXTURE_2D, g->splat[k]);
        }
        glUniform1i(terrainProg.Loc("uSplat0"), 3);
        glUniform1i(terrainProg.Loc("uSplat1"), 4);
        // The count is rounded up to what the shader variant takes, so six layers fill eight
        // slots; slots without a layer get the grey, white-textured defaults below.
        int layerCount = d.alphamapLayers() > 4 ? 8 : 4;
        float colors[8][4] = {}, st[8][4] = {};
        for (int i = 0; i < layerCount; ++i) {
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
                        // A failed load is stored as null, so later frames find the entry and
                        // neither retry nor warn again; the layer is drawn with the white texture.
                        it = layerTextures.emplace(layer.texture, loaded).first;
                    }
                    if (it->second) tex = it->second;
                }
            }
            // A tile size near zero is replaced by 1 to avoid dividing by it. A tile of 10 with
            // offset 5 gives scale 0.1 and shift 0.5.
            float tx = std::fabs(tile.x) > 1e-4f ? tile.x : 1, tz = std::fabs(tile.y) > 1e-4f ? tile.y : 1;
            float cv[4] = {c.r, c.g, c.b, c.a}, sv[4] = {1 / tx, 1 / tz, off.x / tx, off.y / tz};
            std::memcpy(colors[i], cv, sizeof cv);
            std::memcpy(st[i], sv, sizeof sv);
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE5 + i));
            glBindTexture(GL_TEXTURE_2D, Upload(tex));
            std::string name = "uLayer" + std::to_string(i);
            glUniform1i(terrainProg.Loc(name.c_str()), 5 + i);
        }
        // Unit 0 is made active again so that later texture binds do not land on the last layer's
        // unit.
        glActiveTexture(GL_TEXTURE0);
        glUniform4fv(terrainProg.Loc("uLayerColor"), layerCount, &colors[0][0]);
        glUniform4fv(terrainProg.Loc("uLayerST"), layerCount, &st[0][0]);
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_INT, nullptr);
        count(indices / 3);
    }
    glBindVertexArray(0);
}

}  // namespace ct
