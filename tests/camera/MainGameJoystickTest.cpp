// The joysticks as laid out in the real game scene: a finger held off the pad's centre moves or turns
// the camera rig the way the knob is pushed, and a finger on the centre leaves it where it is.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "game/camera/CameraJoystick.h"
#include "platform/core.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace ct::test {
namespace {

constexpr float DT = 1.0f / 60.0f;
const std::string ASSETS = std::string(CT_SOURCE_DIR) + "/assets";

class MainGameJoysticks : public ::testing::Test {
protected:
    void SetUp() override {
        WorldOptions o;
        o.assetsRoot = ASSETS;
        o.logToStderr = false;
        world = std::make_unique<World>(o);
        std::ifstream in(ASSETS + "/build.json");
        ASSERT_TRUE(in);
        std::vector<std::string> list;
        Json build = Json::parse(in);
        for (auto& s : build.at("scenes")) list.push_back(s.get<std::string>());
        world->SetBuildList(list);
        world->LoadSceneNow("MainGame");
        Step(3);
        auto* joystick = world->FindObjectOfType<CameraJoystick>();
        ASSERT_NE(joystick, nullptr);
        rig = joystick->cameraTransform.get();
        ASSERT_NE(rig, nullptr);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(DT);
    }
    // Holds a finger at `offset` (a fraction of the half-size) from the pad's centre for half a second.
    void Hold(const std::string& pad, Vec2 offset) {
        GameObject* go = world->FindByPath("Canvas/" + pad);
        ASSERT_NE(go, nullptr) << pad;
        Rect r = go->GetComponent<RectTransform>()->screenRect();
        Vec2 at{r.center().x + offset.x * r.width * 0.5f, r.center().y + offset.y * r.height * 0.5f};
        Input& in = world->GetService<Input>();
        in.InjectTouchDown(0, at);
        Step(30);
        in.InjectTouchUp(0, at);
        Step(2);
    }
    static Vec3 Flat(Vec3 v) { return Vec3{v.x, 0, v.z}.Normalized(); }

    std::unique_ptr<World> world;
    Transform* rig = nullptr;
};

TEST_F(MainGameJoysticks, MovePadPushesTheRigTheWayTheKnobGoes) {
    struct Case {
        const char* name;
        Vec2 push;
        int forward, right;  // expected sign of the motion along the rig's forward and right
    } cases[] = {{"up", {0, 0.8f}, 1, 0}, {"down", {0, -0.8f}, -1, 0}, {"right", {0.8f, 0}, 0, 1},
                 {"left", {-0.8f, 0}, 0, -1}, {"centre", {0, 0}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 start = rig->position();
        Vec3 f = Flat(rig->forward()), r = Flat(rig->right());
        Hold("Move Joystick", c.push);
        Vec3 d = rig->position() - start;
        EXPECT_NEAR(d.y, 0, 1e-4f) << "the height never changes";
        auto sign = [](float v) { return std::fabs(v) < 0.05f ? 0 : (v > 0 ? 1 : -1); };
        EXPECT_EQ(sign(Vec3::Dot(d, f)), c.forward);
        EXPECT_EQ(sign(Vec3::Dot(d, r)), c.right);
    }
}

TEST_F(MainGameJoysticks, TurnPadTurnsTheViewTheWayTheKnobGoes) {
    struct Case {
        const char* name;
        Vec2 push;
        int turn;  // +1: forward turns towards the old right
    } cases[] = {{"right", {0.8f, 0}, 1}, {"left", {-0.8f, 0}, -1}, {"up", {0, 0.8f}, 0}, {"down", {0, -0.8f}, 0},
                 {"centre", {0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 f = Flat(rig->forward()), r = Flat(rig->right());
        Vec3 start = rig->position();
        Hold("Turn Joystick", c.push);
        Vec3 nf = Flat(rig->forward());
        float towardsRight = Vec3::Dot(nf, r);
        int got = std::fabs(towardsRight) < 0.01f ? 0 : (towardsRight > 0 ? 1 : -1);
        EXPECT_EQ(got, c.turn);
        if (c.turn == 0) {
            EXPECT_GT(Vec3::Dot(nf, f), 0.9999f);
        }
        EXPECT_LT((rig->position() - start).Magnitude(), 1e-4f) << "turning stays in place";
    }
}

}  // namespace
}  // namespace ct::test
