// Widgets read from a scene file: a button whose click is bound to another widget's operation by
// the level author, and a slider laid out by anchors, as the game's scenes write them.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/ui.h"
#include "support/TempDir.h"

namespace ct::test {

// Loads a menu from JSON, checks the slider's layout, then taps the button and looks for the
// effect on the slider. The binding from the file and the listener added in code sit on the same
// onClick event, but RemoveAllListeners drops just the latter, so the tap must set the slider to 0
// while the counter stays at 0.
TEST(SceneBindingTest, BoundClickSurvivesRemovingCodeListeners) {
    TempDir dir;
    std::string path = dir.Write("menu.json", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Volume", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                                              "anchoredPosition": [0, 20], "sizeDelta": [-40, 30]}},
          {"type": "Image"},
          {"type": "Slider", "fields": {"minValue": 0, "maxValue": 1, "value": 0.8}}]},
        {"name": "Mute", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [160, 60]}},
          {"type": "Image", "fields": {"color": "#3366CC", "cornerRadius": 12}},
          {"type": "Button", "fields": {"onClick": [
            {"target": "Canvas/Volume", "component": "Slider", "operation": "SetValue", "args": [0]}]}}]}
      ]}]})");
    WorldOptions wo;
    wo.logToStderr = false;
    World world(wo);
    world.LoadSceneNow(path);
    world.Step(1.0f / 60.0f);

    auto* slider = world.FindByPath("Canvas/Volume")->GetComponent<Slider>();
    auto* mute = world.FindByPath("Canvas/Mute")->GetComponent<Button>();
    ASSERT_TRUE(slider && mute);
    EXPECT_FLOAT_EQ(slider->value(), 0.8f);
    // The anchors stretch across the canvas, so sizeDelta adds to its width: 1280 - 40 = 1240,
    // centred by the pivot, which leaves 20 on the left. With pivot y at 0, the anchored y of 20
    // is the bottom edge.
    Rect track = world.FindByPath("Canvas/Volume")->GetComponent<RectTransform>()->screenRect();
    EXPECT_FLOAT_EQ(track.x, 20);
    EXPECT_FLOAT_EQ(track.width, 1240);
    EXPECT_FLOAT_EQ(track.y, 20);

    int code = 0;
    mute->onClick.AddListener([&] { ++code; });
    mute->onClick.RemoveAllListeners();
    auto& in = world.GetService<Input>();
    // (640, 360) is the canvas centre, where the button's anchors put it.
    in.Tap({640, 360});
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(slider->value(), 0);  // the author's binding stays
}

}  // namespace ct::test
