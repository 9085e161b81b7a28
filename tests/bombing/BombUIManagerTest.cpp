// The catalogue: set-up, the pending choice confirmed by OK, spending and refilling stock, and a
// catalogue read from a scene file coming back with its authored stock on every load.
#include <fstream>

#include "BombingFixture.h"
#include "app/ads/PriorityRewardedManager.h"
#include "app/ads/RewardedAdsManager.h"
#include "platform/ads.h"

namespace ct::test {
namespace {

// Exercises BombUIManager through the widgets a player presses and checks its labels, icons, stock
// and log. Build wires a catalogue to a main button, a popup and one Entry per stock value; the
// first stepped frame then fills the widgets and activates bomb 0. Later presses only mark a
// choice as pending until OK makes it active, while UseBomb spends from the active bomb and
// GiveRewardForBomb refills by index. WatchAdsTest adds a simulated ad service, so rewards arrive
// by the full route from button to payout. The last test reads its catalogue from a scene file
// instead.
struct Entry {
    Button* button;
    Image* iconImage;
    Text* countText;
    Button* watchAds;
};

class BombUIManagerTest : public BombingTest {
protected:
    // The Image sits on the same object as the Button, so callers that need an icon can take it
    // from there.
    Button* NewButton(const std::string& name, Transform* parent) {
        GameObject* go = world->CreateGameObject(name, parent);
        go->AddComponent<RectTransform>();
        go->AddComponent<Image>();
        return go->AddComponent<Button>();
    }
    Text* NewText(const std::string& name, Transform* parent) {
        GameObject* go = world->CreateGameObject(name, parent);
        go->AddComponent<RectTransform>();
        return go->AddComponent<Text>();
    }

    // A catalogue with one entry per stock value, each with every optional widget.
    void Build(const std::vector<int>& stocks) {
        // No frame is stepped in here, so a test can still edit the catalogue before the manager's
        // first frame, as the negative stock test does with rewardAmount.
        GameObject* canvas = world->CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        mainButton = NewButton("BombButton", &canvas->transform);
        mainIcon = mainButton->GetComponent<Image>();
        mainCount = NewText("Count", &mainButton->transform());
        popup = world->CreateGameObject("Popup", &canvas->transform);
        popup->AddComponent<RectTransform>();
        ok = NewButton("OK", &popup->transform);
        ui = world->CreateGameObject("BombUI")->AddComponent<BombUIManager>();
        ui->mainSelectButton = mainButton;
        ui->mainIcon = mainIcon;
        ui->mainCountText = mainCount;
        ui->popupPanel = popup;
        ui->okButton = ok;
        for (size_t i = 0; i < stocks.size(); ++i) {
            // Entries are lettered by index, A for 0 and B for 1, and the log checks depend on
            // these names.
            std::string n(1, static_cast<char>('A' + i));
            Entry e{};
            e.button = NewButton("Entry" + n, &popup->transform);
            // Built as a button only to get its Image; nothing presses it.
            e.iconImage = NewButton("Icon" + n, &e.button->transform())->GetComponent<Image>();
            e.countText = NewText("Count" + n, &e.button->transform());
            e.watchAds = NewButton("Ads" + n, &e.button->transform());
            entries.push_back(e);
            BombData b;
            b.bombName = "Bomb " + n;
            // Each entry has its own texture object, so comparing a sprite with an icon tells
            // which bomb is displayed.
            b.icon = std::make_shared<Texture2D>(4, 4, Color(0.1f * static_cast<float>(i), 0, 0, 1));
            b.stock = stocks[i];
            b.button = e.button;
            b.iconImage = e.iconImage;
            b.countText = e.countText;
            b.watchAdsButton = e.watchAds;
            ui->bombs.push_back(b);
        }
    }
    int Stock(size_t i) { return ui->bombs[i].stock; }
    // Reads the manager's index of the active bomb by field name; it is -1 when no bomb is active.
    int Selected() { return GetField(ui, "selectedIndex").get<int>(); }

