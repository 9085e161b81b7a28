// The destruction counter over real scene objects: the rich-text lines with their colours, late
// arrivals making a negative count, and the one-time pop-ups.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/world/CarExplodable.h"
#include "game/world/ObjectCounterUI.h"
#include "platform/core.h"
#include "platform/ui.h"
#include "platform/ui/RichText.h"

namespace ct::test {
namespace {

// One frame at 60 frames a second.
constexpr float DT = 1.0f / 60.0f;

// Fixture with a world holding one counter, wired to three labels and three pop-ups as a scene
// would have them. Tests spawn tagged objects before the first step, because that step fixes the
// totals, and then change the scene and read the labels.
class ObjectCounterUITest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        GameObject* canvas = world->CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        counter = world->CreateGameObject("Settings")->AddComponent<ObjectCounterUI>();
        // Both arrays must keep the same order, since one index ties a test pointer to the
        // counter's field for the same kind: houses to rumahText, trees to pohonText, cars to
        // carText.
        Text** labels[] = {&houses, &trees, &cars};
        Ref<Text>* fields[] = {&counter->rumahText, &counter->pohonText, &counter->carText};
        for (int i = 0; i < 3; ++i) {
            GameObject* go = world->CreateGameObject("Label" + std::to_string(i), &canvas->transform);
            go->AddComponent<RectTransform>();
            *labels[i] = go->AddComponent<Text>();
            *fields[i] = *labels[i];
        }
        // No pop-up is switched off here; whether one shows after the first step is left to the
        // counter.
        GameObject** popups[] = {&housePopup, &treePopup, &carPopup};
        Ref<GameObject>* popupFields[] = {&counter->rumahZeroObject, &counter->pohonZeroObject, &counter->carZeroObject};
        for (int i = 0; i < 3; ++i) {
            *popups[i] = world->CreateGameObject("Popup" + std::to_string(i), &canvas->transform);
            *popupFields[i] = *popups[i];
        }
    }
    // The tag also begins the name, so a second call with the same tag repeats names. That does no
    // harm, because the counter goes by tag.
    std::vector<GameObject*> Spawn(const std::string& tag, int n) {
        std::vector<GameObject*> r;
        for (int i = 0; i < n; ++i) {
            GameObject* go = world->CreateGameObject(tag + std::to_string(i));
            go->SetTag(tag);
            r.push_back(go);
        }
        return r;
    }

    // Owns every object in the scene; the pointers below are borrowed and last only as long as it
    // does.
    std::unique_ptr<World> world;
    ObjectCounterUI* counter = nullptr;
    Text *houses = nullptr, *trees = nullptr, *cars = nullptr;
    GameObject *housePopup = nullptr, *treePopup = nullptr, *carPopup = nullptr;
};

TEST_F(ObjectCounterUITest, LinesShowDestroyedOfTotalInColour) {
    // The three totals differ, so a count written to the wrong label would show.
    auto h = Spawn("rumah", 10);
    auto t = Spawn("pohon", 4);
    auto c = Spawn("car", 2);
    world->Step(DT);
    EXPECT_EQ(houses->text, "House Destroyed <color=black>:</color> <color=green>0</color>/<color=red>10</color>");
    EXPECT_FALSE(housePopup->activeSelf());
    EXPECT_FALSE(treePopup->activeSelf());
    EXPECT_FALSE(carPopup->activeSelf());

    // Destroyed, deactivated or untagged: all leave the count.
    world->Destroy(h[0]);
    h[1]->SetActive(false);
    h[2]->SetTag("Untagged");
    t[0]->transform.SetParent(&h[1]->transform);  // inside an inactive house: not present
    world->Destroy(c[0]);
    // Two steps, because a destroyed object is removed at the end of its frame and so leaves the
    // count in the one after. One house destroyed, one inactive and one untagged make 3 of 10.
    world->Step(DT);
    world->Step(DT);
    EXPECT_EQ(houses->text, "House Destroyed <color=black>:</color> <color=green>3</color>/<color=red>10</color>");
    EXPECT_EQ(trees->text, "Tree Destroyed <color=black>:</color> <color=green>1</color>/<color=red>4</color>");
    EXPECT_EQ(cars->text, "Car Destroyed <color=black>:</color> <color=green>1</color>/<color=red>2</color>");
    // The colour tags are markup for the label, not text: the player reads "3/10".
    EXPECT_EQ(houses->PlainText(), "House Destroyed : 3/10");
    struct Want { std::u32string text; bool coloured; Color color; };
    Color black, green, red;
    // The expected colours come from the same names the markup uses, so the test holds no colour
    // values of its own.
    ASSERT_TRUE(ParseRichTextColor("black", black));
    ASSERT_TRUE(ParseRichTextColor("green", green));
    ASSERT_TRUE(ParseRichTextColor("red", red));
    // Text between two tags is a span of its own, even a single space or slash, which makes six
    // spans for this line.
    std::vector<Want> want = {{U"House Destroyed ", false, {}}, {U":", true, black}, {U" ", false, {}},
                              {U"3", true, green}, {U"/", false, {}}, {U"10", true, red}};
    auto spans = ui::ParseRichText(houses->text, houses->richText);
    // Must hold before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(spans.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(spans[i].text == want[i].text);
        EXPECT_EQ(spans[i].hasColor, want[i].coloured);
        if (want[i].coloured) {
            EXPECT_EQ(spans[i].color, want[i].color);
        }
    }
}

