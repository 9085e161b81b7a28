// The generated content as the game reads it: the committed files under assets/ load through the
// engine's own loaders, and the generators give the same output for the same seed.
#include <gtest/gtest.h>
#include <spng.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "content/MeshLibrary.h"
#include "content/SoundGenerator.h"
#include "content/TextureGenerator.h"
#include "platform/audio.h"
#include "platform/core.h"
#include "platform/mesh.h"

namespace ct {
namespace {

namespace fs = std::filesystem;
using namespace content;

// Built from the source folder given at compile time, so the tests do not depend on the directory
// they are started in.
const fs::path ASSETS = fs::path(CT_SOURCE_DIR) / "assets";

std::unique_ptr<World> AssetWorld() {
    WorldOptions o;
    o.assetsRoot = ASSETS.string();
    o.logToStderr = false;
    return std::make_unique<World>(o);
}

// A width of 0 means the picture could not be decoded.
struct Png {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The size is filled in only after the whole picture has been decoded, so a damaged header or
// damaged pixel data both come back as width 0, which the caller checks.
Png DecodePng(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Png out;
    spng_ctx* ctx = spng_ctx_new(0);
    // The decoder reads from this buffer without copying it, so bytes has to live until the
    // context is freed.
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    size_t size = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        out.rgba.resize(size);
        if (spng_decode_image(ctx, out.rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
            out.width = ihdr.width;
            out.height = ihdr.height;
        }
    }
    spng_ctx_free(ctx);
    return out;
}

TEST(Content, EveryModelFileLoadsAsAMesh) {
    auto w = AssetWorld();
    // Seed 1 is the one the committed files are compared with throughout; generating with another
    // seed would make them look stale.
    for (const auto& g : MeshLibrary(1).All()) {
        std::string path = "meshes/" + g.name + ".json";
        ASSERT_TRUE(fs::exists(ASSETS / path)) << path << " missing: run make_content";
        auto m = w->assets.Load<Mesh>(path);
        ASSERT_TRUE(m) << path;
        // Compares the file with a freshly generated model by its counts, which shows up a
        // generator change that was not followed by a new export.
        EXPECT_EQ(m->vertexCount(), g.mesh->vertexCount()) << path << " is stale: run make_content";
        EXPECT_EQ(m->triangles.size(), g.mesh->triangles.size()) << path;
        // One texture coordinate and one normal per vertex, as the arrays share the same indices.
        EXPECT_EQ(m->uv.size(), m->vertices.size()) << path;
        EXPECT_EQ(m->normals.size(), m->vertices.size()) << path;
        EXPECT_GT(m->triangles.size(), 0u) << path;
        EXPECT_LT(m->vertexCount(), 3000) << path << " is heavier than a phone wants";
        EXPECT_TRUE(fs::exists(ASSETS / ("textures/" + g.texture + ".png"))) << g.texture;
    }
}

TEST(Content, FacesPointOutwardsAsTheirNormalsSay) {
    // The winding decides which side is drawn: cross(b - a, c - a) must agree with the normals.
    for (const auto& g : MeshLibrary(1).All()) {
        const Mesh& m = *g.mesh;
        int bad = 0;
        for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
            uint32_t a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
            Vec3 face = Vec3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
            // Only the sign matters, so nothing is normalised. Adding the three normals lets a
            // smoothly shaded corner lean away from the face without failing. A triangle with no
            // area gives 0 and is not counted.
            if (Vec3::Dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0) ++bad;
        }
        EXPECT_EQ(bad, 0) << g.name;
    }
}

TEST(Content, ModelsHaveTheirAuthoredSizes) {
    struct Case { const char* name; Vec3 size; float tolerance; };
    std::map<std::string, std::shared_ptr<Mesh>> byName;
    for (const auto& g : MeshLibrary(1).All()) byName[g.name] = g.mesh;
    // Flat, boxy parts must match to a millimetre-like 0.001, while the other shapes get a wider
    // margin.
    for (Case c : {Case{"wall_plain", {4, 3, 0.2f}, 1e-3f}, Case{"car_body", {1.84f, 1.2f, 4.46f}, 0.1f},
                   Case{"bomber_plane", {16, 3.55f, 11.1f}, 0.3f}, Case{"road_straight", {10, 0.04f, 10}, 1e-3f},
                   Case{"street_lamp", {0.4f, 5, 1.7f}, 0.1f}}) {
        // A model missing from the library makes at() throw, which fails the test.
        Vec3 s = byName.at(c.name)->bounds.size();
        EXPECT_NEAR(s.x, c.size.x, c.tolerance) << c.name;
        EXPECT_NEAR(s.y, c.size.y, c.tolerance) << c.name;
        EXPECT_NEAR(s.z, c.size.z, c.tolerance) << c.name;
    }
    // Building parts stand on their pivot.
    EXPECT_NEAR(byName.at("wall_window")->bounds.min().y, 0, 1e-4f);
    // The window opening is a hole: a ray through its middle meets no triangle.
    const Mesh& wall = *byName.at("wall_window");
    for (size_t i = 0; i + 2 < wall.triangles.size(); i += 3) {
        Vec3 a = wall.vertices[wall.triangles[i]], b = wall.vertices[wall.triangles[i + 1]], c = wall.vertices[wall.triangles[i + 2]];
        float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
        float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
        // Looks only at triangles lying flat in one z plane, so the inner sides of the opening are
        // passed over. It tests the bounding box, which is stricter than the triangle itself, and
        // the strict comparisons let an edge just touch the middle.
        bool coversCentre = minX < 0 && maxX > 0 && minY < 1.5f && maxY > 1.5f && std::fabs(a.z - b.z) < 1e-4f && std::fabs(a.z - c.z) < 1e-4f;
        EXPECT_FALSE(coversCentre) << "triangle " << i / 3 << " closes the window";
    }
}

TEST(Content, EveryTextureFileDecodes) {
    TextureGenerator gen(1);
    for (const auto& name : TextureGenerator::Names()) {
        fs::path p = ASSETS / "textures" / (name + ".png");
        ASSERT_TRUE(fs::exists(p)) << p << " missing: run make_content";
        Png png = DecodePng(p);
        ASSERT_GT(png.width, 0u) << p;
        // Generated again to get the expected size; the pixels themselves are not compared.
        Image img = gen.Make(name);
        EXPECT_EQ(png.width, static_cast<uint32_t>(img.width())) << name;
        EXPECT_EQ(png.height, static_cast<uint32_t>(img.height())) << name;
        // Not blank: the picture has some variety of colour or coverage.
        uint8_t lo = 255, hi = 0;
        for (size_t i = 0; i < png.rgba.size(); ++i) {
            // Alpha bytes count too, so a cut-out in a single colour still passes: coverage from 0
            // to 255 is a spread of 255.
            lo = std::min(lo, png.rgba[i]);
            hi = std::max(hi, png.rgba[i]);
        }
        EXPECT_GT(hi - lo, 40) << name;
    }
}

TEST(Content, TerrainLayersTileWithoutSeams) {
    // Opposite edges of a tiling texture are as alike as neighbouring rows inside it.
    TextureGenerator gen(1);
    for (const char* name : {"grass", "dirt", "sand", "scorch", "brick", "asphalt", "pavement"}) {
        Image img = gen.Make(name);
        // Average difference per pixel between two rows, as the sum over red, green and blue, so
        // it does not depend on the width of the texture.
        auto rowDiff = [&](int y0, int y1) {
            float d = 0;
            for (int x = 0; x < img.width(); ++x) {
                Color a = img.Get(x, y0), b = img.Get(x, y1);
                d += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            }
            return d / static_cast<float>(img.width());
        };
        // The last row and row 0 become neighbours when the texture repeats vertically.
        float seam = rowDiff(img.height() - 1, 0);
        // Three neighbouring pairs spread over the picture, so one unusual row has less weight.
        // The height must be at least 202.
        float inside = (rowDiff(10, 11) + rowDiff(100, 101) + rowDiff(200, 201)) / 3;
        // With an inside difference of 0.05 the seam may reach 0.17. The extra 0.02 keeps a nearly
        // flat texture from getting a limit close to zero.
        EXPECT_LT(seam, inside * 3 + 0.02f) << name;
    }
}

TEST(Content, EverySoundFileLoadsWithItsLength) {
    auto w = AssetWorld();
    for (const auto& s : SoundGenerator(1).All()) {
        std::string path = "sounds/" + s.name + ".wav";
        ASSERT_TRUE(fs::exists(ASSETS / path)) << path << " missing: run make_content";
        auto clip = w->assets.Load<AudioClip>(path);
        EXPECT_NEAR(clip->length, s.clip->length, 1e-4f) << path;
        EXPECT_EQ(clip->frequency, SoundGenerator::RATE) << path;
        EXPECT_EQ(clip->channels, 1) << path;
        EXPECT_GT(clip->length, 0.04f) << path;
        EXPECT_LT(clip->length, 10.0f) << path;
        int16_t peak = 0;
        // Samples are 16-bit, so 8000 is about a quarter of full scale, and reaching 32767 would
        // mean the loudest part was cut off.
        for (int16_t v : clip->data) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
        EXPECT_GT(peak, 8000) << path << " is nearly silent";
        EXPECT_LT(peak, 32767) << path << " clips";
    }
}

TEST(Content, LoopsJoinWithoutAClick) {
    for (const auto& s : SoundGenerator(1).All()) {
        // One-shot sounds are skipped, as their end is not played into their start.
        if (!s.loop) continue;
        const auto& d = s.clip->data;
        // The jump from the last sample to the first is no bigger than the sound's own steps.
        int step = 0;
        // Finds the largest jump between neighbouring samples. If that is 900, a jump of 700 where
        // the loop joins passes and one of 1200 fails.
        for (size_t i = 1; i < d.size(); ++i) step = std::max(step, std::abs(d[i] - d[i - 1]));
        EXPECT_LE(std::abs(d.front() - d.back()), step) << s.name;
    }
}

TEST(Content, TheSameSeedGivesTheSameContent) {
    // Two separate generators, so the result must depend on the seed alone and not on state left
    // over from an earlier run.
    auto a = SoundGenerator(7).All(), b = SoundGenerator(7).All();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].clip->data, b[i].clip->data) << a[i].name;
    EXPECT_EQ(TextureGenerator(7).Grass().ToRgba8(), TextureGenerator(7).Grass().ToRgba8());
    // A neighbouring seed has to change the picture; otherwise the equality above would also hold
    // for a generator that ignored its seed.
    EXPECT_NE(TextureGenerator(7).Grass().ToRgba8(), TextureGenerator(8).Grass().ToRgba8());
    // Compared as exported text. The index needs a library of at least 14 models.
    EXPECT_EQ(MeshLibrary::ToJson(*MeshLibrary(7).All()[13].mesh), MeshLibrary::ToJson(*MeshLibrary(7).All()[13].mesh));
}

TEST(Content, CommittedSoundsMatchTheGenerator) {
    // The files are the generator's output, not hand edits: a regenerated clip is sample-identical.
    auto w = AssetWorld();
    for (const auto& s : SoundGenerator(1).All()) {
        auto clip = w->assets.Load<AudioClip>("sounds/" + s.name + ".wav");
        // Compares each sample, where the loading test above checks just length, format and
        // loudness. A mismatch does not end the loop, so one run names all the sounds that differ.
        EXPECT_EQ(clip->data, s.clip->data) << s.name << " differs from the generator: run make_content";
    }
}

}  // namespace
}  // namespace ct