    BombUIManager* ui = nullptr;
    Button* mainButton = nullptr;
    Image* mainIcon = nullptr;
    Text* mainCount = nullptr;
    GameObject* popup = nullptr;
    Button* ok = nullptr;
    std::vector<Entry> entries;
};

TEST_F(BombUIManagerTest, FirstFrameShowsEveryEntryAndActivatesTheFirst) {
    Build({5, 0, 12});
    // Opened on purpose, so that finding it closed after one frame proves the manager hides it at
    // the start.
    popup->SetActive(true);
    world->Step(DT);

    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(mainIcon->sprite, ui->bombs[0].icon);
    EXPECT_EQ(mainCount->text, "5");
    EXPECT_TRUE(world->log.Contains("✅ Bomb aktif: Bomb A", LogLevel::Info));
    const char* counts[] = {"5", "0", "12"};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].iconImage->sprite, ui->bombs[i].icon);
        EXPECT_EQ(entries[i].countText->text, counts[i]);
        // An entry authored empty offers an ad, yet stays choosable.
        EXPECT_EQ(entries[i].watchAds->gameObject()->activeSelf(), ui->bombs[i].stock < 1);
        EXPECT_TRUE(entries[i].button->interactable);
    }
}

TEST_F(BombUIManagerTest, ChoiceWaitsForOkAndTheLastPressWins) {
    Build({5, 6, 7});
    world->Step(DT);
    mainButton->Press();
    EXPECT_TRUE(popup->activeSelf());

    entries[2].button->Press();
    // Pressed after Bomb C, so this is the choice that OK must confirm: index 1, with a stock of
    // 6.
    entries[1].button->Press();
    EXPECT_TRUE(world->log.Contains("➡️ Pilih bomb Bomb C, tunggu OK...", LogLevel::Info));
    EXPECT_TRUE(world->log.Contains("➡️ Pilih bomb Bomb B, tunggu OK...", LogLevel::Info));
    Run(1);
    // Nothing visible changes before OK, and the panel stays open.
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(mainCount->text, "5");
    // Compares addresses: the manager returns a pointer into its own list, not a copy.
    EXPECT_EQ(ui->GetSelectedBomb(), &ui->bombs[0]);
    EXPECT_TRUE(popup->activeSelf());

    ok->Press();
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(mainCount->text, "6");
    EXPECT_EQ(mainIcon->sprite, ui->bombs[1].icon);
    EXPECT_TRUE(world->log.Contains("✅ Bomb aktif: Bomb B", LogLevel::Info));
    EXPECT_FALSE(popup->activeSelf());

    // OK with nothing pending only closes the panel.
    mainButton->Press();
    // Earlier activations are in the log already and would spoil the count of 0 below.
    world->log.Clear();
    ok->Press();
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(world->log.Count("✅ Bomb aktif"), 0);
}

TEST_F(BombUIManagerTest, LastUnitDisablesTheEntryAndAnAdRefillsIt) {
    Build({1, 3});
    world->Step(DT);

    ui->UseBomb({1, 2, 3});
    EXPECT_EQ(Stock(0), 0);
    EXPECT_EQ(mainCount->text, "0");
    EXPECT_EQ(entries[0].countText->text, "0");
    // Spending the last unit disables the button, unlike an entry that is authored with a stock of
    // 0, which stays choosable.
    EXPECT_FALSE(entries[0].button->interactable);
    EXPECT_TRUE(entries[0].watchAds->gameObject()->activeSelf());

    // An empty bomb is refused and nothing changes.
    ui->UseBomb({});
    EXPECT_EQ(Stock(0), 0);
    EXPECT_TRUE(world->log.Contains("❌ Stok bomb habis. Bisa munculkan reward ads di sini.", LogLevel::Info));

    // Choose the other bomb, then the ad for the empty one pays out: the main count stays with
    // the active bomb.
    mainButton->Press();
    entries[1].button->Press();
    ok->Press();
    ui->GiveRewardForBomb(0);
    EXPECT_EQ(Stock(0), 5);
    EXPECT_EQ(entries[0].countText->text, "5");
    EXPECT_TRUE(entries[0].button->interactable);
    EXPECT_FALSE(entries[0].watchAds->gameObject()->activeSelf());
    // Bomb B is active with 3 units, so the 5 granted to Bomb A must not reach the main label.
    EXPECT_EQ(mainCount->text, "3");
    EXPECT_TRUE(world->log.Contains("✅ Reward iklan: Bomb Bomb A +5", LogLevel::Info));

    ui->GiveRewardForBomb(1);
    // The active bomb is rewarded this time, so the main label follows: 3 + 5 = 8.
    EXPECT_EQ(mainCount->text, "8");

    world->log.Clear();
    // Valid indexes are 0 and 1. Both calls outside that range are ignored without a message, and
    // the total stays at 5 + 8 = 13.
    ui->GiveRewardForBomb(2);
    ui->GiveRewardForBomb(-1);
    EXPECT_TRUE(world->log.Entries().empty());
    EXPECT_EQ(Stock(0) + Stock(1), 13);
}

