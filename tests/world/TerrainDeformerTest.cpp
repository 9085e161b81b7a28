// Craters, scorch marks, backups and restores on a real terrain; the terrain checker; window
// errors; the quick reset key.
#include <cstring>

#include "game/world/QuickReset.h"
#include "game/world/TerrainChecker.h"
#include "game/world/TerrainDeformer.h"
#include "physics/PhysicsFixture.h"
#include "platform/input.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

class TerrainDeformerTest : public PhysicsTest {
protected:
    // Resolution 65 over 65 units: radii convert to samples one to one (the scale is R, not R − 1),
    // and column c of an impact at x = c + 0.5 truncates to c.
    void SetUp() override {
        PhysicsTest::SetUp();
        terrain = MakeTerrain(65, {65, 10, 65}, 0.2f, {}, 4, 65);
        GameObject* settings = world->CreateGameObject("Settings");
        settings->SetTag("pengaturan");
        settings->SetActive(false);
        deformer = settings->AddComponent<TerrainDeformer>();
        deformer->terrain = terrain;
        settings->SetActive(true);
        data = terrain->data();
    }
    float H(int col, int row) const { return data->GetHeight(col, row); }
    static Vec3 At(int col, int row) { return {col + 0.5f, 0, row + 0.5f}; }

    Terrain* terrain = nullptr;
    TerrainDeformer* deformer = nullptr;
    TerrainData* data = nullptr;
};

TEST_F(TerrainDeformerTest, StartUpBacksUpThenFlattensAndRepaints) {
    EXPECT_TRUE(deformer->hasBackup);
    EXPECT_TRUE(deformer->hasAlphamapBackup);
    EXPECT_FLOAT_EQ(H(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(H(64, 64), 0.5f);
    AlphaGrid a = data->GetAlphamaps(10, 10, 1, 1);
    EXPECT_EQ(a.values, (std::vector<float>{1, 0, 0, 0}));
    std::vector<std::string> lines;
    for (auto& e : world->log.Entries()) lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Original heightmap backed up", "Original alphamap backed up",
                                               "Original alphamaps restored"}));
    deformer->RestoreOriginalHeights();
    EXPECT_FLOAT_EQ(H(30, 30), 0.2f);  // the authored heights, not the flat start
    EXPECT_TRUE(world->log.Contains("Terrain restored to original state"));
}

TEST_F(TerrainDeformerTest, WindowConversionRoundsHalvesToEvenAndClampsAtTheEdges) {
    struct Case { Vec3 rel; float radius; int x0, z0, w, h, cx, cz, r; };
    for (const Case& c : std::vector<Case>{
             {{30.5f, 0, 20.5f}, 2.5f, 28, 18, 4, 4, 30, 20, 2},
             {{30.5f, 0, 20.5f}, 3.5f, 26, 16, 8, 8, 30, 20, 4},
             {{30.5f, 0, 20.5f}, 0.4f, 30, 20, 0, 0, 30, 20, 0},
             {{1.5f, 0, 63.9f}, 3, 0, 60, 6, 5, 1, 63, 3},
             {{-0.9f, 0, 10}, 2, 0, 8, 4, 4, 0, 10, 2},       // truncation toward zero: −0.9 gives 0
             {{-20, 0, 10}, 2, 0, 8, 4, 4, -20, 10, 2},
         }) {
        auto w = TerrainDeformer::ToWindow(c.rel, c.radius, {65, 10, 65}, 65, 65);
        EXPECT_EQ(std::vector<int>({w.x0, w.z0, w.w, w.h, w.cx, w.cz, w.r}),
                  std::vector<int>({c.x0, c.z0, c.w, c.h, c.cx, c.cz, c.r}))
            << c.rel.x << "," << c.rel.z << " r " << c.radius;
    }
}

TEST_F(TerrainDeformerTest, CraterProfileIsQuadraticAndClampsAtZero) {
    deformer->MakeCrater(At(32, 32), 4, 0.1f);
    EXPECT_FLOAT_EQ(H(32, 32), 0.4f);                          // the impact sample: full depth
    EXPECT_FLOAT_EQ(H(33, 32), 0.5f - 0.75f * 0.75f * 0.1f);   // d = 1
    EXPECT_FLOAT_EQ(H(34, 34), 0.5f - (1 - std::sqrt(8.0f) / 4) * (1 - std::sqrt(8.0f) / 4) * 0.1f);
    EXPECT_FLOAT_EQ(H(28, 32), 0.5f);                          // d = r exactly: unchanged
    EXPECT_FLOAT_EQ(H(36, 32), 0.5f);                          // outside the window
    EXPECT_FLOAT_EQ(H(32, 28), 0.5f);
    for (int i = 0; i < 5; ++i) deformer->MakeCrater(At(32, 32), 4, 0.1f);
    EXPECT_FLOAT_EQ(H(32, 32), 0.0f);
    EXPECT_FLOAT_EQ(H(33, 32), 0.5f - 6 * 0.75f * 0.75f * 0.1f);
}

