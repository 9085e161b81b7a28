// Target tracking among the "color" objects, the same rules run by each of the three components:
// first usable in list order, late candidates appended without taking over, a destroyed target
// replaced at the next tick, inactive objects found only once present, warnings while none is usable.
#include "CustomFixture.h"
#include "custom/CompleteTextureChanger.h"
#include "custom/PermanentColorChangerf.h"
#include "custom/SimpleTextureChanger.h"

namespace ct::test {
namespace {

// What the shared test bodies need from one component type. The accessors cast the plain
// Component* back to the concrete type, so a Kind may only be given a component that its own add
// returned. The list comes back as a copy, so a test must ask again after time has passed.
struct Kind {
    const char* name;
    std::function<Component*(CustomFixture&, GameObject*)> add;
    std::function<GameObject*(Component*)> target;
    std::function<std::vector<Ref<GameObject>>(Component*)> list;
    const char* noneUsable;  // the warning of a search that found nothing usable
};

Slider* SliderOn(World& w, const std::string& name, GameObject* parent) {
    GameObject* go = w.CreateGameObject(name, &parent->transform);
    go->AddComponent<RectTransform>();
    return go->AddComponent<Slider>();
}

std::vector<Kind> Kinds() {
    return {
        {"CompleteTextureChanger",
         [](CustomFixture&, GameObject* go) -> Component* { return go->AddComponent<CompleteTextureChanger>(); },
         [](Component* c) { return static_cast<CompleteTextureChanger*>(c)->targetObject.get(); },
         [](Component* c) { return static_cast<CompleteTextureChanger*>(c)->colorTaggedObjects; },
         "No valid target object with 'color' tag found!"},
        {"SimpleTextureChanger",
         [](CustomFixture&, GameObject* go) -> Component* { return go->AddComponent<SimpleTextureChanger>(); },
         [](Component* c) { return static_cast<SimpleTextureChanger*>(c)->targetObject.get(); },
         [](Component* c) { return static_cast<SimpleTextureChanger*>(c)->colorTaggedObjects; },
         "No valid target object with 'color' tag found!"},
        {"PermanentColorChangerf",
         [](CustomFixture&, GameObject* go) -> Component* {
             // This kind is the only one given UI: a panel, four sliders and a preview, all in
             // place before a frame runs. The texture changers are added bare and must track
             // targets without panel or buttons.
             World& w = go->world();
             auto* c = go->AddComponent<PermanentColorChangerf>();
             GameObject* panel = w.CreateGameObject("Panel", &go->transform);
             c->colorPickerPanel = panel;
             c->redSlider = SliderOn(w, "R", panel);
             c->greenSlider = SliderOn(w, "G", panel);
             c->blueSlider = SliderOn(w, "B", panel);
             c->alphaSlider = SliderOn(w, "A", panel);
             GameObject* pv = w.CreateGameObject("Preview", &panel->transform);
             pv->AddComponent<RectTransform>();
             c->colorPreview = pv->AddComponent<Image>();
             return c;
         },
         [](Component* c) { return static_cast<PermanentColorChangerf*>(c)->targetObject.get(); },
         [](Component* c) { return static_cast<PermanentColorChangerf*>(c)->daftarObjekColor; },
         "No valid target objects found!"},
    };
}

class TargetTrackingTest : public CustomFixture {
protected:
    // Runs `body` once per component kind, each in a fresh world.
    void ForEachKind(const std::function<void(const Kind&)>& body) {
        for (const Kind& k : Kinds()) {
            SCOPED_TRACE(k.name);
            // gtest has already set up a world, so that one is torn down before the first kind.
            // The last kind's world is left standing for gtest's own TearDown, which keeps the
            // calls in pairs.
            TearDown();
            SetUp();
            body(k);
        }
    }
    Component* Add(const Kind& k) { return k.add(*this, world->CreateGameObject(std::string("Changer ") + k.name)); }
};

TEST_F(TargetTrackingTest, TheFirstUsableObjectInListOrderIsChosen) {
    ForEachKind([&](const Kind& k) {
        // These two come first in list order but cannot be chosen, so the search has to skip them
        // and go on. They still count as candidates: with the two usable objects they make the
        // four listed below.
        ColorObject("No renderer", nullptr, false);
        ColorObject("No material", nullptr);
        GameObject* hidden = ColorObject("Hidden", NewMaterial("h"));
        hidden->SetActive(false);
        // The child is itself active, tagged and has a material; its hidden parent alone rules it
        // out.
        GameObject* child = world->CreateGameObject("Child of hidden", &hidden->transform);
        child->SetTag("color");
        child->AddComponent<MeshRenderer>()->sharedMaterials = {NewMaterial("c")};
        GameObject* first = ColorObject("First usable", NewMaterial("a"));
        ColorObject("Second usable", NewMaterial("b"));
        Component* c = Add(k);
        Frames(1);
        EXPECT_EQ(k.target(c), first);
        // The hidden ones are not even candidates.
        EXPECT_EQ(k.list(c).size(), 4u);
    });
}

TEST_F(TargetTrackingTest, ALateCandidateJoinsWithinOneIntervalWithoutTakingOver) {
    ForEachKind([&](const Kind& k) {
        GameObject* first = ColorObject("First", NewMaterial("a"));
        Component* c = Add(k);
        Frames(1);
        GameObject* late = ColorObject("Late", NewMaterial("late"));
        // A little over the half-second interval, so one search has run since Late appeared.
        Run(0.55f);
        auto list = k.list(c);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1], late);
        EXPECT_EQ(k.target(c), first);
    });
}

