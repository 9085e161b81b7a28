/*
 * Edits a terrain's height and alpha maps through small windows around a point. A position is made
 * relative to the terrain, ToWindow turns it into map samples, and the changed samples are written
 * back at the same corner they came from. Awake has to read each backup before it overwrites that
 * map with its flat starting state. Data is the common gate: without a terrain or its data, no map
 * is touched.
 */
#include "TerrainDeformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ct {

// Measured through map coordinates rather than from the window's middle, so it stays right when
// the window is cut off at a map edge.
float TerrainDeformer::Window::Distance(int i, int j) const {
    float dx = static_cast<float>(x0 + i - cx), dz = static_cast<float>(z0 + j - cz);
    return std::sqrt(dx * dx + dz * dz);
}

// For a terrain 1000 wide with 513 samples, an impact at 500 with radius 10 gives cx = 256 (from
// 256.5), r = 5 (from 5.13), x0 = 251 and w = 10, so columns 251 to 260. Column 261 is left out at
// no loss, since the distance tests accept only samples nearer than r.
TerrainDeformer::Window TerrainDeformer::ToWindow(Vec3 rel, float radius, Vec3 size, int mapW, int mapH) {
    Window win;
    // Single precision and truncation toward zero; the scale is the sample count itself.
    win.cx = static_cast<int>(rel.x / size.x * static_cast<float>(mapW));
    win.cz = static_cast<int>(rel.z / size.z * static_cast<float>(mapH));
    // One radius serves both axes and is scaled by the x extent alone, so the mark is a circle in
    // samples.
    win.r = Mathf::RoundToInt(radius / size.x * static_cast<float>(mapW));
    // The corner is kept on the map even for an impact outside it: cx = -20 with r = 5 gives x0 =
    // 0, and the distance tests then reject the samples. A radius that rounds to 0 gives an empty
    // window.
    win.x0 = Mathf::Clamp(win.cx - win.r, 0, mapW - 1);
    win.z0 = Mathf::Clamp(win.cz - win.r, 0, mapH - 1);
    win.w = Mathf::Clamp(2 * win.r, 0, mapW - win.x0);
    win.h = Mathf::Clamp(2 * win.r, 0, mapH - win.z0);
    return win;
}

TerrainData* TerrainDeformer::Data() const { return terrain ? terrain->data() : nullptr; }

void TerrainDeformer::Awake() {
    TerrainData* d = Data();
    if (!d) return;
    BackupOriginalHeights();
    int R = d->heightmapResolution();
    // MakeCrater stops at height 0, so this level is the depth available for digging.
    d->SetHeights(0, 0, HeightGrid(R, R, 0.5f));
    BackupOriginalAlphamaps();
    RestoreOriginalAlphamaps();
    AlphaGrid a(d->alphamapWidth(), d->alphamapHeight(), d->alphamapLayers(), 0.0f);
    // Layer 0 gets full weight and the others stay at 0; a map without layers has no entry to set.
    if (a.layers > 0)
        for (int j = 0; j < a.height; ++j)
            for (int i = 0; i < a.width; ++i) a.at(j, i, 0) = 1.0f;
    d->SetAlphamaps(0, 0, a);
}

// The cut fades with the square of the closeness to the centre. With customDepth 0.1 and a radius
// of 10 samples, the centre loses 0.1, a sample 5 away loses 0.025 and one 10 away nothing. The
// depth is subtracted from the stored heights directly, so it is in heightmap units, not world
// units.
void TerrainDeformer::MakeCrater(Vec3 position, float customSize, float customDepth) {
    TerrainData* d = Data();
    if (!d) {
        log().Error("Terrain reference is missing!");
        return;
    }
    int R = d->heightmapResolution();
    Window win = ToWindow(position - terrain->GetPosition(), customSize, d->size(), R, R);
    // A beam resting on the ground digs here every frame: the window's grid is kept between calls.
    HeightGrid& g = heightWindow_;
    if (!d->GetHeights(win.x0, win.z0, win.w, win.h, g) || g.empty()) return;
    float r = static_cast<float>(win.r);
    for (int j = 0; j < win.h; ++j) {
        float dz = static_cast<float>(win.z0 + j - win.cz), dz2 = dz * dz;
        float* row = &g.values[static_cast<size_t>(j) * win.w];
        for (int i = 0; i < win.w; ++i) {
            float dx = static_cast<float>(win.x0 + i - win.cx);
            float dist = std::sqrt(dx * dx + dz2);  // Window::Distance
            if (dist < r) {
                float f = 1 - dist / r;
                float h = row[i] - f * f * customDepth;
                // Repeated hits bottom out at 0: a height of 0.03 cut by 0.1 becomes 0.
                row[i] = h < 0 ? 0 : h;
            }
        }
    }
    d->SetHeights(win.x0, win.z0, g);
}

