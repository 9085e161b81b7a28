// The bombing loop as a level author wires it in files: a scene with the catalogue, the drop
// controller and its button, and template files for the marker, the missile, its explosion and
// the bomber plane. A tap and a press of the button go through the real input and interface.
#include <fstream>

#include "BombingFixture.h"
#include "game/bombing/UIButtonCaller.h"
#include "game/munitions/MissileScript.h"

namespace ct::test {
namespace {

// Writes a small game into the temporary folder, then plays it through the same file loaders,
// input and interface a level would use. Files name each other by path relative to that folder, so
// WriteAssets has to run before the scene is loaded.
class SceneWiringTest : public BombingTest {
protected:
    // Makes the parent folders first, because an ofstream does not create them. The stream is a
    // temporary, so the file is flushed and closed before the function returns and can be read
    // straight away.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((dir / path).parent_path());
        std::ofstream(dir / path) << text;
    }
    void WriteAssets() {
        // SaveWav is called directly here and not through Write, so its folder has to be made by
        // hand.
        std::filesystem::create_directories(dir / "sounds");
        Beep("error", 0.2f)->SaveWav((dir / "sounds/error.wav").string());
        Beep("engine", 1)->SaveWav((dir / "sounds/engine.wav").string());
        Write("templates/marker.json", R"({"name": "Marker"})");
        Write("templates/explosion.json", R"({"name": "Explosion"})");
        // "Trail" is the name of a child in this same template, so the reference has to be
        // resolved inside each spawned copy. The craterSize of 3 is read back later to show that
        // fields in the file reach the component.
        Write("templates/missile.json", R"({"name": "Missile", "tag": "Missile",
          "components": [
            {"type": "SphereCollider", "fields": {"radius": 0.3}},
            {"type": "Rigidbody"},
            {"type": "MissileScript", "fields": {"explosionPrefab": "templates/explosion.json",
                                                 "particle_following": "Trail", "craterSize": 3}}],
          "children": [{"name": "Trail", "position": [0, 0, -1]}]})");
        Write("templates/plane.json", R"({"name": "Plane",
          "components": [{"type": "AirplaneBomber", "fields": {"airplaneSound": "sounds/engine.wav", "speed": 40}}]})");
        // The drop button hangs from the corner at anchor (1, 0), well away from the screen
        // centre, so taps near the centre reach the ground and not the button. Both notices start
        // inactive, so finding one active later proves that the controller showed it. A stock of 1
        // lets one drop succeed and makes the second run out.
        Write("game.json", R"({"objects": [
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 60, 0], "rotation": [90, 0, 0],
           "components": [{"type": "Camera"}]},
          {"name": "Ground", "tag": "Ground", "position": [0, -0.5, 0],
           "components": [{"type": "BoxCollider", "fields": {"size": [300, 1, 300]}}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Drop", "components": [
              {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-100, 100]}},
              {"type": "Image"}, {"type": "Button"},
              {"type": "UIButtonCaller", "fields": {"controller": "BombDrop", "isDropButton": true}}]},
            {"name": "BombButton", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
             "children": [{"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
            {"name": "Popup", "components": [{"type": "RectTransform"}],
             "children": [{"name": "OK", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]},
            {"name": "NotifArea", "active": false, "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "NotifAmmo", "active": false, "components": [{"type": "RectTransform"}, {"type": "Text"}]}
          ]},
          {"name": "BombUI", "components": [{"type": "BombUIManager", "fields": {
            "mainSelectButton": "Canvas/BombButton", "mainIcon": "Canvas/BombButton",
            "mainCountText": "Canvas/BombButton/Count", "popupPanel": "Canvas/Popup", "okButton": "Canvas/Popup/OK",
            "bombs": [{"bombName": "Missile", "stock": 1, "bombPrefab": "templates/missile.json",
                       "linkedPlane": "templates/plane.json"}]}}]},
          {"name": "ErrorSound", "components": [{"type": "AudioSource", "fields": {"clip": "sounds/error.wav", "playOnAwake": false}}]},
          {"name": "BombDrop", "components": [{"type": "BombDropController", "fields": {
            "markerPrefab": "templates/marker.json", "notifpeluruhabis": "Canvas/NotifAmmo",
            "errorSound": "ErrorSound", "notifAreaBelumDipilih": "Canvas/NotifArea"}}]}
        ]})");
    }
    // A tap as the player makes it: finger down and up through the input service.
    void Tap(Vec2 at) {
        world->GetService<Input>().Tap(at);
        world->Step(DT);
        world->Step(DT);
    }
    // Read from the laid-out rectangle, so the tap follows the anchor if the screen size changes.
    // The scene must be loaded, since the result of Find is used unchecked.
    Vec2 DropButtonCentre() {
        return world->Find("Canvas/Drop")->GetComponent<RectTransform>()->screenRect().center();
    }
};

