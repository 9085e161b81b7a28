// Terrains: a height map and an alpha map read and written in rectangular windows.
//
// Layout (what the deformation code, the height-field collider and the renderer agree on):
//  - Height map: R × R floats, normalised 0..1 of size.y, row-major: row = Z (0 at the terrain's
//    corner), column = X. Sample (column i, row j) lies at
//    position + (i ÷ (R − 1) × size.x, h × size.y, j ÷ (R − 1) × size.z).
//  - Alpha map: AW columns (X) × AH rows (Z) × AL layers, row-major with the layer innermost; each
//    value is the weight of one TerrainLayer at one sample, spread over the same size.
//  - A window is (x = first column, y = first row, width, height). A window that is not wholly
//    inside the map is an error: it is logged, nothing is read (an empty grid comes back) or
//    written. Empty windows (width or height 0) are allowed and do nothing.
//  - Every write marks its window dirty: the collider follows at once (it reads the heights in
//    place and wakes the bodies above the window); a renderer takes the union of the windows
//    written since it last looked with ConsumeDirtyHeights()/ConsumeDirtyAlphamaps(). Costs are
//    proportional to the window, never to the map.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core.h"

namespace ct {

// One ground texture of a terrain, as a scene file authors it.
struct TerrainLayer {
    std::string texture;          // path under assets/, may be empty
    Color color{1, 1, 1, 1};      // tint, or the colour drawn when there is no texture
    Vec2 tileSize{10, 10};        // world units one repetition of the texture covers
    Vec2 tileOffset{0, 0};
    static void Describe(Schema<TerrainLayer>& s);
};

// A layer read from a scene file has its picture loaded at once: a missing or broken texture is a
// load error naming the file, object and field, not a grey ground found only when it is drawn.
template <>
struct Codec<TerrainLayer> {
    static void Read(TerrainLayer& v, const Json& j, LoadContext& c);
    static Json Write(const TerrainLayer& v, SaveContext& s) { return WriteRecord(RecordInfo<TerrainLayer>(), &v, s); }
    static void Copy(TerrainLayer& d, const TerrainLayer& s, CopyContext& c) { CopyRecord(RecordInfo<TerrainLayer>(), &d, &s, c); }
};

// A window of heights: height rows of width values, [row][column] at values[row * width + column].
struct HeightGrid {
    int width = 0, height = 0;
    std::vector<float> values;
    HeightGrid() = default;
    HeightGrid(int w, int h, float fill = 0) : width(w), height(h), values(static_cast<size_t>(w) * h, fill) {}
    float& at(int row, int col) { return values[static_cast<size_t>(row) * width + col]; }
    float at(int row, int col) const { return values[static_cast<size_t>(row) * width + col]; }
    bool empty() const { return width <= 0 || height <= 0; }
};

// A window of alpha weights: [row][column][layer] at values[(row * width + column) * layers + layer].
struct AlphaGrid {
    int width = 0, height = 0, layers = 0;
    std::vector<float> values;
    AlphaGrid() = default;
    AlphaGrid(int w, int h, int l, float fill = 0)
        : width(w), height(h), layers(l), values(static_cast<size_t>(w) * h * l, fill) {}
    float& at(int row, int col, int layer) { return values[(static_cast<size_t>(row) * width + col) * layers + layer]; }
    float at(int row, int col, int layer) const { return values[(static_cast<size_t>(row) * width + col) * layers + layer]; }
    bool empty() const { return width <= 0 || height <= 0 || layers <= 0; }
};

// A rectangle of samples: columns x .. x + width − 1, rows y .. y + height − 1.
struct TerrainRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    void Union(const TerrainRect& o);
    bool operator==(const TerrainRect&) const = default;
};

class TerrainData : public Asset {
public:
    // R ≥ 2 height samples a side; alpha map of alphamapResolution² samples with `layers` layers.
    // Heights start at `initialHeight`; weights start with layer 0 at 1 and the others at 0.
    TerrainData(int heightmapResolution, Vec3 size, int alphamapResolution, int alphamapLayers,
                float initialHeight = 0);

    int heightmapResolution() const { return resolution_; }
    int alphamapWidth() const { return alphaWidth_; }
    int alphamapHeight() const { return alphaHeight_; }
    int alphamapLayers() const { return alphaLayers_; }
    Vec3 size() const { return size_; }
    void SetSize(Vec3 s);
    // Ground textures; a renderer draws alpha layer i with layers[i] (missing entries: grey).
    std::vector<TerrainLayer> layers;
    // Where errors about windows are logged; stderr when unset.
    Log* log = nullptr;

