// The draw path that saves work: static meshes merged into region batches, the rest instanced,
// culling, levels of detail and terrain chunks. Whatever changes at run time is drawn as it is now,
// in the same frame: a dented mesh, a moved, re-coloured, re-textured, disabled or destroyed part.
#include "RenderFixture.h"
#include "platform/terrain.h"

namespace ct::test {
namespace {

class DrawPath : public RenderFixture {
protected:
    // A row of 20 boxes in one material, each with a mesh of its own (as parts that can be dented
    // have), seen from the front, lit from behind the camera.
    void Row() {
        MakeCamera({0, 2, -12}, {0, 1, 0});
        MakeSun({0.2f, -0.5f, 1}, 1, true);
        mat = Mat("Standard", {0.8f, 0.2f, 0.2f});
        for (int i = 0; i < 20; ++i)
            boxes.push_back(MakeMesh("Box", Mesh::Cube(), {-9.5f + static_cast<float>(i), 0.5f, 0}, mat, {0.8f, 0.8f, 0.8f}));
    }
    Color BoxColor(const Texture2D& shot, int i) { return At(shot, boxes[static_cast<size_t>(i)]->transform.position() + Vec3{0, 0, -0.41f}); }

    std::shared_ptr<Material> mat;
    std::vector<GameObject*> boxes;
};

TEST_F(DrawPath, StandingBoxesAreMergedIntoFewDrawsAndLookAsDrawnOneByOne) {
    Row();
    render->SetDrawPath(RenderService::DrawPath::Plain());
    auto plain = Frame();
    int plainCalls = render->stats().drawCalls;
    render->SetDrawPath({});
    Frame();
    render->FinishBatchBuilds();
    auto merged = Frame();
    EXPECT_GT(render->stats().batches, 0);
    // The row straddles two regions: a surface and a caster batch each, where one by one it was
    // a draw per box and pass.
    EXPECT_LE(render->stats().drawCalls, 4);
    EXPECT_EQ(plainCalls, 40);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Color a = plain->GetPixel(x, y), b = merged->GetPixel(x, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.06f) ++differing;
        }
    EXPECT_LT(differing, W * H / 200) << "merged batches draw what single draws do";
}

// Vertices moved with the triangles kept (a dent) re-send only the recorded range; the picture
// shows the move. A change of shape sends the whole mesh again.
TEST_F(DrawPath, ADentSendsOnlyTheVerticesItMoved) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    // Two quads side by side with vertices of their own: 0-3 on the left, 4-7 on the right.
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-2, -1, 0}, {-2, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0}, {0, 1, 0}, {2, 1, 0}, {2, -1, 0}};
    mesh->triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    GameObject* go = MakeMesh("Wall", mesh, {}, Mat("Unlit", {0.9f, 0.9f, 0.2f}));
    go->GetComponent<MeshRenderer>()->castShadows = false;
    render->SetDrawPath({false, false, false});
    const int64_t VERTEX_BYTES = 12 * sizeof(float);
    auto shot = Frame();
    EXPECT_EQ(render->stats().meshBytesUploaded, 8 * VERTEX_BYTES);
    EXPECT_GT(At(*shot, {1, 0, 0}).r, 0.7f);
    Frame();
    EXPECT_EQ(render->stats().meshBytesUploaded, 0);

    // The right quad folds to a sliver: only vertices 6 and 7 travel, and it is gone from the picture.
    mesh->vertices[6] = {0.01f, 1, 0};
    mesh->vertices[7] = {0.01f, -1, 0};
    mesh->RecalculateBounds(false);
    mesh->MarkVerticesChanged(6, 2);
    shot = Frame();
    EXPECT_EQ(render->stats().meshBytesUploaded, 2 * VERTEX_BYTES);
    EXPECT_LT(At(*shot, {1, 0, 0}).r, 0.2f);
    EXPECT_GT(At(*shot, {-1, 0, 0}).r, 0.7f);

    // Two dents between frames: the renderer saw neither alone, so the whole mesh goes.
    mesh->vertices[6] = {2, 1, 0};
    mesh->MarkVerticesChanged(6, 1);
    mesh->vertices[7] = {2, -1, 0};
    mesh->MarkVerticesChanged(7, 1);
    shot = Frame();
    EXPECT_EQ(render->stats().meshBytesUploaded, 8 * VERTEX_BYTES);
    EXPECT_GT(At(*shot, {1, 0, 0}).r, 0.7f);

    // New triangles: the whole mesh again, with its index list.
    mesh->triangles.resize(6);
    mesh->MarkChanged();
    shot = Frame();
    EXPECT_EQ(render->stats().meshBytesUploaded, 8 * VERTEX_BYTES);
    EXPECT_LT(At(*shot, {1, 0, 0}).r, 0.2f);
}

