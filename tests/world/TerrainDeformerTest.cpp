// Craters, scorch marks, backups and restores on a real terrain; the terrain checker; window
// errors; the quick reset key.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/world/QuickReset.h"
#include "game/world/TerrainChecker.h"
#include "game/world/TerrainDeformer.h"
#include "physics/PhysicsFixture.h"
#include "platform/input.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

// Gives each test a terrain whose deformer has already started: the authored height 0.2 is in the
// backup and the live map is flat at 0.5. Restores therefore show up as 0.2 and untouched ground
// as 0.5.
class TerrainDeformerTest : public PhysicsTest {
protected:
    // Resolution 65 over 65 units: radii convert to samples one to one (the scale is R, not R − 1),
    // and column c of an impact at x = c + 0.5 truncates to c.
    void SetUp() override {
        PhysicsTest::SetUp();
        terrain = MakeTerrain(65, {65, 10, 65}, 0.2f, {}, 4, 65);
        GameObject* settings = world->CreateGameObject("Settings");
        settings->SetTag("pengaturan");
        // Kept inactive while it is assembled, because the deformer makes its backup when it wakes
        // and needs the terrain assigned by then. Activating it below runs that start-up.
        settings->SetActive(false);
        deformer = settings->AddComponent<TerrainDeformer>();
        deformer->terrain = terrain;
        settings->SetActive(true);
        data = terrain->data();
    }
    // Takes the column first, while HeightGrid::at takes the row first. Heights are fractions of
    // the terrain's height, not world units.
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
    // The whole log is compared, so the order is checked and the flattening must add no line of
    // its own.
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
        // The window starts at centre minus r, clamped to the map, and spans 2r samples cut off at
        // the map's end. For x 1.5, z 63.9 and radius 3, x0 is 1 − 3 = −2, clamped to 0, with the
        // full width 6; z0 is 60 and only 5 rows remain. The centre itself is not clamped: −20
        // stays −20, so distances are still measured from the real impact.
        auto w = TerrainDeformer::ToWindow(c.rel, c.radius, {65, 10, 65}, 65, 65);
        EXPECT_EQ(std::vector<int>({w.x0, w.z0, w.w, w.h, w.cx, w.cz, w.r}),
                  std::vector<int>({c.x0, c.z0, c.w, c.h, c.cx, c.cz, c.r}))
            << c.rel.x << "," << c.rel.z << " r " << c.radius;
    }
}

TEST_F(TerrainDeformerTest, CraterProfileIsQuadraticAndClampsAtZero) {
    // Each sample drops by (1 − d/r)² × depth, with d its distance from the impact sample. At d =
    // 1 and r = 4 that is 0.5625 × 0.1, leaving 0.44375.
    deformer->MakeCrater(At(32, 32), 4, 0.1f);
    EXPECT_FLOAT_EQ(H(32, 32), 0.4f);                          // the impact sample: full depth
    EXPECT_FLOAT_EQ(H(33, 32), 0.5f - 0.75f * 0.75f * 0.1f);   // d = 1
    EXPECT_FLOAT_EQ(H(34, 34), 0.5f - (1 - std::sqrt(8.0f) / 4) * (1 - std::sqrt(8.0f) / 4) * 0.1f);
    EXPECT_FLOAT_EQ(H(28, 32), 0.5f);                          // d = r exactly: unchanged
    // The window covers columns 28 to 35, one column less on the far side than on the near side.
    // Nothing is lost, since a sample at d = r would not move anyway.
    EXPECT_FLOAT_EQ(H(36, 32), 0.5f);                          // outside the window
    EXPECT_FLOAT_EQ(H(32, 28), 0.5f);
    // Five more craters make six in all. The centre would reach 0.5 − 0.6 = −0.1 and is held at 0,
    // while its neighbour is still above the floor at 0.1625 and shows the plain sum.
    for (int i = 0; i < 5; ++i) deformer->MakeCrater(At(32, 32), 4, 0.1f);
    EXPECT_FLOAT_EQ(H(32, 32), 0.0f);
    EXPECT_FLOAT_EQ(H(33, 32), 0.5f - 6 * 0.75f * 0.75f * 0.1f);
}

