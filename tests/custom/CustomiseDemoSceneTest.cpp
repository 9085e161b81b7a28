// The committed demo scene: the simple carousel re-textures the three signs that share a material.
#include <gtest/gtest.h>

#include "custom/SimpleTextureChanger.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct::test {
namespace {

TEST(CustomiseDemoScene, NextRetexturesAllThreeSignsAndCloseHidesThePanel) {
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    w.LoadSceneNow("scenes/CustomiseDemo.json");
    for (int i = 0; i < 3; ++i) w.Step(1.0f / 60);
    auto* changer = w.Find("Canvas/Texture Panel")->GetComponent<SimpleTextureChanger>();
    ASSERT_NE(changer, nullptr);
    EXPECT_EQ(changer->targetObject, w.Find("Sign 1"));
    // The author's three first, then every packaged texture once.
    ASSERT_GT(changer->allTextures.size(), 3u);
    EXPECT_EQ(changer->allTextures[0]->assetPath, "textures/brick.png");
    EventSystem& events = w.GetService<EventSystem>();
    ASSERT_TRUE(events.Click(w.Find("Canvas/Texture Panel/Next")));
    w.Step(1.0f / 60);
    for (const char* sign : {"Sign 1", "Sign 2", "Sign 3"})
        EXPECT_EQ(w.Find(sign)->GetComponent<Renderer>()->sharedMaterial()->mainTexture()->assetPath, "textures/bark.png") << sign;
    ASSERT_TRUE(events.Click(w.Find("Canvas/Texture Panel/Close")));
    w.Step(1.0f / 60);
    EXPECT_EQ(w.Find("Canvas/Texture Panel"), nullptr);  // hidden: not present any more
    EXPECT_EQ(w.log.Count("No valid target object with 'color' tag found!"), 0);
}

}  // namespace
}  // namespace ct::test
