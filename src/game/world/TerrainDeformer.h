#pragma once

#include "platform/core.h"
#include "platform/terrain.h"

namespace ct {

// Digs craters into the terrain, scorches its texture weights, and keeps a backup of both maps
// taken on creation so they can be restored whole or around a point.
class TerrainDeformer : public Component {
public:
    Ref<Terrain> terrain;
    int textureLayerIndex = 1;
    float paintStrength = 1;

    HeightGrid originalHeights;
    bool hasBackup = false;
    AlphaGrid originalAlphamaps;
    bool hasAlphamapBackup = false;

    // A window of a map around an impact: columns x0.., rows z0.., the impact sample (cx, cz) and
    // the radius in samples.
    struct Window {
        int x0 = 0, z0 = 0, w = 0, h = 0, cx = 0, cz = 0, r = 0;
        // Distance of the sample at offsets (i, j) from the impact sample, in samples.
        float Distance(int i, int j) const;
    };
    static Window ToWindow(Vec3 rel, float radius, Vec3 size, int mapW, int mapH);

    void Awake() override;
    void MakeCrater(Vec3 position, float customSize, float customDepth);
    void PaintColor(Vec3 position, float radius);
    void RestoreAreaAround(Vec3 position, float restoreRadius);
    void RestoreOriginalHeights();
    void RestoreOriginalAlphamaps();
    void RestoreSemua();
    void BackupOriginalHeights();
    void BackupOriginalAlphamaps();
    static void Describe(Schema<TerrainDeformer>& s);

private:
    TerrainData* Data() const;
    // The windows the last crater and scorch mark were made in, kept for their storage.
    HeightGrid heightWindow_;
    AlphaGrid alphaWindow_;
};

}  // namespace ct