TEST_F(BombUIManagerTest, AuthoredNegativeStockIsShownAndAnAdMayLeaveItEmpty) {
    Build({-7});
    ui->bombs[0].rewardAmount = 5;
    world->Step(DT);
    EXPECT_EQ(mainCount->text, "-7");
    // The reward is added to the debt instead of starting from zero: -7 + 5 = -2.
    ui->GiveRewardForBomb(0);
    EXPECT_EQ(mainCount->text, "-2");
    // Interactable whatever the stock, but the ad is still offered while below 1.
    EXPECT_TRUE(entries[0].button->interactable);
    EXPECT_TRUE(entries[0].watchAds->gameObject()->activeSelf());
}

TEST_F(BombUIManagerTest, WatchAdsButtonAsksForTheEntryItBelongsTo) {
    Build({0, 0});
    world->Step(DT);
    mainButton->Press();
    // This fixture sets up no ad service, so the log line naming Bomb B is what shows that the
    // right entry asked.
    entries[1].watchAds->Press();
    EXPECT_TRUE(world->log.Contains("▶️ Watch Ads untuk bomb Bomb B", LogLevel::Info));
}

// The watch-ads button through the real rewarded-ad selector, served by the Unity Ads stand-in.
class WatchAdsTest : public BombUIManagerTest {
protected:
    void SetUp() override {
        BombUIManagerTest::SetUp();
        UnityAds& unity = world->GetService<UnityAds>();
        // Start-up and loading take 0.1 + 0.2 = 0.3 s, which is why the tests run 0.5 s before
        // pressing the ad button.
        unity.behaviour().initDelay = 0.1f;
        unity.behaviour().defaults.loadDelay = 0.2f;
        // An ad of length 1 ends well inside the 3 s that the tests run after a click.
        unity.behaviour().defaults.length = 1;
        unity.behaviour().defaults.viewer = AdViewer::Complete;
        unity.Initialize("1234567", true, nullptr);
        rewarded = world->CreateGameObject("UnityRewarded")->AddComponent<RewardedAdsManager>();
        priority = world->CreateGameObject("PriorityRewarded")->AddComponent<PriorityRewardedManager>();
        // Makes the Unity manager the source that the selector draws its ads from.
        priority->unityRewarded = rewarded;
    }
    // Returned by reference so that a test can change how the viewer behaves after SetUp.
    AdViewer& viewer() { return world->GetService<UnityAds>().behaviour().defaults.viewer; }
    RewardedAdsManager* rewarded = nullptr;
    PriorityRewardedManager* priority = nullptr;
};

TEST_F(WatchAdsTest, RewardGoesToTheEntryClickedEvenAfterASwitch) {
    Build({0, 4});  // each entry's rewardAmount is 5
    Run(0.5f);
    mainButton->Press();
    entries[0].watchAds->Press();
    EXPECT_TRUE(world->log.Contains("▶️ Watch Ads untuk bomb Bomb A", LogLevel::Info));
    EXPECT_EQ(Stock(0), 0) << "nothing is granted at the click";
    // The player switches to the other bomb while the ad plays.
    entries[1].button->Press();
    // Bomb B is now active while the ad for Bomb A is still running, so a reward paid to the
    // active bomb would show up as 4 + 5 = 9 in the wrong entry.
    ok->Press();
    Run(3);
    EXPECT_EQ(Stock(0), 5);
    EXPECT_EQ(Stock(1), 4);
    EXPECT_EQ(mainCount->text, "4") << "the main label stays with the active bomb";
    EXPECT_EQ(entries[0].countText->text, "5");
    EXPECT_FALSE(entries[0].watchAds->gameObject()->activeSelf());
}

