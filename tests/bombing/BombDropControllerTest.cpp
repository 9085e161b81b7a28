// Target marking through real ray casts against Bullet colliders, and the drop button: refusals
// with their notices and timings, direct drops and plane deliveries.
#include "BombingFixture.h"
#include "game/bombing/UIButtonCaller.h"

namespace ct::test {
namespace {

// Drives a BombDropController the way a player does: a tap casts a ray that places or moves the
// marker, and DropBomb then either refuses with a notice or spends one unit of the active bomb at
// that marker. SetUp builds a catalogue with a direct bomb at index 0 and a plane delivery at
// index 1, plus hidden notices and a silent error sound whose state reveals which branch was
// taken. Most tests tap first and drop second, because a drop without a marker is refused. Time is
// advanced to just before and just after each notice should close.
class BombDropControllerTest : public BombingTest {
protected:
    void SetUp() override {
        BombingTest::SetUp();
        Ground();
        // Puts the screen's centre over x = 10, z = 20, which is where TapCentre is expected to
        // mark the ground.
        CameraAbove(10, 20);
        munition = MakeTemplate("Bomb", [](GameObject* go) { go->SetTag("Missile"); });
        plane = MakeTemplate("Plane", [](GameObject* go) { go->AddComponent<AirplaneBomber>(); });

        ui = world->CreateGameObject("BombUI")->AddComponent<BombUIManager>();
        BombData direct;
        direct.bombName = "Direct";
        direct.bombPrefab = munition;
        direct.usePlane = false;
        BombData byPlane;
        byPlane.bombName = "ByPlane";
        byPlane.bombPrefab = munition;
        // usePlane is left at its default of true, and both entries keep the default stock of 5
        // that the tests count down from.
        byPlane.linkedPlane = plane;
        ui->bombs = {direct, byPlane};

        notifArea = world->CreateGameObject("NotifArea");
        // Both notices start hidden, so one found active was raised by the controller.
        notifArea->SetActive(false);
        notifAmmo = world->CreateGameObject("NotifAmmo");
        notifAmmo->SetActive(false);
        GameObject* speaker = world->CreateGameObject("ErrorSound");
        errorSound = speaker->AddComponent<AudioSource>();
        // With playOnAwake off, isPlaying is true only after a refused drop has started the sound.
        errorSound->playOnAwake = false;
        errorSound->clip = Beep("error", 0.3f);

        controller = world->CreateGameObject("BombDrop")->AddComponent<BombDropController>();
        controller->markerPrefab = MakeTemplate("Marker");
        controller->notifAreaBelumDipilih = notifArea;
        controller->notifpeluruhabis = notifAmmo;
        controller->errorSound = errorSound;
        // The first frame makes entry 0, the direct bomb, the active one; tests that want the
        // plane call Choose(1).
        world->Step(DT);
    }

    // A touch already marks the ground in the frame it goes down; the second frame lets the tap
    // finish before the test goes on.
    void TapCentre() {
        world->GetService<Input>().Tap(ScreenCentre());
        world->Step(DT);
        world->Step(DT);
    }
    // A click alone leaves the choice pending, so OK has to follow for the drop to use it.
    void Choose(int index) {
        ui->OnBombClicked(index);
        ui->OnOkClicked();
    }
    // Objects awaiting destruction may still be listed, so they are left out of the count.
    int Count(const std::string& name) {
        int n = 0;
        for (GameObject* go : world->AllGameObjects())
            if (go->name == name && !go->IsDestroying()) ++n;
        return n;
    }