TEST_F(TerrainDeformerTest, RadiusBelowHalfASampleAndImpactsFarOutsideChangeNothing) {
    std::vector<float> before = data->heights();
    deformer->MakeCrater(At(32, 32), 0.49f, 0.3f);
    deformer->MakeCrater({-10, 0, 30}, 4, 0.3f);
    deformer->MakeCrater({30, 0, 80}, 4, 0.3f);
    EXPECT_EQ(data->heights(), before);
}

TEST_F(TerrainDeformerTest, CraterAtTheMapEdgeKeepsItsShapeInsideTheMap) {
    deformer->MakeCrater(At(32, 32), 5, 0.2f);
    HeightGrid centred = data->GetHeights(27, 27, 10, 10);
    deformer->RestoreOriginalHeights();
    data->SetHeights(0, 0, HeightGrid(65, 65, 0.5f));
    deformer->MakeCrater(At(1, 63), 5, 0.2f);
    // Column c = 1 + di, row 63 + dj matches the centred crater's column 32 + di, row 32 + dj.
    for (int dj = -5; dj <= 1; ++dj)
        for (int di = -1; di < 5; ++di) {
            int c = 1 + di, r = 63 + dj;
            if (r > 64) continue;
            EXPECT_FLOAT_EQ(H(c, r), centred.at(32 + dj - 27, 32 + di - 27)) << c << "," << r;
        }
    EXPECT_FLOAT_EQ(H(64, 64), 0.5f);
}

TEST_F(TerrainDeformerTest, PaintColorWeighsThePaintedLayerLinearly) {
    deformer->paintStrength = 0.8f;
    deformer->PaintColor(At(20, 20), 4);
    AlphaGrid centre = data->GetAlphamaps(20, 20, 1, 1);
    EXPECT_EQ(centre.values, (std::vector<float>{0, 0.8f, 0, 0}));
    AlphaGrid half = data->GetAlphamaps(22, 20, 1, 1);
    EXPECT_FLOAT_EQ(half.at(0, 0, 1), 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(half.at(0, 0, 0), 0.0f);
    EXPECT_EQ(data->GetAlphamaps(24, 20, 1, 1).values, (std::vector<float>{1, 0, 0, 0}));  // d = r
    // A layer index beyond the layers leaves the map alone.
    deformer->textureLayerIndex = 4;
    std::vector<float> before = data->alphamaps();
    deformer->PaintColor(At(40, 40), 4);
    EXPECT_EQ(data->alphamaps(), before);
}

TEST_F(TerrainDeformerTest, RestoreAreaAroundRestoresItsSquareWindowOnly) {
    deformer->MakeCrater(At(32, 32), 6, 0.2f);
    deformer->RestoreAreaAround(At(32, 32), 3);  // window columns and rows 29..34
    for (int r = 29; r <= 34; ++r)
        for (int c = 29; c <= 34; ++c) EXPECT_FLOAT_EQ(H(c, r), 0.2f) << c << "," << r;
    EXPECT_LT(H(28, 32), 0.5f);  // crater outside the window stays
    EXPECT_LT(H(35, 32), 0.5f);
    EXPECT_FLOAT_EQ(H(32, 35), 0.5f - (1 - 3.0f / 6) * (1 - 3.0f / 6) * 0.2f);
}

TEST_F(TerrainDeformerTest, WithoutATerrainNothingIsBackedUpAndRestoresWarnInOrder) {
    GameObject* other = world->CreateGameObject("Lonely");
    auto* lonely = other->AddComponent<TerrainDeformer>();
    EXPECT_FALSE(lonely->hasBackup);
    world->log.Clear();
    lonely->RestoreAreaAround({1, 0, 1}, 3);
    lonely->PaintColor({1, 0, 1}, 3);
    EXPECT_TRUE(world->log.Entries().empty());
    lonely->RestoreSemua();
    lonely->MakeCrater({1, 0, 1}, 3, 0.1f);
    std::vector<std::pair<LogLevel, std::string>> lines;
    for (auto& e : world->log.Entries()) lines.push_back({e.level, e.text});
    EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{
                         {LogLevel::Warning, "Cannot restore - no backup found"},
                         {LogLevel::Warning, "Cannot restore alphamaps - no backup found"},
                         {LogLevel::Info, "Terrain height + warna dipulihkan"},
                         {LogLevel::Error, "Terrain reference is missing!"}}));
}

TEST_F(TerrainDeformerTest, RestoreSemuaBringsBothMapsBack) {
    deformer->MakeCrater(At(10, 10), 3, 0.3f);
    deformer->PaintColor(At(10, 10), 3);
    deformer->RestoreSemua();
    EXPECT_FLOAT_EQ(H(10, 10), 0.2f);
    EXPECT_EQ(data->GetAlphamaps(10, 10, 1, 1).values, (std::vector<float>{1, 0, 0, 0}));
    EXPECT_TRUE(world->log.Contains("Terrain height + warna dipulihkan"));
}