TEST_F(WatchAdsTest, SkippedAdLeavesTheEntryEmptyAndItsButtonShown) {
    // Replaces the Complete set in SetUp and has to be in place before the ad is shown.
    viewer() = AdViewer::Skip;
    Build({0});
    Run(0.5f);
    mainButton->Press();
    entries[0].watchAds->Press();
    Run(3);
    EXPECT_TRUE(world->log.Contains("Ad skipped or failed. No reward.", LogLevel::Info));
    EXPECT_EQ(Stock(0), 0);
    EXPECT_EQ(mainCount->text, "0");
    EXPECT_TRUE(entries[0].watchAds->gameObject()->activeSelf());
}

TEST_F(WatchAdsTest, TwoRequestsEachAddTheirRewardOnce) {
    Build({0});
    Run(0.5f);
    mainButton->Press();
    entries[0].watchAds->Press();
    Run(3);
    // Called directly because the first reward hid the entry's ad button.
    ui->OnWatchAdsClicked(0);  // a second request for the same entry
    Run(3);
    // Two rewards of 5 on a stock of 0. Together with the log count of 2 this rules out an ad that
    // pays twice or a callback left over from the first request.
    EXPECT_EQ(Stock(0), 10);
    EXPECT_EQ(world->log.Count("✅ Reward iklan: Bomb Bomb A +5"), 2);
}

TEST_F(BombUIManagerTest, EmptyCatalogueSelectsNothing) {
    Build({});
    world->Step(DT);
    EXPECT_EQ(ui->GetSelectedBomb(), nullptr);
    EXPECT_EQ(Selected(), -1);
    // With no active bomb there is nothing to spend, and the call must return without touching the
    // empty list.
    ui->UseBomb({});
    EXPECT_FALSE(popup->activeSelf());
}

TEST_F(BombUIManagerTest, SceneFileCatalogueStartsFromItsAuthoredStockOnEveryLoad) {
    // Widgets and entries as a level author writes them; references are object paths.
    std::ofstream(dir / "game.json") << R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "BombButton", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
         "children": [{"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
        {"name": "Popup", "components": [{"type": "RectTransform"}], "children": [
          {"name": "OK", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
          {"name": "Nuke", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}],
           "children": [{"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}
        ]}
      ]},
      {"name": "BombUI", "components": [{"type": "BombUIManager", "fields": {
        "mainSelectButton": "Canvas/BombButton", "mainIcon": "Canvas/BombButton",
        "mainCountText": "Canvas/BombButton/Count", "popupPanel": "Canvas/Popup", "okButton": "Canvas/Popup/OK",
        "bombs": [
          {"bombName": "Missile", "stock": 2, "usePlane": false},
          {"bombName": "Nuke", "stock": 1, "rewardAmount": 3, "button": "Canvas/Popup/Nuke",
           "countText": "Canvas/Popup/Nuke/Count"}
        ]}}]}
    ]})";
    // The first pass spends the missile down to 0, so finding 2 again in the second pass shows
    // that spent stock does not outlive a load.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        world->LoadSceneNow((dir / "game.json").string());
        world->Step(DT);
        // Looked up again after each load, because the previous scene's manager is replaced along
        // with its objects.
        auto* catalogue = world->FindObjectOfType<BombUIManager>();
        ASSERT_NE(catalogue, nullptr);
        ASSERT_EQ(catalogue->bombs.size(), 2u);
        EXPECT_EQ(catalogue->bombs[0].stock, 2);
        // The authored 3 overrides the default reward of 5.
        EXPECT_EQ(catalogue->bombs[1].rewardAmount, 3);
        // The file leaves usePlane out for this entry, so the default of true applies.
        EXPECT_TRUE(catalogue->bombs[1].usePlane);
        EXPECT_EQ(world->FindByPath("Canvas/Popup/Nuke/Count")->GetComponent<Text>()->text, "1");
        // The main label shows 2 because the first entry, the missile, is the active one.
        EXPECT_EQ(world->FindByPath("Canvas/BombButton/Count")->GetComponent<Text>()->text, "2");
        // Two uses take the missile from 2 to 0. Its entry names no button, label or icon, so this
        // also covers spending the last unit without widgets to update.
        catalogue->UseBomb({});
        catalogue->UseBomb({});
        EXPECT_EQ(catalogue->bombs[0].stock, 0);
    }
}

}  // namespace
}  // namespace ct::test
