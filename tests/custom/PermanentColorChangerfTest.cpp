// The colour picker: live tint, apply and cancel, per-object copies against the shared material,
// the preferences keys, the saved colour after a restart, and the cooperation with the texture panel.
#include "CustomFixture.h"
#include "custom/CompleteTextureChanger.h"
#include "custom/PermanentColorChangerf.h"
#include "platform/prefs.h"

namespace ct::test {
namespace {

// Runs the colour picker in a headless world, alone and beside a texture panel, and checks the
// tint on the drawn material against the preferences it stores. A test creates the tagged object,
// writes any preferences under that object's instance ID, builds the picker and then steps a
// frame, in which the picker finds its target and loads a saved colour. From there slider moves
// tint the material at once, Apply keeps and stores the colour, and Cancel returns to the last
// kept one. Tests with several cases call SetUp and TearDown themselves to get a fresh world for
// each case.
class ColorChangerTest : public CustomFixture {
protected:
    // Holds the widgets apart from the changer's own fields, so a test can have them in the scene
    // without assigning them. The pointers belong to the world and are no longer valid once it is
    // replaced.
    struct Picker {
        PermanentColorChangerf* changer;
        Slider *r, *g, *b, *a;
        Image* preview;
    };
    Slider* MakeSlider(const std::string& name, GameObject* parent) {
        GameObject* go = world->CreateGameObject(name, &parent->transform);
        go->AddComponent<RectTransform>();
        return go->AddComponent<Slider>();
    }
    // The picker on an always-present holder, its panel a child, as the game scene has it.
    Picker MakePicker(bool withWidgets = true, const std::function<void(PermanentColorChangerf*)>& tune = {}) {
        GameObject* holder = world->CreateGameObject("Customise");
        GameObject* panel = world->CreateGameObject("Colour Panel", &holder->transform);
        auto* c = holder->AddComponent<PermanentColorChangerf>();
        // Runs before the first frame, so settings made here, such as the colour property or
        // whether to copy materials, are already in force when the picker starts.
        if (tune) tune(c);
        // Braced initialisers are evaluated from left to right, so the sliders become children of
        // the panel in the order R, G, B, A.
        Picker p{c, MakeSlider("R", panel), MakeSlider("G", panel), MakeSlider("B", panel), MakeSlider("A", panel), nullptr};
        GameObject* pv = world->CreateGameObject("Preview", &panel->transform);
        pv->AddComponent<RectTransform>();
        p.preview = pv->AddComponent<Image>();
        c->colorPickerPanel = panel;
        c->openPickerButton = MakeButton("Open", holder);
        c->applyButton = MakeButton("Apply", panel);
        c->cancelButton = MakeButton("Cancel", panel);
        // Without widgets only the sliders and the preview stay unassigned; the panel and the
        // three buttons are wired either way.
        if (withWidgets) {
            c->redSlider = p.r;
            c->greenSlider = p.g;
            c->blueSlider = p.b;
            c->alphaSlider = p.a;
            c->colorPreview = p.preview;
        }
        return p;
    }
    // No buttons are made here, so tests call the step and cancel methods directly. As in the
    // game, the panel object carries the component itself.
    CompleteTextureChanger* TexturePanel(std::vector<std::shared_ptr<Texture2D>> list, bool active = true) {
        GameObject* panel = world->CreateGameObject("Texture Panel");
        auto* t = panel->AddComponent<CompleteTextureChanger>();
        t->texturePanel = panel;
        t->manualTextureList = std::move(list);
        if (!active) panel->SetActive(false);
        return t;
    }
    // The sliders move one after another, so a live tint passes through mixed colours; from white
    // to PEACH it is (1, 0.6, 1, 1) after green. Check the tint only after the last call.
    static void Move(Picker& p, Color c) {
        p.r->SetValue(c.r);
        p.g->SetValue(c.g);
        p.b->SetValue(c.b);
        p.a->SetValue(c.a);
    }
    // Reads whichever material the renderer draws with, the object's own copy or the shared one,
    // so the same check serves both modes.
    Color Tint(GameObject* go) { return go->GetComponent<Renderer>()->sharedMaterial()->GetColor("_Color"); }
    Prefs& prefs() { return world->GetService<Prefs>(); }
};

const Color PEACH{1, 0.6f, 0.4f, 1};
// Its alpha of 0.8 differs from the 1 of white and PEACH, so a lost or unsaved alpha would show.
const Color TEAL{0.1f, 0.6f, 0.6f, 0.8f};

TEST_F(ColorChangerTest, SlidersTintAtOnceCancelPutsBackAndApplySavesPerObject) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White()));
    Picker p = MakePicker();
    Frames(1);
    EXPECT_FALSE(p.changer->colorPickerPanel->activeSelf());
    p.changer->openPickerButton->Press();
    EXPECT_TRUE(p.changer->colorPickerPanel->activeSelf());
    // Nothing has been applied yet: both the object and the preview must follow the sliders alone.
    Move(p, PEACH);
    EXPECT_EQ(Tint(hall), PEACH);
    EXPECT_EQ(p.preview->color, PEACH);
    // Cancel puts back the white from before the panel was opened and must leave no key behind, or
    // the next start would load a colour nobody applied.
    p.changer->cancelButton->Press();
    EXPECT_EQ(Tint(hall), Color::White());
    EXPECT_FALSE(p.changer->colorPickerPanel->activeSelf());
    EXPECT_FALSE(prefs().HasKey(p.changer->KeyPrefix() + "R"));

    p.changer->openPickerButton->Press();
    Move(p, TEAL);
    p.changer->applyButton->Press();
    EXPECT_EQ(Tint(hall), TEAL);
    // The instance ID in the prefix keeps the saved colours of different objects apart.
    std::string prefix = "Color_" + std::to_string(hall->GetInstanceID()) + "_";
    EXPECT_EQ(p.changer->KeyPrefix(), prefix);
    EXPECT_FLOAT_EQ(prefs().GetFloat(prefix + "R"), TEAL.r);
    EXPECT_FLOAT_EQ(prefs().GetFloat(prefix + "A"), TEAL.a);
    EXPECT_EQ(prefs().GetString(prefix + "Property"), "_Color");
    // Saved to the disk at once.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.json"));
    // Cancel now goes back to the applied colour.
    p.changer->openPickerButton->Press();
    // Applying TEAL made it the colour to return to, so cancelling this PEACH gives TEAL and not
    // the white of the start.
    Move(p, PEACH);
    p.changer->cancelButton->Press();
    EXPECT_EQ(Tint(hall), TEAL);
}

