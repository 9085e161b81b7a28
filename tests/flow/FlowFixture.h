// A headless world with scene files in a temporary assets folder and a route report read from a
// routing-table file of the test's own (the device's report cannot be had here).
#pragma once

#include <gtest/gtest.h>

#include "platform/connectivity.h"
#include "platform/core.h"
#include "platform/input.h"
#include "support/TempDir.h"

namespace ct::test {

constexpr float DT = 1.0f / 60.0f;

class FlowTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<World> w;
    Connectivity* net = nullptr;

    void SetUp() override {
        WorldOptions o;
        o.logToStderr = false;
        o.assetsRoot = dir.path().string();
        w = std::make_unique<World>(o);
        net = &w->GetService<Connectivity>();
        net->routeTableFolder = dir.path().string();
        net->probeUrl = "http://127.0.0.1:1/";  // no checks reach anything unless a test says so
        net->checkInterval = 60;
        SetRoute(false);
    }
    void TearDown() override { w.reset(); }

    void SetRoute(bool on, const std::string& iface = "wlan0") {
        std::string t = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        if (on) t += iface + "\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
        dir.Write("route", t);
    }
    // Writes scenes/NAME.json from its objects list.
    std::string Scene(const std::string& name, const std::string& objectsJson) {
        dir.Write("scenes/" + name + ".json", "{\"objects\": " + objectsJson + "}");
        return "scenes/" + name + ".json";
    }
    // A frame; a background load's files are read before the next one, as headless runs do.
    void Step(float dt = DT) {
        w->Step(dt);
        ASSERT_TRUE(w->AwaitSceneReads(std::chrono::seconds(20)));
    }
    void Run(float seconds, float dt = DT) {
        int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) Step(dt);
    }
    GameObject* Path(const std::string& p) { return w->FindByPath(p); }
    void PressEscape() { w->GetService<Input>().QueueKey(Key::Escape, true); }
};

}  // namespace ct::test
