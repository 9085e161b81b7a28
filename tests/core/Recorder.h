// A component that records its hooks, for checking the frame order.
#pragma once

#include <string>
#include <vector>

#include "platform/core.h"

namespace ct::test {

struct HookLog {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    size_t Count(const std::string& s) const {
        size_t n = 0;
        // Whole lines are compared, so counting "r.Update" does not pick up "r.LateUpdate".
        for (auto& l : lines) n += l == s;
        return n;
    }
};

// Each overridden hook writes its label and name to out, so several recorders with different
// labels can share one log and still be told apart.
class Recorder : public Component {
public:
    // Where new recorders write, so that hooks run while adding a component are seen too.
    static inline HookLog* sink = nullptr;
    // Read from sink once, at construction; changing sink later does not redirect existing
    // recorders. The log is not owned and must outlive the hooks, OnDestroy included.
    HookLog* out = sink;
    std::string label = "r";
    int runs = 0;
    Ref<GameObject> target;
    Ref<Recorder> other;
    float speed = 1;

    void Add(const char* h) { if (out) out->Add(label + "." + h); }
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    void OnTransformChildrenChanged() override { Add("ChildrenChanged"); }
    void Ping() { Add("Ping"); ++runs; }
    void Explode() { Add("Explode"); ++runs; }
    void Scale(float f) { speed *= f; }
    // Stores its arguments in described fields, so a test can read back what the call received.
    void Aim(Vec3 p, Ref<GameObject> at) { target = at; speed = p.x; }

    static void Describe(Schema<Recorder>& s) {
        s.Field("label", &Recorder::label);
        s.Field("target", &Recorder::target);
        s.Field("other", &Recorder::other);
        s.Field("speed", &Recorder::speed);
        s.Private("runs", &Recorder::runs);
        s.Operation("Ping", &Recorder::Ping);
        s.Operation("Explode", &Recorder::Explode);
        s.Operation("Scale", &Recorder::Scale);
        s.Operation("Aim", &Recorder::Aim);
    }
};

// Silences only the copy on stderr; entries still reach the world's log, where tests look for
// them.
inline WorldOptions QuietWorld() {
    WorldOptions o;
    o.logToStderr = false;
    return o;
}

}  // namespace ct::test