TEST_F(SceneWiringTest, TapThenDropButtonDeliversTheMissileByPlane) {
    WriteAssets();
    world->LoadSceneNow((dir / "game.json").string());
    world->Step(DT);
    auto* catalogue = world->FindObjectOfType<BombUIManager>();
    ASSERT_NE(catalogue, nullptr);

    // Pressing the drop button first is refused: no target yet.
    Tap(DropButtonCentre());
    // The refusal must come before any stock is taken, so the count below is still 1.
    EXPECT_TRUE(world->FindByPath("Canvas/NotifArea")->activeSelf());
    EXPECT_EQ(catalogue->bombs[0].stock, 1);

    // Off the centre on purpose: the camera looks at the origin, so a missile that ignored the tap
    // and fell at the origin would miss the target by more than the tolerance.
    Tap(ScreenCentre() + Vec2(120, -80));
    GameObject* marker = world->Find("Marker");
    ASSERT_NE(marker, nullptr);
    // Copied by value, because the explosion is compared with it many frames later, whether or not
    // the marker still exists then.
    Vec3 target = marker->transform.position();
    // The ground box is 1 high and centred at y = -0.5, so its top, where the tap lands, is at y =
    // 0.
    EXPECT_NEAR(target.y, 0, 1e-3);

    Tap(DropButtonCentre());
    // The stock goes down at the press, before the missile has been spawned, and the count on the
    // button follows in the same frames.
    EXPECT_EQ(catalogue->bombs[0].stock, 0);
    EXPECT_EQ(world->FindByPath("Canvas/BombButton/Count")->GetComponent<Text>()->text, "0");
    // Held as a Ref because the last check waits for it to turn empty when the plane is destroyed;
    // a raw pointer could not tell.
    Ref<GameObject> plane = world->Find("Plane");
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->GetComponent<AirplaneBomber>()->speed, 40);
    EXPECT_TRUE(plane->GetComponent<AudioSource>()->isPlaying());

    ASSERT_TRUE(RunUntil([&] { return world->Find("Missile") != nullptr; }, 5));
    GameObject* missile = world->Find("Missile");
    EXPECT_EQ(missile->GetComponent<MissileScript>()->craterSize, 3);
    // The trail inside the template points at the copy's own child.
    EXPECT_EQ(missile->GetComponent<MissileScript>()->particle_following.get(), missile->transform.Find("Trail"));
    ASSERT_TRUE(RunUntil([&] { return world->Find("Explosion") != nullptr; }, 5));
    Vec3 fx = world->Find("Explosion")->transform.position();
    // Only the horizontal distance is checked; the height of the explosion is left open.
    EXPECT_NEAR(fx.x, target.x, 0.05f);
    EXPECT_NEAR(fx.z, target.z, 0.05f);
    // The trail has to be detached before the missile goes, or it would vanish together with its
    // parent.
    ASSERT_NE(world->Find("Trail"), nullptr);
    EXPECT_EQ(world->Find("Trail")->transform.parent(), nullptr);

    // The stock is spent: the next attempt gets the out-of-ammunition notice.
    Tap(ScreenCentre() + Vec2(-150, 90));
    // A fresh marker is needed here: without a target the press would be refused for that reason
    // and the ammunition check would not be reached.
    ASSERT_NE(world->Find("Marker"), nullptr);
    Tap(DropButtonCentre());
    EXPECT_TRUE(world->FindByPath("Canvas/NotifAmmo")->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return !plane; }, 10));
}

}  // namespace
}  // namespace ct::test
