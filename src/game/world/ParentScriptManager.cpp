/*
 * Walks the hierarchy depth first, each parent before its children, and queues Run with zero delay
 * on the components that register it.
 */
#include "ParentScriptManager.h"

namespace ct {

void ParentScriptManager::Start() { CallAllScripts(Ref<Transform>(&transform())); }

void ParentScriptManager::CallAllScripts(Ref<Transform> parent) {
    // An empty reference ends the walk here; a childless object ends it at the loop below.
    Transform* t = parent.get();
    if (!t) return;
    for (auto& c : t->gameObject()->components()) {
        if (c.get() == this || c->IsDestroying()) continue;
        // Only components with the operation are reached; the others are not an error.
        if (c->typeInfo() && c->typeInfo()->FindOperation("Run")) c->Invoke("Run", 0);
    }
    auto children = t->children();
    for (Transform* ch : children) CallAllScripts(Ref<Transform>(ch));
}

void ParentScriptManager::Describe(Schema<ParentScriptManager>& s) {
    s.Operation("CallAllScripts", &ParentScriptManager::CallAllScripts);
}

CT_COMPONENT(ParentScriptManager)

}  // namespace ct
