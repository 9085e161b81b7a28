// The quality drop-down shows the level in force and applies the one chosen: Low drops the sun's
// shadow pass, High brings it back.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/ui.h"
#include "platform/prefs.h"
#include "support/Offscreen.h"
#include "support/TempDir.h"

namespace ct::test {

TEST(QualityDropdown, ShowsTheLevelInForceAndAppliesTheChosenOne) {
    WorldOptions wo;
    wo.logToStderr = false;
    World w(wo);
    auto& render = w.GetService<RenderService>();
    ASSERT_TRUE(render.OpenWindow(test::Offscreen(320, 180))) << "software OpenGL is needed (SDL_VIDEODRIVER=offscreen)";
    // A software renderer starts at Medium.
    EXPECT_EQ(render.quality(), QualityLevel::Medium);
    EXPECT_TRUE(render.qualitySettings().shadows);

    GameObject* cam = w.CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform.SetPosition({0, 3, -6});
    cam->transform.LookAt({0, 0, 0});
    GameObject* sun = w.CreateGameObject("Sun");
    sun->transform.SetRotation(Quat::LookRotation({0.3f, -1, 0.2f}));
    Light* l = sun->AddComponent<Light>();
    l->type = LightType::Directional;
    l->shadows = LightShadows::Soft;
    GameObject* box = w.CreateGameObject("Box");
    box->transform.SetPosition({0, 0.5f, 0});
    box->AddComponent<MeshFilter>()->sharedMesh = Mesh::Cube();
    box->AddComponent<MeshRenderer>();

    GameObject* canvas = w.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* menu = w.CreateGameObject("Quality", &canvas->transform);
    menu->AddComponent<RectTransform>();
    auto* d = menu->AddComponent<Dropdown>();
    GameObject* label = w.CreateGameObject("Label", &menu->transform);
    label->AddComponent<RectTransform>();
    d->captionText = label->AddComponent<Text>();
    menu->AddComponent<QualityDropdown>();
    w.Step(1.0f / 60);
    ASSERT_EQ(d->options.size(), 3u);
    EXPECT_EQ(d->value(), 1);
    EXPECT_EQ(d->captionText->text, "Medium");
    EXPECT_GT(render.stats().shadowDrawCalls, 0);

    d->SetValue(0);
    w.Step(1.0f / 60);
    EXPECT_EQ(render.quality(), QualityLevel::Low);
    EXPECT_EQ(render.stats().shadowDrawCalls, 0);
    d->SetValue(2);
    w.Step(1.0f / 60);
    EXPECT_EQ(render.quality(), QualityLevel::High);
    EXPECT_GT(render.stats().shadowDrawCalls, 0);
    // Set elsewhere (the command line): the drop-down follows.
    render.SetQuality(QualityLevel::Low);
    w.Step(1.0f / 60);
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(d->captionText->text, "Low");
}

}  // namespace ct::test

namespace ct::test {

// The level lives in the preferences store: picked for the machine at the first start, changed by
// the drop-down, restored at the next start; a one-run override (--quality) is not saved.
TEST(QualityDropdown, TheLevelComesBackAtTheNextStart) {
    TempDir data;
    auto start = [&] {
        WorldOptions wo;
        wo.logToStderr = false;
        auto w = std::make_unique<World>(wo);
        w->settings["data-dir"] = data.path().string();
        w->GetService<RenderService>().RememberQualityInPrefs();
        return w;
    };
    auto saved = [&] {
        WorldOptions wo;
        wo.logToStderr = false;
        World w(wo);
        w.settings["data-dir"] = data.path().string();
        return w.GetService<Prefs>().GetString(RenderService::QUALITY_PREF);
    };
    {
        auto w = start();
        auto& render = w->GetService<RenderService>();
        ASSERT_TRUE(render.OpenWindow(test::Offscreen(64, 36))) << "software OpenGL is needed";
        EXPECT_EQ(render.quality(), QualityLevel::Medium);  // picked for a software renderer
        EXPECT_EQ(saved(), "Medium");
        w->CreateGameObject("Menu")->AddComponent<QualityDropdown>()->Choose(0);
        EXPECT_EQ(render.quality(), QualityLevel::Low);
        EXPECT_EQ(saved(), "Low");
    }
    {
        auto w = start();
        auto& render = w->GetService<RenderService>();
        EXPECT_EQ(render.quality(), QualityLevel::Low);  // before the window opens
        ASSERT_TRUE(render.OpenWindow(test::Offscreen(64, 36)));
        EXPECT_EQ(render.quality(), QualityLevel::Low);
        EXPECT_FALSE(render.qualitySettings().shadows);
        render.SetQuality(QualityLevel::High);  // what --quality high does
        EXPECT_EQ(render.quality(), QualityLevel::High);
    }
    EXPECT_EQ(saved(), "Low");
    {
        auto w = start();
        EXPECT_EQ(w->GetService<RenderService>().quality(), QualityLevel::Low);
    }
    // A value that names no level is reported and replaced by the machine's pick.
    data.Write("prefs.json", R"({"strings": {"Quality": "Ultra"}})");
    {
        auto w = start();
        auto& render = w->GetService<RenderService>();
        EXPECT_FALSE(render.qualityChosen());
        ASSERT_TRUE(render.OpenWindow(test::Offscreen(64, 36)));
        EXPECT_EQ(render.quality(), QualityLevel::Medium);
    }
    EXPECT_EQ(saved(), "Medium");
}

}  // namespace ct::test
