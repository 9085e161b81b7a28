// The camera joysticks, the zoom slider, the boundary warning and the screenshot key, driven the
// way a player drives them: fingers on the interface, a body touching a wall, a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/camera/CameraJoystick.h"
#include "game/camera/CameraRotateJoystick.h"
#include "game/camera/CameraZoomSlider.h"
#include "game/camera/KameraPembatas.h"
#include "game/camera/SaveScreenshot.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "support/TempDir.h"
#include "ui/UiFixture.h"

namespace ct::test {

// Adds a main camera to the interface fixture. Tests build the control they need, inject fingers
// or keys, step the world and then read the camera.
class CameraControlTest : public UiFixture {
protected:
    void SetUp() override {
        // The base goes first, since the camera is created in the world it sets up.
        UiFixture::SetUp();
        camObject = world->CreateGameObject("Main Camera");
        camObject->SetTag("MainCamera");
        camera = camObject->AddComponent<Camera>();
    }

    // A 200×100 pad centred at (200, 200) with a knob anchored at its centre.
    template <class J>
    J* MakeJoystick(bool withCamera = true) {
        // The half-sizes are 100 and 50, and deflection is measured in those units: a finger at
        // (250, 200) gives (0.5, 0), one at (200, 225) gives (0, 0.5).
        RectTransform* pad = Element("Pad", {200, 200}, {200, 100});
        pad->gameObject()->AddComponent<Image>();
        RectTransform* knob = Element("Knob", {0, 0}, {40, 40}, pad->gameObject());
        // The knob lies over the pad's centre, so it must let touches through for the pad beneath
        // to receive them.
        knob->gameObject()->AddComponent<Image>()->raycastTarget = false;
        J* j = pad->gameObject()->AddComponent<J>();
        j->background = pad;
        j->thumb = knob;
        if (withCamera) j->cameraTransform = &camObject->transform;
        return j;
    }

    // Leaves finger 0 down when it returns. Call Lift before the next Hold, or the second press
    // would start with the finger already on the screen.
    void Hold(Vec2 at, int frames, float dt = 1.0f / 60.0f) {
        input->InjectTouchDown(0, at);
        for (int i = 0; i < frames; ++i) world->Step(dt);
    }
    void Lift(Vec2 at) {
        input->InjectTouchUp(0, at);
        Step(2);
    }

