// The game scene's customisation as a player uses it: the town hall repainted with a packaged
// texture and with a picture taken through the picker, tinted and applied; at the next start the
// tint is back and both saved textures are offered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "custom/CompleteTextureChanger.h"
#include "custom/PermanentColorChangerf.h"
#include "platform/render.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace ct::test {
namespace {

class MainGameCustomise : public ::testing::Test {
protected:
    void SetUp() override {
        data = tmp.path() / "data";
        pictures = tmp.path() / "Pictures";
        fs::create_directories(pictures);
        std::vector<uint8_t> png = Texture2D(32, 24, Color(0.9f, 0.2f, 0.8f, 1)).EncodeToPNG();
        std::ofstream(pictures / "party.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    }
    void TearDown() override {
        world.reset();
        unsetenv("XDG_PICTURES_DIR");
    }
    void Start() {
        world.reset();
        WorldOptions o;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        world->settings["data-dir"] = data.string();
        world->LoadSceneNow("scenes/MainGame.json");
        Step(2);
    }
    void Step(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60);
    }
    void Click(const std::string& path) {
        GameObject* go = world->Find(path);
        ASSERT_NE(go, nullptr) << path;
        ASSERT_TRUE(world->GetService<EventSystem>().Click(go)) << path;
        Step(2);
    }
    Material& HallMaterial() { return *world->Find("Town Hall/Hall")->GetComponent<Renderer>()->sharedMaterial(); }

    TempDir tmp;
    fs::path data, pictures;
    std::unique_ptr<World> world;
};

TEST_F(MainGameCustomise, RepaintTintQuitAndStartAgain) {
    Start();
    auto* colour = world->Find("Canvas/Customise")->GetComponent<PermanentColorChangerf>();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->targetObject, world->Find("Town Hall/Hall"));
    // The panel waits for the customise button.
    EXPECT_EQ(world->Find("Canvas/Customise/Texture Panel"), nullptr);
    Click("Canvas/Customise/Customise Button");
    auto* tex = world->Find("Canvas/Customise/Texture Panel")->GetComponent<CompleteTextureChanger>();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->targetObject, world->Find("Town Hall/Hall"));
    // The packaged textures in name order: the third Next reaches brick.
    for (int i = 0; i < 3; ++i) Click("Canvas/Customise/Texture Panel/Next");
    EXPECT_EQ(HallMaterial().mainTexture()->assetPath, "textures/brick.png");
    Click("Canvas/Customise/Texture Panel/Save");

    Click("Canvas/Customise/Texture Panel/Browse");
    ASSERT_EQ(world->GetService<ImagePicker>().openChooser(), "in-game");
    Click("ImagePicker/Panel/Picture 0");
    Step(2);
    EXPECT_EQ(HallMaterial().mainTexture()->width(), 32);

    Click("Canvas/Customise/Texture Panel/Colour");
    ASSERT_NE(world->Find("Canvas/Customise/Colour Panel"), nullptr);
    colour->redSlider->SetValue(1);
    colour->greenSlider->SetValue(0.45f);
    colour->blueSlider->SetValue(0.3f);
    Click("Canvas/Customise/Colour Panel/Apply");
    Color tint{1, 0.45f, 0.3f, 1};
    EXPECT_EQ(HallMaterial().GetColor("_Color"), tint);
    // The picture stayed on under the tint; the shop signs and fountain were left alone.
    EXPECT_EQ(HallMaterial().mainTexture()->width(), 32);
    EXPECT_NE(world->Find("Fountain/Basin")->GetComponent<Renderer>()->sharedMaterial()->GetColor("_Color"), tint);
    ASSERT_EQ(Storage::ListFiles((data / "CustomTextures").string(), ".png").size(), 2u);

    Start();
    EXPECT_EQ(HallMaterial().GetColor("_Color"), tint);
    Click("Canvas/Customise/Customise Button");
    tex = world->Find("Canvas/Customise/Texture Panel")->GetComponent<CompleteTextureChanger>();
    // The saved textures close the list: the last is the picture, the one before it the brick.
    Click("Canvas/Customise/Texture Panel/Previous");
    EXPECT_EQ(HallMaterial().mainTexture()->width(), 32);
    EXPECT_EQ(HallMaterial().mainTexture()->GetPixel(3, 3), Texture2D(1, 1, Color(0.9f, 0.2f, 0.8f, 1)).GetPixel(0, 0));
    Click("Canvas/Customise/Texture Panel/Previous");
    EXPECT_EQ(HallMaterial().mainTexture()->width(), world->assets.Load<Texture2D>("textures/brick.png")->width());
    // And the tint stays through the texture changes.
    EXPECT_EQ(HallMaterial().GetColor("_Color"), tint);
}

}  // namespace
}  // namespace ct::test