TEST_F(TerrainDeformerTest, WindowsOutsideTheMapAreLoggedErrorsAndWriteNothing) {
    std::vector<float> before = data->heights();
    world->log.Clear();
    EXPECT_FALSE(data->SetHeights(60, 0, HeightGrid(10, 2, 0)));
    EXPECT_FALSE(data->SetHeights(-1, 0, HeightGrid(2, 2, 0)));
    EXPECT_TRUE(data->GetHeights(0, 64, 1, 2).empty());
    EXPECT_TRUE(data->GetAlphamaps(64, 0, 2, 1).empty());
    EXPECT_FALSE(data->SetAlphamaps(0, 0, AlphaGrid(2, 2, 3)));  // wrong layer count
    EXPECT_EQ(data->heights(), before);
    int errors = 0;
    for (auto& e : world->log.Entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 5);
    EXPECT_TRUE(data->SetHeights(64, 64, HeightGrid(1, 1, 0.3f)));
    EXPECT_TRUE(data->SetHeights(10, 10, HeightGrid(0, 0)));
}

TEST_F(TerrainDeformerTest, WritesMarkOnlyTheirWindowDirty) {
    data->ConsumeDirtyHeights();
    data->ConsumeDirtyAlphamaps();
    deformer->MakeCrater(At(20, 30), 3, 0.1f);
    deformer->MakeCrater(At(25, 31), 2, 0.1f);
    EXPECT_EQ(data->ConsumeDirtyHeights(), (TerrainRect{17, 27, 10, 6}));
    EXPECT_TRUE(data->ConsumeDirtyHeights().empty());
    deformer->PaintColor(At(5, 6), 2);
    EXPECT_EQ(data->ConsumeDirtyAlphamaps(), (TerrainRect{3, 4, 4, 4}));
}

TEST_F(TerrainDeformerTest, CheckerReportsWhetherTheTerrainCanBeDeformed) {
    struct Case { int resolution; bool withTerrain; std::string message; };
    for (const Case& c : std::vector<Case>{
             {63, true, "⚠ Heightmap resolution terlalu rendah, deformasi mungkin tidak kelihatan."},
             {64, true, "✅ Terrain ini support deformasi (SetHeights)."},
             {0, true, "❌ Terrain tidak punya TerrainData → tidak bisa dideformasi."},
             {0, false, "❌ Tidak ada Terrain component di GameObject ini."}}) {
        world->log.Clear();
        GameObject* go = world->CreateGameObject("Checked");
        go->SetActive(false);
        if (c.withTerrain) go->AddComponent<Terrain>()->resolution = c.resolution;
        go->AddComponent<TerrainChecker>();
        go->SetActive(true);
        world->Step(DT);
        std::vector<std::string> lines;
        for (auto& e : world->log.Entries()) lines.push_back(e.text);
        EXPECT_EQ(lines, std::vector<std::string>{c.message}) << c.resolution;
        world->Destroy(go);
        world->Step(DT);
    }
}

TEST_F(TerrainDeformerTest, QuickResetFlattensToZeroOnEachPressOfR) {
    GameObject* go = world->CreateGameObject("Reset");
    go->AddComponent<QuickReset>();
    deformer->MakeCrater(At(32, 32), 4, 0.1f);
    auto& in = world->GetService<Input>();
    for (int press = 1; press <= 2; ++press) {
        in.TapKey(Key::R);
        world->Step(DT);
        world->Step(DT);
        EXPECT_EQ(data->heights(), std::vector<float>(65 * 65, 0.0f));
        EXPECT_EQ(world->log.Count("TERRAIN RESET!"), press);
    }
    EXPECT_TRUE(deformer->hasBackup);
    EXPECT_EQ(data->GetAlphamaps(3, 3, 1, 1).values, (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(TerrainDeformerTest, HeightFilesLoadAsUnsigned16BitOrFloat32AndWrongSizesAreRefused) {
    TempDir dir;
    std::string r16, f32;
    for (int i = 0; i < 9; ++i) {
        uint16_t u = static_cast<uint16_t>(i * 8191);
        r16 += static_cast<char>(u & 0xff);
        r16 += static_cast<char>(u >> 8);
        float f = i * 0.125f;
        char b[4];
        std::memcpy(b, &f, 4);
        f32.append(b, 4);
    }
    TerrainData d(3, {10, 10, 10}, 4, 2);
    d.log = &world->log;
    ASSERT_TRUE(d.LoadHeightsFile(dir.Write("h.r16", r16)));
    EXPECT_FLOAT_EQ(d.GetHeight(2, 1), 5 * 8191 / 65535.0f);  // row 1, column 2: the sixth value
    ASSERT_TRUE(d.LoadHeightsFile(dir.Write("h.f32", f32)));
    EXPECT_FLOAT_EQ(d.GetHeight(2, 2), 1.0f);
    EXPECT_FALSE(d.LoadHeightsFile(dir.Write("short.r16", r16.substr(0, 10))));
    EXPECT_FALSE(d.LoadHeightsFile(dir.File("missing.r16")));
    EXPECT_FLOAT_EQ(d.GetHeight(2, 2), 1.0f);
    int errors = 0;
    for (auto& e : world->log.Entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 2);
}

}  // namespace
}  // namespace ct::test