    HeightGrid GetHeights(int x, int y, int width, int height) const;
    bool SetHeights(int x, int y, const HeightGrid& heights);
    AlphaGrid GetAlphamaps(int x, int y, int width, int height) const;
    bool SetAlphamaps(int x, int y, const AlphaGrid& weights);
    // The same reads into a grid the caller keeps, whose storage is reused: an edit made every
    // frame need not allocate and clear a grid each time. On an error the grid is left empty.
    bool GetHeights(int x, int y, int width, int height, HeightGrid& into) const;
    bool GetAlphamaps(int x, int y, int width, int height, AlphaGrid& into) const;

    // One sample (normalised), clamped to the map.
    float GetHeight(int column, int row) const;
    // Height in world units above the terrain's corner at normalised coordinates u (X), v (Z) in
    // 0..1, interpolated over the same triangles the collider uses.
    float GetInterpolatedHeight(float u, float v) const;
    // Loads heights from a file of R × R little-endian uint16 (".r16", ".raw") or float32 (".f32")
    // values, row 0 first. Returns false (and logs) on a wrong size or unreadable file.
    bool LoadHeightsFile(const std::string& absolutePath);

    // The whole maps, read-only, in the layouts above.
    const std::vector<float>& heights() const { return heights_; }
    const std::vector<float>& alphamaps() const { return alpha_; }
    uint64_t heightsVersion() const { return heightsVersion_; }
    uint64_t alphamapsVersion() const { return alphaVersion_; }
    uint64_t sizeVersion() const { return sizeVersion_; }

    // The union of the windows written since the last call; empty when nothing changed. One
    // consumer (the renderer) per map.
    TerrainRect ConsumeDirtyHeights();
    TerrainRect ConsumeDirtyAlphamaps();

    // Called after every height write with its window (the collider wakes bodies there).
    int AddHeightsListener(std::function<void(const TerrainRect&)> fn);
    // The lowest and highest value of the last SetHeights, for listeners: read from the written
    // grid, so a listener need not walk the map's rows again (far apart on a big map).
    float lastWriteMin() const { return lastWriteMin_; }
    float lastWriteMax() const { return lastWriteMax_; }
    void RemoveHeightsListener(int id);

private:
    bool CheckWindow(const char* what, int x, int y, int w, int h, int mapW, int mapH) const;
    void TellHeightsListeners(const TerrainRect& r);

    int resolution_;
    int alphaWidth_, alphaHeight_, alphaLayers_;
    Vec3 size_;
    std::vector<float> heights_;
    std::vector<float> alpha_;
    TerrainRect dirtyHeights_, dirtyAlpha_;
    uint64_t heightsVersion_ = 1, alphaVersion_ = 1, sizeVersion_ = 1;
    // Shared, so that a write tells the listeners present when it began without copying them.
    std::vector<std::pair<int, std::shared_ptr<const std::function<void(const TerrainRect&)>>>> listeners_;
    int nextListener_ = 1;
    float lastWriteMin_ = 0, lastWriteMax_ = 0;
};

// The terrain of an object. Its corner (column 0, row 0) is at the object's world position; the
// object's rotation and scale are ignored.
//
// Scene files author it with:
//   {"type": "Terrain", "fields": {"resolution": 257, "size": [200, 40, 200],
//     "alphamapResolution": 256, "initialHeight": 0.5, "heightmap": "terrain/town.r16",
//     "layers": [{"texture": "textures/grass.png", "color": [1,1,1], "tileSize": [10, 10]}, …]}}
// (add a TerrainCollider beside it for collisions). A resolution below 2 (the default, for
// terrains made in code that are given their data) means no terrain data is built.
// The largest maps a scene file may ask for: 4097² heights are 64 MB, 2048² alpha samples of 16
// layers 256 MB.
constexpr int MAX_TERRAIN_RESOLUTION = 4097;
constexpr int MAX_ALPHAMAP_RESOLUTION = 2048;
constexpr int MAX_TERRAIN_LAYERS = 16;

class Terrain : public Component {
public:
    int resolution = 0;
    Vec3 size{100, 30, 100};
    int alphamapResolution = 128;
    float initialHeight = 0;
    std::string heightmap;  // optional, under assets/
    std::vector<TerrainLayer> layers;

    // Built from the fields above on first use (Awake at the latest); may be replaced in code.
    std::shared_ptr<TerrainData> terrainData;
    TerrainData* data();
    const TerrainData* data() const { return terrainData.get(); }

    Vec3 GetPosition() const { return transform().position(); }
    // Height of the surface below/above a world point, in world units relative to the terrain's
    // own Y position; 0 without data. Points outside are clamped to the edge.
    float SampleHeight(Vec3 worldPosition) const;

    // The first present terrain (in the order they became present), or none.
    static Terrain* activeTerrain(World& w);
    static std::vector<Terrain*> activeTerrains(World& w);

    static void Describe(Schema<Terrain>& s);
    void Awake() override;
};

}  // namespace ct