// The painted weight falls linearly from the centre: with strength 1 and a radius of 4 samples it
// is 1 in the middle and 0.5 two samples out.
void TerrainDeformer::PaintColor(Vec3 position, float radius) {
    TerrainData* d = Data();
    if (!d) return;
    // An index outside the layers has nothing to paint: the map is left as it is.
    const int paint = textureLayerIndex;
    if (paint < 0 || paint >= d->alphamapLayers()) return;
    Window win = ToWindow(position - terrain->GetPosition(), radius, d->size(), d->alphamapWidth(), d->alphamapHeight());
    AlphaGrid& a = alphaWindow_;
    if (!d->GetAlphamaps(win.x0, win.z0, win.w, win.h, a) || a.empty()) return;
    const float r = static_cast<float>(win.r), strength = paintStrength;
    const int layers = a.layers;
    for (int j = 0; j < win.h; ++j) {
        float dz = static_cast<float>(win.z0 + j - win.cz), dz2 = dz * dz;
        // The distance grows with |dx|, so the samples within reach are the run |dx| <= k of the
        // row: found from the circle's chord and settled with the distance test itself, its layers
        // are cleared in one go and the painted layer written after.
        auto within = [&](int k) {
            float dx = static_cast<float>(k);
            return std::sqrt(dx * dx + dz2) < r;
        };
        if (!within(0)) continue;
        // The root is only a first guess, corrected by the two loops. With r = 5 and dz = 3 it
        // gives 4, but that sample is exactly 5 away and fails the strict test, so k becomes 3.
        int k = static_cast<int>(std::sqrt(std::max(0.0f, r * r - dz2)));
        while (k > 0 && !within(k)) --k;
        while (within(k + 1)) ++k;
        // The run is cut to the window, and for an impact off the map it may miss the window
        // entirely. A last of -2 with first at 0 must stop here, or the negative count would
        // become a huge memset length.
        int first = std::max(win.cx - k - win.x0, 0), last = std::min(win.cx + k - win.x0, win.w - 1);
        if (last < first) continue;
        float* row = &a.values[static_cast<size_t>(j) * win.w * layers];
        std::memset(row + static_cast<size_t>(first) * layers, 0, sizeof(float) * static_cast<size_t>(last - first + 1) * layers);
        for (int i = first; i <= last; ++i) {
            float dx = static_cast<float>(win.x0 + i - win.cx);
            float dist = std::sqrt(dx * dx + dz2);  // Window::Distance
            row[static_cast<size_t>(i) * layers + paint] = (1 - dist / r) * strength;
        }
    }
    d->SetAlphamaps(win.x0, win.z0, a);
}

void TerrainDeformer::RestoreAreaAround(Vec3 position, float restoreRadius) {
    if (!hasBackup) return;
    TerrainData* d = Data();
    if (!d) return;
    int R = d->heightmapResolution();
    // The window is measured at the current resolution, so a backup of another size cannot be
    // indexed with it.
    if (originalHeights.width != R || originalHeights.height != R) return;
    Window win = ToWindow(position - terrain->GetPosition(), restoreRadius, d->size(), R, R);
    HeightGrid g(win.w, win.h);
    // The whole square window is copied back, with no distance test.
    for (int j = 0; j < win.h; ++j)
        for (int i = 0; i < win.w; ++i) g.at(j, i) = originalHeights.at(win.z0 + j, win.x0 + i);
    d->SetHeights(win.x0, win.z0, g);
}

// Each call replaces the earlier backup, so calling it after a crater makes that crater part of
// what is restored.
void TerrainDeformer::BackupOriginalHeights() {
    TerrainData* d = Data();
    if (!d) return;
    int R = d->heightmapResolution();
    originalHeights = d->GetHeights(0, 0, R, R);
    hasBackup = true;
    log().Info("Original heightmap backed up");
}

void TerrainDeformer::BackupOriginalAlphamaps() {
    TerrainData* d = Data();
    if (!d) return;
    originalAlphamaps = d->GetAlphamaps(0, 0, d->alphamapWidth(), d->alphamapHeight());
    hasAlphamapBackup = true;
    log().Info("Original alphamap backed up");
}

// Unless a later backup replaced it, this brings back the heights from before Awake levelled the
// terrain, not the level state.
void TerrainDeformer::RestoreOriginalHeights() {
    TerrainData* d = Data();
    if (!d || !hasBackup) {
        log().Warning("Cannot restore - no backup found");
        return;
    }
    d->SetHeights(0, 0, originalHeights);
    log().Info("Terrain restored to original state");
}

void TerrainDeformer::RestoreOriginalAlphamaps() {
    TerrainData* d = Data();
    if (!d || !hasAlphamapBackup) {
        log().Warning("Cannot restore alphamaps - no backup found");
        return;
    }
    d->SetAlphamaps(0, 0, originalAlphamaps);
    log().Info("Original alphamaps restored");
}

// The two restores are independent: a missing backup of one map does not stop the other.
void TerrainDeformer::RestoreSemua() {
    RestoreOriginalHeights();
    RestoreOriginalAlphamaps();
    log().Info("Terrain height + warna dipulihkan");
}

void TerrainDeformer::Describe(Schema<TerrainDeformer>& s) {
    s.Field("terrain", &TerrainDeformer::terrain);
    s.Field("textureLayerIndex", &TerrainDeformer::textureLayerIndex);
    s.Field("paintStrength", &TerrainDeformer::paintStrength);
    s.Private("hasBackup", &TerrainDeformer::hasBackup);
    s.Private("hasAlphamapBackup", &TerrainDeformer::hasAlphamapBackup);
    s.Operation("MakeCrater", &TerrainDeformer::MakeCrater);
    s.Operation("PaintColor", &TerrainDeformer::PaintColor);
    s.Operation("RestoreAreaAround", &TerrainDeformer::RestoreAreaAround);
    s.Operation("RestoreOriginalHeights", &TerrainDeformer::RestoreOriginalHeights);
    s.Operation("RestoreOriginalAlphamaps", &TerrainDeformer::RestoreOriginalAlphamaps);
    s.Operation("RestoreSemua", &TerrainDeformer::RestoreSemua);
    s.Operation("BackupOriginalHeights", &TerrainDeformer::BackupOriginalHeights);
    s.Operation("BackupOriginalAlphamaps", &TerrainDeformer::BackupOriginalAlphamaps);
}

CT_COMPONENT(TerrainDeformer)

}  // namespace ct