    Template munition, plane;
    BombUIManager* ui = nullptr;
    BombDropController* controller = nullptr;
    GameObject* notifArea = nullptr;
    GameObject* notifAmmo = nullptr;
    AudioSource* errorSound = nullptr;
};

TEST_F(BombDropControllerTest, TapMarksTheFarthestGroundUnderTheFinger) {
    struct Case {
        const char* what;
        std::function<void()> addObstacle;
    };
    // Neither obstacle may catch the marker: the house is not ground, and the slab is ground but
    // nearer to the camera than the floor at height 0.
    std::vector<Case> cases = {
        {"open ground", [] {}},
        {"a house in between", [this] { Box("House", {10, 4, 20}, {6, 8, 6}); }},
        {"a raised ground slab in between", [this] { Box("Bridge", {10, 12, 20}, {8, 1, 8}, "Ground"); }},
    };
    // Obstacles stay in the world, so the last case has both the house and the slab under the
    // finger.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.addObstacle();
        TapCentre();
        GameObject* marker = controller->marker();
        ASSERT_NE(marker, nullptr);
        EXPECT_NEAR(marker->transform.position().x, 10, 1e-3);
        EXPECT_NEAR(marker->transform.position().y, 0, 1e-3);
        EXPECT_NEAR(marker->transform.position().z, 20, 1e-3);
        EXPECT_LT(Quat::Angle(marker->transform.rotation(), Quat::Euler(90, 0, 0)), 0.01f);
        // An existing marker would only be moved by the next tap; removing it makes each case
        // create its own, with the flat 90 degree pitch checked above.
        world->Destroy(marker);
        world->Step(DT);
    }
}

TEST_F(BombDropControllerTest, OnlyANewTouchMovesTheMarkerAndItKeepsItsRotation) {
    Input& in = world->GetService<Input>();
    Vec2 c = ScreenCentre();
    // The marker appears on touch down, without waiting for the finger to lift.
    in.InjectTouchDown(0, c);
    world->Step(DT);
    GameObject* marker = controller->marker();
    ASSERT_NE(marker, nullptr);
    Vec3 first = marker->transform.position();
    // A rotation unlike the one given at creation shows whether a later tap resets it.
    marker->transform.SetRotation(Quat::Euler(0, 45, 0));

    // Holding and dragging the finger changes nothing.
    for (int i = 1; i <= 10; ++i) {
        in.InjectTouchMove(0, c + Vec2(20.0f * static_cast<float>(i), 0));
        world->Step(DT);
    }
    EXPECT_EQ(marker->transform.position(), first);
    // The finger has to lift first, or the tap below would not count as a new touch. It lifts
    // where the drag ended, 10 moves of 20 pixels from the centre.
    in.InjectTouchUp(0, c + Vec2(200, 0));
    world->Step(DT);

    in.Tap(c + Vec2(200, 0));
    world->Step(DT);
    world->Step(DT);
    EXPECT_EQ(controller->marker(), marker);
    EXPECT_GT(marker->transform.position().x, first.x + 1);
    EXPECT_NEAR(marker->transform.position().y, 0, 1e-3);
    EXPECT_LT(Quat::Angle(marker->transform.rotation(), Quat::Euler(0, 45, 0)), 0.01f);
}

TEST_F(BombDropControllerTest, TapsOnTheInterfaceOrOffTheGroundAreIgnored) {
    GameObject* canvas = world->CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* buttonObject = world->CreateGameObject("DropButton", &canvas->transform);
    buttonObject->AddComponent<RectTransform>()->sizeDelta = {300, 300};  // over the screen's centre
    buttonObject->AddComponent<Image>();
    buttonObject->AddComponent<Button>();
    world->Step(DT);
    TapCentre();
    EXPECT_EQ(controller->marker(), nullptr);

    // Without the button, a tap on a roof with no ground below marks nothing either.
    world->Destroy(canvas);
    // The roof is not marked as ground, so with the ground gone the ray has a hit but nothing it
    // may mark.
    world->Destroy(world->Find("Ground"));
    Box("Roof", {10, 5, 20}, {10, 1, 10});
    world->Step(DT);
    TapCentre();
    EXPECT_EQ(controller->marker(), nullptr);
}

TEST_F(BombDropControllerTest, DropWithoutMarkerShowsTheAreaNoticeForTwoSeconds) {
    controller->DropBomb();
    EXPECT_TRUE(errorSound->isPlaying());
    EXPECT_TRUE(notifArea->activeSelf());
    EXPECT_FALSE(notifAmmo->activeSelf());
    // A refused press costs no stock.
    EXPECT_EQ(ui->bombs[0].stock, 5);
    Run(1.9f);
    EXPECT_TRUE(notifArea->activeSelf());
    Run(0.2f);
    EXPECT_FALSE(notifArea->activeSelf());

    // A second press within the two seconds keeps it up until two seconds after that press, and
    // each press sounds on top of the last.
    controller->DropBomb();
    Run(1.5f);
    controller->DropBomb();
    controller->DropBomb();
    // The clip lasts 0.3 s, so the press from 1.5 s ago is silent by now and the two voices belong
    // to the two presses just made.
    EXPECT_GE(errorSound->playingVoiceCount(), 2);
    // Counted from the first press of this round, the later ones came at 1.5 s and move the
    // closing time from 2 s to 3.5 s: still up at 3.4 s, gone at 3.6 s.
    Run(1.9f);
    EXPECT_TRUE(notifArea->activeSelf());
    Run(0.2f);
    EXPECT_FALSE(notifArea->activeSelf());
    EXPECT_EQ(Count("Bomb"), 0);
}

TEST_F(BombDropControllerTest, EmptyBombShowsTheAmmunitionNoticeAndKeepsTheMarker) {
    ui->bombs[0].stock = 0;
    TapCentre();
    GameObject* marker = controller->marker();
    ASSERT_NE(marker, nullptr);

    controller->DropBomb();
    EXPECT_TRUE(errorSound->isPlaying());
    EXPECT_TRUE(world->log.Contains("❌ Stok bomb habis. Bisa munculkan reward ads di sini.", LogLevel::Info));
    EXPECT_TRUE(notifAmmo->activeSelf());
    // This notice lasts 3 s, one second longer than the area notice: up at 2.9 s, gone at 3.1 s.
    Run(2.9f);
    EXPECT_TRUE(notifAmmo->activeSelf());
    Run(0.2f);
    EXPECT_FALSE(notifAmmo->activeSelf());
    EXPECT_EQ(controller->marker(), marker);
    EXPECT_EQ(Count("Bomb"), 0);

    // After a watched ad the same marker is used: no new tap needed.
    ui->GiveRewardForBomb(0);
    // The reward lifts the stock from 0 to 5 and this drop takes it to 4.
    controller->DropBomb();
    EXPECT_EQ(Count("Bomb"), 1);
    EXPECT_EQ(ui->bombs[0].stock, 4);
}

TEST_F(BombDropControllerTest, ANewNoticeStopsTheOtherWhichThenStaysUp) {
    ui->bombs[0].stock = 0;
    // The stock is empty too, but the missing marker is checked first and decides the notice.
    controller->DropBomb();  // no marker yet: area notice
    Run(0.5f);
    TapCentre();
    controller->DropBomb();  // marker, empty bomb: ammunition notice stops the area sequence
    // Long enough for both notices to have closed by themselves, had the area sequence not been
    // cut off at about 0.5 s.
    Run(5);
    EXPECT_FALSE(notifAmmo->activeSelf());
    EXPECT_TRUE(notifArea->activeSelf());  // its sequence never ran its last step
}

TEST_F(BombDropControllerTest, DirectDropSpawnsTheMunitionAboveTheMarkerAndNeedsANewTap) {
    TapCentre();
    Vec3 markerPos = controller->marker()->transform.position();
    controller->DropBomb();
    GameObject* bomb = world->Find("Bomb");
    ASSERT_NE(bomb, nullptr);
    // Checked before any frame is stepped, so the munition has not begun to fall from its 50 units
    // above the marker.
    EXPECT_EQ(bomb->transform.position(), markerPos + Vec3(0, 50, 0));
    EXPECT_EQ(bomb->transform.rotation(), Quat::Identity());
    EXPECT_EQ(ui->bombs[0].stock, 4);
    EXPECT_FALSE(errorSound->isPlaying());
    world->Step(DT);
    EXPECT_EQ(controller->marker(), nullptr);
    EXPECT_EQ(Count("Marker"), 0);

    // The first drop used up the marker, so this press is refused and leaves the stock at 4.
    controller->DropBomb();
    EXPECT_TRUE(notifArea->activeSelf());
    EXPECT_EQ(Count("Bomb"), 1);
    EXPECT_EQ(ui->bombs[0].stock, 4);
}

TEST_F(BombDropControllerTest, PlaneDropHandsTheMunitionToTheBomber) {
    Choose(1);
    TapCentre();
    Vec3 markerPos = controller->marker()->transform.position();
    controller->DropBomb();
    EXPECT_EQ(ui->bombs[1].stock, 4);
    GameObject* p = world->Find("Plane");
    ASSERT_NE(p, nullptr);
    auto* bomber = p->GetComponent<AirplaneBomber>();
    // The plane template has an empty list, so the single entry is the one the controller put
    // there; its prototype shows that it is the chosen munition.
    ASSERT_EQ(bomber->bombPrefabs.size(), 1u);
    EXPECT_EQ(bomber->bombPrefabs[0].Prototype(), munition.Prototype());
    EXPECT_EQ(bomber->dropPoint(), Vec3(markerPos.x, 20, markerPos.z));
    // The plane already stands at its approach distance without a frame being stepped, so it was
    // given its target within DropBomb.
    float d = Vec3::Distance(p->transform.position(), bomber->dropPoint());
    EXPECT_GE(d, 80 - 1e-3);
    EXPECT_LE(d, 120 + 1e-3);
    EXPECT_EQ(Count("Bomb"), 0);  // the plane releases it later
}

TEST_F(BombDropControllerTest, PlaneWithoutBomberSpendsTheUnitAndReleasesNothing) {
    ui->bombs[1].linkedPlane = MakeTemplate("Glider");
    Choose(1);
    TapCentre();
    Vec3 markerPos = controller->marker()->transform.position();
    controller->DropBomb();
    EXPECT_EQ(ui->bombs[1].stock, 4);
    GameObject* glider = world->Find("Glider");
    ASSERT_NE(glider, nullptr);
    // With no bomber to move it to an approach start, the plane object stays where the controller
    // spawned it.
    EXPECT_EQ(glider->transform.position(), markerPos + Vec3(-10, 10, 0));
    Run(5);
    EXPECT_EQ(Count("Bomb"), 0);
}

TEST_F(BombDropControllerTest, NoActiveBombIsLoggedWithoutSoundOrNotice) {
    GameObject* other = world->CreateGameObject("Empty catalogue");
    world->Destroy(ui->gameObject());
    auto* empty = other->AddComponent<BombUIManager>();
    // A second controller is used so that the empty catalogue is the only one left when its first
    // frame runs.
    auto* fresh = world->CreateGameObject("BombDrop2")->AddComponent<BombDropController>();
    fresh->markerPrefab = controller->markerPrefab;
    fresh->errorSound = errorSound;
    fresh->notifAreaBelumDipilih = notifArea;
    fresh->notifpeluruhabis = notifAmmo;
    // Two live controllers would both answer the tap below.
    world->Destroy(controller->gameObject());
    world->Step(DT);
    ASSERT_EQ(world->FindObjectOfType<BombUIManager>(), empty);
    world->GetService<Input>().Tap(ScreenCentre());
    world->Step(DT);
    world->Step(DT);
    ASSERT_NE(fresh->marker(), nullptr);
    fresh->DropBomb();
    EXPECT_TRUE(world->log.Contains("❌ Belum ada bomb yang dipilih!", LogLevel::Info));
    EXPECT_FALSE(errorSound->isPlaying());
    EXPECT_FALSE(notifArea->activeSelf());
    EXPECT_FALSE(notifAmmo->activeSelf());
    EXPECT_NE(fresh->marker(), nullptr);
}

TEST_F(BombDropControllerTest, DropButtonCallsTheControllerOnlyWhenMarkedAsDropButton) {
    // The order matters: the notice raised by the true case would still be up if the false case
    // came after it.
    for (bool isDrop : {false, true}) {
        SCOPED_TRACE(isDrop);
        GameObject* go = world->CreateGameObject("DropButton");
        go->AddComponent<RectTransform>();
        go->AddComponent<Image>();
        auto* button = go->AddComponent<Button>();
        auto* caller = go->AddComponent<UIButtonCaller>();
        caller->controller = controller;
        caller->isDropButton = isDrop;
        world->Step(DT);
        // There is no marker, so a press that reaches DropBomb shows up as the area notice.
        button->Press();
        EXPECT_EQ(notifArea->activeSelf(), isDrop);
    }
}

}  // namespace
}  // namespace ct::test
