// Materials: named properties, files, and a renderer's own copy against the shared one.
#include "RenderFixture.h"
#include "support/TempDir.h"

namespace ct::test {
namespace {

TEST(Material, PropertiesByNameWithTheMainTextureAndColour) {
    Material m("Standard");
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_TRUE(m.HasProperty("_MainTex"));
    // Known to the shader name from the start, before any texture is set for it.
    EXPECT_TRUE(m.HasProperty("_Noise"));
    EXPECT_FALSE(m.HasProperty("_BaseColor"));
    EXPECT_EQ(m.color(), Color::White());
    m.SetColor({0.2f, 0.4f, 0.6f, 1});
    EXPECT_EQ(m.GetColor("_Color"), Color(0.2f, 0.4f, 0.6f, 1));
    auto tex = std::make_shared<Texture2D>(2, 2);
    m.SetTexture("_Noise", tex);
    m.SetTextureScale("_Noise", {20, 1});
    EXPECT_EQ(m.GetTexture("_Noise"), tex);
    EXPECT_EQ(m.GetTextureScale("_Noise"), Vec2(20, 1));
    // Setting the noise texture and its scale leaves the main texture empty and its scale at 1.
    EXPECT_EQ(m.mainTexture(), nullptr);
    EXPECT_EQ(m.mainTextureScale(), Vec2(1, 1));

    // A material that only knows "_BaseColor" takes it as its main colour.
    Material urp("Lit");
    EXPECT_FALSE(urp.HasProperty("_BaseColor"));
    urp.SetColor("_BaseColor", Color::Red());
    EXPECT_TRUE(urp.HasProperty("_BaseColor"));
    EXPECT_EQ(urp.color(), Color::Red());
    // The setter without a name writes to the same property that color() reads, here "_BaseColor".
    urp.SetColor(Color::Blue());
    EXPECT_EQ(urp.GetColor("_BaseColor"), Color::Blue());
}

TEST(Material, RendererOwnCopyLeavesTheSharedMaterialAlone) {
    WorldOptions o;
    o.logToStderr = false;
    World w(o);
    auto shared = std::make_shared<Material>("Standard");
    shared->name = "Brick";
    auto* a = w.CreateGameObject("A")->AddComponent<MeshRenderer>();
    auto* b = w.CreateGameObject("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The first call to material() copies the shared material and puts the copy in this renderer's
    // slot, so from then on sharedMaterial() returns the copy as well. The other renderer keeps
    // the original.
    auto own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own) << "the copy is made once";
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_TRUE(a->hasOwnMaterial());
    EXPECT_EQ(own->name, "Brick (Instance)");
    own->SetColor(Color::Red());
    EXPECT_EQ(shared->color(), Color::White());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::White());

    shared->SetColor(Color::Green());  // editing the shared one shows on every renderer still sharing it
    EXPECT_EQ(b->sharedMaterial()->color(), Color::Green());
    EXPECT_EQ(a->material()->color(), Color::Red());