TEST_F(ColorChangerTest, EachObjectGetsItsOwnCopyUnlessTheSharedMaterialIsUsed) {
    for (bool instances : {true, false}) {
        SCOPED_TRACE(instances ? "copies" : "shared");
        // The test framework has already called SetUp once; calling it again gives this pass a new
        // world, so keys and materials of the pass before cannot colour the result.
        SetUp();
        auto shared = NewMaterial("shared");
        GameObject* hall = ColorObject("Hall", shared);
        GameObject* neighbour = ColorObject("Neighbour", shared);
        // The lambda captures the loop variable by reference, which is fine because MakePicker
        // calls it before returning and does not keep it.
        Picker p = MakePicker(true, [&](PermanentColorChangerf* c) { c->gunakanMaterialInstances = instances; });
        Frames(1);
        p.changer->openPickerButton->Press();
        Move(p, PEACH);
        p.changer->applyButton->Press();
        EXPECT_EQ(Tint(hall), PEACH);
        // With copies the neighbour still draws with the untouched shared material and stays
        // white. Without them both objects use the one material, so painting the hall paints the
        // neighbour too.
        EXPECT_EQ(Tint(neighbour), instances ? Color::White() : PEACH);
        EXPECT_EQ(shared->GetColor("_Color"), instances ? Color::White() : PEACH);
        EXPECT_EQ(hall->GetComponent<Renderer>()->hasOwnMaterial(), instances);
        // In shared mode the prefix carries no ID, so one saved colour, "Color_R" and its
        // companions, stands for the material as a whole.
        EXPECT_EQ(p.changer->KeyPrefix(), instances ? "Color_" + std::to_string(hall->GetInstanceID()) + "_" : "Color_");
        EXPECT_EQ(prefs().HasKey("Color_R"), !instances);
        TearDown();
    }
    // Leaves a live world for the TearDown that the framework still calls after the test body.
    SetUp();
}

TEST_F(ColorChangerTest, ACopyIsMadeOncePerObjectAndReusedWhenItIsTheTargetAgain) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m"));
    GameObject* fountain = ColorObject("Fountain", NewMaterial("f"));
    Picker p = MakePicker();
    Frames(1);
    // Kept to compare identity later: the same pointer means that the same copy came back, not an
    // equal new one.
    auto hallCopy = p.changer->targetMaterial;
    p.changer->AturTargetObject(fountain, true);
    EXPECT_NE(p.changer->targetMaterial, hallCopy);
    p.changer->AturTargetObject(hall, true);
    EXPECT_EQ(p.changer->targetMaterial, hallCopy);
    // Three targets in turn, hall, fountain and hall again, but two copies. A new copy on the
    // third would drop whatever had been painted on the first.
    EXPECT_EQ(p.changer->materialInstances.size(), 2u);
}

// The floats are key endings and values, put behind the object's prefix. A channel left out is not
// written at all, which differs from writing 0.
struct LoadCase {
    const char* name;
    std::vector<std::pair<std::string, float>> floats;
    std::string property;  // empty: no Property key
    bool loaded;
    Color expected;
    std::string colorProperty;
};