TEST_F(TerrainDeformerTest, RadiusBelowHalfASampleAndImpactsFarOutsideChangeNothing) {
    std::vector<float> before = data->heights();
    // Rounds to a radius of zero samples, which gives an empty window and no division by the
    // radius.
    deformer->MakeCrater(At(32, 32), 0.49f, 0.3f);
    // The clamped window still covers columns 0 to 7, but the nearest of them is 10 samples from
    // the impact and the radius is 4, so the distance test has to reject them all.
    deformer->MakeCrater({-10, 0, 30}, 4, 0.3f);
    deformer->MakeCrater({30, 0, 80}, 4, 0.3f);
    EXPECT_EQ(data->heights(), before);
}

TEST_F(TerrainDeformerTest, CraterAtTheMapEdgeKeepsItsShapeInsideTheMap) {
    deformer->MakeCrater(At(32, 32), 5, 0.2f);
    // A copy of the whole crater window: 27 is 32 − 5 and 10 is twice the radius.
    HeightGrid centred = data->GetHeights(27, 27, 10, 10);
    deformer->RestoreOriginalHeights();
    // The restore brings back 0.2, so the flat 0.5 is written again to let both craters start from
    // equal ground.
    data->SetHeights(0, 0, HeightGrid(65, 65, 0.5f));
    deformer->MakeCrater(At(1, 63), 5, 0.2f);
    // Column c = 1 + di, row 63 + dj matches the centred crater's column 32 + di, row 32 + dj.
    for (int dj = -5; dj <= 1; ++dj)
        for (int di = -1; di < 5; ++di) {
            int c = 1 + di, r = 63 + dj;
            if (r > 64) continue;
            // The grid is indexed row first, relative to its corner at 27. For di = 2 and dj = −1,
            // column 3 of row 62 is compared with at(4, 7).
            EXPECT_FLOAT_EQ(H(c, r), centred.at(32 + dj - 27, 32 + di - 27)) << c << "," << r;
        }
    EXPECT_FLOAT_EQ(H(64, 64), 0.5f);
}

