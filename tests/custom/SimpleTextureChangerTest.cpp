// The simple carousel: list order, wrap-around, the target's index, the shared material, the panel.
#include "CustomFixture.h"
#include "custom/SimpleTextureChanger.h"

namespace ct::test {
namespace {

class SimpleTextureChangerTest : public CustomFixture {
protected:
    // The component sits on the object it uses as its panel, so hiding the panel also deactivates
    // the component's own object. The list and the three buttons are filled in after AddComponent
    // but before the caller runs its first frame.
    SimpleTextureChanger* Changer(std::vector<std::shared_ptr<Texture2D>> manual = {}) {
        GameObject* panel = world->CreateGameObject("Panel");
        auto* c = panel->AddComponent<SimpleTextureChanger>();
        c->texturePanel = panel;
        c->manualTextureList = std::move(manual);
        c->previousButton = MakeButton("Previous", panel);
        c->nextButton = MakeButton("Next", panel);
        c->cancelButton = MakeButton("Cancel", panel);
        return c;
    }
};

TEST_F(SimpleTextureChangerTest, WithNoTexturesPreviousAndNextLeaveTheObjectAlone) {
    auto own = Tex("own");
    GameObject* sign = ColorObject("Sign", NewMaterial("m", Color::White(), own));
    SimpleTextureChanger* c = Changer();
    Frames(1);
    EXPECT_TRUE(c->allTextures.empty());
    c->PreviousTexture();
    c->NextTexture();
    EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), own);
}

TEST_F(SimpleTextureChangerTest, TheListIsTheAuthorsTexturesThenThePackagedOnesInNameOrderWithoutRepeats) {
    Packaged("b_stone.png", Color(0.5f, 0.5f, 0.5f, 1));
    Packaged("a_wood.png", Color(1, 1, 0, 1));
    ColorObject("Sign", NewMaterial("m"));
    auto wood = world->assets.Load<Texture2D>("textures/a_wood.png");
    auto mine = Tex("mine");
    // Wood is both in the author's list and among the packaged files, so {mine, wood} followed by
    // a_wood and b_stone must come out as three entries, not four.
    SimpleTextureChanger* c = Changer({mine, wood});
    Frames(1);
    ASSERT_EQ(c->allTextures.size(), 3u);
    EXPECT_EQ(c->allTextures[0], mine);
    EXPECT_EQ(c->allTextures[1], wood);
    EXPECT_EQ(c->allTextures[2]->name, "b_stone");
    // The first becomes current, unapplied.
    EXPECT_EQ(c->currentTexture, mine);
    EXPECT_EQ(c->currentTextureIndex, 0);
}

struct StepCase {
    const char* name;
    std::vector<int> presses;  // +1 next, -1 previous
    int shown;                 // index in the list of what the object shows at the end
};

// The sign's own texture is not in the list, so stepping starts from index 0 with t0 current but
// not shown; the first next therefore shows t1. Three nexts go 0, 1, 2, 0, and next, previous,
// previous goes 0, 1, 0, 2.
TEST_F(SimpleTextureChangerTest, StepsWrapAroundTheList) {
    const std::vector<StepCase> cases = {
        {"first next shows the second", {+1}, 1},
        {"first previous shows the last", {-1}, 2},
        {"next from the last wraps to the first", {+1, +1, +1}, 0},
        {"previous from the first wraps to the last", {+1, -1, -1}, 2},
        {"there and back", {+1, +1, -1}, 1},
    };
    for (const StepCase& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        std::vector<std::shared_ptr<Texture2D>> list = {Tex("t0"), Tex("t1"), Tex("t2")};
        GameObject* sign = ColorObject("Sign", NewMaterial("m", Color::White(), Tex("own")));
        SimpleTextureChanger* c = Changer(list);
        Frames(1);
        for (int p : k.presses) (p > 0 ? c->nextButton : c->previousButton)->Press();
        EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), list[static_cast<size_t>(k.shown)]);
        TearDown();
    }
    // gtest runs TearDown once more after the body, so a world is set up again for it after the
    // last case took its own down.
    SetUp();
}