TEST_F(ColorChangerTest, SavedColoursLoadByTheirKeys) {
    // The R key decides whether anything is loaded. Without it the other three are ignored and the
    // object stays white; with it, absent channels read 0, alpha included, so R at 0.5 alone gives
    // (0.5, 0, 0, 0).
    const std::vector<LoadCase> cases = {
        {"all keys", {{"R", 0.2f}, {"G", 0.4f}, {"B", 0.6f}, {"A", 0.8f}}, "_Color", true, {0.2f, 0.4f, 0.6f, 0.8f}, "_Color"},
        {"no R: nothing is loaded", {{"G", 0.4f}, {"B", 0.6f}, {"A", 0.8f}}, "_Color", false, Color::White(), "_Color"},
        {"missing channels read 0", {{"R", 0.5f}}, "", true, {0.5f, 0, 0, 0}, "_Color"},
        {"a property the material lacks is ignored", {{"R", 0.3f}, {"G", 0.3f}, {"B", 0.3f}, {"A", 1}}, "_Tint", true,
         {0.3f, 0.3f, 0.3f, 1}, "_Color"},
    };
    for (const LoadCase& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        GameObject* hall = ColorObject("Hall", NewMaterial("m"));
        // The order matters: the object must exist before its ID can form the keys, and the keys
        // must be written before the picker's first frame, when they are read.
        std::string prefix = "Color_" + std::to_string(hall->GetInstanceID()) + "_";
        for (auto& [key, v] : k.floats) prefs().SetFloat(prefix + key, v);
        if (!k.property.empty()) prefs().SetString(prefix + "Property", k.property);
        Picker p = MakePicker();
        Frames(1);
        EXPECT_EQ(Tint(hall), k.expected);
        EXPECT_EQ(p.changer->currentColor, k.expected);
        // The loaded colour is also the one to go back to, so a cancel right after the start keeps
        // it instead of returning to the material's white.
        EXPECT_EQ(p.changer->originalColor, k.expected);
        EXPECT_EQ(p.changer->colorProperty, k.colorProperty);
        TearDown();
    }
    SetUp();
}