    // Assigning a shared material replaces the copy and clears the mark that the renderer has its
    // own.
    a->SetSharedMaterial(shared);
    EXPECT_FALSE(a->hasOwnMaterial());
    auto given = std::make_shared<Material>("Unlit");
    // SetMaterial marks the given material as the renderer's own, so material() returns that very
    // object.
    b->SetMaterial(given);
    EXPECT_EQ(b->material(), given) << "a material given as the renderer's own is not copied again";
}

class MaterialOnScreen : public RenderFixture {};

TEST_F(MaterialOnScreen, OwnCopyTintsOneObjectSharedTintsAll) {
    MakeCamera({0, 0, -6}, {0, 0, 0});
    auto shared = Mat("Unlit", Color::White());
    GameObject* left = MakeMesh("Left", Mesh::Cube(), {-1.5f, 0, 0}, shared);
    GameObject* right = MakeMesh("Right", Mesh::Cube(), {1.5f, 0, 0}, shared);
    // Calling material() gives the left cube its own copy before the first frame, so only that
    // copy turns red and the right cube still draws with the white shared one.
    left->GetComponent<MeshRenderer>()->material()->SetColor(Color::Red());
    auto shot = Frame();
    // At z = -0.5 the samples lie on the cubes' front faces, the ones turned to the camera.
    Color l = At(*shot, {-1.5f, 0, -0.5f}), r = At(*shot, {1.5f, 0, -0.5f});
    EXPECT_GT(l.r, 0.9f);
    EXPECT_LT(l.g, 0.1f);
    EXPECT_GT(r.g, 0.9f);
    // Changed after a frame has been drawn, to see that the next frame picks up the new colour
    // while the left cube's copy stays red.
    shared->SetColor(Color::Blue());
    shot = Frame();
    EXPECT_GT(At(*shot, {-1.5f, 0, -0.5f}).r, 0.9f);
    EXPECT_GT(At(*shot, {1.5f, 0, -0.5f}).b, 0.9f);
    // White has full blue too, so only the missing red shows that the cube changed from white to
    // blue.
    EXPECT_LT(At(*shot, {1.5f, 0, -0.5f}).r, 0.1f);
    (void)right;
}

TEST(MaterialFile, ReadsFilesAndInlineObjectsAndNamesWhatIsWrong) {
    TempDir dir;
    Texture2D small(2, 2, Color::Red());
    auto png = small.EncodeToPNG();
    dir.Write("textures/red.png", std::string(png.begin(), png.end()));
    // In "_MainTex_ST" the first two numbers are the scale and the last two the offset. The file
    // gives no name, so the material takes "beam" from its file name.
    dir.Write("materials/beam.json", R"({"shader": "Additive", "_Color": "#FF8000", "_MainTex": "textures/red.png",
        "_MainTex_ST": [3, 1, 0.5, 0], "_Noise": "builtin:noise", "_Glossiness": 0.25})");
    // The colour is an object with only one channel, which must be refused with an error that
    // names the property.
    dir.Write("materials/broken.json", R"({"shader": "Standard", "_Color": {"r": 1}})");
    WorldOptions o;
    o.logToStderr = false;
    o.assetsRoot = dir.path().string();
    World w(o);
    auto m = w.assets.Load<Material>("materials/beam.json");
    EXPECT_EQ(m->shader, "Additive");
    EXPECT_EQ(m->name, "beam");
    // Hexadecimal 80 is 128, so green is 128/255, about 0.502.
    EXPECT_NEAR(m->color().g, 128 / 255.0f, 1e-3f);
    ASSERT_NE(m->mainTexture(), nullptr);
    EXPECT_EQ(m->mainTexture()->GetPixel(0, 0), Color::Red());
    EXPECT_EQ(m->mainTextureScale(), Vec2(3, 1));
    EXPECT_EQ(m->mainTextureOffset(), Vec2(0.5f, 0));
    EXPECT_NE(m->GetTexture("_Noise"), nullptr);
    EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.25f);
    try {
        w.assets.Load<Material>("materials/broken.json");
        // Reached only if the load throws nothing. An exception of another type than AssetError
        // isn't caught here and fails the test too.
        FAIL() << "a broken material file loads";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("_Color"), std::string::npos) << e.what();
    }

    // A renderer's materials written inline in a scene file's fields.
    auto* r = w.CreateGameObject("Sign")->AddComponent<MeshRenderer>();
    // The list mixes both forms: an object becomes a material of its own, while a string goes
    // through the asset loader and yields the same pointer as the earlier load.
    SetField(r, "sharedMaterials", Json::parse(R"([{"shader": "Unlit", "_Color": [0, 1, 0]}, "materials/beam.json"])"));
    ASSERT_EQ(r->sharedMaterials.size(), 2u);
    EXPECT_EQ(r->sharedMaterials[0]->shader, "Unlit");
    EXPECT_EQ(r->sharedMaterials[0]->color(), Color::Green());
    EXPECT_EQ(r->sharedMaterials[1], m) << "a named file is the shared asset";
    // A wrong value inside an inline material is reported as LoadError, the field's error type,
    // not as the AssetError of a material file.
    EXPECT_THROW(SetField(r, "sharedMaterials", Json::parse(R"([{"_Color": true}])")), LoadError);
}

}  // namespace
}  // namespace ct::test