TEST_F(TargetTrackingTest, ADestroyedTargetIsReplacedByTheFirstUsableAtTheNextTick) {
    ForEachKind([&](const Kind& k) {
        GameObject* first = ColorObject("First", NewMaterial("a"));
        GameObject* unusable = ColorObject("Unusable", nullptr, false);
        GameObject* second = ColorObject("Second", NewMaterial("b"));
        ColorObject("Third", NewMaterial("c"));
        Component* c = Add(k);
        Frames(1);
        ASSERT_EQ(k.target(c), first);
        world->Destroy(first);
        // One frame is far shorter than the interval, so the destroyed object still holds its
        // place in the list. The tick within the next half second removes it, 4 entries to 3, and
        // passes over Unusable to reach Second.
        Frames(1);
        EXPECT_EQ(k.list(c).size(), 4u);  // the tick has not come yet
        Run(0.5f);
        EXPECT_EQ(k.target(c), second);
        EXPECT_EQ(k.list(c).size(), 3u);
        (void)unusable;
    });
}

TEST_F(TargetTrackingTest, AnInactiveObjectIsFoundOnlyAtATickAfterItBecomesPresent) {
    ForEachKind([&](const Kind& k) {
        // Sleeper is created before First but joins later, so it ends up at index 1: the list
        // keeps the order of joining, not of creation.
        GameObject* sleeper = ColorObject("Sleeper", NewMaterial("s"));
        sleeper->SetActive(false);
        GameObject* first = ColorObject("First", NewMaterial("a"));
        Component* c = Add(k);
        Frames(1);
        Run(1.1f);
        EXPECT_EQ(k.list(c).size(), 1u);
        sleeper->SetActive(true);
        Run(0.55f);
        auto list = k.list(c);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1], sleeper);
        // A deactivated target stays the target and stays listed.
        first->SetActive(false);
        Run(0.55f);
        EXPECT_EQ(k.target(c), first);
        // Being inactive did not release First as the target, but being destroyed does, and
        // Sleeper is then the one candidate left.
        world->Destroy(first);
        Run(0.55f);
        EXPECT_EQ(k.target(c), sleeper);
    });
}

TEST_F(TargetTrackingTest, WhileNothingIsUsableTheWarningRepeatsEveryInterval) {
    ForEachKind([&](const Kind& k) {
        ColorObject("No renderer", nullptr, false);
        Component* c = Add(k);
        Frames(1);
        // A texture changer warns three times in this span: in the search at start, then at the
        // ticks near 0.5 and 1.0 seconds. The extra 0.05 lets the second tick fall inside the run.
        Run(1.05f);
        bool colourChanger = std::string(k.name) == "PermanentColorChangerf";
        // The colour changer gives up at start without a material; the texture changers keep looking.
        EXPECT_EQ(static_cast<int>(LogLines(k.noneUsable).size()), colourChanger ? 1 : 3);
        EXPECT_EQ(k.target(c), nullptr);
        EXPECT_EQ(c->enabled(), !colourChanger);
    });
}

TEST_F(TargetTrackingTest, ASceneWithoutColourObjectsChangesNothingOnScreen) {
    ForEachKind([&](const Kind& k) {
        GameObject* plain = world->CreateGameObject("Untagged");
        // The material hangs on an untagged object, so a change to its texture or colour would
        // mean the component touched something it had not targeted.
        auto m = NewMaterial("m", Color::White(), Tex("own"));
        plain->AddComponent<MeshRenderer>()->sharedMaterials = {m};
        Component* c = Add(k);
        Frames(1);
        Run(0.6f);
        EXPECT_EQ(k.target(c), nullptr);
        EXPECT_EQ(m->mainTexture()->name, "own");
        EXPECT_EQ(m->GetColor("_Color"), Color::White());
        // With no tagged object at all, the colour changer logs a different message from the one
        // in its Kind entry, and only once. The texture changers use the same message for both
        // situations: once at start and once at the tick inside 0.6 seconds, hence two.
        if (std::string(k.name) == "PermanentColorChangerf")
            EXPECT_EQ(LogLines("No objects with 'color' tag found!").size(), 1u);
        else
            EXPECT_EQ(LogLines("No valid target object with 'color' tag found!").size(), 2u);
    });
}

}  // namespace
}  // namespace ct::test
