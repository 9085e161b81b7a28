/*
 * Checks how queued input events turn into per-frame state: touch phases, key edges, button edges,
 * ramped axes and scripted holds and drags. The fixture gives each test a new world and a pointer
 * to that world's input service. A test queues events, steps the world, and then reads the
 * service, because an event takes effect in the frame after it was queued. Edges such as key down
 * last one frame, so they have to be read between two steps.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/input.h"

namespace ct::test {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions wo;
        wo.logToStderr = false;
        world = std::make_unique<World>(wo);
        input = &world->GetService<Input>();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    std::unique_ptr<World> world;
    // Points into the world above, so it is valid just as long as that world lives.
    Input* input = nullptr;
};

TEST_F(InputTest, TouchBeganLastsOneFrameThenStationaryMovedEnded) {
    input->InjectTouchDown(0, {100, 200});
    EXPECT_EQ(input->touchCount(), 0);  // takes effect at the next frame
    Step();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input->GetTouch(0).position, Vec2(100, 200));
    Step();
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Stationary);
    input->InjectTouchMove(0, {130, 180});
    Step();
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the new position minus the last one: (130 - 100, 180 - 200) = (30, -20).
    EXPECT_EQ(input->GetTouch(0).deltaPosition, Vec2(30, -20));
    input->InjectTouchUp(0, {130, 180});
    Step();
    // An ended touch is still listed for this one frame, so that readers can see the release; the
    // next step drops it.
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Ended);
    Step();
    EXPECT_EQ(input->touchCount(), 0);
}

// Both edges are queued before a single step. The service spreads them over two frames, down in
// the first and up in the second, so a very quick tap is not lost.
TEST_F(InputTest, PressAndReleaseBetweenTwoFramesAreBothSeen) {
    input->InjectTouchDown(0, {10, 10});
    input->InjectTouchUp(0, {10, 10});
    input->InjectKey(Key::R, true);
    input->InjectKey(Key::R, false);
    Step();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input->GetKeyDown(Key::R));
    EXPECT_FALSE(input->GetKeyUp(Key::R));
    Step();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FALSE(input->GetKeyDown(Key::R));
    EXPECT_TRUE(input->GetKeyUp(Key::R));
    Step();
    EXPECT_EQ(input->touchCount(), 0);
    EXPECT_FALSE(input->GetKeyUp(Key::R));
}

TEST_F(InputTest, HeldKeyIsDownOnlyInItsFirstFrame) {
    input->HoldKey(Key::Escape, 5);
    int downs = 0, held = 0;
    for (int i = 0; i < 8; ++i) {
        Step();
        // The bools add up as 0 or 1, so the sums count frames. Eight steps leave three after the
        // five-frame hold, which would expose a key that stays down too long.
        downs += input->GetKeyDown(Key::Escape);
        held += input->GetKey(Key::Escape);
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(held, 5);
}

TEST_F(InputTest, FingersTakeTheLowestFreeId) {
    input->InjectTouchDown(0, {1, 1});
    input->InjectTouchDown(7, {2, 2});
    Step();
    ASSERT_EQ(input->touchCount(), 2);
    // The ids 0 and 7 given by the caller are not the ones reported: the fingers get 0 and 1.
    EXPECT_EQ(input->GetTouch(0).fingerId, 0);
    EXPECT_EQ(input->GetTouch(1).fingerId, 1);
    input->InjectTouchUp(0, {1, 1});
    // The first step reports the finger as Ended, the second removes it and frees id 0 for the
    // next touch.
    Step(2);
    input->InjectTouchDown(3, {5, 5});
    Step();
    ASSERT_EQ(input->touchCount(), 2);
    // The list keeps arrival order, not id order: finger 1 moves up to index 0, and the new
    // finger, reusing id 0, comes after it.
    EXPECT_EQ(input->GetTouch(0).fingerId, 1);
    EXPECT_EQ(input->GetTouch(1).fingerId, 0);
    EXPECT_EQ(input->GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(InputTest, MouseLeftButtonIsTouchZeroAndFire1) {
    input->QueueMouseButton(0, true, {50, 60});
    // The same click arrives as a mouse button and as a pointer press, yet must give one touch.
    input->QueuePointerDown(0, {50, 60});
    Step();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(input->GetTouch(0).fingerId, 0);
    EXPECT_TRUE(input->GetMouseButtonDown(0));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));

    // The mouse button is still held here, so Fire1 gets a new down edge from a second source
    // while already pressed.
    input->InjectKey(Key::LeftControl, true);
    Step();
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    input->InjectKey(Key::LeftControl, false);
    input->SetPadButton(0, true);
    Step();
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));  // the pad's press, in the frame the key went up
}

TEST_F(InputTest, AxesFromKeysRampAndFromScriptsHold) {
    struct Case { Key key; const char* axis; float sign; };
    const Case cases[] = {
        {Key::W, "Vertical", 1}, {Key::UpArrow, "Vertical", 1}, {Key::S, "Vertical", -1}, {Key::DownArrow, "Vertical", -1},
        {Key::D, "Horizontal", 1}, {Key::RightArrow, "Horizontal", 1}, {Key::A, "Horizontal", -1}, {Key::LeftArrow, "Horizontal", -1},
    };
    for (const Case& c : cases) {
        input->InjectKey(c.key, true);
        Step(6);  // 0.1 s at 3 units per second
        // One frame changes the axis by 3 / 60 = 0.05, so a tolerance of 0.02 catches a ramp that
        // is one frame off.
        EXPECT_NEAR(input->GetAxis(c.axis), 0.3f * c.sign, 0.02f) << KeyName(c.key);
        EXPECT_EQ(input->GetAxisRaw(c.axis), c.sign) << KeyName(c.key);
        Step(60);
        EXPECT_FLOAT_EQ(input->GetAxis(c.axis), c.sign) << KeyName(c.key);
        input->InjectKey(c.key, false);
        // One second is ample to fall back from 1 to 0, so the next row, often on the same axis,
        // starts from rest.
        Step(60);
        EXPECT_FLOAT_EQ(input->GetAxis(c.axis), 0) << KeyName(c.key);
    }
    input->HoldAxis("Vertical", 0.5f, 3);
    Step();
    EXPECT_FLOAT_EQ(input->GetAxis("Vertical"), 0.5f);
    // With the step above this makes four frames, one more than the hold, and the value drops to 0
    // without a ramp.
    Step(3);
    EXPECT_FLOAT_EQ(input->GetAxis("Vertical"), 0);
    EXPECT_FALSE(input->scriptBusy());
}

TEST_F(InputTest, ScriptedDragMovesInAStraightLineOverItsTime) {
    input->Drag({0, 0}, {600, 0}, 0.5f);
    std::vector<TouchPhase> phases;
    // Starts below the drag's first x of 0, so the first comparison holds.
    float lastX = -1;
    bool monotonic = true;
    // The i == 0 test lets the loop start before the drag has made a touch; 40 frames leave room
    // beyond the 30 that half a second takes.
    for (int i = 0; i < 40 && (i == 0 || input->touchCount() > 0 || input->scriptBusy()); ++i) {
        Step();
        if (input->touchCount() == 0) continue;
        Touch t = input->GetTouch(0);
        phases.push_back(t.phase);
        monotonic = monotonic && t.position.x >= lastX;
        lastX = t.position.x;
    }
    ASSERT_GE(phases.size(), 30u);  // half a second of frames, one move each
    EXPECT_EQ(phases.front(), TouchPhase::Began);
    EXPECT_EQ(phases.back(), TouchPhase::Ended);
    EXPECT_TRUE(monotonic);
    EXPECT_FLOAT_EQ(lastX, 600);
}

TEST_F(InputTest, KeyNames) {
    struct Case { const char* name; Key key; };
    const Case cases[] = {{"Escape", Key::Escape}, {"back", Key::Escape}, {"r", Key::R}, {"C", Key::C},
                          {"up", Key::UpArrow}, {"ctrl", Key::LeftControl}, {"7", Key::Alpha7}, {"nope", Key::None}};
    // Besides plain names the lookup takes aliases ("back" for Escape), a lower-case letter and a
    // digit; an unknown name gives Key::None.
    for (const Case& c : cases) EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
}

}  // namespace ct::test