// The shadow of what stands still is drawn once and reused until it or the view changes; the
// reused picture is the one a fresh shadow pass draws.
TEST_F(DrawPath, TheStillShadowIsReusedUntilSomethingChanges) {
    Row();
    Frame();
    render->FinishBatchBuilds();
    Frame();
    auto reused = Frame();
    EXPECT_TRUE(render->stats().staticShadowReused);
    int reusedShadowCalls = render->stats().shadowDrawCalls;
    boxes[3]->transform.SetPosition(boxes[3]->transform.position() + Vec3{0, 0, 0.5f});
    Frame();
    EXPECT_FALSE(render->stats().staticShadowReused) << "a part left its batch";
    boxes[3]->transform.SetPosition(boxes[3]->transform.position() - Vec3{0, 0, 0.5f});
    camera->transform().SetPosition(camera->transform().position() + Vec3{0.2f, 0, 0});
    Frame();
    EXPECT_FALSE(render->stats().staticShadowReused) << "the view moved";
    // Back where it was: drawn afresh, as it looked when reused.
    camera->transform().SetPosition(camera->transform().position() - Vec3{0.2f, 0, 0});
    auto fresh = Frame();
    EXPECT_FALSE(render->stats().staticShadowReused);
    EXPECT_GT(render->stats().shadowDrawCalls, reusedShadowCalls);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Color a = reused->GetPixel(x, y), b = fresh->GetPixel(x, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.06f) ++differing;
        }
    EXPECT_LT(differing, W * H / 200);
}

TEST_F(DrawPath, ChangesShowInTheFrameTheyAreMadeIn) {
    Row();
    Frame();
    render->FinishBatchBuilds();
    auto before = Frame();
    ASSERT_GT(render->stats().batches, 0);
    Color red = BoxColor(*before, 3);
    EXPECT_GT(red.r, red.g + 0.2f);

    // Re-coloured through its own material copy; another box moved up out of the row; a third
    // disabled; a fourth destroyed; a fifth dented (its mesh squashed to half its height).
    boxes[3]->GetComponent<MeshRenderer>()->material()->SetColor(Color{0.1f, 0.2f, 0.9f});
    boxes[6]->transform.SetPosition(boxes[6]->transform.position() + Vec3{0, 3, 0});
    boxes[9]->GetComponent<MeshRenderer>()->SetEnabled(false);
    world->Destroy(boxes[12]);
    auto mesh = boxes[15]->GetComponent<MeshFilter>()->mesh();
    for (Vec3& v : mesh->vertices) v.y = std::min(v.y, 0.0f);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    auto after = Frame();
    Color blue = BoxColor(*after, 3);
    EXPECT_GT(blue.b, blue.r + 0.2f) << "re-coloured";
    EXPECT_LT(Luma::Of(At(*after, {-9.5f + 6, 0.5f, -0.41f})), Luma::Of(red) * 0.5f) << "moved away";
    EXPECT_LT(Luma::Of(At(*after, {-9.5f + 9, 0.5f, -0.41f})), Luma::Of(red) * 0.5f) << "disabled";
    world->Step(1.0f / 60);  // the destroyed box is removed at the end of its frame
    after = Frame();
    EXPECT_LT(Luma::Of(At(*after, {-9.5f + 12, 0.5f, -0.41f})), Luma::Of(red) * 0.5f) << "destroyed";
    EXPECT_LT(Luma::Of(At(*after, {-9.5f + 15, 0.7f, -0.41f})), Luma::Of(red) * 0.5f) << "dented top gone";
    EXPECT_GT(BoxColor(*after, 0).r, 0.3f) << "the rest of the row stays";

    // Once they stand still again they are merged again, still looking the same.
    for (int i = 0; i < 40; ++i) world->Step(1.0f / 60);
    render->FinishBatchBuilds();
    auto settled = Frame();
    EXPECT_GT(BoxColor(*settled, 3).b, BoxColor(*settled, 3).r + 0.2f);
    EXPECT_LT(Luma::Of(At(*settled, {-9.5f + 15, 0.7f, -0.41f})), Luma::Of(red) * 0.5f);
    EXPECT_GT(Luma::Of(At(*settled, boxes[6]->transform.position() + Vec3{0, 0, -0.41f})), 0.1f) << "the moved box where it went";
}

