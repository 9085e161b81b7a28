// Terrains on screen: layer colours where their weights are, and re-uploads of changed windows only.
#include "RenderFixture.h"
#include "platform/render/GLBackend.h"
#include "platform/terrain.h"

namespace ct::test {
namespace {

class TerrainDraw : public RenderFixture {
protected:
    static constexpr float SIZE = 20;
    const Color colors[4] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}, {0.9f, 0.9f, 0.1f}};

    Terrain* MakeQuadrantTerrain(int resolution, int alphaResolution) {
        GameObject* go = world->CreateGameObject("Terrain");
        Terrain* t = go->AddComponent<Terrain>();
        t->terrainData = std::make_shared<TerrainData>(resolution, Vec3{SIZE, 10, SIZE}, alphaResolution, 4);
        for (const Color& c : colors) t->terrainData->layers.push_back(TerrainLayer{"", c, {5, 5}, {0, 0}});
        int half = alphaResolution / 2;
        AlphaGrid a(alphaResolution, alphaResolution, 4);
        for (int r = 0; r < alphaResolution; ++r)
            for (int c = 0; c < alphaResolution; ++c) a.at(r, c, (c >= half ? 1 : 0) + (r >= half ? 2 : 0)) = 1;
        t->terrainData->SetAlphamaps(0, 0, a);
        return t;
    }

    // Looking straight down at the terrain, lit from straight above with no ambient light, so
    // that a flat terrain shows its layer colours as they are.
    void LookDown() {
        GameObject* cam = MakeCamera({SIZE / 2, 30, SIZE / 2}, {SIZE / 2, 0, SIZE / 2});
        cam->transform.SetRotation(Quat::Euler(90, 0, 0));
        camera->orthographic = true;
        camera->orthographicSize = SIZE / 2;
        camera->ambientColor = Color::Black();
        MakeSun({0, -1, 0});
    }

    static float Distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }
};

TEST_F(TerrainDraw, FourLayersShowTheirColoursWhereTheirWeightsAre) {
    MakeQuadrantTerrain(65, 64);
    LookDown();
    auto shot = Frame();
    Vec3 centres[4] = {{5, 0, 5}, {15, 0, 5}, {5, 0, 15}, {15, 0, 15}};
    for (int i = 0; i < 4; ++i) {
        Color seen = At(*shot, centres[i], 3);
        EXPECT_LT(Distance(seen, colors[i]), 0.15f) << "layer " << i << " seen as " << seen.r << "," << seen.g << "," << seen.b;
    }
    // Beyond the terrain's edge: the background.
    EXPECT_LT(Luma::Of(At(*shot, {-5, 0, 10})), 0.1f);
}

TEST_F(TerrainDraw, PaintedWindowShowsNextFrameAndOnlyThatWindowIsSent) {
    Terrain* t = MakeQuadrantTerrain(65, 64);
    LookDown();
    Frame();
    // Paint a 4×4 window of the red quadrant green.
    AlphaGrid patch(4, 4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) patch.at(r, c, 1) = 1;
    ASSERT_TRUE(t->terrainData->SetAlphamaps(14, 14, patch));
    auto shot = Frame();
    float texel = SIZE / 64;
    Color patchSeen = At(*shot, {16 * texel, 0, 16 * texel}, 1);
    EXPECT_LT(Distance(patchSeen, colors[1]), 0.2f);
    EXPECT_LT(Distance(At(*shot, {5, 0, 2}, 2), colors[0]), 0.15f);
    GpuTerrain& g = render->backend()->terrains.at(t->terrainData.get());
    EXPECT_EQ(g.lastTexelsUploaded, 16);
    EXPECT_EQ(g.lastVerticesUploaded, 0);
}

TEST_F(TerrainDraw, CraterReuploadsTheWindowAndItsBorderWhateverTheMapSize) {
    for (int resolution : {65, 257}) {
        SCOPED_TRACE(resolution);
        SetUp();
        Terrain* t = MakeQuadrantTerrain(resolution, 64);
        LookDown();
        Frame();
        GpuTerrain& g = render->backend()->terrains.at(t->terrainData.get());
        EXPECT_EQ(g.lastVerticesUploaded, resolution * resolution) << "the first frame sends everything";
        Frame();
        EXPECT_EQ(g.lastVerticesUploaded, 0) << "nothing changed since";
        HeightGrid crater(6, 5, 0.0f);
        ASSERT_TRUE(t->terrainData->SetHeights(20, 30, crater));
        Frame();
        EXPECT_EQ(g.lastVerticesUploaded, 8 * 7);
        EXPECT_EQ(g.lastTexelsUploaded, 0);
    }
}

TEST_F(TerrainDraw, RaisedGroundIsDrawnHigher) {
    Terrain* t = MakeQuadrantTerrain(33, 32);
    MakeCamera({SIZE / 2, 12, -25}, {SIZE / 2, 2, SIZE / 2});
    MakeSun({0.3f, -1, 0.4f});
    HeightGrid hill(16, 33, 0.6f);
    ASSERT_TRUE(t->terrainData->SetHeights(0, 0, hill));  // columns 0..15: the -X half, 6 units high
    auto shot = Frame();
    // Rays through these points miss the flat ground, so only a raised surface shows there.
    EXPECT_GT(Luma::Of(At(*shot, {4, 6, 10}, 1)), 0.1f);
    EXPECT_LT(Luma::Of(At(*shot, {16, 6, 10}, 1)), 0.1f);
}

}  // namespace
}  // namespace ct::test