TEST_F(SimpleTextureChangerTest, OneTextureIsReappliedByBothButtons) {
    auto only = Tex("only");
    GameObject* sign = ColorObject("Sign", NewMaterial("m", Color::White(), Tex("own")));
    SimpleTextureChanger* c = Changer({only});
    Frames(1);
    // With one entry both directions wrap back to index 0, and the texture is still assigned
    // although the index did not move.
    c->PreviousTexture();
    EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), only);
    // Cleared so that the check below can only pass if next writes the texture again; otherwise it
    // would still hold from the step before.
    sign->GetComponent<Renderer>()->sharedMaterial()->SetMainTexture(nullptr);
    c->NextTexture();
    EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), only);
}

TEST_F(SimpleTextureChangerTest, EveryObjectSharingTheMaterialChangesAndAnotherMaterialDoesNot) {
    auto shared = NewMaterial("shared");
    auto other = NewMaterial("other", Color::White(), Tex("other's"));
    GameObject* a = ColorObject("A", shared);
    GameObject* b = world->CreateGameObject("B (not tagged)");
    // B holds the same material but gets no tag, so it is no candidate for the changer and can
    // change only through the material it shares with A.
    b->AddComponent<MeshRenderer>()->sharedMaterials = {shared};
    GameObject* c2 = ColorObject("C", other);
    auto t1 = Tex("t1");
    SimpleTextureChanger* c = Changer({Tex("t0"), t1});
    Frames(1);
    c->NextTexture();
    EXPECT_EQ(a->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), t1);
    EXPECT_EQ(b->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), t1);
    EXPECT_EQ(c2->GetComponent<Renderer>()->sharedMaterial()->mainTexture()->name, "other's");
    // The texture went into the shared material itself. A private copy for A's renderer would have
    // taken t1 alone and left B as it was.
    EXPECT_FALSE(a->GetComponent<Renderer>()->hasOwnMaterial());
}

TEST_F(SimpleTextureChangerTest, ATargetWhoseTextureIsListedGetsItsIndexAndAnUnlistedOneIndexZeroUnlisted) {
    std::vector<std::shared_ptr<Texture2D>> list = {Tex("t0"), Tex("t1"), Tex("t2")};
    GameObject* first = ColorObject("First", NewMaterial("m1", Color::White(), Tex("unlisted")));
    GameObject* second = ColorObject("Second", NewMaterial("m2", Color::White(), list[2]));
    SimpleTextureChanger* c = Changer(list);
    Frames(1);
    EXPECT_EQ(c->targetObject, first);
    c->SetTargetObject(first);
    EXPECT_EQ(c->currentTextureIndex, 0);
    EXPECT_EQ(c->allTextures.size(), 3u);  // the unlisted texture is not added
    // The first goes; the tick after picks the second, whose texture is at index 2.
    world->Destroy(first);
    // Long enough for a tick of the half-second search to drop the destroyed object and choose
    // again.
    Run(0.6f);
    EXPECT_EQ(c->targetObject, second);
    EXPECT_EQ(c->currentTextureIndex, 2);
    // From index 2 of three entries the step wraps to 0. Had the index stayed at 0 from the first
    // target, list[1] would show instead.
    c->NextTexture();
    EXPECT_EQ(second->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), list[0]);
}

TEST_F(SimpleTextureChangerTest, ThePanelOpensAtStartAndCancelHidesItKeepingTheTexture) {
    auto t1 = Tex("t1");
    GameObject* sign = ColorObject("Sign", NewMaterial("m", Color::White(), Tex("own")));
    SimpleTextureChanger* c = Changer({Tex("t0"), t1});
    c->gameObject()->SetActive(false);
    c->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_TRUE(c->gameObject()->activeSelf());
    c->nextButton->Press();
    c->cancelButton->Press();
    // Cancel hides the object but undoes nothing: the press of next had already written t1 into
    // the material.
    EXPECT_FALSE(c->gameObject()->activeSelf());
    EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial()->mainTexture(), t1);
    // Hidden, it stops looking for targets; shown again, it looks again.
    EXPECT_FALSE(c->detectionRoutine);
    c->OpenTexturePanel();
    EXPECT_TRUE(c->detectionRoutine);
}

}  // namespace
}  // namespace ct::test