    GameObject* camObject = nullptr;
    Camera* camera = nullptr;
};

// The finger rests for a whole second, and the comparison is exact, so even a tiny drift per frame
// would fail.
TEST_F(CameraControlTest, PadCentreGivesNoMovement) {
    auto* j = MakeJoystick<CameraJoystick>();
    camObject->transform.SetPosition({1, 2, 3});
    Step();
    Hold({200, 200}, 60);
    EXPECT_EQ(j->inputVector, Vec2(0, 0));
    EXPECT_EQ(camObject->transform.position(), Vec3(1, 2, 3));
}

TEST_F(CameraControlTest, DragFarOutsideGivesAUnitVectorAndTheKnobRestsOnTheEllipse) {
    auto* j = MakeJoystick<CameraJoystick>();
    Step();
    // The drag has to begin on the pad; after that the joystick keeps following the finger outside
    // it.
    input->InjectTouchDown(0, {200, 200});
    Step();
    input->InjectTouchMove(0, {1200, 700});  // (10, 10) pad half-sizes away
    Step();
    EXPECT_NEAR(j->inputVector.Magnitude(), 1, 1e-5f);
    // (10, 10) is cut back to length 1 in its own direction, which gives 0.7071 on both axes.
    EXPECT_NEAR(j->inputVector.x, std::sqrt(0.5f), 1e-5f);
    Vec2 k = j->thumb->anchoredPosition;
    // The knob sits at the input vector times the half-sizes, about (70.7, 35.4). Dividing by 100
    // and 50 again gives 0.5 + 0.5 = 1, a point on the ellipse.
    EXPECT_NEAR((k.x / 100) * (k.x / 100) + (k.y / 50) * (k.y / 50), 1, 1e-4f);
    EXPECT_NEAR(k.x, 100 * std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(k.y, 50 * std::sqrt(0.5f), 1e-3f);

    Lift({1200, 700});
    EXPECT_EQ(j->inputVector, Vec2(0, 0));
    EXPECT_EQ(j->thumb->anchoredPosition, Vec2(0, 0));
}

TEST_F(CameraControlTest, HalfDeflectionMovesAtHalfSpeedTheWayTheCameraFaces) {
    auto* j = MakeJoystick<CameraJoystick>();
    camObject->transform.SetEulerAngles({30, 90, 0});  // looking down a little, facing +X
    Step();
    Hold({200, 225}, 60);  // half way up the pad
    EXPECT_NEAR(j->inputVector.y, 0.5f, 1e-5f);
    Vec3 p = camObject->transform.position();
    // Full speed is 5 units a second, so half deflection for 60 frames gives 2.5. The forward
    // direction has to be brought back to length 1 after its vertical part is dropped; otherwise
    // the 30 degree tilt would leave about 2.17.
    EXPECT_NEAR(p.x, 2.5f, 1e-3f);
    EXPECT_NEAR(p.y, 0, 1e-6f);  // the height never changes
    EXPECT_NEAR(p.z, 0, 1e-3f);
}

// Looking straight down, the forward direction has almost no horizontal part. It must count as no
// movement instead of being stretched to length 1, which would send the camera off in a random
// direction.
TEST_F(CameraControlTest, CameraLookingStraightDownStillMovesSideways) {
    MakeJoystick<CameraJoystick>();
    camObject->transform.SetEulerAngles({90, 0, 0});
    Step();
    Hold({200, 250}, 60);  // full up: the forward part is nothing
    EXPECT_NEAR(camObject->transform.position().Magnitude(), 0, 1e-5f);
    Lift({200, 250});
    Hold({300, 200}, 60);  // full right
    EXPECT_NEAR(camObject->transform.position().x, 5, 1e-3f);
    EXPECT_NEAR(camObject->transform.position().z, 0, 1e-5f);
}

// One second is played at three frame rates, as fps steps of 1/fps, and the results have to agree.
TEST_F(CameraControlTest, MovementAndTurningScaleWithFrameTime) {
    for (int fps : {30, 60, 144}) {
        // Each pass gets a new world, so no position, rotation or held finger carries over from
        // the previous rate.
        SetUp();
        auto* move = MakeJoystick<CameraJoystick>();
        RectTransform* pad2 = Element("TurnPad", {900, 200}, {200, 100});
        pad2->gameObject()->AddComponent<Image>();
        auto* turn = pad2->gameObject()->AddComponent<CameraRotateJoystick>();
        turn->background = pad2;
        turn->cameraTransform = &camObject->transform;
        Step();
        input->InjectTouchDown(0, {300, 200});  // full right on the move pad
        // A second finger id, so both pads are held at the same time.
        input->InjectTouchDown(1, {1000, 200}); // full right on the turn pad
        float dt = 1.0f / static_cast<float>(fps);
        // The move step uses the rig's right at each frame, so measure turning and moving apart.
        for (int i = 0; i < fps; ++i) world->Step(dt);
        // The turn speed is 100 degrees a second at full deflection. DeltaAngle wraps the result,
        // so a full turn more or less would not matter.
        EXPECT_NEAR(Mathf::DeltaAngle(0, camObject->transform.eulerAngles().y), 100, 0.05f) << fps;
        EXPECT_NEAR(move->inputVector.x, 1, 1e-6f);
        float travelled = Vec3::Distance(camObject->transform.position(), {});
        // The path bends while the camera turns: 5 units along a 100 degree arc leave it about 4.4
        // from the start, and the exact value depends on the step. A loose bound is enough here,
        // as the exact distance is checked below without turning.
        EXPECT_GT(travelled, 1.0f) << fps;  // moved along a turning right
        TearDown();

        SetUp();
        MakeJoystick<CameraJoystick>();
        Step();
        input->InjectTouchDown(0, {300, 200});
        for (int i = 0; i < fps; ++i) world->Step(dt);
        EXPECT_NEAR(camObject->transform.position().x, 5, 1e-3f) << fps;
    }
}

// With no camera to move, the joystick still has to work out its input and place the knob: half of
// the 100 half-width is 50.
TEST_F(CameraControlTest, WithoutACameraTheKnobStillFollows) {
    auto* j = MakeJoystick<CameraJoystick>(false);
    Step();
    Hold({250, 200}, 10);
    EXPECT_NEAR(j->inputVector.x, 0.5f, 1e-5f);
    EXPECT_NEAR(j->thumb->anchoredPosition.x, 50, 1e-4f);
    EXPECT_EQ(camObject->transform.position(), Vec3(0, 0, 0));
}

TEST_F(CameraControlTest, TurnJoystickTurnsRightAndIgnoresVerticalDeflection) {
    auto* j = MakeJoystick<CameraRotateJoystick>();
    camObject->transform.SetPosition({4, 5, 6});
    Step();
    // Vertical deflection is still reported in inputVector; it just has no effect on the rotation.
    Hold({200, 250}, 60);  // straight up
    EXPECT_NEAR(j->inputVector.y, 1, 1e-5f);
    EXPECT_NEAR(Quat::Angle(camObject->transform.rotation(), Quat::Identity()), 0, 1e-3f);
    Lift({200, 250});
    // 54 frames are 0.9 s, and 0.9 × 100 degrees is 90, which turns forward from +Z to +X.
    Hold({300, 200}, 54);  // full right for 0.9 s: 90 degrees
    Vec3 f = camObject->transform.forward();
    EXPECT_NEAR(f.x, 1, 1e-3f);  // forward turned towards the right
    EXPECT_EQ(camObject->transform.position(), Vec3(4, 5, 6));
}

TEST_F(CameraControlTest, ZoomAtBothEndsOfTheSlider) {
    RectTransform* rt = Element("Zoom", {640, 60}, {400, 40});
    rt->gameObject()->AddComponent<Image>();
    auto* slider = rt->gameObject()->AddComponent<Slider>();
    auto* zoom = world->CreateGameObject("Zoomer")->AddComponent<CameraZoomSlider>();
    zoom->zoomSlider = slider;
    // Must be set before the first step, when the zoom component picks up the camera and sets the
    // slider. The slider is cut to its upper end of 60 while the camera keeps 90.
    camera->fieldOfView = 90;  // outside the range: kept until the slider moves
    Step();
    // The test assigned no camera, so the component found the main one by itself.
    EXPECT_EQ(zoom->targetCamera.get(), camera);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 90);
    EXPECT_FLOAT_EQ(slider->value(), 60);

    // The slider spans x = 440 to 840, so 300 lies past its left end and 1000, used below, past
    // its right. Both must stop at the ends of the range, 20 and 60.
    input->Drag({640, 60}, {300, 60}, 0.1f);  // to the left end and beyond
    Step(12);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 20);
    input->Drag({640, 60}, {1000, 60}, 0.1f);
    Step(12);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);

    camera->orthographic = true;
    // The value takes effect at once, with no step in between. An orthographic camera gets it as
    // its size, and the field of view stays at 60.
    slider->SetValue(33);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 33);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
}

