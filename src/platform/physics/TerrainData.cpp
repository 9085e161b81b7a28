// Terrain maps: windows checked against the maps, writes marked dirty, listeners told.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/render.h"
#include "platform/terrain.h"

namespace ct {

// Stores a terrain's normalised heights and its per-layer alpha weights in flat row-major arrays,
// and copies rectangular windows in and out of them. Reads and writes pass through CheckWindow,
// which logs and refuses a window that leaves the map. A successful non-empty write grows a dirty
// rectangle and bumps a version; height writes then also call the listeners. Consumers collect the
// dirty area through the Consume methods, which reset it, while Union here merges successive
// writes into one bounding box.
void TerrainRect::Union(const TerrainRect& o) {
    if (o.empty()) return;
    if (empty()) { *this = o; return; }
    // The far edges must be taken before x and y are overwritten, as they depend on the old
    // corner. Merging x=2 y=3 4x1 with x=10 y=0 2x2 gives x=2 y=0 10x4, which also covers cells
    // neither write touched.
    int x1 = std::max(x + width, o.x + o.width), y1 = std::max(y + height, o.y + o.height);
    x = std::min(x, o.x);
    y = std::min(y, o.y);
    width = x1 - x;
    height = y1 - y;
}

void TerrainLayer::Describe(Schema<TerrainLayer>& s) {
    s.Field("texture", &TerrainLayer::texture);
    s.Field("color", &TerrainLayer::color);
    s.Field("tileSize", &TerrainLayer::tileSize).Positive();
    s.Field("tileOffset", &TerrainLayer::tileOffset);
}

void Codec<TerrainLayer>::Read(TerrainLayer& v, const Json& j, LoadContext& c) {
    ReadRecord(RecordInfo<TerrainLayer>(), &v, j, c);
    if (v.texture.empty()) return;
    // The texture is loaded here only to find a bad path while the scene is being read, when the
    // error can still name the field; the result is not kept in the layer.
    try {
        c.world.assets.Load<Texture2D>(v.texture);
    } catch (const std::exception& e) {
        std::string field = c.field;
        c.field = (field.empty() ? std::string() : field + ".") + "texture";
        c.Fail("cannot load '" + v.texture + "': " + e.what());
    }
}

TerrainData::TerrainData(int heightmapResolution, Vec3 size, int alphamapResolution, int alphamapLayers,
                         float initialHeight)
    : resolution_(std::max(heightmapResolution, 2)),
      alphaWidth_(std::max(alphamapResolution, 1)),
      alphaHeight_(std::max(alphamapResolution, 1)),
      alphaLayers_(std::max(alphamapLayers, 0)),
      size_(size) {
    // Widening before the multiplication keeps the cell count from overflowing int.
    heights_.assign(static_cast<size_t>(resolution_) * resolution_, initialHeight);
    alpha_.assign(static_cast<size_t>(alphaWidth_) * alphaHeight_ * alphaLayers_, 0.0f);
    // Layers are innermost, so stepping by the layer count lands on layer 0 of each cell. With 3
    // layers, indexes 0, 3, 6 and so on become 1 and the rest stay 0: the first layer covers the
    // whole terrain.
    if (alphaLayers_ > 0)
        for (size_t i = 0; i < alpha_.size(); i += alphaLayers_) alpha_[i] = 1.0f;
}

// The stored heights are fractions of size_.y, so they stay as they are, but the whole map is
// marked dirty because its scaled shape changes. This bumps sizeVersion_, not heightsVersion_, and
// calls no listener.
void TerrainData::SetSize(Vec3 s) {
    size_ = s;
    ++sizeVersion_;
    dirtyHeights_.Union({0, 0, resolution_, resolution_});
}

bool TerrainData::CheckWindow(const char* what, int x, int y, int w, int h, int mapW, int mapH) const {
    // The sums are made in 64 bits so that a huge x or width cannot wrap round and pass. On a map
    // 513 wide, x=500 with width 13 fits exactly and 14 is refused; an empty window at x=513 is
    // accepted.
    if (w < 0 || h < 0 || x < 0 || y < 0 || static_cast<int64_t>(x) + w > mapW || static_cast<int64_t>(y) + h > mapH) {
        std::string msg = std::string(what) + ": window x=" + std::to_string(x) + " y=" + std::to_string(y) +
                          " width=" + std::to_string(w) + " height=" + std::to_string(h) +
                          " is outside the map of " + std::to_string(mapW) + "x" + std::to_string(mapH);
        if (log) log->Error(msg);
        else std::fprintf(stderr, "[error] %s\n", msg.c_str());
        return false;
    }
    return true;
}

HeightGrid TerrainData::GetHeights(int x, int y, int width, int height) const {
    HeightGrid g;
    GetHeights(x, y, width, height, g);
    return g;
}

// Fills the caller's grid, so a grid reused for windows of similar size can keep its storage. A
// refused window resets it to a default grid, leaving no stale values behind.
bool TerrainData::GetHeights(int x, int y, int width, int height, HeightGrid& g) const {
    if (!CheckWindow("GetHeights", x, y, width, height, resolution_, resolution_)) {
        g = HeightGrid();
        return false;
    }
    g.width = width;
    g.height = height;
    g.values.resize(static_cast<size_t>(width) * height);
    // The width test avoids indexing an empty vector. Rows are contiguous in the map, so each is
    // one copy: with resolution 5, x=2 and y=1, the first starts at index 7.
    for (int j = 0; j < height && width > 0; ++j)
        std::memcpy(&g.values[static_cast<size_t>(j) * width], &heights_[static_cast<size_t>(y + j) * resolution_ + x],
                    sizeof(float) * static_cast<size_t>(width));
    return true;
}

bool TerrainData::SetHeights(int x, int y, const HeightGrid& g) {
    // Negative dimensions are raised to 0 first; cast directly to size_t they would become
    // enormous counts.
    if (g.values.size() != static_cast<size_t>(std::max(g.width, 0)) * std::max(g.height, 0)) {
        // The -1 sizes make this check fail on purpose: it is called for its log message.
        CheckWindow("SetHeights (grid size does not match its values)", x, y, -1, -1, resolution_, resolution_);
        return false;
    }
    if (!CheckWindow("SetHeights", x, y, g.width, g.height, resolution_, resolution_)) return false;
    // An empty write inside the map succeeds but leaves the dirty area, version and listeners
    // alone. It must also stop here because the minimum and maximum below need at least one value.
    if (g.empty()) return true;
    for (int j = 0; j < g.height; ++j)
        std::memcpy(&heights_[static_cast<size_t>(y + j) * resolution_ + x], &g.values[static_cast<size_t>(j) * g.width],
                    sizeof(float) * static_cast<size_t>(g.width));
    auto [lo, hi] = std::minmax_element(g.values.begin(), g.values.end());
    // These are the extremes of the values just written, not of the whole map.
    lastWriteMin_ = *lo;
    lastWriteMax_ = *hi;
    TerrainRect r{x, y, g.width, g.height};
    // The heights, dirty area and version are all up to date before listeners run, so a listener
    // can read the map back.
    dirtyHeights_.Union(r);
    ++heightsVersion_;
    TellHeightsListeners(r);
    return true;
}

void TerrainData::TellHeightsListeners(const TerrainRect& r) {
    // A listener may add or remove listeners: those present when the write began are told, each
    // held while it runs. The usual single listener needs no list of its own.
    if (listeners_.size() == 1) {
        auto only = listeners_[0].second;
        (*only)(r);
        return;
    }
    // Because the copy is walked, a listener removed by an earlier one in this round is still
    // called, and one added now waits for the next write.
    auto present = listeners_;
    for (auto& l : present) (*l.second)(r);
}

AlphaGrid TerrainData::GetAlphamaps(int x, int y, int width, int height) const {
    AlphaGrid g;
    GetAlphamaps(x, y, width, height, g);
    return g;
}

bool TerrainData::GetAlphamaps(int x, int y, int width, int height, AlphaGrid& g) const {
    if (!CheckWindow("GetAlphamaps", x, y, width, height, alphaWidth_, alphaHeight_)) {
        g = AlphaGrid();
        return false;
    }
    g.width = width;
    g.height = height;
    g.layers = alphaLayers_;
    size_t rowLen = static_cast<size_t>(width) * alphaLayers_;
    g.values.resize(rowLen * height);
    // Cells hold alphaLayers_ values each, so the cell index is scaled by it: with a map 4 wide, 3
    // layers, x=1 and y=2, the first row starts at (2*4+1)*3 = 27. With no layers there is nothing
    // to copy.
    for (int j = 0; j < height && rowLen > 0; ++j)
        std::memcpy(&g.values[j * rowLen], &alpha_[(static_cast<size_t>(y + j) * alphaWidth_ + x) * alphaLayers_],
                    sizeof(float) * rowLen);
    return true;
}

bool TerrainData::SetAlphamaps(int x, int y, const AlphaGrid& g) {
    bool sizeOk = g.values.size() == static_cast<size_t>(std::max(g.width, 0)) * std::max(g.height, 0) * std::max(g.layers, 0);
    // A different layer count is tolerated only when the grid covers no cells; otherwise the
    // interleaved values would land in the wrong layers.
    if (!sizeOk || (g.layers != alphaLayers_ && !(g.width == 0 || g.height == 0))) {
        std::string msg = "SetAlphamaps: the grid has " + std::to_string(g.layers) + " layers and " +
                          std::to_string(g.values.size()) + " values; the map has " + std::to_string(alphaLayers_) + " layers";
        if (log) log->Error(msg);
        else std::fprintf(stderr, "[error] %s\n", msg.c_str());
        return false;
    }
    if (!CheckWindow("SetAlphamaps", x, y, g.width, g.height, alphaWidth_, alphaHeight_)) return false;
    if (g.width <= 0 || g.height <= 0) return true;
    size_t rowLen = static_cast<size_t>(g.width) * alphaLayers_;
    for (int j = 0; j < g.height; ++j)
        std::memcpy(&alpha_[(static_cast<size_t>(y + j) * alphaWidth_ + x) * alphaLayers_], &g.values[j * rowLen],
                    sizeof(float) * rowLen);
    // Alpha writes have no listeners; a change shows through the dirty rectangle and the version.
    dirtyAlpha_.Union({x, y, g.width, g.height});
    ++alphaVersion_;
    return true;
}

// Returns the stored value, not scaled by size_.y. Indexes off the map read the nearest edge
// sample.
float TerrainData::GetHeight(int column, int row) const {
    column = Mathf::Clamp(column, 0, resolution_ - 1);
    row = Mathf::Clamp(row, 0, resolution_ - 1);
    return heights_[static_cast<size_t>(row) * resolution_ + column];
}

float TerrainData::GetInterpolatedHeight(float u, float v) const {
    float fx = Mathf::Clamp01(u) * static_cast<float>(resolution_ - 1);
    float fz = Mathf::Clamp01(v) * static_cast<float>(resolution_ - 1);
    // The cell index stops at resolution_ - 2 so that the far edge still has a neighbour. With
    // resolution 5, u = 0.3 gives fx = 1.2, cell 1 and tx = 0.2; u = 1 gives fx = 4, cell 3 and tx
    // = 1.
    int x0 = std::min(static_cast<int>(fx), resolution_ - 2), z0 = std::min(static_cast<int>(fz), resolution_ - 2);
    float tx = fx - static_cast<float>(x0), tz = fz - static_cast<float>(z0);
    float h00 = GetHeight(x0, z0), h10 = GetHeight(x0 + 1, z0), h01 = GetHeight(x0, z0 + 1), h11 = GetHeight(x0 + 1, z0 + 1);
    // The cell's two triangles are split along the diagonal from (x0, z0) to (x0 + 1, z0 + 1),
    // as the height-field collider splits them.
    float h = tx >= tz ? h00 + (h10 - h00) * tx + (h11 - h10) * tz : h00 + (h11 - h01) * tx + (h01 - h00) * tz;
    // Both formulas give h00 + (h11 - h00) * tx on the diagonal, so the surface has no step there.
    // With h00 = 0, h10 = 0.2, h11 = 0.6, tx = 0.5 and tz = 0.25, h is 0.2, or 20 units for a
    // size_.y of 100.
    return h * size_.y;
}

bool TerrainData::LoadHeightsFile(const std::string& absolutePath) {
    auto fail = [&](const std::string& why) {
        std::string msg = "terrain height file '" + absolutePath + "': " + why;
        if (log) log->Error(msg);
        else std::fprintf(stderr, "[error] %s\n", msg.c_str());
        return false;
    };
    std::ifstream in(absolutePath, std::ios::binary);
    if (!in) return fail("cannot open");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t n = static_cast<size_t>(resolution_) * resolution_;
    bool isFloat = absolutePath.size() >= 4 && absolutePath.compare(absolutePath.size() - 4, 4, ".f32") == 0;
    size_t need = n * (isFloat ? 4 : 2);
    // The size must match exactly, and it is checked before any height is changed, so a failed
    // load leaves the map as it was. A 513x513 map needs 526338 bytes as 16-bit samples, or
    // 1052676 as ".f32".
    if (bytes.size() != need)
        return fail("has " + std::to_string(bytes.size()) + " bytes, a " + std::to_string(resolution_) + "x" +
                    std::to_string(resolution_) + " map needs " + std::to_string(need));
    for (size_t i = 0; i < n; ++i) {
        if (isFloat) {
            uint32_t u = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                         static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
            float f;
            std::memcpy(&f, &u, 4);
            // NaN and infinities become 0, which keeps them out of the minimum and maximum taken
            // below. Finite floats are kept unscaled, even outside 0..1.
            heights_[i] = std::isfinite(f) ? f : 0.0f;
        } else {
            // Samples are little-endian and map onto 0..1: 0 gives 0 and 65535 gives 1.
            uint16_t u = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            heights_[i] = static_cast<float>(u) / 65535.0f;
        }
    }
    auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
    lastWriteMin_ = *lo;
    lastWriteMax_ = *hi;
    TerrainRect r{0, 0, resolution_, resolution_};
    dirtyHeights_.Union(r);
    ++heightsVersion_;
    TellHeightsListeners(r);
    return true;
}

// Hands over the merged area and clears it in one step, so it suits a single consumer: a second
// call before the next change gets an empty rectangle.
TerrainRect TerrainData::ConsumeDirtyHeights() { return std::exchange(dirtyHeights_, TerrainRect{}); }
TerrainRect TerrainData::ConsumeDirtyAlphamaps() { return std::exchange(dirtyAlpha_, TerrainRect{}); }

int TerrainData::AddHeightsListener(std::function<void(const TerrainRect&)> fn) {
    listeners_.push_back({nextListener_, std::make_shared<const std::function<void(const TerrainRect&)>>(std::move(fn))});
    // Ids only count up, so the id of a removed listener is not given to a later one.
    return nextListener_++;
}

void TerrainData::RemoveHeightsListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

}  // namespace ct