TEST_F(TerrainDeformerTest, PaintColorWeighsThePaintedLayerLinearly) {
    deformer->paintStrength = 0.8f;
    deformer->PaintColor(At(20, 20), 4);
    AlphaGrid centre = data->GetAlphamaps(20, 20, 1, 1);
    // The painted layer gets (1 − d/r) × paintStrength and the other layers are set to zero, so
    // the weights need not add up to 1. Two samples out with radius 4 the weight is 0.5 × 0.8 =
    // 0.4.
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

// Over a map with weight in every layer, a scorch mark rewrites exactly the samples of its window
// nearer its centre than its radius and no others, at the edges and corners too.
TEST_F(TerrainDeformerTest, ScorchMarksRewriteTheDiscOfTheirWindowAndNothingElse) {
    AlphaGrid weights(65, 65, 4);
    // The values run from 1/614 to 613/614 and none is zero, so a layer the mark fails to clear is
    // noticed.
    for (size_t k = 0; k < weights.values.size(); ++k) weights.values[k] = static_cast<float>(k % 613 + 1) / 614;
    ASSERT_TRUE(data->SetAlphamaps(0, 0, weights));
    deformer->paintStrength = 0.7f;
    deformer->textureLayerIndex = 2;
    struct Hit { int col, row, r; };
    for (const Hit& h : std::vector<Hit>{{32, 32, 9}, {0, 0, 3}, {64, 30, 4}, {2, 62, 5}, {40, 1, 1}, {20, 64, 6}}) {
        // Taken from the current map rather than from the starting weights, because the marks of
        // earlier hits stay in place.
        std::vector<float> expected = data->alphamaps();
        // Works out the window separately from the deformer. The hit at column 64 with r = 4
        // starts at column 60 and keeps 5 of its 8 columns.
        int x0 = std::clamp(h.col - h.r, 0, 64), z0 = std::clamp(h.row - h.r, 0, 64);
        int w = std::clamp(2 * h.r, 0, 65 - x0), hh = std::clamp(2 * h.r, 0, 65 - z0);
        int inside = 0;
        for (int z = z0; z < z0 + hh; ++z)
            for (int x = x0; x < x0 + w; ++x) {
                float dx = static_cast<float>(x - h.col), dz = static_cast<float>(z - h.row);
                float d = std::sqrt(dx * dx + dz * dz);
                if (d >= static_cast<float>(h.r)) continue;
                ++inside;
                // Samples lie row by row with four layer weights side by side, so the sample index
                // is multiplied by 4.
                float* s = &expected[(static_cast<size_t>(z) * 65 + static_cast<size_t>(x)) * 4];
                for (int l = 0; l < 4; ++l) s[l] = l == 2 ? (1 - d / static_cast<float>(h.r)) * 0.7f : 0.0f;
            }
        // Guards against a hit that covers no sample, for which the comparison below would prove
        // nothing about painting.
        ASSERT_GT(inside, 0);
        deformer->PaintColor(At(h.col, h.row), static_cast<float>(h.r));
        const std::vector<float>& got = data->alphamaps();
        ASSERT_EQ(got.size(), expected.size());
        int wrong = 0;
        // Mismatches are counted over the entire map, so a stray write far from the mark fails
        // too, with one message per hit instead of thousands.
        for (size_t k = 0; k < got.size(); ++k) wrong += std::fabs(got[k] - expected[k]) > 1e-6f;
        EXPECT_EQ(wrong, 0) << "hit at " << h.col << "," << h.row << " r " << h.r;
    }
}

TEST_F(TerrainDeformerTest, RestoreAreaAroundRestoresItsSquareWindowOnly) {
    deformer->MakeCrater(At(32, 32), 6, 0.2f);
    // Unlike the crater, the restored area is a full square: its corners are filled in although
    // they are farther than 3 samples from the centre. It returns to the authored 0.2, below the
    // surrounding 0.5.
    deformer->RestoreAreaAround(At(32, 32), 3);  // window columns and rows 29..34
    for (int r = 29; r <= 34; ++r)
        for (int c = 29; c <= 34; ++c) EXPECT_FLOAT_EQ(H(c, r), 0.2f) << c << "," << r;
    // Four samples from the centre of a crater of radius 6, the drop is (1/3)² × 0.2, about 0.022,
    // so this sample is visibly lowered and must remain so.
    EXPECT_LT(H(28, 32), 0.5f);  // crater outside the window stays
    EXPECT_LT(H(35, 32), 0.5f);
    EXPECT_FLOAT_EQ(H(32, 35), 0.5f - (1 - 3.0f / 6) * (1 - 3.0f / 6) * 0.2f);
}

TEST_F(TerrainDeformerTest, WithoutATerrainNothingIsBackedUpAndRestoresWarnInOrder) {
    GameObject* other = world->CreateGameObject("Lonely");
    // The object is already active, so the component wakes here with no terrain assigned and makes
    // no backup.
    auto* lonely = other->AddComponent<TerrainDeformer>();
    EXPECT_FALSE(lonely->hasBackup);
    world->log.Clear();
    lonely->RestoreAreaAround({1, 0, 1}, 3);
    lonely->PaintColor({1, 0, 1}, 3);
    // Without a terrain these two calls return silently, unlike the two below.
    EXPECT_TRUE(world->log.Entries().empty());
    // Restores heights first and colours second; each warns on its own, and the closing message is
    // logged even though neither had a backup.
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
    // The backup holds the authored height, so 0.2 is expected here rather than the flat 0.5.
    EXPECT_FLOAT_EQ(H(10, 10), 0.2f);
    EXPECT_EQ(data->GetAlphamaps(10, 10, 1, 1).values, (std::vector<float>{1, 0, 0, 0}));
    EXPECT_TRUE(world->log.Contains("Terrain height + warna dipulihkan"));
}

TEST_F(TerrainDeformerTest, WindowsOutsideTheMapAreLoggedErrorsAndWriteNothing) {
    std::vector<float> before = data->heights();
    world->log.Clear();
    // Columns 60 to 69 run past the last column, 64. The write is refused as a whole instead of
    // being cut to fit.
    EXPECT_FALSE(data->SetHeights(60, 0, HeightGrid(10, 2, 0)));
    EXPECT_FALSE(data->SetHeights(-1, 0, HeightGrid(2, 2, 0)));
    EXPECT_TRUE(data->GetHeights(0, 64, 1, 2).empty());
    EXPECT_TRUE(data->GetAlphamaps(64, 0, 2, 1).empty());
    EXPECT_FALSE(data->SetAlphamaps(0, 0, AlphaGrid(2, 2, 3)));  // wrong layer count
    EXPECT_EQ(data->heights(), before);
    int errors = 0;
    for (auto& e : world->log.Entries()) errors += e.level == LogLevel::Error;
    // One error for each of the five refused calls above, reads and writes alike.
    EXPECT_EQ(errors, 5);
    // The last sample is still a valid window, and an empty grid counts as a successful write,
    // which lets a crater of radius zero pass without an error.
    EXPECT_TRUE(data->SetHeights(64, 64, HeightGrid(1, 1, 0.3f)));
    EXPECT_TRUE(data->SetHeights(10, 10, HeightGrid(0, 0)));
}

TEST_F(TerrainDeformerTest, WritesMarkOnlyTheirWindowDirty) {
    // Start-up has already written both maps, so its dirty areas are drained before measuring.
    data->ConsumeDirtyHeights();
    data->ConsumeDirtyAlphamaps();
    deformer->MakeCrater(At(20, 30), 3, 0.1f);
    deformer->MakeCrater(At(25, 31), 2, 0.1f);
    // The craters touch columns 17 to 22 and 23 to 26, rows 27 to 32 and 29 to 32. The union is
    // columns 17 to 26 and rows 27 to 32, hence 10 by 6.
    EXPECT_EQ(data->ConsumeDirtyHeights(), (TerrainRect{17, 27, 10, 6}));
    // Consuming the area also clears it, so a second call finds nothing to report.
    EXPECT_TRUE(data->ConsumeDirtyHeights().empty());
    deformer->PaintColor(At(5, 6), 2);
    EXPECT_EQ(data->ConsumeDirtyAlphamaps(), (TerrainRect{3, 4, 4, 4}));
}

TEST_F(TerrainDeformerTest, CheckerReportsWhetherTheTerrainCanBeDeformed) {
    struct Case { int resolution; bool withTerrain; std::string message; };
    // 63 and 64 sit on either side of the accepted resolution; 0 leaves the Terrain without data,
    // and the last case has no Terrain at all.
    for (const Case& c : std::vector<Case>{
             {63, true, "⚠ Heightmap resolution terlalu rendah, deformasi mungkin tidak kelihatan."},
             {64, true, "✅ Terrain ini support deformasi (SetHeights)."},
             {0, true, "❌ Terrain tidak punya TerrainData → tidak bisa dideformasi."},
             {0, false, "❌ Tidak ada Terrain component di GameObject ini."}}) {
        world->log.Clear();
        GameObject* go = world->CreateGameObject("Checked");
        // The resolution must be set before the terrain wakes, so the object is activated only
        // once it is complete.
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
        // A second step after the tap shows that one press gives one reset: the count must still
        // equal the press number.
        world->Step(DT);
        // The reset goes to zero, neither to the flat 0.5 nor to the backup, and the checks after
        // the loop show that it leaves the backup flag and the paint alone.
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
        // The largest value is 8 × 8191 = 65528, which still fits into 16 bits.
        uint16_t u = static_cast<uint16_t>(i * 8191);
        // The low byte goes first, as the loader expects.
        r16 += static_cast<char>(u & 0xff);
        r16 += static_cast<char>(u >> 8);
        float f = i * 0.125f;
        char b[4];
        std::memcpy(b, &f, 4);
        f32.append(b, 4);
    }
    // Resolution 3 means 9 samples, so a complete file has 18 bytes as r16 and 36 as f32.
    TerrainData d(3, {10, 10, 10}, 4, 2);
    d.log = &world->log;
    ASSERT_TRUE(d.LoadHeightsFile(dir.Write("h.r16", r16)));
    EXPECT_FLOAT_EQ(d.GetHeight(2, 1), 5 * 8191 / 65535.0f);  // row 1, column 2: the sixth value
    ASSERT_TRUE(d.LoadHeightsFile(dir.Write("h.f32", f32)));
    EXPECT_FLOAT_EQ(d.GetHeight(2, 2), 1.0f);
    // Ten bytes hold only five of the nine samples. The check after the missing file shows that a
    // refused load keeps the heights of the last good one.
    EXPECT_FALSE(d.LoadHeightsFile(dir.Write("short.r16", r16.substr(0, 10))));
    EXPECT_FALSE(d.LoadHeightsFile(dir.File("missing.r16")));
    EXPECT_FLOAT_EQ(d.GetHeight(2, 2), 1.0f);
    int errors = 0;
    for (auto& e : world->log.Entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 2);
}

// A deformer keeps its window grids from call to call; windows of every size and place, the edges
// and corners included, must dig and paint as a deformer that has never worked before, and the
// ground bodies meet must follow.
TEST_F(TerrainDeformerTest, DentsAndScorchesInWindowsOfChangingPlaceAndSizeMatchAFreshDeformer) {
    // Moves the second terrain well clear of the first, which is 65 units wide, so the rays cast
    // down later meet only the one they are meant for.
    const Vec3 cornerB{200, 0, 0};
    // Created at 0.5 because the first terrain was flattened to that at start-up; the two asserts
    // below confirm equal starting maps.
    Terrain* other = MakeTerrain(65, {65, 10, 65}, 0.5f, cornerB, 4, 65, "Ground B");
    TerrainData* b = other->data();
    ASSERT_EQ(b->heights(), data->heights());
    ASSERT_EQ(b->alphamaps(), data->alphamaps());
    struct Hit { Vec3 at; float radius, depth; };
    // Large, tiny, clipped and empty windows alternate, so values left in a kept grid by one call
    // would spoil the next. The repeated hit at 31, 33 digs into its own crater.
    const std::vector<Hit> hits{
        {At(32, 32), 6, 0.05f}, {At(0, 0), 2, 0.05f},   {At(64, 30), 4, 0.1f},   {{64.9f, 0, 64.9f}, 5, 0.1f},
        {At(32, 32), 0.49f, 0.3f}, {At(31, 33), 9, 0.04f}, {{-10, 0, 30}, 4, 0.3f}, {At(3, 62), 3, 0.6f},
        {At(32, 0), 7, 0.02f},  {At(31, 33), 9, 0.04f},
    };
    int n = 0;
    for (const Hit& h : hits) {
        deformer->MakeCrater(h.at, h.radius, h.depth);
        deformer->PaintColor(h.at, h.radius);
        GameObject* go = world->CreateGameObject("Fresh " + std::to_string(n++));
        auto* fresh = go->AddComponent<TerrainDeformer>();  // no terrain at Awake: nothing reset
        // Assigned after waking, so the new deformer does not flatten this terrain and the dents
        // of earlier hits remain to be compared.
        fresh->terrain = other;
        fresh->MakeCrater(h.at + cornerB, h.radius, h.depth);
        fresh->PaintColor(h.at + cornerB, h.radius);
        ASSERT_EQ(data->heights(), b->heights()) << "after hit " << n;
        ASSERT_EQ(data->alphamaps(), b->alphamaps()) << "after hit " << n;
    }
    EXPECT_LT(H(0, 0), 0.5f);
    EXPECT_LT(H(64, 64), 0.5f);
    world->Step(1.0f / 60);
    for (Vec3 p : std::vector<Vec3>{{0.01f, 0, 0.01f}, {64.99f, 0, 64.99f}, {64.99f, 0, 30.2f}, {3.3f, 0, 62.7f}, {31.6f, 0, 33.4f}}) {
        RaycastHit ha, hb;
        // The maps are already known to be equal; the rays check that the collision surface was
        // updated too, at edges, at a corner and inside dents.
        ASSERT_TRUE(Physics::Raycast(*world, Ray{p + Vec3{0, 50, 0}, {0, -1, 0}}, ha));
        ASSERT_TRUE(Physics::Raycast(*world, Ray{p + cornerB + Vec3{0, 50, 0}, {0, -1, 0}}, hb));
        EXPECT_FLOAT_EQ(ha.point.y, hb.point.y) << p.x << "," << p.z;
    }
}

TEST_F(TerrainDeformerTest, ReadsIntoAKeptGridMatchFreshReadsAndLeaveItEmptyOnAnError) {
    HeightGrid ramp(65, 65);
    AlphaGrid weights(65, 65, 4);
    // Neither one column nor one row (65 samples) is a multiple of 977, so a window read from a
    // shifted place gives different values.
    for (size_t k = 0; k < ramp.values.size(); ++k) ramp.values[k] = static_cast<float>(k % 977) / 977;
    for (size_t k = 0; k < weights.values.size(); ++k) weights.values[k] = static_cast<float>(k % 613) / 613;
    ASSERT_TRUE(data->SetHeights(0, 0, ramp));
    ASSERT_TRUE(data->SetAlphamaps(0, 0, weights));
    struct Window { int x, y, w, h; };
    HeightGrid heights;
    AlphaGrid alphas;
    // The sizes shrink and grow again between full-map reads, so the kept grids must be resized
    // each time. A window of width zero is a valid read.
    for (const Window& k : std::vector<Window>{{0, 0, 65, 65}, {64, 64, 1, 1}, {60, 0, 5, 3}, {10, 10, 0, 4},
                                               {0, 60, 3, 5}, {20, 30, 12, 12}, {0, 0, 65, 65}}) {
        ASSERT_TRUE(data->GetHeights(k.x, k.y, k.w, k.h, heights));
        HeightGrid h = data->GetHeights(k.x, k.y, k.w, k.h);
        EXPECT_EQ(heights.width, h.width);
        EXPECT_EQ(heights.height, h.height);
        EXPECT_EQ(heights.values, h.values) << k.x << "," << k.y << " " << k.w << "x" << k.h;
        ASSERT_TRUE(data->GetAlphamaps(k.x, k.y, k.w, k.h, alphas));
        AlphaGrid a = data->GetAlphamaps(k.x, k.y, k.w, k.h);
        EXPECT_EQ(alphas.width, a.width);
        EXPECT_EQ(alphas.height, a.height);
        EXPECT_EQ(alphas.layers, 4);
        EXPECT_EQ(alphas.values, a.values) << k.x << "," << k.y << " " << k.w << "x" << k.h;
    }
    world->log.Clear();
    // The last read left both grids holding the full map, so finding them empty proves that the
    // failed read cleared them and did not merely leave them unfilled.
    EXPECT_FALSE(data->GetHeights(64, 64, 2, 1, heights));
    EXPECT_FALSE(data->GetAlphamaps(0, 63, 1, 3, alphas));
    EXPECT_TRUE(heights.empty() && heights.values.empty());
    EXPECT_TRUE(alphas.empty() && alphas.values.empty());
    int errors = 0;
    for (auto& e : world->log.Entries()) errors += e.level == LogLevel::Error;
    EXPECT_EQ(errors, 2);
}

// Height listeners are told of every write in the order they were added; one may remove itself or
// others while it is told: those present when the write began hear it, and nobody removed hears
// the next.
TEST_F(TerrainDeformerTest, HeightListenersMayRemoveListenersWhileTheyAreTold) {
    for (int others : {0, 2}) {
        // A terrain of its own, so only the listeners added here are told.
        TerrainData d(9, {8, 1, 8}, 8, 2);
        std::vector<std::string> heard;
        std::vector<int> ids;
        // The callback owns a copy of this pointer, so using it after removing itself tests that
        // the callable outlives its own removal.
        auto rowWritten = std::make_shared<int>(-1);
        ids.push_back(d.AddHeightsListener([&, rowWritten](const TerrainRect& r) {
            // ids is captured by reference and filled before the first write, so this also removes
            // the listeners added later.
            for (int id : ids) d.RemoveHeightsListener(id);  // itself too
            *rowWritten = r.y;                                // still alive while it runs
            heard.push_back("first " + std::to_string(*rowWritten));
        }));
        for (int k = 0; k < others; ++k)
            ids.push_back(d.AddHeightsListener([&, k](const TerrainRect& r) { heard.push_back("other " + std::to_string(k) + " " + std::to_string(r.y)); }));
        EXPECT_TRUE(d.SetHeights(0, 3, HeightGrid(2, 2, 0.5f)));
        // Everyone was removed during the first write, so no entry for row 5 may appear.
        EXPECT_TRUE(d.SetHeights(0, 5, HeightGrid(2, 2, 0.5f)));
        std::vector<std::string> expected{"first 3"};
        for (int k = 0; k < others; ++k) expected.push_back("other " + std::to_string(k) + " 3");
        EXPECT_EQ(heard, expected) << others << " other listeners";
    }
}

}  // namespace
}  // namespace ct::test
