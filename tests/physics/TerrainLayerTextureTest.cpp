// A terrain layer's picture is checked when the scene loads: a broken or hostile file is a load
// error naming the file, the object and the field, not a grey ground found when drawn.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/terrain.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

const char* SCENE = R"({"objects": [{"name": "Ground", "components": [{"type": "Terrain", "fields": {
    "resolution": 17, "size": [10, 2, 10], "alphamapResolution": 8,
    "layers": [{"texture": "textures/good.png"}, {"texture": "textures/%s"}]}}]}]})";

TEST(TerrainLayerTexture, ABrokenLayerPictureFailsTheSceneLoadNamingObjectAndField) {
    TempDir dir;
    std::vector<uint8_t> good = Texture2D(4, 4, Color::Green()).EncodeToPNG();
    dir.Write("textures/good.png", std::string(good.begin(), good.end()));
    dir.Write("textures/cut.png", std::string(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    dir.Write("textures/notes.png", "not a picture at all");
    for (std::string bad : {"cut.png", "notes.png", "missing.png"}) {
        SCOPED_TRACE(bad);
        WorldOptions o;
        o.assetsRoot = dir.path().string();
        o.logToStderr = false;
        World w(o);
        char json[1024];
        std::snprintf(json, sizeof json, SCENE, bad.c_str());
        std::string scene = dir.Write("scenes/Layers.json", json);
        try {
            w.LoadSceneNow(scene);
            ADD_FAILURE() << "the scene loaded";
        } catch (const LoadError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("Layers.json"), std::string::npos) << m;
            EXPECT_NE(m.find("Ground"), std::string::npos) << m;
            EXPECT_NE(m.find("texture"), std::string::npos) << m;
            EXPECT_NE(m.find(bad), std::string::npos) << m;
        }
    }
    // With good pictures it loads, and the layer's texture is already in the cache.
    WorldOptions o;
    o.assetsRoot = dir.path().string();
    o.logToStderr = false;
    World w(o);
    char json[1024];
    std::snprintf(json, sizeof json, SCENE, "good.png");
    w.LoadSceneNow(dir.Write("scenes/Layers.json", json));
    EXPECT_EQ(w.assets.Load<Texture2D>("textures/good.png")->width(), 4);
}

}  // namespace
}  // namespace ct::test
