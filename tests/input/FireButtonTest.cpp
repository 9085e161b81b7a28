// The "Fire1" button: the mouse's left button, a touch, left Ctrl and a pad's first button each
// press it; it is down in one frame, held while pressed, up in the frame of the release.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/input.h"

namespace ct::test {
namespace {

// Takes one press per row through its whole life: queued, down, held, released, idle. Rows with
// fires false go the same way, and there the same checks prove that the button stays untouched.
TEST(FireButton, EachInputPressesItForExactlyTheFramesItIsHeld) {
    struct Case {
        const char* what;
        std::function<void(Input&, bool)> press;  // true: down, false: up
        bool fires;
    };
    const Case cases[] = {
        {"left mouse button", [](Input& in, bool d) { in.QueueMouseButton(0, d, {10, 10}); }, true},
        {"a finger", [](Input& in, bool d) { d ? in.InjectTouchDown(3, {50, 60}) : in.InjectTouchUp(3, {50, 60}); }, true},
        {"left Ctrl", [](Input& in, bool d) { in.InjectKey(Key::LeftControl, d); }, true},
        {"pad button 0", [](Input& in, bool d) { in.SetPadButton(0, d); }, true},
        {"right mouse button", [](Input& in, bool d) { in.QueueMouseButton(1, d, {10, 10}); }, false},
        {"right Ctrl", [](Input& in, bool d) { in.InjectKey(Key::RightControl, d); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldOptions wo;
        wo.logToStderr = false;
        // A new world per row keeps one row's held input from leaking into the next.
        World world(wo);
        Input& in = world.GetService<Input>();
        auto step = [&] { world.Step(1.0f / 60.0f); };
        step();
        EXPECT_FALSE(in.GetButton("Fire1"));
        // The press is queued here and shows in the frame that the next step runs.
        c.press(in, true);
        step();
        EXPECT_EQ(in.GetButtonDown("Fire1"), c.fires);
        EXPECT_EQ(in.GetButton("Fire1"), c.fires);
        step();
        EXPECT_FALSE(in.GetButtonDown("Fire1")) << "down lasts one frame";
        EXPECT_EQ(in.GetButton("Fire1"), c.fires);
        c.press(in, false);
        step();
        EXPECT_EQ(in.GetButtonUp("Fire1"), c.fires);
        EXPECT_FALSE(in.GetButtonDown("Fire1"));
        // Up belongs to the release frame alone, so after two more frames neither held nor up may
        // remain.
        step();
        step();
        EXPECT_FALSE(in.GetButton("Fire1"));
        EXPECT_FALSE(in.GetButtonUp("Fire1"));
    }
}

// Both touches land in the same frame and merge into one down edge on Fire1. Fire2 must stay
// silent, so a second finger is not read as a second button.
TEST(FireButton, TwoFingersDownTogetherAreOnePress) {
    World world(WorldOptions{1, {}, false});
    Input& in = world.GetService<Input>();
    in.InjectTouchDown(1, {10, 10});
    in.InjectTouchDown(2, {90, 10});
    world.Step(1.0f / 60.0f);
    EXPECT_TRUE(in.GetButtonDown("Fire1"));
    EXPECT_FALSE(in.GetButtonDown("Fire2"));
}

}  // namespace
}  // namespace ct::test