TEST_F(ColorChangerTest, TheSavedColourIsBackAfterARestartOfTheSameSceneFile) {
    // Mirrors the layout of MakePicker in a scene file, with the fields given as object paths. The
    // hall is nested and tagged "color", and its material starts white, which matters for the
    // channels left alone below.
    std::string scene = R"({"objects": [
        {"name": "Town Hall", "children": [{"name": "Hall", "tag": "color", "components": [
            {"type": "MeshRenderer", "fields": {"sharedMaterials": [{"shader": "Standard", "_Color": [1, 1, 1, 1]}]}}]}]},
        {"name": "Customise", "components": [{"type": "PermanentColorChangerf", "fields": {
            "colorPickerPanel": "Customise/Panel", "redSlider": "Customise/Panel/R", "greenSlider": "Customise/Panel/G",
            "blueSlider": "Customise/Panel/B", "alphaSlider": "Customise/Panel/A", "colorPreview": "Customise/Panel/Preview",
            "applyButton": "Customise/Panel/Apply", "cancelButton": "Customise/Panel/Cancel", "openPickerButton": "Customise/Open"}}],
         "children": [{"name": "Open", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
                      {"name": "Panel", "children": [
            {"name": "R", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
            {"name": "G", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
            {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
            {"name": "A", "components": [{"type": "RectTransform"}, {"type": "Slider"}]},
            {"name": "Preview", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
            {"name": "Apply", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
            {"name": "Cancel", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]}]}]})";
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Paint.json") << scene;
    world->LoadSceneNow("scenes/Paint.json");
    Frames(1);
    // Copied as a number because it has to outlive this world: the saved colour is found again
    // only if the same file gives the hall the same ID.
    int64_t id = world->Find("Town Hall/Hall")->GetInstanceID();
    auto* c = world->Find("Customise")->GetComponent<PermanentColorChangerf>();
    c->ToggleColorPicker();
    // Only red and blue are moved. Green and alpha keep the 1 they took from the white material,
    // hence the expected (0.25, 1, 0.5, 1).
    c->redSlider->SetValue(0.25f);
    c->blueSlider->SetValue(0.5f);
    c->TerapkanWarna();

    // Everything in memory goes here, so the colour can come back only through the preferences in
    // the data folder. The pointers taken above must not be used any more.
    Restart();
    world->LoadSceneNow("scenes/Paint.json");
    Frames(1);
    GameObject* hall = world->Find("Town Hall/Hall");
    EXPECT_EQ(hall->GetInstanceID(), id);
    EXPECT_EQ(Tint(hall), Color(0.25f, 1, 0.5f, 1));
}

TEST_F(ColorChangerTest, TextureAndColourKeepEachOther) {
    auto t0 = Tex("t0"), t1 = Tex("t1");
    GameObject* hall = ColorObject("Hall", NewMaterial("m", Color::White(), Tex("own")));
    Picker p = MakePicker();
    CompleteTextureChanger* tex = TexturePanel({t0, t1});
    // The picker and the texture panel look for each other after the start; both links are in
    // place after two frames.
    Frames(2);
    ASSERT_EQ(tex->colorChanger, p.changer);
    ASSERT_EQ(p.changer->textureChanger, tex);
    // The texture panel edits the colour changer's own copy.
    EXPECT_EQ(tex->targetMaterial, p.changer->targetMaterial);
    p.changer->openPickerButton->Press();
    Move(p, PEACH);
    p.changer->applyButton->Press();
    // Steps from t0 to t1 on the material that both components share, so the tint already on it
    // must survive.
    tex->NextTexture();
    EXPECT_EQ(hall->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), t1);
    EXPECT_EQ(Tint(hall), PEACH);
    // After an apply the texture is put back on the material.
    hall->GetComponent<Renderer>()->sharedMaterial()->SetMainTexture(t0);
    // The line above put t0 on the material behind the panel's back, while the panel still holds
    // t1 as its current texture. Applying a colour therefore has to bring back t1.
    p.changer->openPickerButton->Press();
    Move(p, TEAL);
    p.changer->applyButton->Press();
    EXPECT_EQ(hall->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), t1);
    EXPECT_EQ(Tint(hall), TEAL);
    // Applying opens a hidden texture panel to put its texture back.
    tex->CancelTextureChange();
    // Called directly, without opening the picker first: the apply alone has to wake the texture
    // panel that was just hidden.
    p.changer->TerapkanWarna();
    EXPECT_TRUE(tex->gameObject()->activeSelf());
}

TEST_F(ColorChangerTest, WithoutATargetOrWidgetsItDisablesItselfAndSaysWhy) {
    // There is no tagged object in this world, so the picker has no target and therefore no
    // material to work on.
    Picker none = MakePicker();
    Frames(1);
    EXPECT_FALSE(none.changer->enabled());
    EXPECT_EQ(LogLines("No objects with 'color' tag found!").size(), 1u);
    EXPECT_EQ(LogLines("Target material not found! Disabling script.").size(), 1u);
    EXPECT_EQ(LogLines("Texture Changer reference not found!").size(), 1u);

    // A new world starts with an empty log, so the counts below cover only the second situation.
    SetUp();
    GameObject* hall = ColorObject("Hall", NewMaterial("m"));
    std::string prefix = "Color_" + std::to_string(hall->GetInstanceID()) + "_";
    // R alone is enough for the colour to count as saved.
    prefs().SetFloat(prefix + "R", 0.1f);
    Picker bare = MakePicker(false);
    Frames(1);
    EXPECT_EQ(LogLines("UI components not properly assigned!").size(), 1u);
    EXPECT_FALSE(bare.changer->enabled());
    // The saved colour still reaches the object.
    EXPECT_FLOAT_EQ(Tint(hall).r, 0.1f);
    // A picker that has switched itself off must not leave its detection routine running.
    EXPECT_FALSE(bare.changer->deteksiRoutine);
}

TEST_F(ColorChangerTest, ColourPropertyFallsBackToTheMaterialsOwn) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m"));
    // Has to be set before the first frame, since the property is checked against the material at
    // start.
    Picker p = MakePicker(true, [](PermanentColorChangerf* c) { c->colorProperty = "_Tint"; });
    Frames(1);
    // "_Tint" is not on a Standard material; "_Color" is.
    EXPECT_EQ(p.changer->colorProperty, "_Color");
    p.changer->openPickerButton->Press();
    Move(p, PEACH);
    p.changer->applyButton->Press();
    // The property found is the one stored, not the "_Tint" asked for, so the next run loads a
    // name that the material has.
    EXPECT_EQ(prefs().GetString(p.changer->KeyPrefix() + "Property"), "_Color");
    EXPECT_EQ(Tint(hall), PEACH);
}

TEST_F(ColorChangerTest, ApplyWithoutSavingKeepsTheColourForThisRunOnly) {
    GameObject* hall = ColorObject("Hall", NewMaterial("m"));
    Picker p = MakePicker(true, [](PermanentColorChangerf* c) { c->simpanPermanen = false; });
    Frames(1);
    p.changer->openPickerButton->Press();
    Move(p, PEACH);
    p.changer->applyButton->Press();
    EXPECT_EQ(Tint(hall), PEACH);
    // The load looks for the R key first, so its absence means that the next run starts with the
    // material's own colour.
    EXPECT_FALSE(prefs().HasKey(p.changer->KeyPrefix() + "R"));
}

}  // namespace
}  // namespace ct::test
