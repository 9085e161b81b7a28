/*
 * Lets a component switch itself on and off and forwards its coroutine, delayed call and log
 * requests to the world, which does the work with this component as the owner. These calls go
 * through world(), so the component must already belong to one.
 */
#include "Component.h"

#include "Schema.h"
#include "World.h"

namespace ct {

const std::string& Component::typeName() const {
    static const std::string unknown = "Component";
    return typeInfo_ ? typeInfo_->name : unknown;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    World& w = world();
    // On an inactive object only the flag changes; no hook runs.
    if (!gameObject_->activeInHierarchy()) return;
    if (on && !enabledCalled_) {
        // Set before the hook, so disabling the component inside OnEnable still triggers the
        // matching OnDisable.
        enabledCalled_ = true;
        w.RunHook(this, "OnEnable", [this] { OnEnable(); });
        if (!started_) w.QueueStart(this);
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        w.RunHook(this, "OnDisable", [this] { OnDisable(); });
    }
}

Coroutine Component::StartCoroutine(Task task) { return world().StartCoroutine(this, std::move(task)); }
void Component::StopCoroutine(Coroutine c) { world().StopCoroutine(c); }
void Component::StopAllCoroutines() { world().StopAllCoroutines(this); }
void Component::Invoke(const std::string& name, float delay) { world().Invoke(this, name, delay); }
void Component::CancelInvoke() { world().CancelInvoke(this); }
bool Component::IsInvoking(const std::string& name) const { return world().IsInvoking(this, name); }
Log& Component::log() const { return world().log; }

}  // namespace ct