TEST_F(ObjectCounterUITest, LateArrivalsMakeTheCountNegative) {
    Spawn("rumah", 10);
    world->Step(DT);
    // The total stays at the 10 seen in the first step, so 11 present objects give 10 - 11 = -1;
    // the count is not held at zero.
    Spawn("rumah", 1);
    world->Step(DT);
    EXPECT_EQ(houses->text, "House Destroyed <color=black>:</color> <color=green>-1</color>/<color=red>10</color>");
    EXPECT_EQ(houses->PlainText(), "House Destroyed : -1/10");
}

TEST_F(ObjectCounterUITest, EmptyKindShowsZeroOfZeroAndItsPopupAtOnce) {
    // One house and one car keep their own pop-ups hidden, while the trees, with none present, are
    // already at zero in the first frame.
    Spawn("rumah", 1);
    Spawn("car", 1);
    world->Step(DT);
    EXPECT_EQ(trees->text, "Tree Destroyed <color=black>:</color> <color=green>0</color>/<color=red>0</color>");
    EXPECT_TRUE(treePopup->activeSelf());
    EXPECT_FALSE(housePopup->activeSelf());
    EXPECT_FALSE(carPopup->activeSelf());
}

TEST_F(ObjectCounterUITest, LastHousePopupShowsOnlyOnce) {
    auto h = Spawn("rumah", 2);
    Spawn("pohon", 1);
    Spawn("car", 1);
    world->Step(DT);
    for (GameObject* go : h) world->Destroy(go);
    world->Step(DT);
    world->Step(DT);
    EXPECT_TRUE(housePopup->activeSelf());
    housePopup->SetActive(false);  // the player closes it

    // Houses come and go again: the pop-up stays closed.
    auto again = Spawn("rumah", 1);
    world->Step(DT);
    world->Destroy(again[0]);
    world->Step(DT);
    world->Step(DT);
    EXPECT_FALSE(housePopup->activeSelf());
    // The total is still the 2 of the first step; the third house never raised it.
    EXPECT_EQ(houses->text, "House Destroyed <color=black>:</color> <color=green>2</color>/<color=red>2</color>");
}

TEST_F(ObjectCounterUITest, ExplodedCarCountsOnceItIsSwitchedOff) {
    Spawn("rumah", 1);
    Spawn("pohon", 1);
    auto c = Spawn("car", 2);
    auto* ex = c[0]->AddComponent<CarExplodable>();
    world->Step(DT);
    ex->Explode();
    world->Step(DT);
    EXPECT_EQ(cars->PlainText(), "Car Destroyed : 0/2");  // a hidden wreck is still there
    // The car stays active for some frames after the explosion and counts as destroyed only once
    // it is inactive. Six more frames are enough for both the switch-off and the new count.
    for (int i = 0; i < 6; ++i) world->Step(DT);
    EXPECT_FALSE(c[0]->activeSelf());
    EXPECT_EQ(cars->PlainText(), "Car Destroyed : 1/2");
}

// The counts are taken again only when something changed; every kind of change must show in
// the next frame: a parent switched off, switched on again, a tag taken away, an object removed.
TEST_F(ObjectCounterUITest, EveryKindOfChangeShowsInTheNextFrame) {
    // Carries no counted tag itself, so switching it takes exactly its two child houses out of the
    // count and back in.
    GameObject* block = world->CreateGameObject("Block");
    auto h = Spawn("rumah", 4);
    h[0]->transform.SetParent(&block->transform);
    h[1]->transform.SetParent(&block->transform);
    world->Step(DT);
    EXPECT_EQ(houses->PlainText(), "House Destroyed : 0/4");
    struct Case { std::function<void()> change; const char* shows; };
    // The cases build on each other in this order. With the block on again the count is back at 0,
    // the lost tag makes it 1, and the destroyed house makes it 2 one frame late.
    for (const Case& c : std::initializer_list<Case>{
             {[&] { block->SetActive(false); }, "House Destroyed : 2/4"},
             {[&] { block->SetActive(true); }, "House Destroyed : 0/4"},
             {[&] { h[2]->SetTag("Untagged"); }, "House Destroyed : 1/4"},
             {[&] { world->Destroy(h[3]); }, "House Destroyed : 1/4"},
             {[] {}, "House Destroyed : 2/4"},  // removed at the end of the frame it was destroyed in
         }) {
        c.change();
        world->Step(DT);
        EXPECT_EQ(houses->PlainText(), c.shows);
    }
}

TEST_F(ObjectCounterUITest, UnsetLabelsAndPopupsAreSkipped) {
    // Clears only the counter's reference; the label itself stays in the scene, so its text can be
    // checked for having been left empty.
    counter->rumahText = nullptr;
    counter->carZeroObject = nullptr;
    world->Step(DT);
    world->Step(DT);
    EXPECT_EQ(houses->text, "");
    EXPECT_FALSE(world->log.Contains("reference", LogLevel::Error));
    // With no houses at all this pop-up is due at once, and the missing references beside it must
    // not keep it from opening.
    EXPECT_TRUE(housePopup->activeSelf());
}

}  // namespace
}  // namespace ct::test
