#pragma once

#include "platform/core.h"

namespace ct {

// Asks every script of its object and of all descendants to "Run" (on the next scheduled-call pass).
class ParentScriptManager : public Component {
public:
    void Start() override;
    void CallAllScripts(Ref<Transform> parent);
    static void Describe(Schema<ParentScriptManager>& s);
};

}  // namespace ct