// Puts a collider and the boundary component on the camera, with a tagged wall ahead and a
// differently tagged house to the side. Touch moves the camera in and out, and the log and the
// warning show what was noticed.
class BoundaryTest : public CameraControlTest {
protected:
    void SetUp() override {
        CameraControlTest::SetUp();
        log = &world->log;
        warning = world->CreateGameObject("Warning", &canvasObject->transform);
        warning->SetActive(false);
        // A kinematic camera rig and a wall of the boundary ahead of it.
        camObject->AddComponent<SphereCollider>()->radius = 0.5f;
        // Kinematic, so the position set by Touch stays put and the wall does not push the camera
        // away.
        camObject->AddComponent<Rigidbody>()->isKinematic = true;
        bound = camObject->AddComponent<KameraPembatas>();
        bound->uiToShow = warning;
        wall = world->CreateGameObject("Wall");
        wall->SetTag("pembatas");
        wall->transform.SetPosition({0, 0, 10});
        // The near face is at z = 9.5. A camera at z = 9.8 with radius 0.5 overlaps it, while one
        // at the origin is well clear.
        wall->AddComponent<BoxCollider>()->size = {20, 20, 1};
        other = world->CreateGameObject("House");
        other->SetTag("rumah");
        other->transform.SetPosition({30, 0, 0});
        // Spans x = 28 to 32, so a camera at x = 28 overlaps this box and not the wall.
        other->AddComponent<BoxCollider>()->size = {4, 4, 4};
        Step();
    }
    // Moves the rig into a collider and back out again: one touch.
    void Touch(Vec3 at) {
        // Two steps inside let the contact be reported and two outside let it end, so the next
        // call counts as a new touch. One call takes 0.08 s.
        camObject->transform.SetPosition(at);
        world->Step(0.02f);
        world->Step(0.02f);
        camObject->transform.SetPosition({0, 0, 0});
        world->Step(0.02f);
        world->Step(0.02f);
    }
    // Counts by the full text of the message, so it has to match what the component logs, letter
    // for letter.
    int Logged() const { return log->Count("Mobil menyentuh pembatas via collision!"); }