TEST_F(DrawPath, RetexturedSharedMaterialShowsAtOnce) {
    Row();
    Frame();
    render->FinishBatchBuilds();
    Frame();
    auto tex = std::make_shared<Texture2D>(2, 2, Color{0.1f, 0.9f, 0.1f});
    tex->Apply();
    mat->SetMainTexture(tex);
    mat->SetColor(Color::White());
    auto shot = Frame();
    Color c = BoxColor(*shot, 10);
    EXPECT_GT(c.g, c.r + 0.2f);
}

TEST_F(DrawPath, ThingsOutsideTheViewAreNotDrawn) {
    MakeCamera({0, 2, -12}, {0, 1, 0});
    auto cube = Mesh::Cube();
    auto m = Mat("Unlit", Color::White());  // not merged: drawn one by one
    MakeMesh("Seen", cube, {0, 1, 0}, m);
    for (int i = 0; i < 10; ++i) MakeMesh("Behind", cube, {static_cast<float>(i), 1, -40}, m);
    Frame();
    EXPECT_EQ(render->stats().instancedObjects, 1);
    EXPECT_EQ(render->stats().culledObjects, 10);
}

TEST_F(DrawPath, FarTerrainIsDrawnCoarserAndStillCoversTheGround) {
    // Rough ground seen at a grazing angle over a long distance: chunks far away are coarser than
    // near ones, and the ground still fills the lower picture (no magenta background through it).
    GameObject* go = world->CreateGameObject("Terrain");
    Terrain* t = go->AddComponent<Terrain>();
    t->terrainData = std::make_shared<TerrainData>(257, Vec3{400, 30, 400}, 64, 1);
    t->terrainData->layers.push_back(TerrainLayer{"", Color{0.3f, 0.6f, 0.3f}, {5, 5}, {0, 0}});
    HeightGrid h(257, 257);
    for (int r = 0; r < 257; ++r)
        for (int c = 0; c < 257; ++c) h.at(r, c) = 0.5f + 0.25f * std::sin(static_cast<float>(c) * 0.9f) * std::cos(static_cast<float>(r) * 0.7f);
    t->terrainData->SetHeights(0, 0, h);
    go->transform.SetPosition({-200, -15, -200});
    MakeCamera({0, 12, -190}, {0, -5, 200}, Color{1, 0, 1, 1});
    camera->farClipPlane = 2000;
    MakeSun({0.3f, -1, 0.4f}, 1, true);
    render->SetDrawPath(RenderService::DrawPath::Plain());
    Frame();
    int fullTriangles = render->stats().triangles;
    render->SetDrawPath({});
    auto shot = Frame();
    EXPECT_LT(render->stats().triangles, fullTriangles / 2);
    int magenta = 0;
    // Below the horizon, the ground fills the picture.
    for (int y = 0; y < H / 3; ++y)
        for (int x = 0; x < W; ++x) {
            Color c = shot->GetPixel(x, y);
            if (c.r > 0.8f && c.b > 0.8f && c.g < 0.2f) ++magenta;
        }
    EXPECT_EQ(magenta, 0);
}

}  // namespace
}  // namespace ct::test
