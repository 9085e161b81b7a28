// The terrain component: builds its data from the scene file's fields, samples heights, and adds
// its maps to dumps.
#include <cstring>

#include "platform/terrain.h"

namespace ct {

namespace {

// Turns a terrain component's scene fields into height and layer maps, answers height queries
// against them, and writes them into dumps. Terrain::data() builds the maps on demand and keeps
// them in terrainData; once that is set, later calls return it without reading the fields again.
// Awake asks for the data early, and the dump asks for it too, so a dump can itself trigger the
// build. The encoder here packs the float maps into base64 text for the dump.
std::string Base64OfFloats(const std::vector<float>& v) {
    static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> b(v.size() * 4);
    for (size_t i = 0; i < v.size(); ++i) {
        uint32_t u;
        std::memcpy(&u, &v[i], 4);
        // Taking bytes by shifting the integer value gives little-endian output whatever the byte
        // order of the host.
        b[4 * i] = u & 0xff;
        b[4 * i + 1] = (u >> 8) & 0xff;
        b[4 * i + 2] = (u >> 16) & 0xff;
        b[4 * i + 3] = (u >> 24) & 0xff;
    }
    std::string out;
    out.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        uint32_t n = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
        out += T[n >> 18];
        out += T[(n >> 12) & 63];
        out += T[(n >> 6) & 63];
        out += T[n & 63];
    }
    // One float leaves one byte over and two floats leave two, so padding is common: 1.0f is the
    // bytes 00 00 80 3f and becomes "AACAPw==".
    if (i < b.size()) {
        uint32_t n = b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
        out += T[n >> 18];
        out += T[(n >> 12) & 63];
        out += i + 1 < b.size() ? T[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void DumpTerrain(World&, const GameObject& go, void* entry) {
    Terrain* t = go.GetComponent<Terrain>();
    if (!t) return;
    Json& j = *static_cast<Json*>(entry);
    Json d;
    Vec3 p = t->GetPosition();
    d["position"] = Json::array({p.x, p.y, p.z});
    TerrainData* data = t->data();
    if (!data) {
        d["terrainData"] = nullptr;
    } else {
        Vec3 s = data->size();
        d["resolution"] = data->heightmapResolution();
        d["size"] = Json::array({s.x, s.y, s.z});
        d["alphamapWidth"] = data->alphamapWidth();
        d["alphamapHeight"] = data->alphamapHeight();
        d["alphamapLayers"] = data->alphamapLayers();
        d["heights"] = Base64OfFloats(data->heights());
        d["alphamaps"] = Base64OfFloats(data->alphamaps());
        d["encoding"] = "base64 of little-endian float32, row-major (row = Z), alpha layers innermost";
    }
    j["terrain"] = std::move(d);
}

// The variable exists for its initialiser, which registers the dump function during static
// initialisation.
const bool dumpRegistered [[maybe_unused]] = RegisterDumpExtension(DumpTerrain);

}  // namespace

TerrainData* Terrain::data() {
    // A resolution below 2 has no cell to interpolate in, so such a terrain has no data and
    // callers must expect null.
    if (!terrainData && resolution >= 2) {
        int layerCount = std::max<int>(static_cast<int>(layers.size()), 1);
        auto d = std::make_shared<TerrainData>(resolution, size, alphamapResolution, layerCount, initialHeight);
        d->layers = layers;
        // Set before the height file is read, so that a load failure reaches the world's log
        // instead of stderr. After such a failure the map stays at initialHeight.
        d->log = &world().log;
        if (!heightmap.empty()) d->LoadHeightsFile(world().assets.Resolve(heightmap));
        terrainData = std::move(d);
    }
    if (terrainData && !terrainData->log) terrainData->log = &world().log;
    return terrainData.get();
}

float Terrain::SampleHeight(Vec3 worldPosition) const {
    const TerrainData* d = data();
    if (!d) return 0;
    Vec3 rel = worldPosition - GetPosition();
    Vec3 s = d->size();
    // A terrain at x = 100 with size 200 gives u = 0.25 for world x = 150. The result is measured
    // from the terrain's own base: its position's y is not added.
    float u = s.x != 0 ? rel.x / s.x : 0, v = s.z != 0 ? rel.z / s.z : 0;
    return d->GetInterpolatedHeight(u, v);
}

Terrain* Terrain::activeTerrain(World& w) {
    auto all = activeTerrains(w);
    return all.empty() ? nullptr : all.front();
}

std::vector<Terrain*> Terrain::activeTerrains(World& w) {
    std::vector<Terrain*> r;
    for (Terrain* t : w.FindObjectsOfType<Terrain>())
        if (t->enabled()) r.push_back(t);
    return r;
}

void Terrain::Awake() { data(); }

void Terrain::Describe(Schema<Terrain>& s) {
    s.Field("resolution", &Terrain::resolution).Range(0, MAX_TERRAIN_RESOLUTION);
    s.Field("size", &Terrain::size).Positive();
    s.Field("alphamapResolution", &Terrain::alphamapResolution).Range(1, MAX_ALPHAMAP_RESOLUTION);
    s.Field("initialHeight", &Terrain::initialHeight);
    s.Field("heightmap", &Terrain::heightmap).AssetPath();
    s.Field("layers", &Terrain::layers).MaxCount(MAX_TERRAIN_LAYERS);
}

CT_COMPONENT(Terrain)

}  // namespace ct