    Log* log = nullptr;
    GameObject* warning = nullptr;
    GameObject* wall = nullptr;
    GameObject* other = nullptr;
    KameraPembatas* bound = nullptr;
};

// Two touches take 0.16 s, well within the second in which the component stays quiet. Running one
// more second hides the warning and clears hasActivated, and the next touch is logged again.
TEST_F(BoundaryTest, TwoTouchesWithinASecondShowTheWarningAndLogOnce) {
    Touch({0, 0, 9.8f});
    EXPECT_EQ(Logged(), 1);
    EXPECT_TRUE(warning->activeSelf());
    Touch({0, 0, 9.8f});
    EXPECT_EQ(Logged(), 1);
    world->Run(1.0f, 0.02f);
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_FALSE(bound->hasActivated);
    Touch({0, 0, 9.8f});
    EXPECT_EQ(Logged(), 2);
}

TEST_F(BoundaryTest, OtherTagsDoNothingAndWithoutAWarningEveryTouchLogs) {
    Touch({28, 0, 0});
    EXPECT_EQ(Logged(), 0);
    EXPECT_FALSE(warning->activeSelf());
    // With no warning to show, the quiet second does not start, so both touches are logged
    // although they are just as close together as in the test above.
    bound->uiToShow = nullptr;
    Touch({0, 0, 9.8f});
    Touch({0, 0, 9.8f});
    EXPECT_EQ(Logged(), 2);
    EXPECT_FALSE(bound->hasActivated);
}

TEST_F(CameraControlTest, HoldingCSavesOneFileAndPressesInConsecutiveFramesSaveTwo) {
    TempDir dir;
    auto* shots = world->CreateGameObject("Shots")->AddComponent<SaveScreenshot>();
    shots->screenFilePrefix = dir.File("shot_");
    Step();
    // The key stays down over many frames, but only the press itself may save a picture.
    input->HoldKey(Key::C, 20);
    Step(25);
    auto count = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) n += e.path().extension() == ".png";
        return n;
    };
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("shot_0.png")));

    input->InjectKey(Key::C, true);
    Step();
    // Released and pressed again before a single step. The key is down at the end of both frames,
    // so comparing its state between frames would miss this press; the press events have to be
    // used.
    input->InjectKey(Key::C, false);
    input->InjectKey(Key::C, true);
    Step();
    input->InjectKey(Key::C, false);
    Step(2);
    // One from the held key and two from the quick presses.
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(std::filesystem::exists(dir.File("shot_1.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("shot_2.png")));
    EXPECT_GT(std::filesystem::file_size(dir.File("shot_2.png")), 100u);
}

TEST_F(CameraControlTest, DefaultNamesGoIntoTheScreenshotFolder) {
    TempDir dir;
    // Set before the component exists, and the folder itself is not there yet, so saving has to
    // create it.
    world->settings["screenshot-dir"] = dir.File("pictures");
    world->CreateGameObject("Shots")->AddComponent<SaveScreenshot>();
    Step();
    input->TapKey(Key::C);
    Step(2);
    EXPECT_TRUE(std::filesystem::exists(dir.File("pictures/screenshot_0.png")));
}

// Numbers are compared as numbers: 12 is the highest, so the next picture is 13, though "7" would
// sort after "12" as text. The gap from 1 to 6 stays open, and neither a name without a number nor
// the 40 under another prefix counts.
TEST_F(CameraControlTest, ANewRunGoesOnAfterTheHighestPictureInTheFolder) {
    TempDir dir;
    world->settings["screenshot-dir"] = dir.File("pictures");
    for (const char* name : {"screenshot_0.png", "screenshot_7.png", "screenshot_12.png", "screenshot_x.png", "other_40.png"})
        dir.Write(std::string("pictures/") + name, "from an earlier run");
    world->CreateGameObject("Shots")->AddComponent<SaveScreenshot>();
    Step();
    input->TapKey(Key::C);
    Step(2);
    input->TapKey(Key::C);
    Step(2);
    EXPECT_TRUE(std::filesystem::exists(dir.File("pictures/screenshot_13.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("pictures/screenshot_14.png")));
    // The content is compared, not just the presence of the files, because overwriting would leave
    // the names in place.
    for (const char* kept : {"screenshot_0.png", "screenshot_7.png", "screenshot_12.png"}) {
        std::ifstream in(dir.File(std::string("pictures/") + kept));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "from an earlier run") << kept << " was overwritten";
    }
}

}  // namespace ct::test
