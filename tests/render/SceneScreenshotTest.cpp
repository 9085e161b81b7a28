// Pictures of small scenes drawn with software OpenGL, read back and inspected.
#include "RenderFixture.h"
#include "platform/terrain.h"

namespace ct::test {
namespace {

using SceneScreenshot = RenderFixture;

TEST_F(SceneScreenshot, SceneWithSkyAndObjectsIsNotBlank) {
    MakeCamera({0, 3, -8}, {0, 0.5f, 0});
    // Replaces the solid background that MakeCamera sets.
    camera->clearFlags = CameraClearFlags::Skybox;
    MakeSun({0.4f, -1, 0.6f}, 1, true);
    MakeMesh("Ground", Mesh::Plane(40, 4), {0, 0, 0}, Mat("Standard", {0.4f, 0.6f, 0.3f}));
    MakeMesh("Box", Mesh::Cube(), {0, 0.5f, 0}, Mat("Standard", {0.8f, 0.2f, 0.2f}));
    auto shot = Frame();
    ASSERT_EQ(shot->width(), W);
    ASSERT_EQ(shot->height(), H);
    // The sky at the top is blue-ish and brighter towards the zenith, the ground below is green,
    // the box in the middle red.
    Color top = Around(*shot, W / 2, H - 3), horizonSky = At(*shot, {0, 3, 500});
    EXPECT_GT(top.b, top.r);
    EXPECT_NE(top, horizonSky);
    Color ground = At(*shot, {-4, 0, -2});
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);
    Color box = At(*shot, {0, 0.6f, -0.5f});
    EXPECT_GT(box.r, box.g * 2);
    // One step of the world must draw exactly one frame.
    EXPECT_EQ(render->stats().framesDrawn, 1);
    // A warning logged while drawing fails the test even if the picture looks right.
    for (const LogEntry& e : world->log.Entries()) EXPECT_NE(e.level, LogLevel::Warning) << e.text;
}

// The scene brings sky, fog, shadows, terrain, solid and see-through meshes, a textured line,
// particles and two kinds of light into the same frames, so state left behind by one kind of
// drawing can disturb the next. What counts is the log and the number of draw calls, not the
// colours.
TEST_F(SceneScreenshot, EveryKindOfDrawingTogetherRaisesNoDriverError) {
    MakeCamera({0, 6, -12}, {0, 0, 0});
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->fogDensity = 0.01f;
    MakeSun({0.3f, -1, 0.5f}, 1, true);
    GameObject* tg = world->CreateGameObject("Terrain");
    tg->transform.SetPosition({-20, -0.5f, -20});
    Terrain* t = tg->AddComponent<Terrain>();
    t->terrainData = std::make_shared<TerrainData>(33, Vec3{40, 5, 40}, 32, 6);  // the eight-layer program
    MakeMesh("Box", Mesh::Cube(), {0, 0.5f, 0}, Mat("Standard", {0.8f, 0.2f, 0.2f}));
    // An alpha of 0.5 makes this sphere see-through, unlike the opaque box.
    MakeMesh("Glass", Mesh::Sphere(), {2, 1, 0}, Mat("Standard", {0.2f, 0.4f, 1, 0.5f}));
    auto* lr = world->CreateGameObject("Beam")->AddComponent<LineRenderer>();
    lr->SetPositions({{-3, 1, 0}, {0, 2, 0}, {3, 1, 0}});
    auto beam = Mat("Additive", {1, 0.3f, 0.2f});
    beam->SetMainTexture(Texture2D::Builtin("beam"));
    beam->SetTexture("_Noise", Texture2D::Builtin("noise"));
    lr->SetSharedMaterial(beam);
    auto* smoke = world->CreateGameObject("Smoke")->AddComponent<ParticleSystem>();
    smoke->stretch = 0.1f;
    GameObject* lamp = world->CreateGameObject("Lamp");
    Light* spot = lamp->AddComponent<Light>();
    spot->type = LightType::Spot;
    lamp->transform.SetPosition({0, 4, 0});
    lamp->transform.SetRotation(Quat::Euler(90, 0, 0));
    // Several frames instead of one, so that the smoke has time to emit and later frames can reuse
    // what earlier ones prepared. The picture read afterwards is that of the last frame.
    world->Run(0.2f);
    auto shot = render->ReadPixels();
    ASSERT_NE(shot, nullptr);
    // The terrain's shadow is drawn once and then reused while nothing that stands still changes.
    EXPECT_GE(render->stats().drawCalls, render->stats().staticShadowReused ? 6 : 7);
    for (const LogEntry& e : world->log.Entries()) EXPECT_NE(e.level, LogLevel::Warning) << e.text;
}

TEST_F(SceneScreenshot, SideFacingTheSunIsBrighterThanTheSideAwayFromIt) {
    // The camera sees the box's +X face (towards the sun) and its −Z face (edge-on to the sun).
    MakeCamera({5, 3, -5}, {0, 0.5f, 0});
    // The light has no z part, so it only grazes the face towards -Z, which is left with ambient
    // light, while the +X face is hit almost head on.
    MakeSun({-1, -0.2f, 0});
    // The cube is 2 units wide and centred at (0, 1, 0), so the sampled faces lie at x = 1 and z =
    // -1.
    MakeMesh("Box", Mesh::Cube({2, 2, 2}), {0, 1, 0}, Mat("Standard", {0.7f, 0.7f, 0.7f}));
    auto shot = Frame();
    float lit = Luma::Of(At(*shot, {1.0f, 1, 0}));
    float dark = Luma::Of(At(*shot, {0, 1, -1.0f}));
    EXPECT_GT(lit, dark + 0.25f) << "lit " << lit << " shadowed " << dark;
}

TEST_F(SceneScreenshot, BoxCastsAShadowOnTheGround) {
    MakeCamera({0, 12, -10}, {0, 0, 0});
    MakeSun({0, -1, 0.5f}, 1, true);  // the shadow falls towards +Z
    MakeMesh("Ground", Mesh::Plane(40, 4), {0, 0, 0}, Mat("Standard", {0.8f, 0.8f, 0.8f}));
    MakeMesh("Tower", Mesh::Cube({1, 4, 1}), {0, 2, 0}, Mat("Standard", {0.8f, 0.8f, 0.8f}));
    auto shot = Frame();
    float shaded = Luma::Of(At(*shot, {0, 0, 1.5f}));
    float open = Luma::Of(At(*shot, {-4, 0, 1.5f}));
    EXPECT_GT(open, shaded + 0.2f) << "open ground " << open << " in shadow " << shaded;
}

TEST_F(SceneScreenshot, PointLightBrightensOnlyWithinItsRange) {
    // The small offset in z keeps the view from being exactly vertical, where a look-at rotation
    // can't take its roll from the up direction.
    MakeCamera({0, 10, -0.01f}, {0, 0, 0});
    MakeMesh("Ground", Mesh::Plane(40, 8), {0, 0, 0}, Mat("Standard", {0.8f, 0.8f, 0.8f}));
    camera->ambientColor = {0.1f, 0.1f, 0.1f, 1};
    GameObject* lamp = world->CreateGameObject("Lamp");
    lamp->transform.SetPosition({-3, 1, 0});
    Light* l = lamp->AddComponent<Light>();
    l->type = LightType::Point;
    l->color = {1, 0.6f, 0.2f};
    l->intensity = 3;
    // The lamp hangs one unit above the near point, but the far one is about 6.1 units away, more
    // than twice the range, so only ambient light reaches it.
    l->range = 3;
    auto shot = Frame();
    Color near = At(*shot, {-3, 0, 0}), far = At(*shot, {3, 0, 0});
    EXPECT_GT(near.r, far.r + 0.3f);
    // Ground and ambient light are grey, so the surplus of red comes from the lamp's own colour.
    EXPECT_GT(near.r, near.b);
}

TEST_F(SceneScreenshot, SpotLightLightsInsideItsConeOnly) {
    MakeCamera({0, 12, -0.01f}, {0, 0, 0});
    camera->ambientColor = {0.05f, 0.05f, 0.05f, 1};
    MakeMesh("Ground", Mesh::Plane(40, 8), {0, 0, 0}, Mat("Standard", {0.8f, 0.8f, 0.8f}));
    GameObject* lamp = world->CreateGameObject("Lamp");
    lamp->transform.SetPosition({0, 4, 0});
    lamp->transform.SetRotation(Quat::Euler(90, 0, 0));  // pointing down
    Light* l = lamp->AddComponent<Light>();
    l->type = LightType::Spot;
    // The angle is that of the whole cone: half of it, 20 degrees, at a height of 4 gives 4 *
    // tan(20°), about 1.46.
    l->spotAngle = 40;  // a circle of radius about 1.5 on the ground
    l->range = 10;
    l->intensity = 3;
    auto shot = Frame();
    EXPECT_GT(Luma::Of(At(*shot, {0, 0, 0})), 0.4f);
    // This point is 5 units from the lamp and thus within the range of 10, so it is the cone and
    // not the range that keeps it dark.
    EXPECT_LT(Luma::Of(At(*shot, {3, 0, 0})), 0.1f);
}

TEST_F(SceneScreenshot, TransparentColourBlendsWithWhatIsBehindAndAdditiveAdds) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    // Lies one unit behind the other two quads and is large enough to fill the view behind both of
    // them.
    MakeMesh("Back", Mesh::Quad(6), {0, 0, 1}, Mat("Unlit", Color::Red()));
    MakeMesh("Glass", Mesh::Quad(1), {-1, 0, 0}, Mat("Unlit", {0, 0, 1, 0.5f}));
    MakeMesh("Glow", Mesh::Quad(1), {1, 0, 0}, Mat("Additive", {0, 1, 0, 1}));
    auto shot = Frame();
    Color glass = At(*shot, {-1, 0, 0}), glow = At(*shot, {1, 0, 0});
    // With an alpha of 0.5 half of the red behind remains and half of the blue is added to it.
    EXPECT_NEAR(glass.r, 0.5f, 0.05f);
    EXPECT_NEAR(glass.b, 0.5f, 0.05f);
    // Additive drawing takes nothing away from the background, so full red and full green together
    // give yellow.
    EXPECT_GT(glow.r, 0.95f);
    EXPECT_GT(glow.g, 0.95f);
}

TEST_F(SceneScreenshot, DisabledRendererAndInactiveObjectDrawNothing) {
    MakeCamera({0, 0, -5}, {0, 0, 0});
    GameObject* a = MakeMesh("A", Mesh::Cube(), {-1.5f, 0, 0}, Mat("Unlit", {1, 0, 0}));
    GameObject* b = MakeMesh("B", Mesh::Cube(), {1.5f, 0, 0}, Mat("Unlit", {0, 1, 0}));
    // Two separate ways of hiding are covered: here only the renderer component is switched off,
    // below the whole object.
    a->GetComponent<MeshRenderer>()->SetEnabled(false);
    b->SetActive(false);
    auto shot = Frame();
    // The background is 0.05 in each channel, so a limit of 0.1 accepts it but not a cube drawn in
    // its full colour.
    EXPECT_LT(At(*shot, {-1.5f, 0, -0.5f}).r, 0.1f);
    EXPECT_LT(At(*shot, {1.5f, 0, -0.5f}).g, 0.1f);
}

}  // namespace
}  // namespace ct::test
